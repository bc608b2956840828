// Tests of the editor panel's turn update driving real program runs: Run, Stop, Resume and
// Reset, the step actions from idle and while running, pause() from a program, the step-over
// and its end, Ctrl+T, the order of run-end events and the barrier of calls. Runs have threads
// of their own; the test thread plays the game state, one update per turn, and waits with a
// deadline.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "codeinput_test_support.hpp"

namespace tessarine::compute::codeinput {
namespace {

using test_support::api;
using test_support::k_poll_gap;
using test_support::k_run_patience;
using test_support::Lines;

using robo_api::CodeableKind;

constexpr std::uint32_t k_alt = static_cast<std::uint32_t>(compute::common::Modifier::Alt);

const EditorEvent k_reset{EditorEvent::Reset{}};
const EditorEvent k_start{EditorEvent::Start{}};
const EditorEvent k_all_finished{EditorEvent::AllFinished{}};

EditorEvent run_error(CodeableKind kind) {
  return {EditorEvent::RunError{kind}};
}

// A program that runs until it is stopped.
const Lines k_endless = {"var i = 0", "loop", "    i += 1"};

// Where a shown phase stands, as the step-over compares it.
struct Place {
  std::uint64_t line = 0;
  std::uint64_t depth = 0;
  friend bool operator==(const Place&, const Place&) = default;
};

class EditorTurnTest : public ::testing::Test {
 protected:
  EditorTurnTest()
      : panel(clock.source(), {std::make_unique<font::FixedPitchMeasurer>(3), &code_font}) {}

  ~EditorTurnTest() override { panel.reset_runs(); }
  EditorTurnTest(const EditorTurnTest&) = delete;
  EditorTurnTest& operator=(const EditorTurnTest&) = delete;

  // Loads a level whose units hold these programs, with "pause()" offered.
  void load(const std::map<CodeableKind, Lines>& programs) {
    progress::LevelProgress level;
    level.id = "0000";
    FunctionLists functions;
    for (const auto& [kind, lines] : programs) {
      level.solutions.emplace(kind, std::make_shared<const Lines>(lines));
      functions.emplace(
          kind, std::vector<robo_api::Api>{kind == CodeableKind::Robot ? api("robo_forward()")
                                                                       : api("probo_forward()")});
    }
    LevelsLookup levels;
    levels.current_id = "0000";
    levels.completed = {"8017"};
    panel.load_level({}, level, levels, functions, std::nullopt, 1920, 1080,
                     translation::Language::En);
  }

  CodeEntry& robot() { return panel.entries.at(CodeableKind::Robot); }
  CodeEntry& probe() { return panel.entries.at(CodeableKind::Probe); }

  // One turn of the game state: the panel's update; a Start from Run starts the runs at once,
  // as the state does once the world is ready.
  EditorUpdate turn(bool world_ready = true) {
    const bool idle = !panel.any_run();
    EditorUpdate update = panel.update(false, world_ready, true, true);
    for (const EditorEvent& event : update.events) seen.push_back(event);
    if (idle && update.events.contains(k_start) && !update.events.contains(k_reset)) {
      EXPECT_TRUE(panel.start_all_runs(Pacing::paced));
    }
    return update;
  }

  // Turns until `done` holds; false when it never does in time.
  bool turn_until(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + k_run_patience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(k_poll_gap);
      (void)turn();
    }
    return true;
  }

  bool saw(const EditorEvent& event) const { return std::ranges::find(seen, event) != seen.end(); }

  static void click(common::Button& button, bool alt = false) { button.clicked = alt ? k_alt : 0U; }

  // Whether the entry shows a phase other than `after` (any phase when none is given).
  static bool shows_new_phase(const CodeEntry& entry, std::optional<std::uint64_t> after) {
    return entry.phase && (!after || entry.phase->phase_id != *after);
  }

  // Steps the last entry forward until its phase stands at `place`; false when it never does.
  bool step_forward_to(Place place) {
    CodeEntry& entry = panel.entries.rbegin()->second;
    for (int step = 0; step < 100; ++step) {
      if (!turn_until([&] { return entry.phase.has_value() || entry.compute->result(); })) {
        return false;
      }
      if (!entry.phase) return false;
      if (place_of(entry) == place) return true;
      const std::uint64_t held = entry.phase->phase_id;
      click(panel.step_button);
      (void)turn();
      if (!turn_until([&] { return shows_new_phase(entry, held) || entry.compute->result(); })) {
        return false;
      }
    }
    return false;
  }

  static Place place_of(const CodeEntry& entry) {
    return {entry.phase->span.start_line, entry.phase->call_stack.size()};
  }

  test_support::ManualClock clock;
  font::FixedPitchMeasurer code_font;
  CodeInputs panel;
  std::vector<EditorEvent> seen;
};

TEST_F(EditorTurnTest, AStepWhileIdleResetsStartsAndHoldsOnlyTheSteppedEntry) {
  load({{CodeableKind::Robot, {"var a = 1", "var b = 2"}},
        {CodeableKind::Probe, {"var c = 3", "var d = 4"}}});
  click(panel.step_button);
  const EditorUpdate update = turn();
  EXPECT_EQ(update.events.events(), (std::vector<EditorEvent>{k_reset, k_start}));
  EXPECT_TRUE(panel.any_run() || !panel.pending_calls->empty()) << "started in the same turn";
  EXPECT_EQ(panel.rate, 0);
  EXPECT_EQ(panel.resume_rate, 5);
  EXPECT_EQ(probe().rate, 0) << "the step button steps the last entry";
  EXPECT_EQ(robot().rate, 5);
  EXPECT_EQ(panel.stepped_at, clock.now());

  // The robot runs to its end; the probe waits at its first phase.
  ASSERT_TRUE(turn_until([&] {
    return !panel.pending_calls->records().contains(CodeableKind::Robot) && probe().phase;
  }));
  // Once the probe's run sleeps waiting to be told, it has done all it would do by itself.
  ASSERT_TRUE(turn_until([&] {
    return kestrel::run_is_held(*probe().compute) || !probe().phase ||
           probe().phase->phase_id != 0U;
  }));
  for (int i = 0; i < 20; ++i) (void)turn();
  ASSERT_TRUE(probe().phase);
  EXPECT_EQ(probe().phase->phase_id, 0U);
  EXPECT_FALSE(saw(k_all_finished));
  EXPECT_TRUE(panel.step_button.active);
  EXPECT_FALSE(panel.first_step_button.active);
  EXPECT_FALSE(panel.run_button.active);

  // Run without Alt while a step button is active resumes, and raises nothing.
  click(panel.run_button);
  seen.clear();
  const EditorUpdate resumed = turn();
  EXPECT_TRUE(resumed.events.empty());
  EXPECT_EQ(panel.rate, 5);
  ASSERT_TRUE(turn_until([&] { return saw(k_all_finished); }));
  EXPECT_FALSE(panel.any_run());
}

TEST_F(EditorTurnTest, CtrlTWhileIdleStartsPausedAndAgainResumes) {
  load({{CodeableKind::Robot, {"var a = 1", "var b = 2"}}});
  panel.touch();
  EXPECT_EQ(panel.step_button.clicked, 0U);
  EXPECT_FALSE(panel.run_button.clicked);
  EXPECT_EQ(turn().events.events(), (std::vector<EditorEvent>{k_reset, k_start}));
  ASSERT_TRUE(turn_until([&] { return robot().phase.has_value(); }));
  EXPECT_TRUE(panel.step_button.active);
  EXPECT_EQ(robot().phase->phase_id, 0U) << "held at the first phase";

  panel.touch();
  EXPECT_EQ(panel.run_button.clicked, 0U);
  EXPECT_FALSE(panel.step_button.clicked);
  EXPECT_TRUE(turn().events.empty());
  EXPECT_EQ(panel.rate, 5);
  ASSERT_TRUE(turn_until([&] { return saw(k_all_finished); }));
}

TEST_F(EditorTurnTest, ARunEndingInAnErrorRaisesAllFinishedFirst) {
  load({{CodeableKind::Robot, {"var a = 1", "1 / 0"}}});
  click(panel.run_button);
  EXPECT_EQ(turn().events.events(), (std::vector<EditorEvent>{k_start}));
  ASSERT_TRUE(turn_until([&] { return saw(k_all_finished); }));
  EXPECT_EQ(seen.back(), run_error(CodeableKind::Robot));
  EXPECT_EQ(seen[seen.size() - 2], k_all_finished);
  EXPECT_TRUE(robot().error);
}

// Both runs end at once; the turn that takes both results raises one RunError per entry in key
// order, with AllFinished when the last slot goes. The runs are left unpolled until both have
// sent their results, so that one turn takes both.
TEST_F(EditorTurnTest, TwoRunErrorsInOneTurnComeInKeyOrder) {
  load({{CodeableKind::Robot, {"1 / 0"}}, {CodeableKind::Probe, {"2 / 0"}}});
  click(panel.run_button);
  (void)turn();
  const auto give_up = std::chrono::steady_clock::now() + k_run_patience;
  while (!kestrel::run_has_ended(*robot().compute) || !kestrel::run_has_ended(*probe().compute)) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the runs never ended";
    EXPECT_TRUE(turn(false).events.empty()) << "nothing is polled while the world waits";
    std::this_thread::sleep_for(k_poll_gap);
  }
  const EditorUpdate update = turn();
  EXPECT_EQ(update.events.events(),
            (std::vector<EditorEvent>{run_error(CodeableKind::Robot), k_all_finished,
                                      run_error(CodeableKind::Probe)}));
}

TEST_F(EditorTurnTest, AStepWhileRunningPausesOnlyTheChosenEntry) {
  load({{CodeableKind::Robot, k_endless}, {CodeableKind::Probe, k_endless}});
  panel.rate = 3;
  click(panel.run_button);
  (void)turn();
  ASSERT_TRUE(turn_until([&] { return robot().phase && probe().phase; }));
  EXPECT_TRUE(panel.run_button.active);

  click(panel.first_step_button);
  EXPECT_TRUE(turn().events.empty());
  EXPECT_EQ(panel.rate, 0);
  EXPECT_EQ(panel.resume_rate, 3);
  EXPECT_EQ(robot().rate, 0);
  EXPECT_EQ(probe().rate, 5);
  (void)turn();
  EXPECT_TRUE(panel.first_step_button.active);
  EXPECT_FALSE(panel.step_button.active);
  EXPECT_FALSE(panel.run_button.active);

  // Run with Alt always stops.
  click(panel.run_button, true);
  EXPECT_EQ(turn().events.events(), (std::vector<EditorEvent>{k_reset}));
  EXPECT_FALSE(panel.any_run());
  EXPECT_TRUE(panel.pending_calls->empty());
}

TEST_F(EditorTurnTest, RunWhileRunningWithNoStepButtonActiveStops) {
  load({{CodeableKind::Robot, k_endless}});
  click(panel.run_button);
  (void)turn();
  ASSERT_TRUE(turn_until([&] { return robot().phase.has_value(); }));
  const double pressed = panel.run_pressed_at;
  click(panel.run_button);
  EXPECT_EQ(turn().events.events(), (std::vector<EditorEvent>{k_reset}));
  EXPECT_FALSE(panel.any_run());
  EXPECT_GE(panel.run_pressed_at, pressed);
  EXPECT_FALSE(panel.run_button.active);
}

TEST_F(EditorTurnTest, APauseCallPausesThePanelAndTheEndResumesIt) {
  load({{CodeableKind::Robot, {"pause()", "var a = 1"}}});
  click(panel.run_button);
  (void)turn();
  ASSERT_TRUE(turn_until([&] { return panel.rate == 0; }));
  (void)turn();
  EXPECT_TRUE(panel.step_button.active);
  EXPECT_EQ(panel.resume_rate, 5);

  // Step forward until the run ends: the end returns the panel to the resume rate. A held
  // phase stays held until the click is taken, so no click outlives the run.
  ASSERT_TRUE(turn_until([&] {
    const auto& held = robot().compute->current_phase();
    if (held && !held->unpaused) click(panel.step_button);
    return saw(k_all_finished);
  }));
  EXPECT_FALSE(panel.step_button.clicked);
  EXPECT_EQ(panel.rate, 5);
}

TEST_F(EditorTurnTest, AnEditDuringARunResetsEveryRun) {
  load({{CodeableKind::Robot, k_endless}, {CodeableKind::Probe, k_endless}});
  click(panel.run_button);
  (void)turn();
  ASSERT_TRUE(turn_until([&] { return robot().phase && probe().phase; }));
  probe().edited = true;
  EXPECT_EQ(turn().events.events(), (std::vector<EditorEvent>{k_reset}));
  EXPECT_FALSE(robot().phase);
  EXPECT_FALSE(probe().phase);
}

TEST_F(EditorTurnTest, CallsGoOutOnceEveryUnitWaitsOnOne) {
  load({{CodeableKind::Robot, {"robo_forward()"}}, {CodeableKind::Probe, {"probo_forward()"}}});
  click(panel.run_button);
  (void)turn();
  const auto has_calls = [](const EditorEvent& event) {
    return std::holds_alternative<EditorEvent::Calls>(event.data);
  };
  ASSERT_TRUE(turn_until([&] { return std::ranges::any_of(seen, has_calls); }));
  const auto& barrier = std::get<EditorEvent::Calls>(std::ranges::find_if(seen, has_calls)->data);
  EXPECT_EQ(std::ranges::count_if(seen, has_calls), 1);
  EXPECT_EQ(barrier.barrier.calls.size(), 2U);
}

// A function g calls f twice from one line: the step-over from that line goes on through f
// (deeper) and back on the same line at the same depth, and ends on g's next line.
const Lines k_nested = {
    "fun f()",       "    var a = 1", "    var b = 2", "fun g()", "    var c = f() + f()",
    "    var d = 3", "g()",           "var e = 4"};

TEST_F(EditorTurnTest, AStepOverRunsThroughDeeperCallsAndEndsOnAnotherLine) {
  load({{CodeableKind::Robot, k_nested}});
  click(panel.step_button);
  (void)turn();
  const Place origin{5, 1};
  ASSERT_TRUE(step_forward_to(origin));

  click(panel.step_button, true);
  (void)turn();
  ASSERT_TRUE(panel.step_over_origin);
  EXPECT_EQ(panel.step_over_origin->at(CodeableKind::Robot), (StepOrigin{5, 1}));
  robot().text.scroll = 7;

  std::vector<Place> places;
  ASSERT_TRUE(turn_until([&] {
    if (robot().phase && (places.empty() || places.back() != place_of(robot()))) {
      places.push_back(place_of(robot()));
    }
    return !panel.step_over_origin.has_value();
  }));
  ASSERT_TRUE(robot().phase);
  EXPECT_EQ(place_of(robot()), (Place{6, 1}));
  EXPECT_LE(robot().text.scroll, 5U) << "scrolled back to the phase";
  EXPECT_EQ(panel.rate, 0);

  // Every place on the way was deeper or on the origin's line at its depth, and both kinds
  // were passed through.
  ASSERT_FALSE(places.empty());
  places.pop_back();
  EXPECT_TRUE(std::ranges::all_of(
      places, [&](const Place& p) { return p.depth > origin.depth || p == origin; }));
  const auto deeper = std::ranges::find_if(places, [](const Place& p) { return p.depth == 2; });
  ASSERT_NE(deeper, places.end());
  EXPECT_NE(std::find(deeper, places.end(), origin), places.end())
      << "back on the origin's line after the first call";
}

TEST_F(EditorTurnTest, AStepForwardEndsAStepOver) {
  load({{CodeableKind::Robot, k_nested}});
  click(panel.step_button);
  (void)turn();
  ASSERT_TRUE(step_forward_to({5, 1}));
  click(panel.step_button, true);
  (void)turn();
  ASSERT_TRUE(panel.step_over_origin);
  click(panel.step_button);
  (void)turn();
  EXPECT_FALSE(panel.step_over_origin);
}

TEST_F(EditorTurnTest, AStepOverOfAnEntryWithoutAPhaseOnlyStampsTheTime) {
  load({{CodeableKind::Robot, k_endless}, {CodeableKind::Probe, {}}});
  click(panel.step_button);
  (void)turn();
  ASSERT_TRUE(turn_until([&] {
    return robot().phase && !panel.pending_calls->records().contains(CodeableKind::Probe);
  }));
  ASSERT_EQ(probe().rate, 0);
  clock.advance(std::chrono::seconds(1));
  click(panel.step_button, true);
  (void)turn();
  EXPECT_FALSE(panel.step_over_origin);
  EXPECT_EQ(panel.stepped_at, clock.now());
  EXPECT_EQ(panel.rate, 0);
}

}  // namespace
}  // namespace tessarine::compute::codeinput
