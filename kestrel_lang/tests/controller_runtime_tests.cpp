// Both sides of the run protocol played by hand against the real other side: a real run thread
// whose game side the test scripts (stale unpauses, a game that lets go while the run waits,
// reports or calls), and a real controller fed with scripted messages (orderings the threads
// only produce by chance).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "controller_test_support.hpp"
#include "kestrel_lang/limits.hpp"
#include "platform/thread.hpp"
#include "runtime.hpp"

namespace kestrel {
namespace {

using tessarine::platform::make_channel;
using tessarine::platform::make_watch;
using testing::k_patience;
using testing::parse;
using testing::show;

// A run on a thread of its own whose game side is the test.
struct HandRun {
  // The ends are optional so that a test can drop one of them mid-run with reset() while the rest
  // stay open; that is how a game that lets go is played.
  std::optional<tessarine::platform::Receiver<RuntimeMessage>> messages;
  std::optional<tessarine::platform::Receiver<RunResult>> result;
  std::optional<tessarine::platform::Sender<ControlMessage>> control;
  std::optional<tessarine::platform::WatchPublisher<PauseDuration>> pause;
  std::optional<tessarine::platform::Receiver<ExternalCall>> calls;
  std::optional<tessarine::platform::Sender<ExternalCallAnswer>> answers;
  std::shared_ptr<std::atomic<bool>> attention = std::make_shared<std::atomic<bool>>(false);
  std::optional<tessarine::platform::JoinHandle> thread;

  HandRun(const std::string& text, PauseDuration first_pause) {
    auto [message_sender, message_receiver] = make_channel<RuntimeMessage>();
    auto [result_sender, result_receiver] = make_channel<RunResult>();
    auto [control_sender, control_receiver] = make_channel<ControlMessage>();
    auto [pause_publisher, pause_reader] = make_watch<PauseDuration>();
    auto [call_sender, call_receiver] = make_channel<ExternalCall>();
    auto [answer_sender, answer_receiver] = make_channel<ExternalCallAnswer>();
    (void)pause_publisher.publish(first_pause);
    // first_pause is published before the thread exists, so the run finds a pause at its first
    // phase. Ends and program sit behind shared pointers, which keeps the lambda copyable; its
    // body moves both out and must therefore run only once.
    auto ends = std::make_shared<RuntimeEnds>(RuntimeEnds{
        std::move(pause_reader), std::move(message_sender), std::move(control_receiver),
        std::move(call_sender), std::move(answer_receiver), std::move(result_sender), attention});
    auto program = std::make_shared<SyntaxTree>(parse(text));
    messages.emplace(std::move(message_receiver));
    result.emplace(std::move(result_receiver));
    control.emplace(std::move(control_sender));
    pause.emplace(std::move(pause_publisher));
    calls.emplace(std::move(call_receiver));
    answers.emplace(std::move(answer_sender));
    auto spawned =
        tessarine::platform::spawn_named("kestrel-exe", k_runtime_stack_size, [ends, program] {
          run_thread_body(std::move(*ends), testing::test_game_functions(), std::move(*program));
        });
    if (!spawned) ADD_FAILURE() << spawned.error();
    if (spawned) thread.emplace(std::move(*spawned));
  }

  // The next report, skipping call notices; nothing when none comes in time.
  std::optional<PhaseReport> next_report(std::chrono::milliseconds patience = k_patience) {
    while (true) {
      auto got = messages->recv_for(patience);
      if (!got) return std::nullopt;
      if (auto* phase = std::get_if<RuntimeMessage::Phase>(&got->data)) {
        return std::move(phase->report);
      }
    }
  }

  // The message goes in before the flag goes up: the other way round, the run could see the flag,
  // find the channel still empty and go on. A failed ASSERT leaves only this function, not the
  // calling test.
  void send(ControlMessage message) {
    ASSERT_TRUE(control->send(std::move(message)).has_value());
    attention->store(true);
  }

  // Waits until the run has taken every control message sent and sleeps waiting for more; false
  // when it never does in time.
  bool waits_again() const {
    const auto give_up = std::chrono::steady_clock::now() + k_patience;
    while (!control->receiver_blocked()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(testing::k_poll_gap);
    }
    return true;
  }

  // The result, once the thread has ended.
  std::string finish() {
    // The wait for the result has a time limit and join() is given none, so joining comes second;
    // a run that never ends yields the text "no result" and a failed comparison instead of a hang
    // here.
    auto got = result->recv_for(k_patience);
    if (!got) return "no result";
    EXPECT_TRUE(thread->join());
    return show(*got);
  }
};

const ControlMessage k_cancel{ControlMessage::Cancel{}};
ControlMessage unpause(std::uint64_t id) {
  return {ControlMessage::Unpause{id}};
}

TEST(RuntimePause, DropsUnpausesOfPhasesAlreadyPast) {
  // Three statements give three reports, with ids 0, 1 and 2, and the run is held at each until an
  // unpause names that id.
  HandRun run("var x = 1\nx = 2\nx = 3\n", k_paused_until_released);
  std::optional<PhaseReport> phase = run.next_report();
  ASSERT_TRUE(phase);
  EXPECT_EQ(phase->id, 0U);
  EXPECT_TRUE(phase->call_stack.empty());
  EXPECT_FALSE(phase->unpaused);
  run.send(unpause(7));  // not this phase either
  run.send(unpause(0));
  phase = run.next_report();
  ASSERT_TRUE(phase);
  EXPECT_EQ(phase->id, 1U);
  run.send(unpause(0));  // stale: phase 1 keeps waiting
  // Without this wait the next check could pass merely because the run had not yet read the stale
  // unpause.
  ASSERT_TRUE(run.waits_again());
  EXPECT_FALSE(run.next_report(std::chrono::milliseconds(0)));
  run.send(unpause(1));
  phase = run.next_report();
  ASSERT_TRUE(phase);
  EXPECT_EQ(phase->id, 2U);
  run.send(unpause(2));
  EXPECT_EQ(run.finish(), "3");
}

TEST(RuntimePause, TakesTheNewestPauseAtTheNextPhase) {
  HandRun run("var x = 1\nx = 2\nx = 3\n", k_paused_until_released);
  ASSERT_TRUE(run.next_report());
  // An hour is far beyond the 20 seconds of k_patience, so if it took effect at phase 1, finish()
  // would give "no result". Under the pause published last, phases 1 and 2 pass unaided; only
  // phase 0, already held, needs an unpause.
  ASSERT_TRUE(run.pause->publish(PauseDuration::from(std::chrono::hours(1))).has_value());
  ASSERT_TRUE(run.pause->publish(PauseDuration{}).has_value());  // newest wins
  run.attention->store(true);
  run.send(unpause(0));
  EXPECT_EQ(run.finish(), "3");
}

// How the game lets go of a run, and where the run is when it does.
struct LetGoCase {
  const char* name;
  const char* text;
  bool wait_for_call;
  void (*let_go)(HandRun&);
  // Its span tells where the run was stopped: 1:[1,10) is `var x = 1`, nine columns with the end
  // excluded.
  const char* result;
};

const LetGoCase k_let_go_cases[] = {
    {"cancel while waiting", "var x = 1\nx = 2\n", false, [](HandRun& run) { run.send(k_cancel); },
     "1:[1,10) Interpreter: cancelled"},
    {"control dropped while waiting", "var x = 1\nx = 2\n", false,
     [](HandRun& run) {
       // Dropping the sender leaves no message behind, and send() cannot be used once control is
       // empty, so the flag is raised by hand.
       run.control.reset();
       run.attention->store(true);
     },
     "1:[1,10) Interpreter: cancelled"},
    {"reports dropped", "var x = 1\nx = 2\n", false,
     [](HandRun& run) {
       run.messages.reset();
       run.send(unpause(0));
     },
     "2:[1,6) Interpreter: cancelled"},
    {"answers dropped while calling", "var x = echo(1)\n", true,
     [](HandRun& run) { run.answers.reset(); }, "1:[13,16) Interpreter: cancelled"},
    {"calls dropped before calling", "var x = 1\necho(1)\n", false,
     [](HandRun& run) {
       run.calls.reset();
       run.pause->publish(PauseDuration{});
       run.send(unpause(0));
     },
     "2:[5,8) Interpreter: cancelled"},
    {"control dropped in a loop that reports nothing", "loop\n    5\n", false,
     [](HandRun& run) {
       // The body `5` makes no report, so no failed send can stop this run; the raised flag makes
       // it look at the control channel between passes.
       run.control.reset();
       run.attention->store(true);
     },
     "1:[1,6) Interpreter: cancelled"},
};

class RuntimeLetGo : public ::testing::TestWithParam<LetGoCase> {};

TEST_P(RuntimeLetGo, EndsTheRunWithCancelled) {
  const LetGoCase& test_case = GetParam();
  // Loops run unpaced; everything else is held at its first phase.
  const bool looping = std::string(test_case.text).starts_with("loop");
  // A run that must reach its call is not held either: `var x = echo(1)` would stop at its own
  // report and never call.
  HandRun run(test_case.text,
              looping || test_case.wait_for_call ? PauseDuration{} : k_paused_until_released);
  // Taking the first report proves that the run has got that far, which fixes the span each case
  // expects.
  ASSERT_TRUE(run.next_report());
  if (test_case.wait_for_call) {
    ASSERT_TRUE(run.calls->recv_for(k_patience));
  }
  test_case.let_go(run);
  EXPECT_EQ(run.finish(), test_case.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, RuntimeLetGo, ::testing::ValuesIn(k_let_go_cases),
                         [](const auto& case_info) {
                           std::string name = case_info.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// What a scripted run sends, in order.
PhaseReport report(std::uint64_t id, SourceSpan span, PhaseKind kind) {
  return {id, std::chrono::steady_clock::now(), span, {}, nullptr, kind, false};
}

const SourceSpan k_span_a{1, 1, 1, 4};
const SourceSpan k_span_b{2, 1, 2, 9};

// Reports still queued when the result comes are counted, not read: the run is over.
TEST(ControllerPoll, TakesTheResultAndCountsLaterReportsWithoutReadingThem) {
  RunController controller(PauseDuration{});
  // No thread is involved: the test holds the run's ends itself, so the messages arrive in exactly
  // the order written here.
  RuntimeEnds run = start_run_by_hand(controller);
  ASSERT_TRUE(run.messages.send({RuntimeMessage::Phase{report(0, k_span_a, PhaseKind::Other)}}));
  EXPECT_TRUE(controller.poll_run());
  ASSERT_TRUE(run.messages.send({RuntimeMessage::Phase{report(1, k_span_b, PhaseKind::Other)}}));
  ASSERT_TRUE(run.result.send(RunResult{9}));
  // The report for k_span_b is queued ahead of the result, yet it does not become the current
  // phase; it shows only in the counts.
  EXPECT_TRUE(controller.poll_run());
  EXPECT_EQ(show(*controller.result()), "9");
  EXPECT_FALSE(controller.current_phase());
  EXPECT_EQ(controller.run_counts().entries(),
            (std::vector<std::pair<SourceSpan, std::uint64_t>>{{k_span_a, 1}, {k_span_b, 1}}));
  EXPECT_FALSE(controller.poll_run());
}

TEST(ControllerPoll, CountsANoticeForAnEmptyStackAsAChange) {
  RunController controller(PauseDuration{});
  RuntimeEnds run = start_run_by_hand(controller);
  EXPECT_FALSE(controller.poll_run());
  // Such a notice does occur: a call that fails before its report is noticed without ever having
  // been reported as a phase.
  ASSERT_TRUE(run.messages.send({RuntimeMessage::CallFinished{Token::id("echo(v)")}}));
  EXPECT_TRUE(controller.poll_run());
  EXPECT_TRUE(controller.call_stack().empty());
  EXPECT_FALSE(controller.poll_run());
}

TEST(ControllerPoll, KeepsEachCallWithItsReport) {
  RunController controller(PauseDuration{});
  RuntimeEnds run = start_run_by_hand(controller);
  ASSERT_TRUE(run.messages.send({RuntimeMessage::Phase{report(0, k_span_a, PhaseKind::Call)}}));
  ASSERT_TRUE(run.calls.send(ExternalCall{Token::id("echo(v)"), {{3, 1}}}));
  // Report and call travel on separate channels, and one poll has to bring in both, so that a
  // pending call is seen together with its phase.
  EXPECT_TRUE(controller.poll_run());
  ASSERT_TRUE(controller.pending_call());
  EXPECT_EQ(controller.pending_call()->args,
            (std::vector<std::pair<std::int32_t, std::uint8_t>>{{3, 1}}));
  EXPECT_EQ(controller.current_phase()->span, k_span_a);
  EXPECT_EQ(controller.call_stack(), std::vector<SourceSpan>{k_span_a});

  controller.answer_external_call({ExternalCallAnswer::Number{4, 2}});
  EXPECT_FALSE(controller.pending_call());
  auto answer = run.answers.try_recv();
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, (ExternalCallAnswer{ExternalCallAnswer::Number{4, 2}}));
  ASSERT_TRUE(run.messages.send({RuntimeMessage::CallFinished{Token::id("echo(v)")}}));
  EXPECT_TRUE(controller.poll_run());
  EXPECT_TRUE(controller.call_stack().empty());
}

TEST(ControllerPoll, CountsEachPhaseOnceAndAssignmentsNever) {
  RunController controller(PauseDuration{});
  RuntimeEnds run = start_run_by_hand(controller);
  for (const PhaseReport& sent :
       {report(0, k_span_a, PhaseKind::Other), report(0, k_span_a, PhaseKind::Other),
        report(1, k_span_b, PhaseKind::Assignment), report(2, k_span_a, PhaseKind::Call)}) {
    ASSERT_TRUE(run.messages.send({RuntimeMessage::Phase{sent}}));
  }
  EXPECT_TRUE(controller.poll_run());
  // Id 0 comes twice and counts once, id 1 is an assignment and counts nothing, id 2 is a new
  // phase on the same span: 1 + 0 + 1 = 2 for k_span_a, and no entry for k_span_b.
  EXPECT_EQ(controller.run_counts().entries(),
            (std::vector<std::pair<SourceSpan, std::uint64_t>>{{k_span_a, 2}}));
  EXPECT_EQ(controller.current_phase()->id, 2U);
}

TEST(ControllerControl, SendsUnpausesCancelsAndPausesOnce) {
  RunController controller(PauseDuration{});
  RuntimeEnds run = start_run_by_hand(controller);
  controller.unpause_phase();  // no phase yet
  ASSERT_TRUE(run.messages.send({RuntimeMessage::Phase{report(4, k_span_a, PhaseKind::Other)}}));
  controller.poll_run();
  EXPECT_FALSE(run.attention->load());
  controller.unpause_phase();
  controller.unpause_phase();
  // exchange(false) also lowers the flag again, so that each later check shows what its own step
  // did.
  EXPECT_TRUE(run.attention->exchange(false));
  controller.set_pause(PauseDuration{});  // unchanged: nothing sent
  EXPECT_FALSE(run.attention->load());
  controller.set_pause(PauseDuration{0, 15'000'000});
  EXPECT_TRUE(run.attention->exchange(false));
  controller.cancel_run();
  controller.cancel_run();
  EXPECT_TRUE(run.attention->exchange(false));

  auto first = run.control.try_recv();
  ASSERT_TRUE(first);
  ASSERT_TRUE(std::holds_alternative<ControlMessage::Unpause>(first->data));
  EXPECT_EQ(std::get<ControlMessage::Unpause>(first->data).id, 4U);
  auto second = run.control.try_recv();
  ASSERT_TRUE(second);
  EXPECT_TRUE(std::holds_alternative<ControlMessage::Cancel>(second->data));
  // Two unpauses and two cancels were asked for and one of each was sent; the pause is not here
  // either, since it travels through the watch.
  EXPECT_FALSE(run.control.try_recv());
  EXPECT_EQ(run.pause.take(), (PauseDuration{0, 15'000'000}));
}

TEST(ControllerControl, LetsGoOfTheRunWhenDropped) {
  std::optional<RunController> controller(std::in_place, PauseDuration{});
  RuntimeEnds run = start_run_by_hand(*controller);
  controller.reset();
  EXPECT_TRUE(run.attention->load());
  // No Cancel is sent on the way out: the run finds the channel disconnected, which ends it as
  // cancelled, just as in the let-go cases above.
  EXPECT_EQ(run.control.try_recv().error(), tessarine::platform::RecvError::Disconnected);
  EXPECT_FALSE(run.messages.send({RuntimeMessage::CallFinished{Token::id("f()")}}));
}

}  // namespace
}  // namespace kestrel
