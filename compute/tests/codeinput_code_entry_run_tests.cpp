// Code entries with real program runs on their runtime threads: pacing and release, pause(),
// calls raised once per phase, run ends with their errors, the dark-stage run limit and a new
// run after banked counts. The test thread polls with a deadline; runs have threads of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "codeinput/entry/code_entry.hpp"
#include "codeinput_test_support.hpp"

namespace tessarine::compute::codeinput {
namespace {

using test_support::api;
using test_support::k_poll_gap;
using test_support::k_run_patience;

using test_support::Lines;

// Compiles small programs on a CodeEntry and moves them along by calling step_run again and again
// from the test thread, gathering the returned events in one list that the assertions read. The
// run waits at held phases and at external calls, and the test frees it by changing the rate or by
// answering through entry.compute. The usual order is load, compile, poll until a condition or an
// event appears, then run_to_end. The wait conditions count events in the shared list, so a test
// with several runs clears it before the next one.
template <typename T>
bool holds(const CodeEntryEvent& event) {
  return std::holds_alternative<T>(event.data);
}

class CodeEntryRunTest : public ::testing::Test {
 protected:
  // Loads `lines` into the entry, with "pause()" available.
  void load(const Lines& lines, CodeEntry& target) {
    LevelsLookup levels;
    levels.current_id = "0000";
    // Completed level 8017 is what puts pause() among the entry's external functions, beside the
    // two passed in below.
    levels.completed = {"8017"};
    const std::vector<robo_api::Api> functions = {api("robo_forward()"), api("robo_scan()")};
    target.load(
        codetext::SharedLines(lines), levels, functions,
        {.edge = 0.4F, .top_px = 0.0F, .bottom_px = 1000.0F, .width = 1920, .height = 1080});
  }
  void load(const Lines& lines) { load(lines, entry); }

  // Polls `target` until `done` holds, keeping every event; false when it never does in time.
  bool poll_until(const std::function<bool()>& done, CodeEntry& target) {
    // The deadline starts anew with each call, so a test with several waits gives each one the
    // full patience.
    const auto give_up = std::chrono::steady_clock::now() + k_run_patience;
    while (true) {
      // The events are stored before done() is asked, so a condition that counts events already
      // sees those of this poll.
      for (const auto& event : target.step_run({})) events.push_back(event);
      // Asked before the deadline is checked, so a condition met on the last poll still counts as
      // success.
      if (done()) return true;
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(k_poll_gap);
    }
  }
  bool poll_until(const std::function<bool()>& done) { return poll_until(done, entry); }

  template <typename T>
  [[nodiscard]] std::size_t count() const {
    return static_cast<std::size_t>(std::ranges::count_if(events, holds<T>));
  }
  template <typename T>
  [[nodiscard]] const T* first() const {
    // The result points into the events vector. A later poll may append and reallocate it, and
    // clear() ends its elements, so read or copy what is needed before either.
    for (const auto& event : events) {
      if (const auto* found = std::get_if<T>(&event.data)) return found;
    }
    return nullptr;
  }
  template <typename T>
  bool poll_until_event(CodeEntry& target) {
    // An event of this type that is already in the list ends the wait after a single poll, so
    // clear the list before waiting for a fresh one.
    return poll_until([&] { return count<T>() > 0; }, target);
  }
  template <typename T>
  bool poll_until_event() {
    return poll_until_event<T>(entry);
  }

  // Answers every call of the run with 1 until it finishes.
  bool run_to_end(CodeEntry& target) {
    return poll_until(
        [&] {
          // A program may make several calls, so each poll looks for one. Left without an answer,
          // the run would stay at the call and Finished would not come. The second field of Number
          // holds flags, and none are set here.
          if (target.compute->pending_call()) {
            target.compute->answer_external_call({kestrel::ExternalCallAnswer::Number{1, 0}});
          }
          return count<CodeEntryEvent::Finished>() > 0;
        },
        target);
  }

  // The overloads without a target use this entry. Tests that compare several entries pass their
  // own, but the events of all of them land in the one list below.
  CodeEntry entry;
  std::vector<CodeEntryEvent> events;
};

TEST_F(CodeEntryRunTest, APausedRunWaitsUntilTheRateLeavesZero) {
  load({"var a = 1", "var b = 2", "var c = 3"});
  // Set before compile, so that the run is held from its first phase on and cannot slip past it.
  entry.set_rate(0);
  ASSERT_TRUE(entry.compile(Pacing::paced));
  ASSERT_TRUE(poll_until([&] { return entry.phase.has_value(); }));
  const std::uint64_t held = entry.phase->phase_id;
  // Once the run sleeps waiting to be told, it has done all it would do by itself.
  ASSERT_TRUE(poll_until([&] {
    // The last two conditions end the wait early if the run moves on by itself. The id check below
    // then fails with its own message instead of the wait running into its deadline.
    return kestrel::run_is_held(*entry.compute) || !entry.phase || entry.phase->phase_id != held;
  }));
  // Polling alone must not release the phase. The events of these polls are dropped, since only
  // the phase id matters here.
  for (int i = 0; i < 5; ++i) entry.step_run({});
  ASSERT_TRUE(entry.phase);
  EXPECT_EQ(entry.phase->phase_id, held) << "the phase waits to be released";
  // The analysis has shown the phase's variables.
  EXPECT_TRUE(entry.last_analysis);

  entry.set_rate(5);
  ASSERT_TRUE(run_to_end(entry));
  EXPECT_FALSE(entry.error);
  // The flag in Finished tells whether the run ended with an error, so false goes together with
  // the empty entry.error.
  EXPECT_EQ(events.back(), (CodeEntryEvent{CodeEntryEvent::Finished{false}}));
  EXPECT_GT(entry.finished_at, 0.0);
  EXPECT_FALSE(entry.phase);
}

TEST_F(CodeEntryRunTest, RateOneReleasesThePausedPhase) {
  load({"var a = 1"});
  entry.set_rate(0);
  ASSERT_TRUE(entry.compile(Pacing::paced));
  ASSERT_TRUE(poll_until([&] { return entry.phase.has_value(); }));
  entry.set_rate(1);
  // The controller's pause is looked up in k_execution_pauses by the rate, so rate 1 gives element
  // 1. The phase was entered at rate 0 and must still be let go.
  EXPECT_EQ(entry.compute->pause(), k_execution_pauses[1]);
  EXPECT_TRUE(run_to_end(entry));
}

TEST_F(CodeEntryRunTest, PauseSwitchesToRateZeroOnceAndReturnsZero) {
  load({"var p = pause()", "var q = 5"});
  ASSERT_TRUE(entry.compile(Pacing::paced));
  ASSERT_TRUE(poll_until_event<CodeEntryEvent::Paused>());
  EXPECT_EQ(entry.rate, 0);
  EXPECT_EQ(entry.compute->pause(), kestrel::k_paused_until_released);
  EXPECT_FALSE(entry.compute->pending_call()) << "answered by the entry";
  // The next phase holds; the analysis shows what pause() returned.
  ASSERT_TRUE(poll_until([&] { return entry.text.annotations->contains(0) && !entry.pause_hit; }));
  // Annotations are keyed by line counted from 0, so key 0 is the line with pause().
  EXPECT_EQ(entry.text.annotations->at(0), "p: 0");
  EXPECT_EQ(count<CodeEntryEvent::Paused>(), 1U);
  EXPECT_EQ(count<CodeEntryEvent::Call>(), 0U) << "the world never sees pause()";

  // pause() left the entry at rate 0, where the next phase would hold for good, so the rate has to
  // be raised before the run can finish.
  entry.set_rate(5);
  ASSERT_TRUE(run_to_end(entry));
  EXPECT_EQ(count<CodeEntryEvent::Paused>(), 1U);
}

TEST_F(CodeEntryRunTest, APausedRunShowsSequencesByTheNamesWritten) {
  load({"seq s[] = 1, 2, 3", "seq spots[] = robo_scan(), robo_scan()", "var p = pause()",
        "var q = 5"});
  ASSERT_TRUE(entry.compile(Pacing::paced));
  // Both scans answer with location 7.
  ASSERT_TRUE(poll_until([&] {
    if (entry.compute->pending_call()) {
      // The flag marks the 7 as a location. The plain numbers of the first sequence carry no such
      // flag, which is why only spots appears among the location names below.
      entry.compute->answer_external_call(
          {kestrel::ExternalCallAnswer::Number{7, world::k_flag_location}});
    }
    return count<CodeEntryEvent::Paused>() > 0;
  }));
  ASSERT_TRUE(poll_until([&] { return entry.text.annotations->contains(2) && !entry.pause_hit; }));
  EXPECT_EQ(entry.text.annotations->at(0), "s: 1, 2, 3");
  EXPECT_EQ(entry.text.annotations->at(1), "spots: 7, 7");
  ASSERT_TRUE(entry.locations->contains(7));
  // Both elements of spots are location 7, yet the name is listed once.
  EXPECT_EQ(entry.locations->at(7).names(), std::vector<std::string>{"spots"});
  EXPECT_EQ(entry.location_names->names(), std::vector<std::string>{"spots"});

  entry.set_rate(5);
  ASSERT_TRUE(run_to_end(entry));
}

TEST_F(CodeEntryRunTest, PauseInAnUnpacedRunOnlyReturnsZero) {
  load({"var p = pause()", "p + 7"});
  ASSERT_TRUE(entry.compile(Pacing::unpaced));
  ASSERT_TRUE(run_to_end(entry));
  EXPECT_EQ(count<CodeEntryEvent::Paused>(), 0U);
  // The test sets no rate, so 5 is the one the entry began with. In a paced run pause() would have
  // turned it to 0.
  EXPECT_EQ(entry.rate, 5);
  EXPECT_FALSE(entry.error) << "a probe's run ends without the dark stop";
  ASSERT_TRUE(entry.compute->result());
  // pause() gives 0, so the last line, p + 7, makes 7 the result of the run.
  EXPECT_EQ(*entry.compute->result(), 7);
}

TEST_F(CodeEntryRunTest, TwoPollsInOnePhaseRaiseOneCall) {
  load({"robo_forward()", "robo_scan()"});
  ASSERT_TRUE(entry.compile(Pacing::paced));
  ASSERT_TRUE(poll_until_event<CodeEntryEvent::Call>());
  const auto* call = first<CodeEntryEvent::Call>();
  EXPECT_EQ(call->call.id, kestrel::Token::id("robo_forward()"));
  EXPECT_EQ(call->phase_id, entry.phase->phase_id);
  // The call is still unanswered, so these 20 polls find the run in the same phase. Raising it
  // again would hand one call out twice.
  for (int i = 0; i < 20; ++i) {
    for (const auto& event : entry.step_run({})) events.push_back(event);
  }
  EXPECT_EQ(count<CodeEntryEvent::Call>(), 1U);

  ASSERT_TRUE(run_to_end(entry));
  // One event for robo_forward() from before and one for robo_scan(), which the run reaches only
  // after run_to_end has answered the first.
  EXPECT_EQ(count<CodeEntryEvent::Call>(), 2U);
  EXPECT_EQ(entry.api_calls.at(api("robo_forward()")), 1U);
  EXPECT_EQ(entry.api_calls.at(api("robo_scan()")), 1U);
}

TEST_F(CodeEntryRunTest, ARunTimeErrorKeepsTheCallsItCameFrom) {
  load({"fun f()", "    robo_forward()", "f()"});
  ASSERT_TRUE(entry.compile(Pacing::paced));
  ASSERT_TRUE(poll_until_event<CodeEntryEvent::Call>());
  // An Error answer in place of a Number makes the run fail at the call, with this text as its
  // message.
  entry.compute->answer_external_call({kestrel::ExternalCallAnswer::Error{"blocked"}});
  ASSERT_TRUE(poll_until_event<CodeEntryEvent::Finished>());
  EXPECT_EQ(events.back(), (CodeEntryEvent{CodeEntryEvent::Finished{true}}));
  ASSERT_TRUE(entry.error);
  EXPECT_EQ(entry.error->error.message, "blocked");
  ASSERT_EQ(entry.error->called_from.size(), 1U);
  EXPECT_EQ(entry.error->called_from[0].start_line, 3U);
}

TEST_F(CodeEntryRunTest, OnlyTheRobotStopsInTheDark) {
  const Lines program = {"var a = 1", "robo_forward()"};
  // The three entries below run the same program and differ only in is_robot and pacing, so a
  // different ending can come from nothing else.
  CodeEntry robot;
  robot.is_robot = true;
  load(program, robot);
  ASSERT_TRUE(robot.compile(Pacing::unpaced));
  ASSERT_TRUE(run_to_end(robot));
  ASSERT_TRUE(robot.error);
  EXPECT_EQ(robot.error->error.message, "dark stop");
  EXPECT_EQ(robot.error->error.stage, kestrel::ErrorStage::Interpreter);
  EXPECT_EQ(robot.error->error.span, (kestrel::SourceSpan{1, 1, 3, 1}));
  EXPECT_EQ(events.back(), (CodeEntryEvent{CodeEntryEvent::Finished{true}}));

  // Without this the robot's Finished would satisfy the probe's run_to_end on its first poll,
  // before the probe had ended.
  events.clear();
  CodeEntry probe;
  load(program, probe);
  ASSERT_TRUE(probe.compile(Pacing::unpaced));
  ASSERT_TRUE(run_to_end(probe));
  EXPECT_FALSE(probe.error);
  EXPECT_EQ(events.back(), (CodeEntryEvent{CodeEntryEvent::Finished{false}}));

  events.clear();
  CodeEntry paced_robot;
  paced_robot.is_robot = true;
  load(program, paced_robot);
  ASSERT_TRUE(paced_robot.compile(Pacing::paced));
  ASSERT_TRUE(run_to_end(paced_robot));
  EXPECT_FALSE(paced_robot.error) << "only unpaced runs stop in the dark";
}

// A robot whose dark run goes on far longer than the banked run is cancelled; one within the
// limit runs to its end.
TEST_F(CodeEntryRunTest, TheDarkRunLimitCancelsRunawayRobots) {
  entry.is_robot = true;
  load({"var i = 0", "while i < 3", "    i += 1", "robo_forward()"});
  // This first run supplies the measure for the limit: the loop body runs three times, with i
  // going from 0 to 3, and the work is counted.
  ASSERT_TRUE(entry.compile(Pacing::paced));
  ASSERT_TRUE(run_to_end(entry));
  // The editor settles a run's counts whenever the world takes a barrier; here by hand.
  entry.compute->settle_counts();
  // Banking comes after settling, so that the total taken over holds the finished run's counts.
  entry.bank_run_counts();
  const std::uint64_t banked = entry.run_counts.total();
  ASSERT_GT(banked, 0U);

  events.clear();
  ASSERT_TRUE(entry.compile(Pacing::unpaced));
  ASSERT_TRUE(run_to_end(entry));
  ASSERT_TRUE(entry.error);
  // The text is unchanged, so this run does about the work that was banked. It reaches its end and
  // gets the dark stop, not a cancellation.
  EXPECT_EQ(entry.error->error.message, "dark stop") << "within the limit";

  events.clear();
  // Only the text is swapped, with no load or reset, so the banked counts stay as the measure. The
  // loop never ends by itself; without the limit, run_to_end would wait until its deadline.
  entry.text.set_lines(codetext::SharedLines(Lines{"var i = 0", "loop", "    i = 1"}));
  ASSERT_TRUE(entry.compile(Pacing::unpaced));
  ASSERT_TRUE(run_to_end(entry));
  ASSERT_TRUE(entry.error);
  EXPECT_EQ(entry.error->error.message, "cancelled");
  EXPECT_TRUE(entry.compute->cancelled());
}

// Phase ids start from 0 in every run: the dark run that follows banked counts (no reset in
// between) makes its first call in the phase whose id the previous run's call had.
TEST_F(CodeEntryRunTest, ANewRunForwardsACallWithThePreviousRunsPhaseId) {
  load({"robo_forward()"});
  ASSERT_TRUE(entry.compile(Pacing::paced));
  ASSERT_TRUE(poll_until_event<CodeEntryEvent::Call>());
  // Copied as a number, because the event it is read from goes away with events.clear() below.
  const std::uint64_t first_id = first<CodeEntryEvent::Call>()->phase_id;
  ASSERT_TRUE(run_to_end(entry));
  entry.bank_run_counts();

  events.clear();
  ASSERT_TRUE(entry.compile(Pacing::unpaced));
  ASSERT_TRUE(poll_until_event<CodeEntryEvent::Call>()) << "the call was taken for an old one";
  // Equal ids show that the clash really happens here. If they differed, the wait above would pass
  // without testing anything.
  EXPECT_EQ(first<CodeEntryEvent::Call>()->phase_id, first_id);
  ASSERT_TRUE(run_to_end(entry));
}

TEST_F(CodeEntryRunTest, ARunCountsAsEndedFromItsResultUntilTheNextRunOrAReset) {
  load({"var a = 1"});
  EXPECT_FALSE(entry.run_ended) << "never run";
  ASSERT_TRUE(entry.compile(Pacing::paced));
  EXPECT_FALSE(entry.run_ended) << "running";
  ASSERT_TRUE(run_to_end(entry));
  EXPECT_TRUE(entry.run_ended);
  EXPECT_TRUE(entry.display_copy().run_ended) << "drawing reads the published copy";
  events.clear();
  ASSERT_TRUE(entry.compile(Pacing::paced));
  // No poll has taken place since compile, so compile itself must have cleared the flag the first
  // run left set.
  EXPECT_FALSE(entry.run_ended) << "a new run";
  ASSERT_TRUE(run_to_end(entry));
  entry.reset_run();
  EXPECT_FALSE(entry.run_ended) << "reset";
}

TEST_F(CodeEntryRunTest, ResetStopsTheRunAndPollsNoMore) {
  load({"var a = 1", "var b = 2"});
  entry.set_rate(0);
  ASSERT_TRUE(entry.compile(Pacing::paced));
  ASSERT_TRUE(poll_until([&] { return entry.phase.has_value(); }));
  // One step, as the step button makes it: the next phase shows the first variable.
  entry.compute->unpause_phase();
  // Nothing is annotated while the first phase is held, so the first annotation shows that the
  // single step took effect.
  ASSERT_TRUE(poll_until([&] { return !entry.text.annotations->empty(); }));
  entry.reset_run();
  EXPECT_TRUE(entry.compute->cancelled());
  EXPECT_TRUE(entry.text.annotations->empty());
  // The reset ends the run but leaves the rate as it was set.
  EXPECT_EQ(entry.rate, 0);
  // The cancelled run has ended, so a poll would find its end.
  const auto give_up = std::chrono::steady_clock::now() + k_run_patience;
  // Waits for the real end of the run. An empty poll before that would prove nothing, as there
  // would be no end to find yet.
  while (!kestrel::run_has_ended(*entry.compute)) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the cancelled run never ended";
    std::this_thread::sleep_for(k_poll_gap);
  }
  EXPECT_TRUE(entry.step_run({}).empty());
  EXPECT_FALSE(entry.error);
}

TEST_F(CodeEntryRunTest, TheDisplayCopyCountsTheLiveRun) {
  load({"var a = 1", "robo_forward()"});
  ASSERT_TRUE(entry.compile(Pacing::paced));
  // The run now waits at its unanswered call, so its counts stand still while the two totals below
  // are compared.
  ASSERT_TRUE(poll_until_event<CodeEntryEvent::Call>());
  const CodeEntryView view = entry.display_copy();
  EXPECT_TRUE(entry.run_counts.empty());
  // entry.run_counts holds banked counts only and is empty here, so the whole total in the view
  // comes from the live run.
  EXPECT_EQ(view.run_counts.total(), entry.compute->run_counts().total());
  EXPECT_GT(view.run_counts.total(), 0U);
  ASSERT_TRUE(run_to_end(entry));
}

}  // namespace
}  // namespace tessarine::compute::codeinput
