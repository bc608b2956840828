// Hints followed through whole runs as a new player meets them, frame by frame: Keep Going!
// (level 2) from its opening, its stage buttons clicked as its lessons ask, run first with a
// program that reaches only the first stage's exit and then with the kept solution, through
// every stage change; and Use Your Powers Wisely (level 5) run with its kept solution, whose
// inline values come and go beside its rows, while the saved solutions' lesson shows. The game
// plays through the turn update with the real editor panel and clicks through the pointer
// handler, on a hand clock; the overlay view draws every turn's snapshot on a recording device.
// Each hint keeps one place and one wrapping for as long as nothing it keeps clear of comes into
// it; where something does, it moves once, fading in where it goes. No wrapping leaves a short
// word alone at the end of a paragraph. Test thread and runtime threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "draw/gfx_context.hpp"
#include "placement_scenes.hpp"
#include "recording_device.hpp"
#include "tessarine_compute/codeinput/code_entry_view.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/world/world.hpp"
#include "turn_play.hpp"
#include "views/hud/overlay_anchors.hpp"
#include "views/hud/overlay_layout.hpp"
#include "views/hud/overlay_view.hpp"

namespace tessarine::views::hud {
namespace {

namespace cw = compute::world;
using compute::common::PixelRect;
using compute::robo_api::CodeableKind;
using placement_scenes::describe;
using K = TutorialOverlay;

// Turns for a screen to settle, and for a lesson that came up to be read.
constexpr int k_settle_turns = 150;
// How much more of what a message keeps clear of comes under it before that counts, square
// pixels: less is rounding.
constexpr float k_came_in = 0.5F;

// Keep Going!'s climb taken once: two steps up and a turn. Its first stage takes it three times;
// the later, longer stages need more.
const std::vector<std::string> k_first_stage_only = {
    "robo_forward()", "robo_forward()", "robo_left()",    "robo_forward()", "robo_forward()",
    "robo_left()",    "robo_forward()", "robo_forward()", "robo_left()"};

struct Window {
  const char* name;
  std::uint32_t width;
  std::uint32_t height;
  float ui_scale;
};

// Where a message lies, pointing at what, and how it is wrapped and sized.
struct Place {
  compute::overlay::HintTarget target;
  PixelRect text;
  PixelRect arrow;
  std::optional<float> wrap;
  float share;

  friend bool operator==(const Place&, const Place&) = default;
};

// A hint as the frames showed it: where it lies now, how much of what it keeps clear of lay under
// it when it was placed there and where what it points at lay, whether more came in since, and
// what was wrong with its moves.
struct Followed {
  std::optional<std::vector<Place>> shown;
  float under = 0;
  std::vector<float> targets;  // where what it points at lay when it was placed
  bool came_in = false;
  double placed_at = 0;
  int placements = 0;
  int moves = 0;
  std::vector<std::string> faults;
};

float overlap_area(const PixelRect& a, const PixelRect& b) {
  const float w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const float h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0.0F;
}

std::string describe(const std::vector<Place>& places) {
  std::string text;
  for (const Place& p : places) {
    text += "text " + describe(p.text) + " arrow " + describe(p.arrow) + " wrap " +
            (p.wrap ? std::to_string(*p.wrap) : std::string("none")) + "; ";
  }
  return text;
}

class HintRun : public testing::TestWithParam<Window>, protected turn_play::TurnPlay {
 protected:
  HintRun()
      : targets_(device_->window_targets(GetParam().width, GetParam().height)),
        graphics_(device_, targets_.color, targets_.depth, draw::GraphicsSettings{}) {
    graphics_.ui_scale = GetParam().ui_scale;
  }

  // A game started on level `level` of a profile that solved `before` and read their notices
  // and the level's opening ones, with the lessons `done` already done, in this test's window.
  void start(const std::vector<std::string_view>& before, std::string_view level,
             const std::vector<K>& done) {
    compute::progress::Progress profile = turn_play::profile_at(before, level);
    profile.shown_overlays.insert(done.begin(), done.end());
    const Window& window = GetParam();
    TurnPlay::start(std::move(profile), window.width, window.height, window.ui_scale);
    overlay_ = std::make_unique<OverlayView>(graphics_);
  }

  // A turn, then the frame that shows it.
  void turn_and_draw() {
    turn();
    frame();
  }

  // Turns and their frames, with a real pause after each, until `done` holds; false when the
  // patience ran out.
  template <typename Done>
  bool turn_until(Done done) {
    return turns_until([this] { turn_and_draw(); }, done);
  }

  void settle() {
    for (int i = 0; i < k_settle_turns; ++i) turn_and_draw();
  }

  [[nodiscard]] std::optional<K> hint() const {
    if (!state_.overlay) return std::nullopt;
    return state_.overlay->kind;
  }

  // `lines` in the robot's code, then a click on Run, played until every run has ended and the
  // world has settled.
  void run(const std::vector<std::string>& lines) {
    state_.code_inputs()
        .entries.at(CodeableKind::Robot)
        .text.set_lines(compute::codetext::SharedLines(lines));
    turn_and_draw();
    click(state_.code_inputs().run_button);
    ASSERT_TRUE(turn_until([&] { return runs_->any_run(); })) << "the run started";
    // A solved stage hands the run on to the next once the camera has reached it; a lost one
    // ends it.
    ASSERT_TRUE(turn_until([&] {
      return cw::level_outcome(state_.level()) != cw::AggregateOutcome::Undecided &&
             !runs_->any_run() && !state_.start_pending;
    })) << "the run ended";
    settle();
  }

  // Draws the snapshot of the last turn and follows the lesson it shows.
  void frame() {
    const compute::State drawn = state_.snapshot();
    const Window& window = GetParam();
    const auto w = static_cast<float>(window.width);
    const auto h = static_cast<float>(window.height);
    device_->calls.clear();
    overlay_->draw(graphics_,
                   FrameContext{drawn, now_.seconds_since_start, "", "", {}, {}, {w, h}, 256});
    const OverlayPlan& plan = overlay_->guidance();
    const std::optional<K> kind =
        drawn.overlay && !plan.shown().empty() ? std::optional(drawn.overlay->kind) : std::nullopt;
    // A lesson hidden behind a screen in front, or gone, is placed anew when it shows again.
    for (auto& [other, followed] : followed_) {
      if (other != kind) followed.shown.reset();
    }
    if (!kind) return;
    Followed& followed = followed_[*kind];
    std::vector<Place> places;
    const MessageLook look = message_look(drawn, w, h, window.ui_scale,
                                          placement_scenes::game_fonts().overlay.font_metrics(0));
    for (const OverlayItem& item : plan.shown()) {
      places.push_back({item.target, item.text_box, item.arrow_box, item.geometry.bounds_width,
                        item.text_share});
      for (const std::string& lone :
           placement_scenes::lone_words(item, look, placement_scenes::game_fonts().overlay)) {
        followed.faults.push_back("wrapped with " + lone);
      }
    }
    const float under = lying_under(places, drawn, w, h);
    const std::vector<float> targets = pointed_at(drawn);
    const double now = now_.seconds_since_start;
    if (followed.shown && *followed.shown != places) {
      ++followed.moves;
      const std::string move = "at " + std::to_string(now) + " from " + describe(*followed.shown) +
                               "to " + describe(places);
      // What came in this very frame counts as well, and what it points at having moved.
      const bool came_in = followed.came_in ||
                           lying_under(*followed.shown, drawn, w, h) > followed.under + k_came_in;
      if (!came_in && targets == followed.targets) {
        followed.faults.push_back("moved while nothing came in " + move);
      }
      if (now - followed.placed_at < k_overlay_fade_seconds) {
        followed.faults.push_back("moved before it had faded in " + move);
      }
      // What goes elsewhere fades in there.
      for (std::size_t i = 0; i < places.size(); ++i) {
        if (std::ranges::find(*followed.shown, places[i]) == followed.shown->end() &&
            plan.shown()[i].alpha >= 1.0F) {
          followed.faults.push_back("showed whole at once " + move);
        }
      }
    }
    if (!followed.shown || *followed.shown != places) {
      followed.shown = places;
      followed.under = under;
      followed.targets = targets;
      followed.came_in = false;
      followed.placed_at = now;
      ++followed.placements;
    } else {
      followed.came_in = followed.came_in || under > followed.under + k_came_in;
    }
  }

  // Where what the lessons point at lies in `drawn`: the buttons, the robot's text area and the
  // row being evaluated, and whether the last stage was played.
  static std::vector<float> pointed_at(const compute::State& drawn) {
    std::vector<float> at;
    const auto add = [&at](const compute::common::GlRect& r) {
      at.insert(at.end(), {r.left, r.top, r.right, r.bottom});
    };
    const compute::codeinput::CodeInputsView& inputs = *drawn.code_input;
    for (const compute::common::GlRect& r :
         {inputs.run_button.rect, inputs.step_button.rect, inputs.reference_button.rect,
          inputs.archive_button.rect, inputs.branch_select.bar.rect,
          drawn.reference->close_button().rect, drawn.world->exit_level_button.rect,
          drawn.world->speed_switch.slower.rect, drawn.world->speed_switch.faster.rect}) {
      add(r);
    }
    for (const compute::common::Button& stage : drawn.world->variant_select.buttons) {
      add(stage.rect);
    }
    if (inputs.branch_select.open) {
      for (const auto& entry : inputs.branch_select.entries) add(entry.button.rect);
    }
    for (const auto& [kind, entry] : inputs.entries) {
      at.insert(at.end(), {static_cast<float>(entry.text.text_top_px), entry.text.advance,
                           entry.text.line_height_px()});
    }
    const cw::Level& level = drawn.world->current();
    const auto& last = level.dark_stages.empty() ? level.stages : level.dark_stages;
    at.push_back(!last.empty() && last.back()->outcome ? 1.0F : 0.0F);
    return at;
  }

  // How much of what the messages at `places` keep clear of lies under them in `drawn`: under
  // the texts what the player reads, the controls, the play field and its floor; under the
  // arrows what the player reads and the controls they do not point at.
  static float lying_under(const std::vector<Place>& places, const compute::State& drawn, float w,
                           float h) {
    placement_scenes::GameFonts& fonts = placement_scenes::game_fonts();
    const std::vector<placement_scenes::Seen> seen =
        placement_scenes::what_is_on_screen(drawn, w, h, fonts);
    std::vector<PixelRect> field = field_boxes(drawn, w, h);
    const std::vector<PixelRect> floor = tile_boxes(drawn, w, h);
    field.insert(field.end(), floor.begin(), floor.end());
    float area = 0;
    for (const Place& place : places) {
      for (const placement_scenes::Seen& s : seen) {
        area += overlap_area(place.text, s.rect);
        if (!may_cover(place.target, {s.rect, ClearOf::control, s.control})) {
          area += overlap_area(place.arrow, s.rect);
        }
      }
      for (const PixelRect& r : field) area += overlap_area(place.text, r);
    }
    return area;
  }

  // Each hint seen kept its place and wrapping while nothing came into it.
  void expect_kept(const std::vector<K>& seen) {
    for (const K kind : seen) {
      SCOPED_TRACE(compute::progress::k_overlay_names.at(static_cast<std::size_t>(kind)));
      const auto followed = followed_.find(kind);
      ASSERT_NE(followed, followed_.end()) << "the hint showed";
      EXPECT_GE(followed->second.placements, 1);
      for (const std::string& fault : followed->second.faults) ADD_FAILURE() << fault;
    }
  }

  std::shared_ptr<gpu::test_support::RecordingDevice> device_ =
      std::make_shared<gpu::test_support::RecordingDevice>();
  gpu::WindowTargets targets_;
  draw::GfxContext graphics_;
  std::unique_ptr<OverlayView> overlay_;
  std::map<K, Followed> followed_;
};

TEST_P(HintRun, KeepGoingsLessonsKeepTheirPlacesThroughEveryStageChange) {
  start({"9ea0"}, "24ee", {});
  settle();
  ASSERT_EQ(hint(), K::UsePips) << "the level opens with its stage lesson";
  // The stages viewed one by one as the lesson asks, the camera gliding to each; then back to
  // the first as the next lesson asks.
  const auto& stages = state_.world->variant_select.buttons;
  ASSERT_EQ(stages.size(), 4U);
  for (std::size_t stage = 1; stage < stages.size(); ++stage) {
    click(state_.world->variant_select.buttons[stage]);
    settle();
  }
  ASSERT_EQ(hint(), K::OneCodeManyPips);
  click(state_.world->variant_select.buttons[0]);
  settle();
  ASSERT_EQ(hint(), K::SolveFirstStage);
  // A program that reaches the first stage's exit only: the lesson to rework it comes as the
  // runs end, the camera on its way between stages.
  run(k_first_stage_only);
  ASSERT_EQ(hint(), K::SolveAllStages);
  // The kept solution through all four stages: the speed lesson comes once two are solved.
  run(placement_scenes::kept_program("24ee"));
  ASSERT_TRUE(state_.level().succeeded) << "the kept solution solved the level";
  expect_kept(
      {K::UsePips, K::OneCodeManyPips, K::SolveFirstStage, K::SolveAllStages, K::ChangeSpeed});
}

TEST_P(HintRun, TheSavedSolutionsLessonKeepsItsPlaceWhileInlineValuesComeAndGo) {
  start({"9ea0", "24ee", "c434", "8017"}, "psw1",
        {K::PauseButton, K::StepThroughCode, K::StepThroughCodeAlt});
  settle();
  ASSERT_EQ(hint(), K::BranchSelect) << "the saved solutions' lesson shows";
  run(placement_scenes::kept_program("psw1"));
  ASSERT_TRUE(state_.level().succeeded) << "the kept solution solved the level";
  expect_kept({K::BranchSelect});
}

INSTANTIATE_TEST_SUITE_P(Windows, HintRun,
                         testing::Values(Window{"hd_as_new", 1920, 1080, 1.15F},
                                         Window{"small_at_1_5", 1280, 720, 1.5F},
                                         Window{"wide_at_0_8", 2560, 1080, 0.8F}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tessarine::views::hud
