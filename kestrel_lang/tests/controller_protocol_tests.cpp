// The run controller with real runs on their own threads: phase ids and kinds, call stacks,
// counts, game-function calls and answers, pausing and unpausing, cancelling, starting over,
// scope snapshots, and the answer to a run that is over.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "controller_test_support.hpp"
#include "kestrel_lang/limits.hpp"
#include "platform/log.hpp"
#include "test_support.hpp"

namespace kestrel {
namespace {

using testing::parse;
using testing::poll_until;
using testing::show;
using testing::step_through;

const PauseDuration k_no_pause{};

// A span within one line, as the reports carry it.
SourceSpan on_line(std::uint64_t line, std::uint64_t start, std::uint64_t end) {
  return {line, start, line, end};
}

// Waits until the run reports its first phase.
bool first_phase(RunController& controller) {
  return poll_until(controller, [&] { return controller.current_phase().has_value(); });
}

// Releases every phase before the one at `span`; true once that one is held.
bool held_at(RunController& controller, const SourceSpan& span) {
  if (!controller.current_phase()) return false;
  if (controller.current_phase()->span == span) return true;
  controller.unpause_phase();
  return false;
}

// Whether the run has left phase `id`: it reported a later one, or ended.
bool moved_on(const RunController& controller, std::uint64_t id) {
  return !controller.current_phase() || controller.current_phase()->id != id;
}

bool finished(RunController& controller) {
  return poll_until(controller, [&] { return controller.result().has_value(); });
}

// Waits, without polling, until the run has sent its result; false when it never does in time.
bool ended_unpolled(const RunController& controller) {
  const auto give_up = std::chrono::steady_clock::now() + testing::k_patience;
  while (!run_has_ended(controller)) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(testing::k_poll_gap);
  }
  return true;
}

TEST(ControllerPhases, CountFromZeroOverReportedNodesOnly) {
  RunController controller(k_no_pause);
  // Numbers, references and line structure are not reported.
  const std::vector<PhaseReport> phases =
      step_through(controller, "var x = 1\nx = x + 2\n\n7\nx\n");
  struct Expected {
    SourceSpan span;
    PhaseKind kind;
  };
  const std::vector<Expected> expected = {
      {on_line(1, 1, 10), PhaseKind::Assignment},
      {on_line(2, 1, 10), PhaseKind::Other},
      {on_line(2, 5, 10), PhaseKind::Other},
  };
  ASSERT_EQ(phases.size(), expected.size());
  for (std::size_t i = 0; i < phases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(phases[i].id, i);
    EXPECT_EQ(phases[i].span, expected[i].span);
    EXPECT_EQ(phases[i].kind, expected[i].kind);
    EXPECT_FALSE(phases[i].unpaused);
  }
  ASSERT_TRUE(controller.result().has_value());
  EXPECT_EQ(show(*controller.result()), "3");
  EXPECT_FALSE(controller.current_phase().has_value());
}

TEST(ControllerPhases, CallStacksListTheEnclosingCallsOnly) {
  RunController controller(k_no_pause);
  const std::vector<PhaseReport> phases =
      step_through(controller, "fun f()\n    echo(1)\n    return 2\nf()\n");
  // A call's span runs from its opening parenthesis.
  const SourceSpan f_call = on_line(4, 2, 4);
  const SourceSpan echo_call = on_line(2, 9, 12);
  std::vector<std::pair<SourceSpan, std::vector<SourceSpan>>> stacks;
  for (const PhaseReport& phase : phases) stacks.emplace_back(phase.span, phase.call_stack);
  const std::vector<std::pair<SourceSpan, std::vector<SourceSpan>>> expected = {
      {on_line(1, 1, 8), {}},         // the declaration
      {f_call, {}},                   // a call's report does not list itself
      {echo_call, {f_call}},          // inside f
      {on_line(3, 5, 13), {f_call}},  // the return, after echo has finished
  };
  EXPECT_EQ(stacks, expected);
  EXPECT_EQ(show(*controller.result()), "2");
}

TEST(ControllerCounts, LeaveOutDeclarationsAndCountEverythingElse) {
  RunController controller(k_no_pause);
  step_through(controller, "var i = 0\nwhile i < 5\n    var x = i\n    i = i + 1\n");
  const RunCounts& counts = controller.run_counts();
  EXPECT_EQ(counts.count(on_line(1, 1, 10)), 0U);  // var i
  EXPECT_EQ(counts.count(on_line(3, 5, 14)), 0U);  // var x, five times
  EXPECT_EQ(counts.count(on_line(4, 5, 14)), 5U);  // i = i + 1
  EXPECT_EQ(counts.count(on_line(4, 9, 14)), 5U);  // i + 1
  EXPECT_EQ(counts.count(on_line(2, 7, 12)), 6U);  // i < 5
  // In the order first reported.
  std::vector<SourceSpan> order;
  for (const auto& [span, count] : counts.entries()) order.push_back(span);
  EXPECT_EQ(order, (std::vector<SourceSpan>{on_line(2, 1, 12), on_line(2, 7, 12), on_line(4, 5, 14),
                                            on_line(4, 9, 14)}));
}

TEST(ControllerCounts, AFinishedRunHasEveryNodeItEvaluatedCountedHoweverLateThePolls) {
  // Unpaced, the run holds reports back and sends its result at once after the last: polled
  // often from its start or first polled once it is over, it counts the same.
  const std::string program = "var i = 0\nwhile i < 1000\n    i = i + 1\n";
  // The loop once, its test 1,001 times, the assignment and its sum 1,000 times each.
  constexpr std::uint64_t k_nodes = 1 + 1001 + 1000 + 1000;
  for (const bool polled_from_start : {true, false}) {
    SCOPED_TRACE(polled_from_start ? "polled from its start" : "first polled once over");
    RunController controller(k_no_pause);
    controller.start_run(parse(program));
    if (!polled_from_start) {
      ASSERT_TRUE(ended_unpolled(controller));
    }
    ASSERT_TRUE(finished(controller));
    EXPECT_EQ(controller.run_counts().total(), k_nodes);
  }
}

TEST(ControllerCounts, SettledCountsStayAtTheSettleWhileTheRunGoesOn) {
  RunController controller(k_no_pause);
  controller.set_external_ids(testing::test_game_functions());
  controller.start_run(parse("echo(1)\nvar i = 0\nwhile i < 200\n    i += 1\necho(2)\n"));
  EXPECT_TRUE(controller.settled_counts().empty());
  ASSERT_TRUE(poll_until(controller, [&] { return controller.pending_call().has_value(); }));
  // Waiting on its first call, the run has evaluated that call and nothing more.
  controller.settle_counts();
  EXPECT_EQ(controller.settled_counts().total(), 1U);
  controller.answer_external_call(testing::answer_for(*controller.pending_call()));
  ASSERT_TRUE(poll_until(controller, [&] { return controller.pending_call().has_value(); }));
  EXPECT_GT(controller.run_counts().total(), 400U);
  EXPECT_EQ(controller.settled_counts().total(), 1U);
  controller.settle_counts();
  const RunCounts settled = controller.settled_counts();
  EXPECT_EQ(settled.total(), controller.run_counts().total());
  EXPECT_EQ(settled.entries(), controller.run_counts().entries());
  // A new run starts with nothing settled.
  controller.start_run(parse("1\n"));
  EXPECT_TRUE(controller.settled_counts().empty());
}

TEST(ControllerSnapshots, AreSharedWhileTheScopesAreEqual) {
  RunController controller(k_no_pause);
  const std::vector<PhaseReport> phases =
      step_through(controller, "var x = 1\nif x > 0\n    1\nx = 1\nif x > 0\n    x = 2\n");
  // var x | if | x > 0 | x = 1 | if | x > 0 | x = 2
  ASSERT_EQ(phases.size(), 7U);
  for (const PhaseReport& phase : phases) ASSERT_NE(phase.scopes, nullptr);
  EXPECT_NE(phases[0].scopes, phases[1].scopes);  // x declared in between
  EXPECT_EQ(phases[1].scopes, phases[2].scopes);  // nothing happened
  EXPECT_EQ(phases[2].scopes, phases[3].scopes);  // a block opened and closed again
  EXPECT_EQ(phases[3].scopes, phases[5].scopes);  // x = 1 changed nothing
  EXPECT_NE(phases[5].scopes, phases[6].scopes);  // inside the block
  EXPECT_EQ(phases[6].scopes->size(), 2U);

  const Scope& outer = phases[1].scopes->front();
  const ScopeEntry* x = outer.find(Token::id("x"));
  ASSERT_NE(x, nullptr);
  ASSERT_TRUE(std::holds_alternative<ScopeEntry::Number>(x->data));
  EXPECT_EQ(std::get<ScopeEntry::Number>(x->data).number, 1);
  EXPECT_EQ(phases[0].scopes->front().find(Token::id("x")), nullptr);
  // The game functions are registered in scope 0.
  EXPECT_NE(outer.find(Token::id("echo(v)")), nullptr);
}

TEST(ControllerCalls, ArriveAfterTheirOwnReportAndTakeTheGamesAnswer) {
  // Unpaced, so the call and its report race the polls; the call is never taken in without it.
  RunController controller(k_no_pause);
  controller.set_external_ids(testing::test_game_functions());
  std::string text = "var total = 0\n";
  for (int i = 1; i <= 40; ++i) text += fmt::format("total = total + echo({})\n", i);
  controller.start_run(parse(text));
  int calls = 0;
  ASSERT_TRUE(poll_until(controller, [&] {
    if (const auto& call = controller.pending_call()) {
      ++calls;
      EXPECT_EQ(to_string(call->id), "echo(v)");
      EXPECT_EQ(call->args, (std::vector<std::pair<std::int32_t, std::uint8_t>>{{calls, 0}}));
      EXPECT_TRUE(controller.current_phase().has_value());
      EXPECT_EQ(controller.current_phase()->kind, PhaseKind::Call);
      EXPECT_EQ(controller.current_phase()->span.start_line, static_cast<std::uint64_t>(calls + 1));
      EXPECT_EQ(controller.call_stack().size(), 1U);
      // Flag 1 on the answer shows that the number came from the game.
      controller.answer_external_call({ExternalCallAnswer::Number{call->args[0].first * 2, 1}});
      EXPECT_FALSE(controller.pending_call().has_value());
    }
    return controller.result().has_value();
  }));
  EXPECT_EQ(calls, 40);
  EXPECT_EQ(show(*controller.result()), "1640");
}

TEST(ControllerCalls, AnErrorAnswerEndsTheRunAtTheCall) {
  RunController controller(k_no_pause);
  controller.set_external_ids(testing::test_game_functions());
  controller.start_run(parse("var a = 1\nrefuse(5)\na = 2\n"));
  ASSERT_TRUE(testing::run_to_end(controller, false).has_value());
  EXPECT_EQ(show(*controller.result()), "2:[7,10) Interpreter: refused 5");
}

// Every run of a controller is held to its memory budget: the game's own figure unless the
// owner sets another. A run over it ends with the error at the node that allocated, whatever
// its reports and their snapshots cost the game, and the next run starts afresh.
TEST(ControllerBudget, ARunOverItsBudgetEndsAtTheAllocatingNode) {
  RunController controller(k_no_pause);
  EXPECT_EQ(controller.memory_budget(), k_run_memory_budget);
  controller.set_memory_budget(64 * 1024);
  controller.start_run(parse("seq s[]\nwhile 1\n    add(s[], 1)\n"));
  ASSERT_TRUE(finished(controller));
  EXPECT_EQ(show(*controller.result()), "3:[8,16) Interpreter: out of memory");
  EXPECT_FALSE(controller.current_phase());

  // The game's figure: 25 copies of a sequence of 65,536 values fit, 35 do not (as in
  // interpreter_budget_tests.cpp).
  const auto copies = [](int calls) {
    return fmt::format(
        "seq s[]\nwhile size(s[]) < 65536\n    add(s[], 1)\nfun keep(n)\n    seq copy[] = s[]\n"
        "    if n > 0\n        keep(n - 1)\n    return 0\nkeep({})\n",
        calls - 1);
  };
  controller.set_memory_budget(k_run_memory_budget);
  controller.start_run(parse(copies(35)));
  ASSERT_TRUE(finished(controller));
  EXPECT_EQ(show(*controller.result()), "5:[18,22) Interpreter: out of memory");
  controller.start_run(parse(copies(25)));
  ASSERT_TRUE(finished(controller));
  EXPECT_EQ(show(*controller.result()), "0");
}

TEST(ControllerCalls, ReportsAfterAnAnswerAreDatedFromIt) {
  // Unpaced reports share clock readings; a game call may take frames, so the reports after it
  // must not carry a reading from before it.
  RunController controller(k_no_pause);
  controller.set_external_ids(testing::test_game_functions());
  controller.start_run(parse("var a = echo(1)\nvar b = echo(2)\n"));
  ASSERT_TRUE(poll_until(controller, [&] { return controller.pending_call().has_value(); }));
  const auto answered_at = std::chrono::steady_clock::now();
  controller.answer_external_call(testing::answer_for(*controller.pending_call()));
  ASSERT_TRUE(poll_until(controller, [&] { return controller.pending_call().has_value(); }));
  ASSERT_TRUE(controller.current_phase().has_value());
  EXPECT_EQ(controller.current_phase()->span.start_line, 2U);
  EXPECT_GE(controller.current_phase()->start, answered_at);
  ASSERT_TRUE(testing::run_to_end(controller, false).has_value());
  EXPECT_EQ(show(*controller.result()), "2");
}

TEST(ControllerPause, HoldsEachPhaseAtLeastThePause) {
  RunController controller(PauseDuration::from(std::chrono::milliseconds(500)));
  controller.start_run(parse("var x = 4\n"));
  ASSERT_TRUE(first_phase(controller));
  const auto reported = controller.current_phase()->start;
  ASSERT_TRUE(finished(controller));
  EXPECT_EQ(show(*controller.result()), "4");
  EXPECT_GE(std::chrono::steady_clock::now() - reported, std::chrono::milliseconds(500));
}

TEST(ControllerPause, AnUnpauseReleasesOnlyTheWaitingPhase) {
  RunController controller(k_paused_until_released);
  controller.start_run(parse("var x = 1\nx = 2\nx = 3\n"));
  ASSERT_TRUE(first_phase(controller));
  for (std::uint64_t id = 0; id < 3; ++id) {
    ASSERT_EQ(controller.current_phase()->id, id);
    // Held until released: once the run sleeps waiting to be told, it is still at this phase.
    ASSERT_TRUE(poll_until(controller,
                           [&] { return run_is_held(controller) || moved_on(controller, id); }));
    controller.poll_run();
    ASSERT_TRUE(controller.current_phase());
    ASSERT_EQ(controller.current_phase()->id, id);
    controller.unpause_phase();
    EXPECT_TRUE(controller.current_phase()->unpaused);
    ASSERT_TRUE(poll_until(
        controller, [&] { return controller.result() || controller.current_phase()->id != id; }));
  }
  EXPECT_EQ(show(*controller.result()), "3");
}

TEST(ControllerPause, AChangeAppliesFromTheNextPhaseOn) {
  RunController controller(k_paused_until_released);
  controller.start_run(parse("var x = 1\nx = 2\nx = 3\n"));
  ASSERT_TRUE(first_phase(controller));
  // The run has taken its pause for the first phase and waits in it.
  ASSERT_TRUE(
      poll_until(controller, [&] { return run_is_held(controller) || moved_on(controller, 0); }));
  controller.set_pause(k_no_pause);
  EXPECT_EQ(controller.pause(), k_no_pause);
  ASSERT_TRUE(
      poll_until(controller, [&] { return run_is_held(controller) || moved_on(controller, 0); }));
  controller.poll_run();
  ASSERT_TRUE(controller.current_phase());
  EXPECT_EQ(controller.current_phase()->id, 0U);  // still held by the pause it started with
  controller.unpause_phase();
  ASSERT_TRUE(finished(controller));  // the rest runs unpaced
  EXPECT_EQ(show(*controller.result()), "3");
}

TEST(ControllerCancel, EndsAWaitingPhaseAtOnceWithItsSpan) {
  RunController controller(k_paused_until_released);
  controller.set_external_ids(testing::test_game_functions());
  controller.start_run(parse("fun f()\n    var y = 1\nf()\n"));
  // Step into f, so that the call stack is not empty.
  ASSERT_TRUE(poll_until(controller, [&] { return held_at(controller, on_line(2, 5, 14)); }));
  EXPECT_EQ(controller.call_stack().size(), 1U);
  const std::size_t counted = controller.run_counts().size();
  controller.cancel_run();
  EXPECT_TRUE(controller.cancelled());
  EXPECT_TRUE(controller.call_stack().empty());
  ASSERT_TRUE(finished(controller));
  EXPECT_EQ(show(*controller.result()), "2:[5,14) Interpreter: cancelled");
  EXPECT_EQ(controller.run_counts().size(), counted);
  EXPECT_TRUE(controller.cancelled());
}

TEST(ControllerCancel, WaitsForThePendingCallsAnswer) {
  RunController controller(k_no_pause);
  controller.set_external_ids(testing::test_game_functions());
  controller.start_run(parse("var a = echo(1)\nvar b = a + 1\n"));
  ASSERT_TRUE(poll_until(controller, [&] { return controller.pending_call().has_value(); }));
  controller.cancel_run();
  controller.cancel_run();  // once is enough
  // The run stays blocked in the call until it is answered.
  ASSERT_TRUE(poll_until(
      controller, [&] { return run_is_held(controller) || controller.result().has_value(); }));
  controller.poll_run();
  EXPECT_FALSE(controller.result().has_value());
  controller.answer_external_call({ExternalCallAnswer::Number{5, 0}});
  ASSERT_TRUE(finished(controller));
  EXPECT_EQ(show(*controller.result()), "2:[1,14) Interpreter: cancelled");
}

TEST(ControllerCancel, StopsALoopWhoseBodyReportsNothing) {
  for (const char* text : {"loop\n    5\n", "while 1\n    7\n", "var i = 0\nloop\n    i\n"}) {
    SCOPED_TRACE(text);
    RunController controller(k_no_pause);
    controller.start_run(parse(text));
    ASSERT_TRUE(first_phase(controller));
    controller.cancel_run();
    ASSERT_TRUE(finished(controller));
    EXPECT_EQ(controller.result()->error().message, "cancelled");
  }
}

TEST(ControllerRestart, StartsTheNewRunFromScratch) {
  RunController controller(k_paused_until_released);
  controller.set_external_ids(testing::test_game_functions());
  controller.start_run(parse("fun f()\n    var y = echo(1)\nf()\n"));
  // Held inside f, with a call on the stack and counts taken.
  ASSERT_TRUE(poll_until(controller, [&] { return held_at(controller, on_line(2, 5, 20)); }));
  ASSERT_FALSE(controller.call_stack().empty());
  ASSERT_FALSE(controller.run_counts().empty());
  controller.cancel_run();

  controller.start_run(parse("x = 1\n"));  // fails at its first report
  EXPECT_FALSE(controller.cancelled());
  EXPECT_TRUE(controller.call_stack().empty());
  EXPECT_TRUE(controller.run_counts().empty());
  EXPECT_FALSE(controller.result().has_value());
  EXPECT_FALSE(controller.current_phase().has_value());
  ASSERT_TRUE(first_phase(controller));
  EXPECT_EQ(controller.current_phase()->id, 0U);
  EXPECT_EQ(controller.current_phase()->span, on_line(1, 1, 6));
  EXPECT_EQ(controller.run_counts().entries(),
            (std::vector<std::pair<SourceSpan, std::uint64_t>>{{on_line(1, 1, 6), 1}}));
  controller.unpause_phase();
  ASSERT_TRUE(finished(controller));
  EXPECT_EQ(controller.result()->error().span, on_line(1, 1, 6));
}

// Collects what the controller's logger writes while it lives.
class LogCapture : public tessarine::platform::test_support::LogCapture {
 public:
  LogCapture() : tessarine::platform::test_support::LogCapture("kestrel_lang::controller") {}
};

constexpr const char* k_closed_warning =
    "warning Comms failure with kestrel runtime when answering external call: sending on a "
    "closed channel\n";

TEST(ControllerFinished, IgnoresPollsAndWarnsOfAnswers) {
  RunController controller(k_no_pause);
  controller.start_run(parse("var x = 1\nx + 1\n"));
  ASSERT_TRUE(finished(controller));
  EXPECT_FALSE(controller.poll_run());
  const LogCapture log;
  controller.answer_external_call({ExternalCallAnswer::Number{1, 0}});
  EXPECT_EQ(log.text(), k_closed_warning);
  EXPECT_FALSE(controller.poll_run());
  EXPECT_EQ(show(*controller.result()), "2");
}

TEST(ControllerIdle, HasNothingToPollAndNoOneToAnswer) {
  RunController controller(PauseDuration::from(std::chrono::milliseconds(15)));
  EXPECT_EQ(controller.pause(), (PauseDuration{0, 15'000'000}));
  EXPECT_FALSE(controller.poll_run());
  controller.cancel_run();
  controller.unpause_phase();
  controller.set_pause(k_no_pause);
  EXPECT_FALSE(controller.poll_run());
  EXPECT_FALSE(controller.result().has_value());
  EXPECT_FALSE(controller.current_phase().has_value());
  const LogCapture log;
  controller.answer_external_call({ExternalCallAnswer::Error{"no"}});
  EXPECT_EQ(log.text(), k_closed_warning);
}

}  // namespace
}  // namespace kestrel

namespace kestrel {
namespace {

// The number held by `name` in the outermost scope of `phase`'s snapshot.
std::optional<std::int32_t> outer_number(const PhaseReport& phase, const char* name) {
  if (!phase.scopes || phase.scopes->empty()) return std::nullopt;
  const ScopeEntry* entry = phase.scopes->front().find(Token::id(name));
  if (entry == nullptr || !std::holds_alternative<ScopeEntry::Number>(entry->data)) {
    return std::nullopt;
  }
  return std::get<ScopeEntry::Number>(entry->data).number;
}

// An unpaced run hands its reports over in bursts; what the game reads must not show it: the
// current phase always carries the snapshot of its own moment, and the counts and the call
// stack have every report before it.
TEST(ControllerUnpaced, CallsSeeEveryReportBeforeThemAndTheirOwnSnapshot) {
  RunController controller(PauseDuration{});
  controller.set_external_ids(testing::test_game_functions());
  controller.start_run(testing::parse(
      "var i = 0\nwhile i < 3000\n    i += 1\n    if i % 1000 is 0\n        echo(i)\n"));
  const SourceSpan increment{3, 5, 3, 11};
  const SourceSpan echo_call{5, 13, 5, 16};
  std::int32_t calls = 0;
  ASSERT_TRUE(testing::poll_until(controller, [&] {
    if (const auto& call = controller.pending_call()) {
      ++calls;
      const PhaseReport& phase = *controller.current_phase();
      EXPECT_EQ(phase.span, echo_call);
      EXPECT_EQ(phase.kind, PhaseKind::Call);
      EXPECT_EQ(call->args.at(0).first, 1000 * calls);
      EXPECT_EQ(outer_number(phase, "i"), 1000 * calls);
      // i += 1 reports itself and its addition, both with the statement's span.
      EXPECT_EQ(controller.run_counts().count(increment), 2000U * static_cast<unsigned>(calls));
      EXPECT_EQ(controller.run_counts().count(echo_call), static_cast<unsigned>(calls));
      EXPECT_EQ(controller.call_stack(), std::vector<SourceSpan>{echo_call});
      controller.answer_external_call(testing::answer_for(*call));
    }
    return controller.result().has_value();
  }));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(testing::show(*controller.result()), "0");
}

TEST(ControllerUnpaced, TheCurrentPhaseAlwaysHasTheScopesOfItsOwnMoment) {
  RunController controller(PauseDuration{});
  // Every pass reports i < 200000 with i already counted up: the snapshot shows that i.
  controller.start_run(testing::parse("var i = 0\nwhile i < 200000\n    i += 1\n"));
  const SourceSpan condition{2, 7, 2, 17};
  std::uint64_t seen = 0;
  ASSERT_TRUE(testing::poll_until(controller, [&] {
    const auto& phase = controller.current_phase();
    if (phase && phase->id != seen) {
      seen = phase->id;
      EXPECT_NE(phase->scopes, nullptr);
      // Report 0 declares i, 1 is the loop; then three a pass: condition, i += 1, i + 1.
      if (phase->span == condition) {
        EXPECT_EQ(outer_number(*phase, "i"), static_cast<std::int32_t>((phase->id - 2) / 3));
      }
    }
    return controller.result().has_value();
  }));
  EXPECT_EQ(testing::show(*controller.result()), "0");
}

}  // namespace
}  // namespace kestrel
