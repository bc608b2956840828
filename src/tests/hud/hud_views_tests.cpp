// The heads-up display's components on a recording device: each draws for a level in play and
// draws nothing while the title screen covers the world; the function summary's colours and band;
// the editor hands the key table's claim back when it hides, the overlay records the kind it stops
// drawing as fading, and lessons whose anchor is missing draw nothing. Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "codeinput/code_inputs.hpp"
#include "draw/gfx_context.hpp"
#include "placement_scenes.hpp"
#include "recording_device.hpp"
#include "tessarine_compute/facility/vault_screen.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/camera.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "views/hud/api_summary_view.hpp"
#include "views/hud/buttons_view.hpp"
#include "views/hud/code_input_view.hpp"
#include "views/hud/overlay_view.hpp"
#include "views/hud/stats_texts.hpp"
#include "world/level_document.hpp"

namespace tessarine::views::hud {
namespace {

using gpu::test_support::RecordedCall;

// A level in play for a fresh profile, laid out for 1920 x 1080.
compute::State level_in_play(std::string_view level) {
  compute::State state = compute::State::create(1920, 1080, compute::Fullscreen::no);
  auto levels = compute::world::parse_levels(compute::world::embedded_level_document());
  EXPECT_TRUE(levels.has_value());
  state.world->set_levels(std::move(*levels), 1920, 1080);
  state.world->select_level(level, 1920, 1080);
  state.apply_style();
  state.profiles->profiles.push_back(compute::progress::Progress::create());
  state.load_editor_level();
  return state;
}

class HudViews : public testing::Test {
 protected:
  HudViews()
      : targets_(device_->window_targets(1920, 1080)),
        graphics_(device_, targets_.color, targets_.depth, draw::GraphicsSettings{}) {}

  // How many draw calls `component` makes for one frame of `state`.
  std::size_t draws(Component& component, const compute::State& state, double time = 10.0) {
    const std::size_t before = device_->of_kind(RecordedCall::Kind::Draw).size();
    const FrameContext frame{state, time, "vendor", "renderer", {}, {}, {1920.0F, 1080.0F}, 256};
    component.draw(graphics_, frame);
    return device_->of_kind(RecordedCall::Kind::Draw).size() - before;
  }

  std::shared_ptr<gpu::test_support::RecordingDevice> device_ =
      std::make_shared<gpu::test_support::RecordingDevice>();
  gpu::WindowTargets targets_;
  draw::GfxContext graphics_;
};

TEST_F(HudViews, EachDrawsInPlayAndNothingBehindTheTitle) {
  compute::State state = level_in_play("9ea0");
  state.overlay = compute::overlay::CurrentOverlay{
      .kind = compute::progress::Overlay::TypeHere, .since = 1.0, .level_id = "9ea0"};
  const compute::State shown = state.snapshot();
  state.title->showing = true;
  const compute::State covered = state.snapshot();

  CodeInputView editor(graphics_);
  ButtonsView buttons(graphics_);
  OverlayView overlay(graphics_);
  ApiSummaryView summaries(graphics_);
  EXPECT_GT(draws(editor, shown), 0U);
  EXPECT_GT(draws(buttons, shown), 0U);
  EXPECT_GT(draws(summaries, shown), 0U);
  EXPECT_EQ(draws(summaries, covered), 0U);
  EXPECT_GT(buttons.measured_scales(), 0U);
  EXPECT_GT(draws(overlay, shown), 0U);
  EXPECT_EQ(draws(editor, covered), 0U);
  EXPECT_EQ(draws(buttons, covered), 0U);
  // The overlay still notes its kind as current; nothing of it shows behind the title.
  EXPECT_EQ(draws(overlay, covered), 0U);
}

// A hint whose text finds no place off the floor near its arrow, even written smaller (the
// saved solutions' second lesson in The Key at UI scale 1.5), stands on a dark backing: one draw
// of the backing's quads more than the same hint off the floor at UI scale 0.8.
TEST_F(HudViews, AHintOnTheFloorDrawsItsBacking) {
  const placement_scenes::Scene scene{"branch_select_2", compute::progress::Overlay::BranchSelect2,
                                      "key1", placement_scenes::Program::kept};
  OverlayView overlay(graphics_);
  std::array<std::size_t, 2> counts{};
  std::array<bool, 2> backed{};
  for (const float scale : {0.8F, 1.5F}) {
    graphics_.ui_scale = scale;
    const std::size_t i = scale > 1.0F ? 1 : 0;
    counts[i] = draws(overlay, placement_scenes::scene_state(scene, 1920, 1080, scale));
    ASSERT_EQ(overlay.guidance().shown().size(), 1U);
    backed[i] = overlay.guidance().shown()[0].backed;
  }
  EXPECT_FALSE(backed[0]) << "off the floor at 0.8";
  EXPECT_TRUE(backed[1]) << "on the floor at 1.5";
  EXPECT_EQ(counts[1], counts[0] + 1) << "the backing's quads drawn behind the text";
}

TEST(ApiSummary, BodyTextTakesTheSummaryColourAndNamesDimUnlessPointedAt) {
  const compute::font::Rgba syntax{0.2F, 0.6F, 1.0F, 0.9F};
  const compute::font::Rgba text{0.7F, 0.7F, 0.7F, 1.0F};
  const compute::font::Rgba mix{0.0F, 0.0F, 0.0F, 0.75F};
  const std::string_view pointed[] = {"robo_left"};
  const struct {
    const char* name;
    compute::font::FontId font;
    std::string_view run;
    compute::font::Rgba expected;
  } cases[] = {
      {"body text", 1, "Available:", text},
      {"body text in Chinese", 2, "可用：", text},
      {"the name under the pointer", 0, "robo_left", syntax},
      {"another name", 0, "robo_forward", {0.05F, 0.15F, 0.25F, 0.9F}},
      {"punctuation of a call", 0, "()", {0.05F, 0.15F, 0.25F, 0.9F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const compute::font::TextRun run{.text = c.run, .font = c.font, .colour = syntax};
    const compute::font::Rgba got = summary_run_color(run, pointed, text, mix);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], c.expected[i]);
  }
}

TEST(ApiSummary, TheBandRunsFromTheSummaryTopToTheText) {
  compute::codeinput::CodeEntryView entry;
  entry.api_summary.top_px = 40.7F;
  entry.text.text_top_px = 90;
  entry.text.pad_px = 7;
  EXPECT_EQ(summary_band(entry, 1920.0F, 0.4F),
            (compute::common::PixelRect{0.0F, 40.0F, 767.0F, 87.0F}));
}

TEST_F(HudViews, TheKeyTableIsClaimedByAnEmptyAreaAndFreedBehindTheTitle) {
  compute::State state = level_in_play("9ea0");
  // The table comes with the level that teaches the editor.
  state.world->find_level("24ee")->succeeded = true;
  CodeInputView editor(graphics_);
  (void)draws(editor, state.snapshot(), 3.0);
  ASSERT_TRUE(editor.key_help_shown().has_value());
  EXPECT_EQ(editor.key_help_shown()->area, 0U);
  EXPECT_EQ(editor.key_help_shown()->since, 3.0);
  // Still claimed later, with its original start: the fade is not restarted.
  (void)draws(editor, state.snapshot(), 4.0);
  EXPECT_EQ(editor.key_help_shown()->since, 3.0);

  state.title->showing = true;
  (void)draws(editor, state.snapshot(), 5.0);
  EXPECT_FALSE(editor.key_help_shown().has_value());

  // Typing into the area takes the table away.
  state.title->showing = false;
  auto& entry = state.code_inputs().entries.at(compute::robo_api::CodeableKind::Robot);
  entry.text.set_lines(compute::codetext::SharedLines(std::vector<std::string>{"loop"}));
  (void)draws(editor, state.snapshot(), 6.0);
  EXPECT_FALSE(editor.key_help_shown().has_value());
}

TEST_F(HudViews, AnOverlayThatStopsBeingCurrentFades) {
  compute::State state = level_in_play("9ea0");
  state.overlay = compute::overlay::CurrentOverlay{
      .kind = compute::progress::Overlay::TypeHere, .since = 1.0, .level_id = "9ea0"};
  OverlayView overlay(graphics_);
  (void)draws(overlay, state.snapshot(), 5.0);
  EXPECT_TRUE(overlay.fading().empty());
  state.overlay = compute::overlay::CurrentOverlay{
      .kind = compute::progress::Overlay::AddSomeLines, .since = 6.0, .level_id = "9ea0"};
  (void)draws(overlay, state.snapshot(), 6.0);
  ASSERT_EQ(overlay.fading().size(), 1U);
  EXPECT_EQ(overlay.fading()[0].overlay.kind, compute::progress::Overlay::TypeHere);
  EXPECT_EQ(overlay.fading()[0].overlay.stopped, 6.0);
  // It fades where it was drawn.
  ASSERT_EQ(overlay.fading()[0].plan.shown().size(), 1U);
  EXPECT_EQ(overlay.fading()[0].plan.shown()[0].english, "Type commands here");
  // Gone once faded out.
  (void)draws(overlay, state.snapshot(), 7.0);
  EXPECT_TRUE(overlay.fading().empty());
}

// Whether a box of `item` overlaps a box of one of `plan`'s messages.
bool lies_on(const OverlayItem& item, const OverlayPlan& plan) {
  const auto boxes = [](const OverlayItem& i) { return std::array{i.text_box, i.arrow_box}; };
  for (const OverlayItem& other : plan.shown()) {
    for (const compute::common::PixelRect& p : boxes(item)) {
      for (const compute::common::PixelRect& q : boxes(other)) {
        if (p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom) {
          return true;
        }
      }
    }
  }
  return false;
}

TEST_F(HudViews, ANewLessonWaitsForTheFadingOneItWouldLieOn) {
  using compute::progress::Overlay;
  const struct {
    const char* name;
    std::string_view level;
    Overlay from;
    Overlay to;
    std::size_t waiting;  // of the new lesson's messages
  } cases[] = {
      {"the step lesson, then the pause lesson over it", "psw1", Overlay::StepThroughCode,
       Overlay::PauseButton, 1},
      // The step lesson's second message lies on the pause lesson, its first one apart.
      {"the pause lesson, then the step lesson over it", "psw1", Overlay::PauseButton,
       Overlay::StepThroughCode, 1},
      {"type here, then the speed lesson apart", "9ea0", Overlay::TypeHere, Overlay::ChangeSpeed,
       0},
  };
  compute::font::GlyphCalculator hand(overlay_fonts());
  compute::font::GlyphCalculator stats(stats_fonts());
  compute::font::GlyphCalculator summary(compute::font::markup_text_fonts());
  compute::font::GlyphCalculator page(compute::font::reference_fonts());
  const KeepClearMeasurers measurers{.stats = stats, .summary = summary, .page = page};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    compute::State state = level_in_play(c.level);
    const std::string level(c.level);
    state.overlay =
        compute::overlay::CurrentOverlay{.kind = c.from, .since = 1.0, .level_id = level};
    OverlayView overlay(graphics_);
    (void)draws(overlay, state.snapshot(), 5.0);
    const OverlayPlan fading = overlay.guidance();
    ASSERT_GT(fading.shown().size(), 0U);

    // The new lesson is first drawn a little after the compute side made it current.
    state.overlay =
        compute::overlay::CurrentOverlay{.kind = c.to, .since = 5.95, .level_id = level};
    (void)draws(overlay, state.snapshot(), 6.0);
    ASSERT_EQ(overlay.fading().size(), 1U);
    const OverlayPlan incoming = overlay.guidance();
    std::array<bool, 2> waits{};
    for (std::size_t i = 0; i < incoming.shown().size(); ++i)
      waits.at(i) = lies_on(incoming.shown()[i], fading);
    ASSERT_EQ(static_cast<std::size_t>(std::ranges::count(waits, true)), c.waiting);
    const std::vector<compute::common::PixelRect> kept_clear =
        guidance_boxes(state.snapshot(), 1920, 1080, graphics_.ui_scale, hand, measurers);

    // Half way through the fading lesson's fade, and after it is gone and dropped.
    const struct {
      double now;
      float waiting;  // the alpha of a message that waits
      float apart;    // of one that fades in on its own
    } frames[] = {
        {6.333, 0.0F, 0.331F}, {6.999, 0.25F, 1.0F}, {7.2, 0.64F, 1.0F}, {7.7, 1.0F, 1.0F}};
    for (const auto& f : frames) {
      SCOPED_TRACE(f.now);
      (void)draws(overlay, state.snapshot(), f.now);
      ASSERT_EQ(overlay.guidance().shown().size(), incoming.shown().size());
      for (std::size_t i = 0; i < incoming.shown().size(); ++i) {
        EXPECT_NEAR(overlay.guidance().shown()[i].alpha, waits.at(i) ? f.waiting : f.apart, 0.01F);
      }
    }
    EXPECT_TRUE(overlay.fading().empty());
    // A waiting message is kept clear of as well, and shows where it waited: nothing moves.
    for (std::size_t i = 0; i < incoming.shown().size(); ++i) {
      const OverlayItem& shown = overlay.guidance().shown()[i];
      EXPECT_EQ(shown.text_box, incoming.shown()[i].text_box);
      EXPECT_NE(std::ranges::find(kept_clear, shown.text_box), kept_clear.end());
      EXPECT_NE(std::ranges::find(kept_clear, shown.arrow_box), kept_clear.end());
    }
  }
}

TEST_F(HudViews, LessonsWithoutTheirAnchorDrawNothing) {
  using compute::progress::Overlay;
  const struct {
    const char* name;
    Overlay kind;
    void (*take_away)(compute::State&);
  } cases[] = {
      {"no robot text area", Overlay::TypeHere,
       [](compute::State& s) { s.code_inputs().entries.clear(); }},
      {"no robot text area for the lines", Overlay::AddSomeLines,
       [](compute::State& s) { s.code_inputs().entries.clear(); }},
      {"no stage buttons for the pips", Overlay::UsePips,
       [](compute::State& s) { s.world->variant_select.buttons.clear(); }},
      {"no stage buttons for the first stage", Overlay::OneCodeManyPips,
       [](compute::State& s) { s.world->variant_select.buttons.clear(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    compute::State state = level_in_play("9ea0");
    state.overlay =
        compute::overlay::CurrentOverlay{.kind = c.kind, .since = 1.0, .level_id = "9ea0"};
    c.take_away(state);
    OverlayView overlay(graphics_);
    EXPECT_EQ(draws(overlay, state.snapshot()), 0U);
  }
}

TEST_F(HudViews, TheCloseReferenceLessonPointsIntoTheOpenPanel) {
  compute::State state = level_in_play("c434");
  state.overlay = compute::overlay::CurrentOverlay{
      .kind = compute::progress::Overlay::CloseCodeReference, .since = 1.0, .level_id = "c434"};
  OverlayView overlay(graphics_);
  const std::size_t closed = draws(overlay, state.snapshot());
  state.reference->toggle(compute::ReferenceTab::CodeReference);
  const std::size_t open = draws(overlay, state.snapshot());
  EXPECT_GT(closed, 0U) << "\"Click to close\" points at the panel's close button";
  EXPECT_GT(open, closed) << "how to scroll shows while the panel is open";
  // Its second message waits two seconds.
  const OverlayAlphas early = current_overlay_alphas(state.snapshot(), 2.0);
  EXPECT_EQ(early.first, 1.0F);
  EXPECT_EQ(early.second, 0.0F);
  EXPECT_EQ(current_overlay_alphas(state.snapshot(), 4.0).second, 1.0F);
}

TEST_F(HudViews, TheEndingMailsHideTheGuidance) {
  compute::State state = level_in_play("9ea0");
  state.overlay = compute::overlay::CurrentOverlay{
      .kind = compute::progress::Overlay::TypeHere, .since = 1.0, .level_id = "9ea0"};
  OverlayView overlay(graphics_);
  ASSERT_GT(draws(overlay, state.snapshot()), 0U);
  state.vault->showing = true;
  EXPECT_EQ(draws(overlay, state.snapshot()), 0U);
}

TEST_F(HudViews, TheExitLessonFadesInAfterTheNoticesLastChanged) {
  compute::State state = level_in_play("9ea0");
  state.overlay = compute::overlay::CurrentOverlay{
      .kind = compute::progress::Overlay::ExitLevel, .since = 10.0, .level_id = "9ea0"};
  // The completion's notice shows from 10 s and is read at 30 s.
  const compute::world::Level& level = state.world->current();
  state.info_panel->set_scan_progress(level.unlocks, 0, false, 1, 1920, 1080, 1.0F,
                                      translation::Language::En, 10.0);
  ASSERT_TRUE(state.info_panel->acknowledge_key(30.0, 0.0));
  ASSERT_TRUE(state.info_panel->update_demo(30.0));
  state.info_panel->set_scan_progress(level.unlocks, 1, false, 1, 1920, 1080, 1.0F,
                                      translation::Language::En, 30.0);
  ASSERT_FALSE(state.info_panel->reading());
  const compute::State drawn = state.snapshot();
  EXPECT_EQ(current_overlay_alphas(drawn, 20.0).first, 0.0F) << "not while it was waited for";
  EXPECT_EQ(current_overlay_alphas(drawn, 31.0).first, 0.0F) << "1.333 s after the last change";
  EXPECT_EQ(current_overlay_alphas(drawn, 32.1).first, 1.0F);
}

TEST_F(HudViews, TheCodingHintLeavesOnceTheRequirementIsMet) {
  compute::State state = level_in_play("24ee");
  compute::world::Level& level = state.world->current();
  level.succeeded = true;
  for (auto& stage : level.stages) {
    compute::world::LevelStage solved = *stage;
    solved.outcome = compute::world::StageOutcome::Success;
    stage = std::make_shared<const compute::world::LevelStage>(std::move(solved));
  }
  OverlayView overlay(graphics_);
  EXPECT_GT(draws(overlay, state.snapshot()), 0U) << "the hint while the loop is missing";
  level.requirement.reset();
  EXPECT_EQ(draws(overlay, state.snapshot()), 0U) << "a solution with a loop met it";
}

}  // namespace
}  // namespace tessarine::views::hud
