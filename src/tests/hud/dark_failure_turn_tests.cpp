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
#include "views/hud/button_rules.hpp"
#include "views/hud/overlay_anchors.hpp"
#include "views/hud/overlay_layout.hpp"
#include "views/hud/stats_texts.hpp"
#include "world/level_document.hpp"

namespace tessarine::views::hud {
namespace {

namespace cw = compute::world;
using compute::overlay::TutorialOverlay;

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

// The world time of a turn, the real pause after it that lets the programs answer, and how long
// a wait may last: a guard against a hang only, far beyond any play here.
constexpr double k_turn_seconds = 0.01;
constexpr auto k_turn_gap = std::chrono::microseconds(200);
constexpr auto k_patience = std::chrono::seconds(60);
// Turns for a screen to settle once nothing runs.
constexpr int k_settle_turns = 30;
// How long a notice scans before it takes a key here.
constexpr double k_quick_scan_seconds = 0.1;
// How long after the last turn an input arrives.
constexpr double k_input_after_turn_s = 1e-4;
// Notices a profile reads beyond any list's length: cut to the list on restore.
constexpr std::uint64_t k_every_notice = 1000;

// Whether a game starts on the title screen.
enum class OnTitle : std::uint8_t { no, yes };

std::vector<std::optional<cw::StageOutcome>> outcomes(const std::vector<cw::SharedStage>& stages) {
  std::vector<std::optional<cw::StageOutcome>> out;
  for (const cw::SharedStage& stage : stages) out.push_back(stage->outcome);
  return out;
}

class DarkFailureTurn : public testing::Test {
 protected:
  DarkFailureTurn() {
    compute::progress::Progress profile = compute::progress::Progress::create();
    profile.preferred_world_speed = cw::k_max_world_speed;
    profile.viewing_facility = false;
    for (const std::string_view id : k_solved_before) {
      compute::progress::LevelProgress& record = profile.level_mut(id);
      record.pre_scans_read = record.total_pre_scans = k_every_notice;
      record.scans_read = record.total_scans = k_every_notice;
      record.succeeded = true;
      record.satisfied_requirements = true;
    }
    compute::progress::LevelProgress& opened = profile.level_mut(k_level);
    opened.pre_scans_read = opened.total_pre_scans = k_every_notice;
    profile.current_level_id = std::string(k_level);
    start(std::move(profile));
  }
  ~DarkFailureTurn() override { runs_->reset_runs(); }

  // A game started on `profile`, as the loop starts one: on the title screen when the settings
  // last saved had it showing, else with the title closed on it.
  void start(compute::progress::Progress profile, OnTitle on_title = OnTitle::no) {
    if (runs_) {
      runs_->reset_runs();
      runs_.reset();
    }
    state_ = compute::State::create(1920, 1080, compute::Fullscreen::no);
    auto levels = cw::parse_levels(cw::embedded_level_document());
    if (!levels) throw std::runtime_error(levels.error().message);
    state_.world->set_levels(std::move(*levels), state_.width, state_.height);
    // The facility's map made from the levels and everything laid out, as the game starts.
    compute::loop::reset_facility(state_, now_.seconds_since_start);
    state_.apply_style();
    compute::progress::Profiles settings;
    settings.profiles.push_back(std::move(profile));
    state_.profiles =
        compute::common::ComputeOnlyBoxed<compute::progress::Profiles>(std::move(settings));
    state_.profiles->in_title_screen = on_title == OnTitle::yes;
    state_.switch_level(now_.seconds_since_start);
    if (on_title == OnTitle::no) state_.title->showing = false;
    // The notices scan briefly: a key may dismiss them once their scan has been seen.
    state_.style.unlock_scanning_duration = k_quick_scan_seconds;
    runs_ = std::make_unique<compute::loop::PanelRuns>(*state_.editor);
    links_.editor = runs_.get();
    mouse_ = {};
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
  DarkFailureTurn(const DarkFailureTurn&) = delete;
  DarkFailureTurn& operator=(const DarkFailureTurn&) = delete;

  // A turn at least `dt` after the last one and after every input since.
  void turn(double dt = k_turn_seconds) {
    const double then = now_.seconds_since_start;
    now_.seconds_since_start = std::max(then + dt, clock_.seconds());
    clock_.set(now_.seconds_since_start);
    compute::loop::GameScreens screens(now_.seconds_since_start);
    links_.screens = &screens;
    compute::loop::update_state(state_, now_.seconds_since_start - then, links_, now_);
    links_.screens = nullptr;
  }

  // Turns, with a real pause after each, until `done` holds; false when the patience ran out.
  template <typename Done>
  bool turn_until(Done done) {
    return platform::test_support::step_until([this] { turn(); }, done, k_patience, k_turn_gap);
  }

  void settle() {
    for (int i = 0; i < k_settle_turns; ++i) turn();
  }

  // The instant of an event sent now, just after the last turn, on the process clock as the
  // loop stamps the window's events.
  [[nodiscard]] compute::input::InputInstant at() {
    clock_.set(now_.seconds_since_start + k_input_after_turn_s);
    return std::chrono::duration_cast<compute::input::InputInstant>(
        std::chrono::duration<double>(clock_.seconds()));
  }

  // A left click on the middle of a button through the pointer handler.
  void click(const compute::common::Button& button) {
    const auto& r = button.rect;
    const double x = (static_cast<double>(r.left + r.right) / 2.0 + 1.0) * state_.width / 2.0;
    const double y = (1.0 - static_cast<double>(r.top + r.bottom) / 2.0) * state_.height / 2.0;
    using compute::common::ButtonState;
    using compute::common::MouseButton;
    const compute::input::InputInstant now = at();
    compute::input::handle_mouse_input(mouse_, state_, compute::common::CursorMoved{x, y}, {}, now);
    for (const ButtonState pressed : {ButtonState::Pressed, ButtonState::Released}) {
      compute::input::handle_mouse_input(
          mouse_, state_, compute::common::MouseInput{MouseButton::Left, pressed}, {}, now);
    }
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

  // The process clock, which the buttons stamp their clicks with, held where the turns are: the
  // test runs as fast as the machine lets it.
  platform::HandClock clock_{platform::seconds_since_start()};
  compute::world::Now now_{clock_.seconds(),
                           compute::world::UtcTime{std::chrono::seconds(1'700'000'000)}};
  compute::State state_ = compute::State::create(1920, 1080, compute::Fullscreen::no);
  std::unique_ptr<compute::loop::PanelRuns> runs_;
  compute::loop::TurnLinks links_;
  compute::input::MouseState mouse_;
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
  for (int i = 0; i < k_ways_out && !state_.facility->viewing; ++i) {
    look();
    if (state_.info_panel->reading()) {
      read_notices();
    } else {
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
