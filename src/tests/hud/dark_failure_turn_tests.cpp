// The first failure of a dark stage as a player meets it on Into The Unknown: a profile with the
// levels before it solved and their notices read, the level's own opening notice read, and a
// program that solves the visible stages but gives up in the dark one, played through the turn
// update with the real editor panel, clicks and keys through the game's own handlers. What the
// player is told, in which order, and what the stage buttons show from the published snapshot;
// and every way out of the level after the failure, live and after a quit, each showing what the
// failure left the player before the facility. Test thread and runtime threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "input/keyboard_input.hpp"
#include "input/mouse_input.hpp"
#include "loop/editor_runs.hpp"
#include "loop/facility_turn.hpp"
#include "loop/state_update.hpp"
#include "platform/clock.hpp"
#include "progress/save_json.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/menu/menu_entries.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/clipboard.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "tessarine_compute_font/text_measurer.hpp"
#include "test_support.hpp"
#include "turn_play.hpp"
#include "views/hud/button_rules.hpp"
#include "views/hud/overlay_anchors.hpp"
#include "views/hud/overlay_layout.hpp"
#include "views/hud/stats_texts.hpp"
#include "world/level_document.hpp"

namespace tessarine::views::hud {
namespace {

namespace cw = compute::world;
using compute::overlay::TutorialOverlay;
using turn_play::OnTitle;

// The levels before Into The Unknown, in the document's order.
const std::vector<std::string_view> k_solved_before = {
    "9ea0", "24ee", "c434", "8017", "psw1", "key1", "4b98", "4c71", "dir1", "dir2", "b9de"};
constexpr std::string_view k_level = "5f54";

// The kept program's rib walk, given up after 60 rounds: enough for every visible stage, not for
// the second dark one, which then ends stopped.
const std::vector<std::string> k_gives_up = {
    "var came_in = 0",          "var steps = 0",
    "while steps < 60",         "    if robo_detect_adjacent() is 3",
    "        robo_forward()",   "        came_in = 1",
    "    else if came_in is 1", "        robo_left()",
    "        robo_left()",      "        robo_forward()",
    "    steps += 1",
};

// Turns for a screen to settle once nothing runs.
constexpr int k_settle_turns = 30;
// How long a notice scans before it takes a key here.
constexpr double k_quick_scan_seconds = 0.1;

std::vector<std::optional<cw::StageOutcome>> outcomes(const std::vector<cw::SharedStage>& stages) {
  std::vector<std::optional<cw::StageOutcome>> out;
  for (const cw::SharedStage& stage : stages) out.push_back(stage->outcome);
  return out;
}

class DarkFailureTurn : public testing::Test, protected turn_play::TurnPlay {
 protected:
  DarkFailureTurn() {
    compute::progress::Progress profile = turn_play::profile_at(k_solved_before, k_level);
    profile.preferred_world_speed = cw::k_max_world_speed;
    start(std::move(profile));
  }

  // A game started on `profile` as the loop starts one, on the title screen where `on_title`
  // says so, its notices scanning briefly: a key may dismiss them once their scan has been seen.
  void start(compute::progress::Progress profile, OnTitle on_title = OnTitle::no) {
    TurnPlay::start(std::move(profile), 1920, 1080, std::nullopt, on_title);
    state_.style.unlock_scanning_duration = k_quick_scan_seconds;
    keys_ = {};
  }

  // The profile as the save holds it after this turn: what a quit writes and the next start
  // reads.
  [[nodiscard]] compute::progress::Progress saved_profile() const {
    const std::string text = compute::progress::progress_to_json(state_.current_profile());
    auto read = compute::progress::progress_from_json(text);
    if (!read) throw std::runtime_error(read.error().message);
    return std::move(*read);
  }

  // Turns, with a real pause after each, until `done` holds; false when the patience ran out.
  template <typename Done>
  bool turn_until(Done done) {
    return turns_until([this] { turn(); }, done);
  }

  void settle() {
    for (int i = 0; i < k_settle_turns; ++i) turn();
  }

  // Reads every notice on screen with Return once it has been seen for a moment.
  void read_notices() {
    for (int i = 0; i < 20 && state_.info_panel->reading(); ++i) {
      turn(state_.style.unlock_scanning_duration);
      const compute::input::InputInstant now = at();
      for (const auto pressed :
           {compute::common::ButtonState::Pressed, compute::common::ButtonState::Released}) {
        compute::input::handle_keyboard_input(
            keys_, state_, clipboard_,
            compute::common::KeyboardInput{compute::common::VirtualKey::Return, pressed}, {}, now);
      }
      settle();
    }
  }

  [[nodiscard]] std::optional<TutorialOverlay> hint() const {
    if (!state_.overlay) return std::nullopt;
    return state_.overlay->kind;
  }

  // The dark-stage button's light as the published snapshot shows it.
  [[nodiscard]] StageButtonLight dark_pip() const {
    const compute::State drawn = state_.snapshot();
    const cw::Level& level = drawn.world->current();
    return stage_button_light(level.stages.size(), outcomes(level.stages),
                              outcomes(level.dark_stages));
  }

  // Opens the level's menu with the menu button and chooses the entry that does `action`.
  void choose_in_level_menu(compute::menu::MenuActionKind action) {
    click(state_.menu_button);
    settle();
    const auto& rows = compute::menu::entries(compute::MenuScreen::LevelMenu);
    const auto row = std::ranges::find_if(
        rows, [action](const compute::menu::MenuEntry& entry) { return entry.action == action; });
    ASSERT_NE(row, rows.end());
    ASSERT_EQ(state_.menus.screen, compute::MenuScreen::LevelMenu);
    click(state_.menus.page(state_.menus.screen)
              .button(static_cast<std::size_t>(row - rows.begin())));
  }

  // Chooses "Save & Quit" in the level's menu.
  void save_and_quit() {
    choose_in_level_menu(compute::menu::MenuActionKind::SaveAndQuit);
    turn();
    ASSERT_TRUE(state_.quit);
  }

  // Runs the program that gives up in the dark; while it plays, notes the dark button's light
  // once every visible stage is solved and the dark stages are not played yet, and the turn at
  // which the failure hint and the first notice come up.
  void play_until_the_failure_shows() {
    ASSERT_TRUE(turn_until([&] { return hint() == TutorialOverlay::DarkStage; }))
        << "the level opens with its dark-stage hint";
    auto& panel = state_.code_inputs();
    panel.entries.at(compute::robo_api::CodeableKind::Robot)
        .text.set_lines(compute::codetext::SharedLines(k_gives_up));
    click(panel.run_button);
    int turns = 0;
    ASSERT_TRUE(turn_until([&] {
      ++turns;
      const cw::Level& level = state_.level();
      if (!unplayed_ && cw::aggregate_outcome(level.stages) == cw::AggregateOutcome::Success &&
          cw::aggregate_outcome(level.dark_stages) == cw::AggregateOutcome::Undecided) {
        unplayed_ = dark_pip();
      }
      if (!hint_turn_ && hint() == TutorialOverlay::FailDarkStage) hint_turn_ = turns;
      if (!notice_turn_ && state_.info_panel->reading()) notice_turn_ = turns;
      return hint_turn_ && !runs_->any_run() && turns > *hint_turn_ + k_settle_turns;
    })) << "the failure hint came up and the runs ended";
  }

  compute::input::HeldKeys keys_;
  compute::common::MemoryClipboard clipboard_;
  std::optional<StageButtonLight> unplayed_;
  std::optional<int> hint_turn_;
  std::optional<int> notice_turn_;
};

TEST_F(DarkFailureTurn, TheFailureHintComesFirstAndTheNoticesAfterIt) {
  play_until_the_failure_shows();
  EXPECT_EQ(cw::aggregate_outcome(state_.level().dark_stages), cw::AggregateOutcome::Stopped);
  EXPECT_TRUE(state_.level().cheesed) << "the later levels open all the same";
  EXPECT_FALSE(state_.level().succeeded);
  EXPECT_FALSE(notice_turn_.has_value()) << "no notice before or under the failure hint";
  EXPECT_TRUE(state_.done_overlays->contains(TutorialOverlay::DarkStage))
      << "the dark-stage hint gave way to the failure hint";

  // The failed dark stage's button shows it failed, unlike a dark stage not played yet.
  ASSERT_TRUE(unplayed_.has_value());
  EXPECT_EQ(*unplayed_, (StageButtonLight{StageLight::other, true}));
  EXPECT_EQ(dark_pip(), (StageButtonLight{StageLight::failed, false}));

  // A click on that button: the note that the level did not count, still before the notices.
  click(state_.world->variant_select.buttons.back());
  settle();
  EXPECT_EQ(hint(), TutorialOverlay::FailDarkStage2);
  EXPECT_FALSE(state_.info_panel->reading());

  // Another click, and the notices the solved visible stages brought come.
  click(state_.world->variant_select.buttons.back());
  settle();
  EXPECT_FALSE(hint().has_value());
  EXPECT_TRUE(state_.info_panel->reading());
  read_notices();
  EXPECT_EQ(state_.level().scans_read, state_.level().unlocks->size());
  EXPECT_FALSE(state_.facility->viewing);
}

TEST_F(DarkFailureTurn, TheExitAnswersEachFailureHintAndTheNoticesComeBeforeTheMail) {
  play_until_the_failure_shows();
  ASSERT_EQ(hint(), TutorialOverlay::FailDarkStage);

  // The exit answers the failure hint: the note that the level did not count comes next, before
  // any notice and instead of the facility.
  click(state_.world->exit_level_button);
  settle();
  EXPECT_TRUE(state_.done_overlays->contains(TutorialOverlay::FailDarkStage));
  EXPECT_EQ(hint(), TutorialOverlay::FailDarkStage2);
  EXPECT_FALSE(state_.info_panel->reading()) << "no notice before the note";
  EXPECT_FALSE(state_.facility->viewing);

  // The exit again answers the note; the notices the solved visible stages brought cover the
  // way out, as on a completed level.
  click(state_.world->exit_level_button);
  settle();
  EXPECT_TRUE(state_.done_overlays->contains(TutorialOverlay::FailDarkStage2));
  EXPECT_FALSE(hint().has_value());
  EXPECT_FALSE(state_.facility->viewing) << "the notices come before the way out";
  EXPECT_TRUE(state_.info_panel->reading());
  read_notices();
  EXPECT_EQ(state_.level().scans_read, state_.level().unlocks->size());

  // Then the facility, with the mail the opened levels bring.
  click(state_.world->exit_level_button);
  settle();
  EXPECT_TRUE(state_.facility->viewing);
  EXPECT_TRUE(state_.facility->company.message.has_value());
}

// How the game is left while the failure hint holds the notices.
enum class QuitWay : std::uint8_t {
  save_and_quit,  // "Save & Quit" in the level's menu
  terminated,     // the window system ends the game (SIGTERM) between two turns
};

class QuitWhileTheFailureHolds : public DarkFailureTurn,
                                 public testing::WithParamInterface<QuitWay> {
 protected:
  // Where the arrow of the hint on screen points, window pixels.
  [[nodiscard]] std::array<float, 2> hint_point() {
    static compute::font::GlyphCalculator overlay{overlay_fonts()};
    static compute::font::GlyphCalculator stats{stats_fonts()};
    static compute::font::GlyphCalculator summary{compute::font::markup_text_fonts()};
    static compute::font::GlyphCalculator page{compute::font::reference_fonts()};
    const compute::State drawn = state_.snapshot();
    const float w = 1920;
    const float h = 1080;
    const OverlayAnchors in = overlay_anchors(drawn, drawn.overlay->kind, w, h, drawn.ui_scale,
                                              {.stats = stats, .summary = summary, .page = page});
    const OverlayPlan plan = overlay_plan(
        drawn.overlay->kind, in, message_look(drawn, w, h, drawn.ui_scale, overlay.font_metrics(0)),
        overlay, 1.0F, 1.0F);
    if (plan.shown().empty()) throw std::runtime_error("the hint is not drawn");
    return {plan.shown()[0].x, plan.shown()[0].y};
  }

  // How far `point` lies from the top centre of `button`, window pixels.
  [[nodiscard]] float distance(std::array<float, 2> point, const compute::common::Button& button) {
    const auto& r = button.rect;
    const float x = (r.left + r.right) / 2 * 960 + 960;
    const float y = (1 - r.top) * 540;
    return std::hypot(point[0] - x, point[1] - y);
  }
};

TEST_P(QuitWhileTheFailureHolds, TheNextStartOwesTheNoteAndTheNoticesAndPointsAtNoEmptyStage) {
  play_until_the_failure_shows();
  ASSERT_EQ(hint(), TutorialOverlay::FailDarkStage);
  ASSERT_FALSE(state_.info_panel->reading());
  if (GetParam() == QuitWay::save_and_quit) save_and_quit();
  start(saved_profile());
  settle();

  // The failure hint spoke of a run the quit ended: the dark stage's button shows nothing now,
  // and the note the failure owed comes in its place, pointing at the way out.
  EXPECT_EQ(outcomes(state_.level().dark_stages).back(), std::nullopt);
  ASSERT_EQ(hint(), TutorialOverlay::FailDarkStage2);
  const std::array<float, 2> point = hint_point();
  EXPECT_LT(distance(point, state_.world->exit_level_button),
            distance(point, state_.world->variant_select.buttons.back()))
      << "at " << point[0] << ", " << point[1];
  EXPECT_FALSE(state_.info_panel->reading()) << "the note comes before the notices";

  // The exit answers the note; the notices the solved visible stages brought cover the way out.
  click(state_.world->exit_level_button);
  settle();
  EXPECT_TRUE(state_.done_overlays->contains(TutorialOverlay::FailDarkStage2));
  EXPECT_FALSE(hint().has_value());
  EXPECT_FALSE(state_.facility->viewing);
  ASSERT_TRUE(state_.info_panel->reading());
  read_notices();
  ASSERT_GT(state_.level().unlocks->size(), 0U);
  EXPECT_EQ(state_.level().scans_read, state_.level().unlocks->size());

  // What was read stays read across the next quit; the exit then opens the facility.
  start(saved_profile());
  settle();
  EXPECT_FALSE(hint().has_value());
  EXPECT_FALSE(state_.info_panel->reading());
  EXPECT_EQ(state_.level().scans_read, state_.level().unlocks->size());
  click(state_.world->exit_level_button);
  settle();
  EXPECT_TRUE(state_.facility->viewing);
}

INSTANTIATE_TEST_SUITE_P(BothWays, QuitWhileTheFailureHolds,
                         testing::Values(QuitWay::save_and_quit, QuitWay::terminated),
                         [](const testing::TestParamInfo<QuitWay>& param_info) {
                           return param_info.param == QuitWay::save_and_quit
                                      ? std::string("SaveAndQuit")
                                      : std::string("Terminated");
                         });

// How the player leaves the level.
enum class WayOut : std::uint8_t {
  exit_button,  // a click on the exit-level button
  exit_key,     // its key, ctrl+q
  level_menu,   // "Exit Level" in the level's menu
};

// What comes between the failure and the way out.
enum class Meanwhile : std::uint8_t {
  nothing,              // the failure hint is still up
  run_again,            // the player runs the program again and leaves while it runs
  save_and_quit,        // "Save & Quit" in the level's menu, then a new start
  terminated,           // the game ended between two turns (SIGTERM), then a new start
  terminated_on_title,  // as `terminated`, the new start on the title screen, left with Continue
};

// What the player meets on the way out, each counted from where it first shows.
enum class Sight : std::uint8_t { failure_hint, note, notices, facility };

struct WayOutCase {
  std::string_view name;
  Meanwhile meanwhile;
  WayOut way;
};

void PrintTo(const WayOutCase& c, std::ostream* out) {
  *out << c.name;
}

// Ways out before the player has read what the failure left them: each press that does not leave
// answers what is up, and notices on screen are read with the player's key.
constexpr int k_ways_out = 10;

class EveryWayOut : public DarkFailureTurn, public testing::WithParamInterface<WayOutCase> {
 protected:
  void leave_by(WayOut way) {
    switch (way) {
      case WayOut::exit_button:
        click(state_.world->exit_level_button);
        break;
      case WayOut::exit_key: {
        const compute::input::InputInstant now = at();
        for (const auto pressed :
             {compute::common::ButtonState::Pressed, compute::common::ButtonState::Released}) {
          compute::input::handle_keyboard_input(
              keys_, state_, clipboard_,
              compute::common::KeyboardInput{compute::common::VirtualKey::Q, pressed},
              compute::common::Modifiers{compute::common::Modifier::Ctrl}, now);
        }
        break;
      }
      case WayOut::level_menu:
        choose_in_level_menu(compute::menu::MenuActionKind::ExitLevel);
        break;
    }
    settle();
  }

  // Notes what is in front of the level now when it is a sight not just seen.
  void look() {
    std::optional<Sight> now;
    if (state_.facility->viewing) {
      now = Sight::facility;
    } else if (state_.info_panel->reading()) {
      now = Sight::notices;
    } else if (hint() == TutorialOverlay::FailDarkStage) {
      now = Sight::failure_hint;
    } else if (hint() == TutorialOverlay::FailDarkStage2) {
      now = Sight::note;
    }
    if (now && (seen_.empty() || seen_.back() != *now)) seen_.push_back(*now);
  }

  std::vector<Sight> seen_;
};

TEST_P(EveryWayOut, ShowsTheNoteAndBothNoticesBeforeTheFacilityAndSavesThemRead) {
  const WayOutCase& c = GetParam();
  play_until_the_failure_shows();
  look();
  const bool live = c.meanwhile == Meanwhile::nothing || c.meanwhile == Meanwhile::run_again;
  // What a new start shows is counted from there.
  if (!live) seen_.clear();
  switch (c.meanwhile) {
    case Meanwhile::nothing:
      break;
    case Meanwhile::run_again:
      click(state_.code_inputs().run_button);
      ASSERT_TRUE(turn_until([&] { return runs_->any_run(); }));
      break;
    case Meanwhile::save_and_quit:
      save_and_quit();
      start(saved_profile());
      settle();
      break;
    case Meanwhile::terminated:
      start(saved_profile());
      settle();
      break;
    case Meanwhile::terminated_on_title:
      start(saved_profile(), OnTitle::yes);
      settle();
      ASSERT_TRUE(state_.title->showing);
      click(state_.title->begin);
      settle();
      ASSERT_FALSE(state_.title->showing);
      break;
  }
  // The notices read, the way out already taken goes on to the facility: no second press.
  bool read = false;
  for (int i = 0; i < k_ways_out && !state_.facility->viewing; ++i) {
    look();
    if (state_.info_panel->reading()) {
      read_notices();
      settle();
      read = true;
    } else {
      EXPECT_FALSE(read) << "the way out was taken again after the notices";
      leave_by(c.way);
    }
  }
  look();

  const std::vector<Sight> expected =
      live ? std::vector{Sight::failure_hint, Sight::note, Sight::notices, Sight::facility}
           : std::vector{Sight::note, Sight::notices, Sight::facility};
  EXPECT_EQ(seen_, expected);
  compute::progress::Progress saved = saved_profile();
  const compute::progress::LevelProgress& record = saved.level_mut(k_level);
  ASSERT_GT(state_.level().unlocks->size(), 0U);
  EXPECT_EQ(record.scans_read, state_.level().unlocks->size()) << "the save holds them read";
  EXPECT_TRUE(saved.shown_overlays.contains(TutorialOverlay::FailDarkStage2));
  EXPECT_TRUE(saved.viewing_facility);
}

constexpr auto k_ways_out_cases = std::to_array<WayOutCase>({
    {"ExitButton", Meanwhile::nothing, WayOut::exit_button},
    {"ExitKey", Meanwhile::nothing, WayOut::exit_key},
    {"LevelMenu", Meanwhile::nothing, WayOut::level_menu},
    {"ExitButtonWhileRunningAgain", Meanwhile::run_again, WayOut::exit_button},
    {"ExitKeyWhileRunningAgain", Meanwhile::run_again, WayOut::exit_key},
    {"LevelMenuWhileRunningAgain", Meanwhile::run_again, WayOut::level_menu},
    {"ExitButtonAfterSaveAndQuit", Meanwhile::save_and_quit, WayOut::exit_button},
    {"ExitKeyAfterSaveAndQuit", Meanwhile::save_and_quit, WayOut::exit_key},
    {"LevelMenuAfterSaveAndQuit", Meanwhile::save_and_quit, WayOut::level_menu},
    {"ExitButtonAfterTermination", Meanwhile::terminated, WayOut::exit_button},
    {"ExitKeyAfterTermination", Meanwhile::terminated, WayOut::exit_key},
    {"LevelMenuAfterTermination", Meanwhile::terminated, WayOut::level_menu},
    {"LevelMenuAfterContinueOnTheTitle", Meanwhile::terminated_on_title, WayOut::level_menu},
});

INSTANTIATE_TEST_SUITE_P(AfterAFailedDarkStage, EveryWayOut, testing::ValuesIn(k_ways_out_cases),
                         [](const testing::TestParamInfo<WayOutCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace tessarine::views::hud
