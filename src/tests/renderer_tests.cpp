// The renderer's draw order without a GPU: the steps of a frame by cover, kept backdrop,
// sequence, credits and debug flag; the choice of the full-screen facility sequence; recording
// stand-ins in every slot that show the menu covering the scene once it has opened, a company
// screen over its kept backdrop leaving the scene out, the still facility's scene number, the
// splash made first and shown alone while the title's pictures load, and a resize giving every
// component fresh targets before anything is drawn; the debug text's content and place; glyph
// placement in the text brush's cache. Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "draw/picture_loader.hpp"
#include "draw/text_brush.hpp"
#include "ktx_fixture.hpp"
#include "platform/fatal.hpp"
#include "recording_device.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/facility/vault_screen.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "views/debug_text.hpp"
#include "views/draw_order.hpp"
#include "views/renderer.hpp"
#include "window/run.hpp"

namespace tessarine::views {
namespace {

// Turns a plan into the strings the expectations are written in, so a failed comparison prints
// step names in draw order instead of enumerator values.
std::vector<std::string> names(const FramePlan& plan) {
  std::vector<std::string> out;
  for (const DrawStep step : plan.steps()) out.emplace_back(draw_step_name(step));
  return out;
}

const std::vector<std::string> k_world{"background",  "facility", "code_input", "tiles",
                                       "robots",      "probes",   "foreground", "stats",
                                       "api_summary", "info",     "buttons"};

// Takes `a` by value, so `k_world` is copied and stays as it is. `b` goes wholly behind `a`: an
// expected order with a step between two scene steps cannot be built this way.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The steps of a frame are the rows of the step table that take it, in the table's order. Each
// case holds the order of the steps it names and which of them its frame leaves out; a step none
// of the cases names (a screen added later) is held to its table row alone.
TEST(DrawOrder, FrameStepsByCoverSequenceCreditsAndDebugText) {
  const struct {
    const char* name;
    FramePlanInputs inputs;
    std::vector<std::string> steps;
  } cases[] = {
      {"plain frame", {}, joined(k_world, {"overlay", "profile", "menu", "tooltip", "splash"})},
      {"inbox pass",
       {.sequence = FullScreenSequence::Inbox},
       joined(k_world, {"inbox", "overlay", "profile", "menu", "tooltip", "splash"})},
      {"cutaway with credits and debug text",
       {.sequence = FullScreenSequence::Cutaway, .credits = true, .debug_text = true},
       joined(k_world, {"cutaway", "overlay", "profile", "menu", "tooltip", "credits", "splash",
                        "debug_text"})},
      {"first letter",
       {.sequence = FullScreenSequence::LetterFirst},
       joined(k_world, {"letter 1", "overlay", "profile", "menu", "tooltip", "splash"})},
      {"second letter",
       {.sequence = FullScreenSequence::LetterSecond},
       joined(k_world, {"letter 2", "overlay", "profile", "menu", "tooltip", "splash"})},
      {"covered by the menu",
       {.covered = true, .sequence = FullScreenSequence::CompanyScreen},
       {"menu", "tooltip", "splash"}},
      {"company screen over its kept backdrop",
       {.scene_kept = true, .sequence = FullScreenSequence::CompanyScreen},
       {"company", "overlay", "profile", "menu", "tooltip", "splash"}},
      {"covered, with credits and debug text",
       {.covered = true, .credits = true, .debug_text = true},
       {"menu", "tooltip", "credits", "splash", "debug_text"}},
  };
  // The union of the step names of all the cases. It is gathered before the checks start, so a
  // step that one case names counts as known in the others too, where its presence in the plan
  // would then be an error.
  std::set<std::string> named;
  for (const auto& c : cases) named.insert(c.steps.begin(), c.steps.end());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> planned = names(plan_frame(c.inputs));
    std::vector<std::string> taken;
    // Builds the expected plan a second way, by asking each table row in turn whether it belongs
    // in this frame. Comparing it with the plan checks both the choice of steps and that the plan
    // keeps the table's order.
    for (const DrawStepRow& row : k_draw_steps) {
      if (row.in_frame(c.inputs)) taken.emplace_back(row.name);
    }
    EXPECT_EQ(planned, taken);
    std::vector<std::string> of_named;
    // Drops the steps that no case names before comparing with the written list. A new row that is
    // drawn in the plain frame would stand in both `planned` and `taken` and pass above, then be
    // filtered out here, so the lists in the cases need no change.
    std::ranges::copy_if(planned, std::back_inserter(of_named),
                         [&](const std::string& step) { return named.contains(step); });
    // Steps that some other case names do remain after the filter. If "credits" turned up in the
    // plain frame, it would be kept, because the cutaway case names it, and the comparison would
    // fail.
    EXPECT_EQ(of_named, c.steps);
  }
}

// Walks all 6 x 16 = 96 combinations of sequence and flags. Building the plans is itself a check:
// one that outgrew its capacity would end in the fatal error that the next test provokes.
TEST(DrawOrder, EveryPlanFitsAndRepeatsNoStep) {
  const FullScreenSequence sequences[] = {
      FullScreenSequence::None,          FullScreenSequence::Cutaway,
      FullScreenSequence::CompanyScreen, FullScreenSequence::LetterFirst,
      FullScreenSequence::LetterSecond,  FullScreenSequence::Inbox};
  std::size_t longest = 0;
  // Collects over all the plans which steps were drawn at least once, while `seen` further down
  // starts afresh for each plan to catch repeats.
  std::vector<bool> drawn(k_draw_steps.size(), false);
  for (const FullScreenSequence sequence : sequences) {
    // The four low bits stand for covered (1), kept scene (2), credits (4) and debug text (8). The
    // number in a failure message decodes the same way: flags 9 is a covered frame with debug
    // text.
    for (unsigned flags = 0; flags < 16; ++flags) {
      const FramePlan plan = plan_frame({.covered = (flags & 1U) != 0,
                                         .scene_kept = (flags & 2U) != 0,
                                         .sequence = sequence,
                                         .credits = (flags & 4U) != 0,
                                         .debug_text = (flags & 8U) != 0});
      std::vector<bool> seen(k_draw_steps.size(), false);
      for (const DrawStep step : plan.steps()) {
        // The enumerator's value serves as an index into vectors as long as the step table, and
        // later as the index of the row whose name is printed. The enumerators therefore have to
        // count from 0 in the order of the rows; a value past the table would write outside the
        // vectors.
        const auto index = static_cast<std::size_t>(step);
        EXPECT_FALSE(seen[index]) << draw_step_name(step) << " twice, flags " << flags;
        seen[index] = true;
        drawn[index] = true;
      }
      longest = std::max(longest, plan.steps().size());
    }
  }
  // A step that takes a frame input of its own is drawn once its input is varied above.
  for (std::size_t i = 0; i < k_draw_steps.size(); ++i) {
    EXPECT_TRUE(drawn[i]) << k_draw_steps[i].name << " is in no frame";
  }
  // The fullest frame draws every step but those of the sequences it did not choose.
  EXPECT_EQ(longest, k_draw_steps.size() - (std::size(sequences) - 2));
}

TEST(DrawOrder, APlanLongerThanItsCapacityStopsThroughFatal) {
  FramePlan plan;
  // Pushes the same step again and again: the capacity counts pushes, and the plan itself does not
  // reject repeats. That no real plan repeats a step is for `plan_frame` to ensure, as the test
  // above checks.
  for (std::size_t i = 0; i < k_max_draw_steps; ++i) plan.push(DrawStep::Menu);
  EXPECT_EQ(plan.steps().size(), k_max_draw_steps);
  EXPECT_THROW(plan.push(DrawStep::Splash), platform::FatalError);
  // The refused push must leave the plan as it was, with its size still at the capacity and not
  // one past it.
  EXPECT_EQ(plan.steps().size(), k_max_draw_steps);
}

TEST(DrawOrder, TheMenuCoversOnceItHoldsABackdropAndHasOpenedFarEnough) {
  // Both conditions are needed. With a threshold of 1.0, an amount of 0.999 does not cover yet,
  // exactly 1.0 does, and 1.5 still does; without a backdrop even 2.0 does not, since the scene
  // would be left out with no picture of it to show behind the menu.
  const struct {
    bool backdrop;
    float open;
    bool covered;
  } cases[] = {{false, 1.0F, false}, {true, 0.0F, false}, {true, 0.999F, false},
               {true, 1.0F, true},   {true, 1.5F, true},  {false, 2.0F, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.open);
    EXPECT_EQ(world_covered(c.backdrop, c.open, 1.0F), c.covered);
  }
}

TEST(DrawOrder, TheFirstFullScreenSequenceThatAppliesIsChosen) {
  using S = FullScreenSequence;
  // The cases fix the order of precedence. A running cutaway beats a selected company screen, and
  // the title rules out both. A company screen also needs the open facility and must not be
  // blocked. An active letter view prefers the first letter, and with neither letter it gives
  // `None`, even over a mail screen mode. With no letter view, a leftover mode keeps its screen
  // while it closes. The fallback is the inbox pass, not `None`.
  const struct {
    const char* name;
    FullScreenInputs inputs;
    S expected;
  } cases[] = {
      {"nothing open: the inbox pass", {}, S::Inbox},
      {"cutaway", {.cutaway_running = true}, S::Cutaway},
      {"cutaway under the title screen", {.cutaway_running = true, .title_shown = true}, S::Inbox},
      {"cutaway before a selected company screen",
       {.cutaway_running = true, .facility_open = true, .company_selected = true},
       S::Cutaway},
      {"company screen", {.facility_open = true, .company_selected = true}, S::CompanyScreen},
      {"company screen blocked",
       {.facility_open = true, .company_blocked = true, .company_selected = true},
       S::Inbox},
      {"company screen behind the title",
       {.title_shown = true, .facility_open = true, .company_selected = true},
       S::Inbox},
      {"company screen with the facility closed", {.company_selected = true}, S::Inbox},
      {"first letter",
       {.letter_view_active = true, .first_letter = true, .second_letter = true},
       S::LetterFirst},
      {"second letter", {.letter_view_active = true, .second_letter = true}, S::LetterSecond},
      {"letter view without letters",
       {.letter_view_active = true, .company_mode = CompanyMode::MailScreen},
       S::None},
      {"mail screen closing", {.company_mode = CompanyMode::MailScreen}, S::CompanyScreen},
      {"letter closing", {.company_mode = CompanyMode::Letter}, S::LetterSecond},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_full_screen_sequence(c.inputs), c.expected);
  }
}

TEST(DrawOrder, TheSnapshotsIntroMailAndEndingChooseTheSequence) {
  using S = FullScreenSequence;
  using translation::CompanyId;
  // Unlike the table before, which sets the inputs directly, these cases change a real state and
  // let its snapshot supply the inputs. They check the path from the state's fields to the chosen
  // sequence.
  const struct {
    const char* name;
    std::function<void(compute::State&)> adjust;
    S expected;
  } cases[] = {
      {"a fresh state", [](compute::State&) {}, S::Inbox},
      {"the intro in the open facility",
       [](compute::State& s) {
         s.facility->viewing = true;
         s.facility->intro_started_at = 1.0;
       },
       S::Cutaway},
      {"a mail in the open facility",
       [](compute::State& s) {
         s.facility->viewing = true;
         s.facility->company.open(CompanyId::Arrive, 1.0);
       },
       S::CompanyScreen},
      {"the first ending mail over a facility mail",
       [](compute::State& s) {
         // Sets up a facility mail that would be chosen by itself, as in the case before, and then
         // starts the ending on top of it. The first letter has to win.
         s.facility->viewing = true;
         s.facility->company.open(CompanyId::Arrive, 1.0);
         s.vault->start(1.0);
       },
       S::LetterFirst},
      {"the second ending mail",
       [](compute::State& s) {
         // Opens the second slot by hand and leaves the first alone. Had the first letter been
         // opened too, it would take precedence and this case would give `LetterFirst`.
         s.vault->showing = true;
         s.vault->slots[1].open(CompanyId::Promotion, 1.0);
       },
       S::LetterSecond},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    compute::State state = compute::State::create(1920, 1080, compute::Fullscreen::no);
    // Must come before the adjustment is judged: a shown title suppresses the cutaway and the
    // company screen, so those cases would fall back to the inbox pass. `CompanyMode::None` below
    // likewise keeps a screen that is still closing from deciding the result.
    state.title->showing = false;
    c.adjust(state);
    EXPECT_EQ(choose_full_screen_sequence(
                  full_screen_inputs(state.snapshot().screens_in_front(), CompanyMode::None)),
              c.expected);
  }
}

// What the recording stand-ins saw, in order.
using Log = std::vector<std::string>;

// Logs its bare name when drawn and the name behind "targets " when given new targets, so one log
// tells the two apart and shows their order. It keeps a reference to the log and does not own it,
// so the log has to outlive the component.
class Recording final : public Component {
 public:
  Recording(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  void update_targets(draw::GfxContext& /*graphics*/) override {
    log_.push_back("targets " + name_);
  }
  void draw(draw::GfxContext& /*graphics*/, const FrameContext& /*frame*/) override {
    log_.push_back(name_);
  }

 private:
  Log& log_;
  std::string name_;
};

class RecordingBackground final : public BackgroundComponent {
 public:
  explicit RecordingBackground(Log& log) : log_(log) {}
  void update_targets(draw::GfxContext& /*graphics*/) override {
    log_.push_back("targets background");
  }
  void draw(draw::GfxContext& /*graphics*/, const FrameContext& /*frame*/) override {
    log_.push_back("background");
  }
  void draw_foreground(draw::GfxContext& graphics, const FrameContext& frame,
                       Component& foreground) override {
    // Without this forwarding, "foreground" would be missing from the log of each frame that draws
    // the scene, because the foreground component is drawn through here.
    foreground.draw(graphics, frame);
  }

 private:
  Log& log_;
};

class RecordingInfo final : public InfoComponent {
 public:
  explicit RecordingInfo(Log& log) : log_(log) {}
  void update_targets(draw::GfxContext& /*graphics*/) override { log_.push_back("targets info"); }
  void draw(draw::GfxContext& /*graphics*/, const FrameContext& /*frame*/) override {
    log_.push_back("info");
  }

 private:
  Log& log_;
};

class RecordingMenu final : public MenuComponent {
 public:
  explicit RecordingMenu(Log& log) : log_(log) {}
  void update_targets(draw::GfxContext& /*graphics*/) override {
    log_.push_back("targets menu");
    // A backdrop captured for the old targets does not fit the new ones. Dropping it makes
    // `holds_backdrop` false, so the scene has to be drawn again before the menu can cover it.
    backdrop = false;
  }
  void draw(draw::GfxContext& /*graphics*/, const FrameContext& /*frame*/) override {
    log_.push_back("menu");
    // The menu captures the scene behind it while it opens.
    if (open > 0.0F) backdrop = true;
  }
  [[nodiscard]] float first_open_amount() const override { return open; }
  [[nodiscard]] bool holds_backdrop() const override { return backdrop; }

  float open = 0.0F;
  bool backdrop = false;

 private:
  Log& log_;
};

// Logs the inbox pass and the company screen under different names, so a test can see which of the
// two entry points the renderer used. It also records the scene numbers it is given and claims a
// kept backdrop for whichever view a test picks.
class RecordingCompany final : public CompanyComponent {
 public:
  explicit RecordingCompany(Log& log) : log_(log) {}
  void update_targets(draw::GfxContext& /*graphics*/) override {
    log_.push_back("targets company");
  }
  void draw_inbox(draw::GfxContext& /*graphics*/, const FrameContext& /*frame*/) override {
    log_.push_back("inbox");
  }
  void draw_screen(draw::GfxContext& /*graphics*/, const FrameContext& /*frame*/) override {
    log_.push_back("company");
  }
  void set_still_scene(std::optional<std::uint64_t> scene) override { scenes.push_back(scene); }
  [[nodiscard]] bool keeps_backdrop(const FrameContext& /*frame*/,
                                    CompanyView view) const override {
    // An empty `kept` equals no view, so by default no backdrop is claimed and the scene is drawn.
    // With a value set, only a question about that same view gets true.
    return kept == view;
  }

  std::vector<std::optional<std::uint64_t>> scenes;  // as the renderer named them, by frame
  std::optional<CompanyView> kept;                   // the view whose backdrop it keeps

 private:
  Log& log_;
};

// The splash slot's recording: it logs as `Recording` does.
class RecordingSplash final : public SplashComponent {
 public:
  explicit RecordingSplash(Log& log) : log_(log) {}
  void update_targets(draw::GfxContext& /*graphics*/) override { log_.push_back("targets splash"); }
  void draw(draw::GfxContext& /*graphics*/, const FrameContext& /*frame*/) override {
    log_.push_back("splash");
  }

 private:
  Log& log_;
};

class RecordingCredits final : public CreditsComponent {
 public:
  explicit RecordingCredits(Log& log) : log_(log) {}
  void update_targets(draw::GfxContext& /*graphics*/) override {}
  void draw(draw::GfxContext& /*graphics*/, const FrameContext& /*frame*/) override {
    log_.push_back("credits");
  }

 private:
  Log& log_;
};

class RecordingRendererTest : public ::testing::Test {
 protected:
  RecordingRendererTest()
      : device_(std::make_shared<gpu::test_support::RecordingDevice>()),
        graphics_(device_, device_->window_targets(1920, 1080).color,
                  device_->window_targets(1920, 1080).depth, draw::GraphicsSettings{}),
        state_(compute::State::create(1920, 1080, compute::Fullscreen::no)) {
    renderer_ = std::make_unique<Renderer>(graphics_, parts());
    // Fixes the amount at which the menu counts as covering, so the tests can rely on 0.5 being
    // still short of it and 1.0 reaching it. The style is read from the state with each frame, so
    // setting it after the renderer is made is early enough.
    state_.style.menu_background_blur = 1.0F;
  }

  // Recording stand-ins in every slot; each logs "make <slot>" as it is made.
  RendererParts parts() {
    RendererParts parts;
    // Returns a factory, not a component: the "make" line is written when the renderer calls the
    // factory, which lets a test see when and in what order components are made. The lambda keeps
    // only the pointer to the name, so pass string literals.
    auto recording = [this](const char* name) {
      return [this, name](draw::GfxContext&) {
        log_.push_back(std::string("make ") + name);
        return std::make_unique<Recording>(log_, name);
      };
    };
    parts[Slot::DebugText] = recording("debug_text");
    // The factories for info, background, company, menu and credits write no "make" line. That is
    // why these five are missing from the list of made components that the splash test expects.
    parts[Slot::Info] = [this](draw::GfxContext&) { return std::make_unique<RecordingInfo>(log_); };
    parts[Slot::Background] = [this](draw::GfxContext&) {
      return std::make_unique<RecordingBackground>(log_);
    };
    parts[Slot::Facility] = recording("facility");
    parts[Slot::CodeInput] = recording("code_input");
    parts[Slot::Tiles] = recording("tiles");
    parts[Slot::Robots] = recording("robots");
    parts[Slot::Probes] = recording("probes");
    parts[Slot::Foreground] = recording("foreground");
    parts[Slot::Stats] = recording("stats");
    parts[Slot::ApiSummary] = recording("api_summary");
    parts[Slot::Buttons] = recording("buttons");
    parts[Slot::Company] = [this](draw::GfxContext&) {
      auto company = std::make_unique<RecordingCompany>(log_);
      company_ = company.get();
      return company;
    };
    parts[Slot::Overlay] = recording("overlay");
    parts[Slot::Profile] = recording("profile");
    parts[Slot::Menu] = [this](draw::GfxContext&) {
      auto menu = std::make_unique<RecordingMenu>(log_);
      menu_ = menu.get();
      return menu;
    };
    parts[Slot::Tooltip] = recording("tooltip");
    parts[Slot::Credits] = [this](draw::GfxContext&) {
      return std::make_unique<RecordingCredits>(log_);
    };
    parts[Slot::Splash] = [this](draw::GfxContext&) {
      log_.push_back("make splash");
      return std::make_unique<RecordingSplash>(log_);
    };
    return parts;
  }

  // Draws one frame and returns only what that frame logged, since the log is emptied first; lines
  // from making the components or from earlier frames are lost. The time is 10.0 for each call, so
  // a difference between two frames comes from what the test changed and not from the clock.
  Log frame() {
    log_.clear();
    // The views ask the state what is in front, from the records a snapshot carries.
    const FrameContext frame{state_, 10.0, "vendor", "renderer", {}, {}, {1920.0F, 1080.0F}, 256};
    renderer_->draw(graphics_, frame);
    return log_;
  }

  std::shared_ptr<gpu::test_support::RecordingDevice> device_;
  draw::GfxContext graphics_;
  compute::State state_;
  Log log_;
  RecordingMenu* menu_ = nullptr;
  RecordingCompany* company_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
};

// The log without the records of making components.
Log drawn(const Log& log) {
  // Needed for renderers that make components while drawing, where "make" lines stand between the
  // drawn steps of the same frame.
  Log out;
  for (const std::string& line : log) {
    if (!line.starts_with("make ")) out.push_back(line);
  }
  return out;
}

TEST_F(RecordingRendererTest, TheSceneIsDrawnWhileTheMenuOpensAndSkippedOnceItCovers) {
  // The sequence step here is "inbox" because nothing else is open, and the menu step belongs to
  // the frame even while the menu is closed.
  const Log scene = joined(k_world, {"inbox", "overlay", "profile", "menu", "tooltip", "splash"});
  EXPECT_EQ(frame(), scene);
  // Opening: the menu captures a backdrop, but until its open amount reaches the blur value the
  // scene behind it is still drawn.
  menu_->open = 0.5F;
  EXPECT_EQ(frame(), scene);
  EXPECT_TRUE(menu_->holds_backdrop());
  // Covers at once only because the frame at 0.5 has already captured the backdrop. The cover then
  // removes not just the scene but also the sequence, overlay and profile steps.
  menu_->open = 1.0F;
  EXPECT_EQ(frame(), (Log{"menu", "tooltip", "splash"}));
  // The debug text is drawn last and is not affected by the cover.
  state_.show_debug = true;
  EXPECT_EQ(frame(), (Log{"menu", "tooltip", "splash", "debug_text"}));
}

TEST_F(RecordingRendererTest, AScreenOverItsKeptBackdropLeavesTheSceneOut) {
  // The title has to go first, since a company screen is not chosen while it shows.
  state_.title->showing = false;
  state_.facility->viewing = true;
  state_.facility->company.open(translation::CompanyId::Arrive, 1.0);
  const Log scene = joined(k_world, {"company", "overlay", "profile", "menu", "tooltip", "splash"});
  EXPECT_EQ(frame(), scene);
  // A kept backdrop removes only the scene steps. The company screen, overlay and profile are
  // still drawn, unlike under a covering menu.
  company_->kept = CompanyView::MailScreen;
  EXPECT_EQ(frame(), (Log{"company", "overlay", "profile", "menu", "tooltip", "splash"}));
  company_->kept = CompanyView::Inbox;
  EXPECT_EQ(frame(), scene) << "the inbox's backdrop is not the one this frame draws";
}

TEST_F(RecordingRendererTest, AStillFacilityKeepsItsNumberAndAnyChangeOrMovementGivesANewOne) {
  state_.title->showing = false;
  state_.facility->viewing = true;
  // Falling snow would give each frame a new number, so it has to be off before two frames can be
  // expected to share one.
  state_.menus.settings.snowfall = compute::progress::Snowfall::Off;
  frame();
  frame();
  // Each frame adds one entry, so the indices below count frames: 0 and 1 unchanged, 2 and 3 after
  // the move, 4 and 5 with snow, 6 and 7 with the title. The assertion stops the test before it
  // would index past the end.
  ASSERT_EQ(company_->scenes.size(), 2U);
  ASSERT_TRUE(company_->scenes[0].has_value());
  EXPECT_EQ(company_->scenes[1], company_->scenes[0]) << "nothing changed";
  state_.facility->ground_y += 0.25F;
  frame();
  EXPECT_NE(company_->scenes[2], company_->scenes[1]) << "the map moved";
  frame();
  EXPECT_EQ(company_->scenes[3], company_->scenes[2]);
  state_.menus.settings.snowfall = compute::progress::Snowfall::On;
  frame();
  frame();
  // Compares the two snowy frames with each other. Frame 4 against frame 3 would prove less, as
  // the changed setting alone could explain a new number. Two empty values would compare equal, so
  // the renderer has to hand out differing ones here.
  EXPECT_NE(company_->scenes[5], company_->scenes[4]) << "falling snow is never still";
  state_.menus.settings.snowfall = compute::progress::Snowfall::Off;
  state_.title->showing = true;
  frame();
  frame();
  EXPECT_NE(company_->scenes[7], company_->scenes[6]) << "only the facility screen is known";
}

// A frame at `time` drawn by the renderer, and what one at `time` would change against it.
class RestingRendererTest : public RecordingRendererTest {
 protected:
  // Without an end given, the splash runs from the renderer's making on the process's own clock,
  // which these fixed frame times cannot follow: a test reached late in a long run would still
  // find it showing. Here it ended before the first frame.
  RestingRendererTest() { state_.splash_until = 0.0; }

  // Sets the frame that `change_at` measures against. After a change a test has to draw once
  // before it can expect rest, and the time asked about has to lie far enough past that draw for
  // the settling to be over.
  void draw_at(double time) { renderer_->draw(graphics_, context(time)); }
  FrameChange change_at(double time) {
    return renderer_->change_since_drawn(graphics_, context(time));
  }
  // Built anew for each call, so changes made to the state or to `fps_` since the last call are
  // seen.
  FrameContext context(double time) {
    return FrameContext{state_, time, "vendor", "renderer", {}, {}, {1920.0F, 1080.0F}, fps_};
  }

  std::uint32_t fps_ = 60;
};

TEST_F(RestingRendererTest, TheTitleRestsOnceSettledAndAnyChangeOnItIsDrawn) {
  state_.title->showing = true;
  draw_at(100.0);
  // Asked 0.1 s after the draw the title still counts as moving, and 0.6 s after it as resting.
  // The later checks use the same 0.6 s to wait out the settling.
  EXPECT_EQ(change_at(100.1), FrameChange::Changed) << "still settling";
  EXPECT_EQ(change_at(100.6), FrameChange::None);

  // The changes are not undone, so each is made on top of those before it. The debug text is
  // switched on before the rate goes from 60 to 59, so the text that shows the rate is on screen
  // when the rate changes.
  const std::function<void()> changes[] = {
      [this] { state_.title->slots[1].select.hover = compute::common::PointerRest{100.0}; },
      [this] { state_.title->begin.active = !state_.title->begin.active; },
      [this] { state_.menu_button.rect.left += 0.01F; },
      [this] { state_.show_debug = true; },
      [this] { fps_ = 59; },
      [this] { state_.ui_scale = 1.25F; },
  };
  // Starts a full second after the draw at 100.0, and each round moves on by one more. At 101.0
  // the settling from 100.0 is over, as 0.6 s was enough above, so `Changed` can only come from
  // the change just made.
  double now = 101.0;
  for (std::size_t n = 0; n < std::size(changes); ++n) {
    changes[n]();
    EXPECT_EQ(change_at(now), FrameChange::Changed) << "change " << n;
    draw_at(now);
    EXPECT_EQ(change_at(now + 0.6), FrameChange::None) << "change " << n;
    now += 1.0;
  }

  // The menu button's tooltip waits and fades by the view's own clock.
  state_.menu_button.hover = compute::common::PointerRest{now};
  // The loop's six rounds leave `now` at 107.0. The frame is drawn with the hover already in place
  // and asked about at 112.0, long past the settling, so it is the hover itself that keeps the
  // frame from resting.
  draw_at(now);
  EXPECT_EQ(change_at(now + 5.0), FrameChange::Changed) << "a hover with a tooltip";
  state_.menu_button.hover.reset();
  now += 6.0;

  state_.set_screen(compute::MenuScreen::TitleMenu);
  // Puts the switch of screens on the test's own clock, so the menu starts to open at 113.0, the
  // same moment the next line asks about.
  state_.menus.switched_at = now;
  EXPECT_EQ(change_at(now), FrameChange::Changed) << "the menu opens";
  draw_at(now);
  EXPECT_EQ(change_at(now + 5.0), FrameChange::Changed) << "an open menu is not known to rest";
}

TEST_F(RestingRendererTest, ALoneFacilityPulsesSlowlyUntilAMailOrTheInboxShows) {
  state_.apply_style();
  state_.title->showing = false;
  state_.menus.settings.snowfall = compute::progress::Snowfall::Off;
  compute::facility::Facility& facility = *state_.facility;
  facility.viewing = true;
  facility.unveiled = 3;
  // Fixes the tween at the same 3 that `unveiled` holds, so no unveiling is under way that would
  // count as movement. What remains is the slow pulse, which gives `SlowClock` in place of `None`.
  facility.unveil = compute::facility::Tween::fixed(3.0F);
  draw_at(200.0);
  EXPECT_EQ(change_at(200.6), FrameChange::SlowClock) << "the markers of open nodes pulse";

  facility.inbox.button.active = true;
  facility.inbox.button.click_time = 201.0;
  EXPECT_EQ(change_at(201.0), FrameChange::Changed) << "the inbox opens";
  draw_at(201.0);
  EXPECT_EQ(change_at(210.0), FrameChange::Changed) << "the open inbox is not known to rest";

  facility.inbox.button.active = false;
  facility.inbox.button.click_time = 211.0;
  draw_at(211.0);
  EXPECT_EQ(change_at(211.2), FrameChange::Changed) << "the inbox fades out";
  // Draws again one second after the closing click, so the next question compares against a frame
  // in which the fade is over. Measured from 212.0, the 0.6 s have passed and only the slow pulse
  // is left.
  draw_at(212.0);
  EXPECT_EQ(change_at(212.6), FrameChange::SlowClock);

  facility.company.open(translation::CompanyId::Arrive, 213.0);
  EXPECT_EQ(change_at(213.0), FrameChange::Changed) << "a mail arrives";

  state_.menus.settings.snowfall = compute::progress::Snowfall::On;
  EXPECT_EQ(change_at(220.0), FrameChange::Changed) << "falling snow";
}

TEST_F(RecordingRendererTest, SplashFirstMakesTheSplashAloneThenTheRestBeforeTheFirstFullFrame) {
  // The fixture's own renderer has already logged its making, so the log must be emptied before
  // the new renderer's lines can be checked alone.
  log_.clear();
  Renderer renderer(graphics_, parts(), ComponentBuild::SplashFirst);
  EXPECT_EQ(log_, (Log{"make splash"}));
  EXPECT_TRUE(renderer.loading());
  log_.clear();
  const FrameContext frame{state_, 10.0, "vendor", "renderer", {}, {}, {1920.0F, 1080.0F}, 256};
  // A few components a frame, as the time allows; a loaded machine may take several frames.
  Log last;
  for (int frames = 0; frames < 100 && renderer.loading(); ++frames) {
    // The log is not cleared between frames, because the lines of making are collected from all of
    // them afterwards. This mark cuts out the part that belongs to the current frame.
    const std::size_t before = log_.size();
    renderer.draw(graphics_, frame);
    last.assign(log_.begin() + static_cast<std::ptrdiff_t>(before), log_.end());
    // Asked after the draw: a frame that leaves the renderer still loading may show nothing but
    // the splash. The frame that finishes the loading is left out here and checked as `last` at
    // the end.
    if (renderer.loading()) {
      EXPECT_EQ(drawn(last), (Log{"splash"}));
    }
  }
  EXPECT_FALSE(renderer.loading()) << "no pictures to wait for";
  Log made;
  for (const std::string& line : log_) {
    if (line.starts_with("make ")) made.push_back(line);
  }
  // Every other slot that logs its making, once each, in the fixed order; not the splash again.
  EXPECT_EQ(made,
            (Log{"make debug_text", "make facility", "make code_input", "make tiles", "make robots",
                 "make probes", "make foreground", "make stats", "make api_summary", "make buttons",
                 "make overlay", "make profile", "make tooltip"}));
  EXPECT_EQ(drawn(last),
            joined(k_world, {"inbox", "overlay", "profile", "menu", "tooltip", "splash"}))
      << "the frame that made the last components draws them all";
}

TEST_F(RecordingRendererTest, WhileTheSplashIsDueOnlyItsBlackFirstMomentIsDrawn) {
  // Every component is made: without the due splash this frame would show the scene.
  state_.splash_due = true;
  // The fixture's renderer was not built splash first and has no pictures to wait for, so it is
  // the due splash alone that holds the other steps back.
  EXPECT_EQ(drawn(frame()), (Log{"splash"}));
  EXPECT_EQ(renderer_->change_since_drawn(
                graphics_,
                FrameContext{state_, 10.0, "vendor", "renderer", {}, {}, {1920.0F, 1080.0F}, 256}),
            FrameChange::Changed)
      << "frames go on while the splash waits for its time";
  state_.splash_due = false;
  // The frame time is 10.0, so the splash has 5 s left to run. It no longer holds anything back:
  // the whole scene is drawn, with the splash step over it.
  state_.splash_until = 15.0;
  EXPECT_EQ(drawn(frame()),
            joined(k_world, {"inbox", "overlay", "profile", "menu", "tooltip", "splash"}));
}

// A 16 x 16 picture with its mip chain, LZ4-framed as the embedded ones are.
std::vector<std::byte> small_picture() {
  return gpu::test_support::lz4_framed(gpu::test_support::ktx_file(
      16, 16, gpu::test_support::k_gl_dxt5,
      gpu::test_support::solid_chain(16, 16, gpu::test_support::k_gl_dxt5, 5, {})));
}

TEST_F(RecordingRendererTest, WhileThePicturesTheTitleNeedsLoadOnlyTheSplashIsDrawn) {
  // The renderer built below uses this loader through the graphics context, so it must be in place
  // before the first component asks for a picture.
  graphics_.pictures = std::make_shared<draw::PictureLoader>(device_);
  const auto banner = small_picture();
  RendererParts with_banner = parts();
  std::optional<draw::Picture> held;
  // Runs whenever the renderer gets to this slot, possibly only in a later draw, and refers to
  // `held` and `banner` by reference. Both are declared before the renderer and so outlive it.
  with_banner[Slot::Profile] = [&](draw::GfxContext& graphics) {
    held = draw::load_picture(graphics, {banner}, draw::PictureWhen::Start);
    return std::make_unique<Recording>(log_, "profile");
  };
  Renderer renderer(graphics_, with_banner, ComponentBuild::SplashFirst);
  const FrameContext frame{state_, 10.0, "vendor", "renderer", {}, {}, {1920.0F, 1080.0F}, 256};
  log_.clear();
  renderer.draw(graphics_, frame);
  EXPECT_EQ(drawn(log_), (Log{"splash"})) << "the banner is not there yet";
  EXPECT_TRUE(renderer.loading());
  // Loading takes real time, so the limit runs on the steady clock, while the frames all carry the
  // time 10.0. The limit turns a picture that never arrives into a failed check instead of an
  // endless loop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (renderer.loading() && std::chrono::steady_clock::now() < deadline) {
    graphics_.pictures->upload_until(std::chrono::steady_clock::now() +
                                     std::chrono::milliseconds(2));
    // Cleared before each draw, so when the loop ends the log holds just the frame in which
    // loading finished, and that frame must already show everything.
    log_.clear();
    renderer.draw(graphics_, frame);
  }
  ASSERT_TRUE(held && held->loaded());
  EXPECT_FALSE(renderer.loading());
  EXPECT_EQ(drawn(log_),
            joined(k_world, {"inbox", "overlay", "profile", "menu", "tooltip", "splash"}));
}

TEST_F(RecordingRendererTest, TheLaterScreensPicturesWaitForTheEndOfTheSplash) {
  graphics_.pictures = std::make_shared<draw::PictureLoader>(device_);
  const auto map = small_picture();
  RendererParts with_map = parts();
  std::optional<draw::Picture> held;
  with_map[Slot::Facility] = [&](draw::GfxContext& graphics) {
    // Asks for the picture with `Background`, not `Start` as the banner does. Such a picture does
    // not keep the renderer loading, and it is held back until the splash has ended.
    held = draw::load_picture(graphics, {map}, draw::PictureWhen::Background);
    return std::make_unique<Recording>(log_, "facility");
  };
  Renderer renderer(graphics_, with_map, ComponentBuild::SplashFirst);
  state_.splash_until = 20.0;
  // Frames at `time` until the loader has nothing more to do or a minute has passed.
  const auto frames_at = [&](double time) {
    const FrameContext frame{state_, time, "vendor", "renderer", {}, {}, {1920.0F, 1080.0F}, 256};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Draws before it looks at the loader. The loader may already be idle when the second round of
    // frames begins, and it takes a frame at 20.0 for the renderer to see that the splash is over.
    do {
      renderer.draw(graphics_, frame);
      graphics_.pictures->upload_until(std::chrono::steady_clock::now() +
                                       std::chrono::milliseconds(2));
    } while ((renderer.loading() || !graphics_.pictures->idle()) &&
             std::chrono::steady_clock::now() < deadline);
  };
  frames_at(10.0);
  // The renderer counts as loaded although the map's picture is not there, so the loop above ended
  // because there was nothing it was allowed to load yet.
  EXPECT_FALSE(renderer.loading());
  ASSERT_TRUE(held.has_value());
  EXPECT_FALSE(held->loaded()) << "the splash still shows";
  frames_at(20.0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!held->loaded() && std::chrono::steady_clock::now() < deadline) frames_at(20.0);
  EXPECT_TRUE(held->loaded());
}

TEST_F(RecordingRendererTest, AResizeGivesEveryComponentFreshTargetsBeforeAnythingIsDrawn) {
  // No resize call is made: the renderer has to notice the new targets by itself at the next draw.
  // The frame context still says 1920 x 1080, so the 1280 x 720 expected below can only come from
  // the targets.
  const gpu::WindowTargets views = device_->window_targets(1280, 720);
  graphics_.color_target = views.color;
  graphics_.depth_target = views.depth;
  const Log log = frame();
  const Log targets{"targets info",       "targets background", "targets facility",
                    "targets tiles",      "targets robots",     "targets probes",
                    "targets foreground", "targets buttons",    "targets company",
                    "targets overlay",    "targets profile",    "targets menu",
                    "targets splash"};
  ASSERT_GE(log.size(), targets.size());
  // Compares just the first 13 lines of the log. If any component were drawn before the last of
  // these had its new targets, its line would fall among them and break the match.
  EXPECT_EQ(Log(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(targets.size())), targets);
  EXPECT_EQ(renderer_->last_window_size(), (std::array<std::uint16_t, 2>{1280, 720}));
  // The next frame at that size draws without new targets.
  EXPECT_EQ(frame().front(), "background");
}

TEST(DebugText, TheEnvironmentAsksForItWithExactlyOne) {
  const struct {
    const char* value;
    bool shown;
  } cases[] = {{nullptr, false}, {"1", true},     {"0", false},
               {"", false},      {"true", false}, {"11", false}};
  for (const auto& c : cases) {
    // A null value stands for a variable that is not set; the trace prints a word for it in place
    // of the pointer.
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    EXPECT_EQ(window::debug_text_requested(c.value), c.shown);
  }
}

TEST(DebugText, ShowsRatesAndGpuNamesOnFourLines) {
  EXPECT_EQ(debug_text(256, 60, "Mesa", "llvmpipe"), "256 fps\n60 cps\n\nMesa\nllvmpipe");
}

TEST(DebugText, SitsRightAlignedBelowTheTopRightCorner) {
  const struct {
    float width;
    float height;
    float graphics_scale;
    float state_scale;
    float px;
    font::Point position;
  } cases[] = {{1920.0F, 1080.0F, 1.0F, 1.0F, 13.0F, {1915.0F, 80.0F}},
               {1920.0F, 1080.0F, 2.0F, 2.0F, 26.0F, {1910.0F, 160.0F}},
               {1280.0F, 1024.0F, 1.0F, 1.5F, 12.0F, {1272.5F, 120.0F}},
               {800.0F, 1200.0F, 1.0F, 1.0F, 10.0F, {795.0F, 80.0F}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const font::TextSection section =
        debug_text_section("x", c.width, c.height, c.graphics_scale, c.state_scale);
    EXPECT_EQ(section.position, c.position);
    // The text wraps within a third of the window's width, 640 at 1920, and the endless height
    // below means that a long GPU name adds lines without being cut off.
    EXPECT_EQ(section.bounds.width, c.width / 3.0F);
    EXPECT_TRUE(std::isinf(section.bounds.height));
    EXPECT_EQ(section.layout.horizontal, font::HorizontalAlign::Right);
    EXPECT_EQ(section.layout.vertical, font::VerticalAlign::Top);
    EXPECT_TRUE(section.layout.wrap);
    ASSERT_EQ(section.texts.size(), 1U);
    EXPECT_EQ(section.texts[0].scale, (font::Scale{c.px, c.px}));
    EXPECT_EQ(section.texts[0].colour, k_debug_text_color);
    EXPECT_EQ(section.texts[0].z, 0.0F);
    EXPECT_EQ(section.texts[0].font, 0U);
  }
}

TEST_F(RecordingRendererTest, TheGameDebugTextReadsTheFirstSecondsRateAndBuildsOnlyWhenShown) {
  draw::GfxContext& graphics = graphics_;
  // Takes the game's real components and replaces only the debug text slot, with a factory that
  // makes the same kind of component but keeps a pointer to it. The renderer owns it, so the
  // pointer is good only while the renderer lives.
  RendererParts parts = game_renderer_parts();
  DebugText* debug = nullptr;
  parts[Slot::DebugText] = [&debug](draw::GfxContext&) {
    auto text = std::make_unique<DebugText>();
    debug = text.get();
    return text;
  };
  Renderer renderer(graphics, parts);
  // The time lies inside the first second, before a whole second of frames could have been
  // counted.
  const FrameContext frame{state_, 0.5, "vendor", "renderer", {}, {}, {1920.0F, 1080.0F}, 256};
  renderer.draw(graphics, frame);
  EXPECT_FALSE(debug->built());
  state_.show_debug = true;
  const std::size_t draws_before =
      device_->of_kind(gpu::test_support::RecordedCall::Kind::Draw).size();
  renderer.draw(graphics, frame);
  EXPECT_TRUE(debug->built());
  EXPECT_GT(device_->of_kind(gpu::test_support::RecordedCall::Kind::Draw).size(), draws_before);
  EXPECT_EQ(debug_text(frame.fps, 0, "", "").substr(0, 8), "256 fps\n");
}

}  // namespace
}  // namespace tessarine::views

namespace tessarine::draw {
namespace {

// A position splits into a whole pixel and an offset in steps of the tolerance, rounded to the
// nearest step. At 0.1, 20.76 gives pixel 20 and 7.6 steps, so 8. At 10.97 the 9.7 steps round to
// a full 10, which carries over to pixel 11 with offset 0. Negative positions round down first:
// -3.27 is pixel -4 plus 0.73, so offset 7.
TEST(TextBrushPlacement, GlyphsSnapToPixelsAndOffsetsOfTheTolerance) {
  const struct {
    const char* name;
    font::Point position;
    font::Scale scale;
    float tolerance;
    std::int32_t x;
    std::int32_t y;
    std::uint16_t offset_x;
    std::uint16_t offset_y;
    // The scale in steps of its own tolerance of 0.5, to the nearest step: 16.2 gives 32.4 and so
    // 32, the same as 16.0, while 16.3 gives 32.6 and so 33. Text sizes that land on the same step
    // get the same key.
    std::uint32_t scale_steps;
  } cases[] = {
      {"whole pixels", {10.0F, 20.0F}, {16.0F, 16.0F}, 0.1F, 10, 20, 0, 0, 32},
      {"tenths", {10.34F, 20.76F}, {16.2F, 16.2F}, 0.1F, 10, 20, 3, 8, 32},
      {"rounds up into the next pixel", {10.97F, 20.0F}, {16.3F, 16.3F}, 0.1F, 11, 20, 0, 0, 33},
      {"negative positions", {-3.27F, -0.5F}, {24.0F, 24.0F}, 0.1F, -4, -1, 7, 5, 48},
      {"whole-pixel text",
       {10.6F, 20.4F},
       {13.0F, 13.0F},
       k_whole_pixel_tolerance,
       10,
       20,
       0,
       0,
       26},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    font::PositionedGlyph glyph;
    // Glyph and font get different numbers, so a key that mixed up the two would not pass.
    glyph.glyph = 7;
    glyph.font = 1;
    glyph.position = c.position;
    glyph.scale = c.scale;
    const GlyphPlacement placement =
        place_glyph(glyph, {.scale_tolerance = 0.5F, .position_tolerance = c.tolerance});
    EXPECT_EQ(placement.pixel_x, c.x);
    EXPECT_EQ(placement.pixel_y, c.y);
    EXPECT_EQ(placement.key.offset_x, c.offset_x);
    EXPECT_EQ(placement.key.offset_y, c.offset_y);
    EXPECT_EQ(placement.key.scale_x, c.scale_steps);
    EXPECT_EQ(placement.key.font, 1U);
    EXPECT_EQ(placement.key.glyph, 7U);
  }
}

TEST(TextBrushPlacement, ThePixelTransformMapsCornersAndKeepsDepth) {
  const compute::common::Mat4 m = pixel_transform(200.0F, 100.0F);
  // Multiplies by hand with the matrix stored column by column, so the shift sits in elements 12
  // to 14. The fourth row is not worked out.
  auto apply = [&](float x, float y, float z) {
    return std::array<float, 3>{m[0] * x + m[4] * y + m[8] * z + m[12],
                                m[1] * x + m[5] * y + m[9] * z + m[13],
                                m[2] * x + m[6] * y + m[10] * z + m[14]};
  };
  // Before the pipeline's flip of y: the top-left pixel corner maps to (-1, -1).
  EXPECT_EQ(apply(0, 0, 0.25F), (std::array<float, 3>{-1.0F, -1.0F, 0.25F}));
  // The far corner maps to (1, 1) and the middle to (0, 0), while z passes through unchanged. The
  // comparisons are exact, so the transform must not bring in rounding at these points.
  EXPECT_EQ(apply(200, 100, 0.9F), (std::array<float, 3>{1.0F, 1.0F, 0.9F}));
  EXPECT_EQ(apply(100, 50, 0.0F), (std::array<float, 3>{0.0F, 0.0F, 0.0F}));
}

TEST(TextBrushRecording, OneInstancedDrawPerBrushAndNothingForAnEmptyQueue) {
  gpu::test_support::RecordingDevice device;
  TextBrush brush(device, {font::DEJAVU_SANS_MONO.get()});
  // Counts all the draws the device has recorded so far, not those since the last call. It is
  // still 0 after the empty draw, so the 1 expected later is the draw of both sections together.
  auto draws = [&] { return device.of_kind(gpu::test_support::RecordedCall::Kind::Draw).size(); };
  const gpu::WindowTargets views = device.window_targets(640, 480);
  brush.draw(device, pixel_transform(640, 480), *views.color, *views.depth);
  EXPECT_EQ(draws(), 0U);
  font::TextSection a;
  a.position = {10, 10};
  a.texts.push_back({"first section", {20, 20}, 0, {1, 1, 1, 1}, 0.5F});
  // Copies the first section with its font, size and colour, then changes only the position and
  // the text.
  font::TextSection b = a;
  b.position = {10, 100};
  b.texts[0].text = "second";
  brush.queue(a);
  brush.queue(b);
  brush.draw(device, pixel_transform(640, 480), *views.color, *views.depth);
  ASSERT_EQ(draws(), 1U);
  // Spaces take no quad.
  EXPECT_EQ(device.of_kind(gpu::test_support::RecordedCall::Kind::Draw)[0]->slice.instances, 18U);
  // Drawing uses up the queue, so a section that should stay on screen has to be queued again for
  // the next frame.
  EXPECT_TRUE(brush.queued().empty());
  // Empty text measures as nothing.
  font::TextSection empty = a;
  empty.texts[0].text = "";
  EXPECT_FALSE(brush.measure(empty));
  EXPECT_TRUE(brush.measure(a));
}

}  // namespace
}  // namespace tessarine::draw
