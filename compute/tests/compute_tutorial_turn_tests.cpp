// The tutorial as a player meets it: the embedded levels on a fresh profile, window events through
// the game's own key and pointer handlers (bound to the state's records), and the turn update
// with the real editor panel, whose programs run on runtime threads of their own. Each lesson is
// shown by the turn and dismissed by what the player does; the levels played before a lesson are
// solved with their kept programs through the same turns. Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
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
#include "play_test_support.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/overlay/tutorial_overlay.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute_common/clipboard.hpp"
#include "world/level_document.hpp"

namespace tessarine::compute::loop {
namespace {

using namespace std::chrono_literals;
using common::Modifier;
using common::Modifiers;
using common::VirtualKey;
using overlay::TutorialOverlay;
using robo_api::CodeableKind;

using test_support::k_turn_seconds;

// Turns that let a screen settle (a notice, a menu, a camera glide) without waiting on a run.
constexpr int k_settle_turns = 60;
// How long a notice scans before it takes a key here: the levels played before a lesson open a
// score of notices.
constexpr double k_quick_scan_seconds = 0.1;
// How long after the last turn an input arrives.
constexpr double k_input_after_turn_s = 1e-4;

const Modifiers k_ctrl{Modifier::Ctrl};

// The kept reference program of a level's robot, which every level played here has.
std::vector<std::string> kept_program(std::string_view level) {
  std::vector<std::string> lines = test_support::reference_robot_program(level);
  if (lines.empty()) throw std::runtime_error("no kept program for " + std::string(level));
  return lines;
}

class TutorialTurnTest : public testing::Test {
 protected:
  TutorialTurnTest() {
    test_support::start_fresh_profile(state_, now_.seconds_since_start);
    state_.menus.choices.autocomplete_while_typing =
        false;  // the lines typed here are the lines the editor holds
    state_.style.unlock_scanning_duration = k_quick_scan_seconds;
    runs_ = std::make_unique<PanelRuns>(*state_.editor);
    links_.editor = runs_.get();
  }

  ~TutorialTurnTest() override { runs_->reset_runs(); }
  TutorialTurnTest(const TutorialTurnTest&) = delete;
  TutorialTurnTest& operator=(const TutorialTurnTest&) = delete;

  // One window event through the key handler, then the pointer handler, as the loop hands it:
  // stamped with the process clock, just after the last turn.
  void send(const common::WindowEvent& event, Modifiers held = {}) {
    clock_.set(now_.seconds_since_start + k_input_after_turn_s);
    const auto at = std::chrono::duration_cast<input::InputInstant>(
        std::chrono::duration<double>(clock_.seconds()));
    input::handle_keyboard_input(keys_, state_, clipboard_, event, held, at);
    input::handle_mouse_input(mouse_, state_, event, held, at);
  }

  // A key pressed and released; Return also types a line break, as the window hands it on.
  void tap(VirtualKey key, Modifiers held = {}) {
    send(common::KeyboardInput{key}, held);
    if (key == VirtualKey::Return) send(common::ReceivedCharacter{U'\r'}, held);
    send(common::KeyboardInput{key, common::ButtonState::Released}, held);
  }

  // Text typed into the focused code entry; a line break is Return.
  void type(std::string_view text) {
    state_.code_inputs().focus = CodeableKind::Robot;
    for (const char c : text) {
      if (c == '\n') {
        tap(VirtualKey::Return);
      } else {
        send(common::ReceivedCharacter{static_cast<char32_t>(c)});
      }
    }
  }

  // A turn at least `dt` after the last one and after every input since, with the screen
  // operations the game's loop hands it.
  void turn(double dt = k_turn_seconds) {
    const double then = now_.seconds_since_start;
    now_.seconds_since_start = std::max(then + dt, clock_.seconds());
    clock_.set(now_.seconds_since_start);
    GameScreens screens(now_.seconds_since_start);
    links_.screens = &screens;
    update_state(state_, now_.seconds_since_start - then, links_, now_);
    links_.screens = nullptr;
  }

  void settle() {
    for (int i = 0; i < k_settle_turns; ++i) turn();
  }

  // Turns until `done` holds; false when the patience ran out first.
  template <typename Done>
  bool turn_until(Done done) {
    return test_support::turn_until([this] { turn(); }, done);
  }

  // Reads every unlock notice on screen with Return once its scan has been seen; the turn after
  // the last one is the first without a notice.
  void read_notices() {
    for (int guard = 0; guard < 50 && state_.info_panel->reading(); ++guard) {
      turn(state_.style.unlock_scanning_duration + 0.1);
      tap(VirtualKey::Return);
      turn();
    }
    ASSERT_FALSE(state_.info_panel->reading()) << "the notices were all read";
  }

  // The level picked on the map, as the facility's selection plays it.
  void enter(std::string_view id) {
    choose_level(state_, id);
    settle();
    read_notices();
  }

  // Solves the current level with its kept program: Ctrl+R, the run, then its notices.
  void solve_with_kept_program() {
    state_.code_inputs()
        .entries.at(CodeableKind::Robot)
        .text.set_lines(codetext::SharedLines(kept_program(state_.level().id.view())));
    tap(VirtualKey::R, k_ctrl);
    ASSERT_TRUE(turn_until([&] { return state_.level().succeeded; }));
    settle();
    read_notices();
  }

  void solve(std::string_view id) {
    enter(id);
    solve_with_kept_program();
  }

  [[nodiscard]] std::optional<TutorialOverlay> shown() const {
    return state_.overlay ? std::optional(state_.overlay->kind) : std::nullopt;
  }
  [[nodiscard]] bool done(TutorialOverlay kind) const {
    return state_.done_overlays->contains(kind);
  }
  // Whether the profile as it is saved records the lesson done.
  [[nodiscard]] bool saved_done(TutorialOverlay kind) const {
    return state_.current_profile().shown_overlays.contains(kind);
  }

  // The process clock, which the buttons and screens stamp their presses and changes with, held
  // where the turns are: the test runs as fast as the machine lets it, and a click always lies
  // after the turns before it and before the turns after it.
  platform::HandClock clock_{platform::seconds_since_start()};
  world::Now now_{clock_.seconds(), world::UtcTime{std::chrono::seconds(1'700'000'000)}};
  State state_ = State::create(1280, 720, Fullscreen::yes);
  std::unique_ptr<PanelRuns> runs_;
  TurnLinks links_;
  common::MemoryClipboard clipboard_;
  input::HeldKeys keys_;
  input::MouseState mouse_;
};

TEST_F(TutorialTurnTest, KeysOnTheTitleScreenNeitherShowNorDoTheFirstLesson) {
  state_.title->showing = true;
  for (int i = 0; i < 20; ++i) {
    tap(VirtualKey::Right);
    turn(0.1);
  }
  EXPECT_EQ(shown(), std::nullopt) << "the title covers the level";
  EXPECT_FALSE(done(TutorialOverlay::TypeHere));
  EXPECT_FALSE(saved_done(TutorialOverlay::TypeHere)) << "the profile saves it unseen";
  // Past the title and the level's opening notice the first lesson comes up.
  state_.title->showing = false;
  settle();
  read_notices();
  turn();
  EXPECT_EQ(shown(), TutorialOverlay::TypeHere);
}

TEST_F(TutorialTurnTest, TheFirstLevelTeachesTypingRunningAndLeavingAndRecordsEachLesson) {
  ASSERT_EQ(state_.level().id.view(), "9ea0");
  settle();
  EXPECT_EQ(shown(), std::nullopt) << "the level's opening notice comes first";
  read_notices();
  turn();
  ASSERT_EQ(shown(), TutorialOverlay::TypeHere);
  tap(VirtualKey::Right);
  turn();
  EXPECT_EQ(shown(), TutorialOverlay::TypeHere) << "a key in the first half second is not read";
  turn(0.6);
  type("robo_forward()\n");
  turn();
  ASSERT_TRUE(done(TutorialOverlay::TypeHere));
  turn();
  ASSERT_EQ(shown(), TutorialOverlay::AddSomeLines);
  type("robo_left()\nrobo_forward()\n");
  turn();
  EXPECT_TRUE(done(TutorialOverlay::AddSomeLines));
  turn();
  ASSERT_EQ(shown(), TutorialOverlay::PressPlay);
  tap(VirtualKey::R, k_ctrl);
  turn();
  EXPECT_TRUE(done(TutorialOverlay::PressPlay));
  // Three lines fall short of the exit: the run ends undecided or failed and the next lesson
  // asks for another try.
  ASSERT_TRUE(turn_until([&] { return shown() == TutorialOverlay::GetToTheExit; }));
  type("robo_forward()\nrobo_forward()\n");
  tap(VirtualKey::R, k_ctrl);
  ASSERT_TRUE(turn_until([&] { return state_.level().succeeded; }));
  EXPECT_TRUE(done(TutorialOverlay::GetToTheExit));
  settle();
  EXPECT_EQ(shown(), TutorialOverlay::ExitLevel) << "over the notices, too";
  read_notices();
  EXPECT_EQ(shown(), TutorialOverlay::ExitLevel);
  tap(VirtualKey::Q, k_ctrl);
  settle();
  EXPECT_TRUE(state_.screens_in_front().facility) << "Ctrl+Q opened the map";
  EXPECT_TRUE(done(TutorialOverlay::ExitLevel)) << "leaving the level did what it asked";
  EXPECT_TRUE(saved_done(TutorialOverlay::ExitLevel));
}

TEST_F(TutorialTurnTest, TheCodeReferenceLessonFollowsThePanelOpenAndClosed) {
  solve("9ea0");
  solve("24ee");
  enter("c434");
  turn();
  ASSERT_EQ(shown(), TutorialOverlay::CodeReference);
  tap(VirtualKey::F1);
  turn();
  EXPECT_EQ(state_.screens_in_front().reference_tab, ReferenceTab::CodeReference);
  EXPECT_TRUE(done(TutorialOverlay::CodeReference)) << "opening the panel did what it asked";
  turn();
  ASSERT_EQ(shown(), TutorialOverlay::CloseCodeReference) << "how to scroll and close it";
  tap(VirtualKey::F1);
  turn();
  EXPECT_EQ(state_.screens_in_front().reference_tab, ReferenceTab::Closed);
  EXPECT_TRUE(done(TutorialOverlay::CloseCodeReference));
  turn();
  ASSERT_EQ(shown(), TutorialOverlay::TryRunningIt);
  tap(VirtualKey::R, k_ctrl);
  turn();
  EXPECT_TRUE(done(TutorialOverlay::TryRunningIt));
}

TEST_F(TutorialTurnTest, TheSummaryLeavesTheReferenceLessonsArrowALaneUntilItHasFadedOut) {
  solve("9ea0");
  solve("24ee");
  enter("c434");
  const codeinput::CodeEntry& robot = state_.code_inputs().entries.at(CodeableKind::Robot);
  const auto width = static_cast<float>(state_.width);
  // The summary's leftmost name and the code's first row, window pixels.
  const auto first_name_left = [&] {
    float left = width;
    for (const auto& name : robot.api_summary.names) {
      left = std::min(left, (name.button.rect.left + 1.0F) / 2.0F * width);
    }
    return left;
  };
  const auto rows_follow = [&] {
    return robot.api_summary.bottom_px &&
           robot.text.text_top_px ==
               static_cast<std::uint32_t>(*robot.api_summary.bottom_px) + robot.text.pad_px / 2;
  };
  ASSERT_FALSE(robot.api_summary.names.empty());
  turn();
  ASSERT_EQ(shown(), TutorialOverlay::CodeReference);
  const float button_right =
      (state_.code_inputs().reference_button.rect.right + 1.0F) / 2.0F * width;
  EXPECT_GT(first_name_left(), button_right)
      << "the names start right of the lane under the button";
  EXPECT_TRUE(rows_follow()) << "the code's rows start under the summary as it is now";
  tap(VirtualKey::F1);
  turn();
  ASSERT_TRUE(done(TutorialOverlay::CodeReference));
  EXPECT_GT(first_name_left(), button_right) << "the lesson is still fading out";
  turn(overlay::k_hint_fade_seconds);
  EXPECT_LT(first_name_left(), button_right) << "faded out, the lane is gone";
  EXPECT_TRUE(rows_follow());
}

TEST_F(TutorialTurnTest, TheArchiveLessonLeavesOnceTheArchiveOpens) {
  solve("9ea0");
  solve("24ee");
  solve("c434");
  enter("8017");
  turn();
  ASSERT_EQ(shown(), TutorialOverlay::MessageArchive);
  tap(VirtualKey::F2);
  turn();
  EXPECT_EQ(state_.screens_in_front().reference_tab, ReferenceTab::MessageArchive);
  EXPECT_TRUE(done(TutorialOverlay::MessageArchive));
  EXPECT_EQ(shown(), std::nullopt);
}

TEST_F(TutorialTurnTest, SteppingIsOfferedOnTheLevelThatTeachesItBeforeItIsSolved) {
  solve("9ea0");
  solve("24ee");
  solve("c434");
  solve("8017");
  enter("psw1");
  EXPECT_TRUE(state_.reference->debugging_unlocked()) << "its opening notice revealed stepping";
  turn();
  EXPECT_FALSE(state_.code_inputs().step_button.hidden) << "the pause button is shown";
  ASSERT_EQ(shown(), TutorialOverlay::PauseButton);
  tap(VirtualKey::T, k_ctrl);
  ASSERT_TRUE(turn_until([&] { return runs_->any_run(); })) << "Ctrl+T starts a paused run";
  EXPECT_TRUE(done(TutorialOverlay::PauseButton));
  EXPECT_EQ(state_.code_inputs().rate, codeinput::k_paused_rate);
  turn();
  ASSERT_EQ(shown(), TutorialOverlay::StepThroughCode);
  EXPECT_TRUE(state_.code_inputs().run_button.hidden) << "the lesson holds the run button back";
  // Each Right steps one evaluation, answered on the run's thread; the fifth does what the
  // lesson asks.
  const auto robot_phase = [&] {
    const auto& phase = state_.code_inputs().entries.at(CodeableKind::Robot).phase;
    return phase ? std::optional(phase->phase_id) : std::nullopt;
  };
  for (int step = 0; step < 8 && !done(TutorialOverlay::StepThroughCode); ++step) {
    const std::optional<std::uint64_t> before = robot_phase();
    tap(VirtualKey::Right);
    ASSERT_TRUE(turn_until([&] { return robot_phase() != before; })) << "Right stepped the run";
  }
  EXPECT_TRUE(done(TutorialOverlay::StepThroughCode));
}

TEST_F(TutorialTurnTest, TheSpeedLessonLeavesOnceLeftUnansweredOnAFewLevels) {
  solve("9ea0");
  solve("24ee");
  EXPECT_EQ(shown(), TutorialOverlay::ChangeSpeed) << "on the results of the level teaching it";
  // The player solves the next levels without touching the speed switch; the lesson comes back
  // on their results a few times, then no more.
  for (const std::string_view id : {"c434", "8017", "psw1"}) solve(id);
  // The lesson used to come while a run solves its second stage.
  enter("key1");
  state_.code_inputs()
      .entries.at(CodeableKind::Robot)
      .text.set_lines(codetext::SharedLines(kept_program("key1")));
  tap(VirtualKey::R, k_ctrl);
  bool lesson_seen = false;
  ASSERT_TRUE(turn_until([&] {
    lesson_seen = lesson_seen || shown() == TutorialOverlay::ChangeSpeed;
    return overlay::two_stages_solved(overlay_inputs(state_));
  })) << "a run solving two stages";
  ASSERT_TRUE(turn_until([&] {
    lesson_seen = lesson_seen || shown() == TutorialOverlay::ChangeSpeed;
    return state_.level().succeeded;
  }));
  EXPECT_FALSE(lesson_seen) << "left after a few levels";
  EXPECT_FALSE(done(TutorialOverlay::ChangeSpeed)) << "it never was answered";
}

}  // namespace
}  // namespace tessarine::compute::loop
