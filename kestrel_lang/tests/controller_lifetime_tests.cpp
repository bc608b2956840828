// The lives of runtime threads: a controller dropped or restarted wherever its run happens to
// be lets the thread end on its own, and runs still going when the process exits touch nothing
// that has been freed. Meant for the sanitizer builds as much as for the plain one.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "controller_test_support.hpp"

namespace kestrel {
namespace {

using testing::k_patience;
using testing::parse;
using testing::poll_until;

// How many runtime threads this process has right now.
int runtime_threads() {
  int count = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "kestrel-exe") ++count;
  }
  return count;
}

// Controllers destroyed only when the process exits, their runs still going.
std::vector<RunController>& left_running() {
  static std::vector<RunController> controllers;
  return controllers;
}

// Waits until every runtime thread has ended but those left running on purpose; false when
// another one keeps going.
bool all_runs_ended() {
  const auto give_up = std::chrono::steady_clock::now() + k_patience;
  while (runtime_threads() > static_cast<int>(left_running().size())) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Where a run is when its controller lets go of it.
struct LifetimeCase {
  const char* name;
  const char* text;
  PauseDuration pause;
  bool (*ready)(const RunController&);
  bool ends_by_itself;
  bool blocks;  // waits without using the processor or filling a queue
};

bool has_phase(const RunController& controller) {
  return controller.current_phase().has_value();
}
bool has_call(const RunController& controller) {
  return controller.pending_call().has_value();
}
bool deep_in(const RunController& controller) {
  return controller.call_stack().size() >= 50;
}

const LifetimeCase k_lifetime_cases[] = {
    {"waiting_in_a_pause", "var x = 1\n", k_paused_until_released, has_phase, false, true},
    {"waiting_for_an_answer", "var x = echo(1)\nx = 2\n", PauseDuration{}, has_call, false, true},
    {"looping_without_reports", "loop\n    5\n", PauseDuration{}, has_phase, false, false},
    {"reporting_unpaced", "var i = 0\nloop\n    i += 1\n", PauseDuration{}, has_phase, false,
     false},
    {"paced_in_a_loop", "var i = 0\nloop\n    i += 1\n", PauseDuration{0, 100'000}, has_phase,
     false, false},
    // Paced, so that the polls see the calls pile up before the stack limit ends the run.
    {"deep_in_recursion", "fun f(n)\n    return f(n + 1)\nf(0)\n", PauseDuration{0, 200'000},
     deep_in, true, false},
};

class ControllerLifetime : public ::testing::TestWithParam<LifetimeCase> {};

TEST_P(ControllerLifetime, ADroppedControllerLetsTheRunEnd) {
  const LifetimeCase& test_case = GetParam();
  {
    RunController controller(test_case.pause);
    controller.set_external_ids(testing::test_game_functions());
    controller.start_run(parse(test_case.text));
    ASSERT_TRUE(poll_until(controller, [&] { return test_case.ready(controller); }));
  }
  EXPECT_TRUE(all_runs_ended());
}

TEST_P(ControllerLifetime, ARestartLetsTheEarlierRunEnd) {
  const LifetimeCase& test_case = GetParam();
  RunController controller(test_case.pause);
  controller.set_external_ids(testing::test_game_functions());
  for (int restart = 0; restart < 5; ++restart) {
    controller.start_run(parse(test_case.text));
    ASSERT_TRUE(poll_until(controller, [&] { return test_case.ready(controller); }));
  }
  // Only the newest run is left.
  controller.cancel_run();
  ASSERT_TRUE(poll_until(controller, [&] {
    if (controller.pending_call()) controller.answer_external_call({ExternalCallAnswer::Number{}});
    return controller.result().has_value();
  }));
  // A run that ends by itself may have done so before the cancel reached it.
  if (!test_case.ends_by_itself) {
    EXPECT_EQ(controller.result()->error().message, "cancelled");
  }
  EXPECT_TRUE(all_runs_ended());
}

TEST_P(ControllerLifetime, AMovedControllerKeepsItsRun) {
  const LifetimeCase& test_case = GetParam();
  RunController first(test_case.pause);
  first.set_external_ids(testing::test_game_functions());
  first.start_run(parse(test_case.text));
  ASSERT_TRUE(poll_until(first, [&] { return test_case.ready(first); }));
  RunController second(std::move(first));
  RunController third(PauseDuration{});
  third = std::move(second);
  third.cancel_run();
  ASSERT_TRUE(poll_until(third, [&] {
    if (third.pending_call()) third.answer_external_call({ExternalCallAnswer::Number{}});
    return third.result().has_value();
  }));
  if (!test_case.ends_by_itself) {
    EXPECT_EQ(third.result()->error().message, "cancelled");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ControllerLifetime, ::testing::ValuesIn(k_lifetime_cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// Holds a run's thread where it enters one stage until the test lets it go on, so that the test
// can act while the run is there.
class StageGate {
 public:
  explicit StageGate(RunStage stage) : shared_(std::make_shared<Shared>(stage)) {}
  ~StageGate() { open(); }

  // The probe for the controller, on the run's thread; it shares the gate's state, so a run
  // that comes late after a failed test finds it still there.
  std::function<void(RunStage)> probe() const {
    return [shared = shared_](RunStage stage) {
      if (stage != shared->stage) return;
      std::unique_lock lock(shared->mutex);
      shared->reached = true;
      shared->changed.notify_all();
      shared->changed.wait(lock, [&] { return shared->open; });
    };
  }
  // Whether the run reached the stage within k_patience.
  bool wait_reached() {
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_for(lock, k_patience, [&] { return shared_->reached; });
  }
  void open() {
    const std::lock_guard lock(shared_->mutex);
    shared_->open = true;
    shared_->changed.notify_all();
  }

 private:
  struct Shared {
    explicit Shared(RunStage wanted) : stage(wanted) {}
    RunStage stage;
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool open = false;
  };
  std::shared_ptr<Shared> shared_;
};

// A program whose run is over in a few nodes and then has to order the visible names for a
// not-found error: a declared name and a missing one of 60,000 characters each, 120 KB together.
std::string long_name_program(const char* use) {
  return fmt::format("var {} = 1\n{}{}\n", std::string(60'000, 'a'), std::string(60'000, 'b'), use);
}

// A program of a few thousand nodes to compile.
std::string many_lines_program() {
  std::string text = "var total = 0\n";
  for (int line = 0; line < 2'000; ++line) text += "total += 1\n";
  return text;
}

// A stage of a run, and the error the run ends with when it is cancelled there.
struct CancelStageCase {
  const char* name;
  RunStage stage;
  std::string program;
  const char* result;
};

void PrintTo(const CancelStageCase& test_case, std::ostream* out) {
  *out << test_case.name;
}

const CancelStageCase k_cancel_stage_cases[] = {
    {"compiling", RunStage::Compiling, many_lines_program(),
     "[1:1,2001:11) Interpreter: cancelled"},
    {"ordering_suggestions_for_a_read", RunStage::Suggesting, long_name_program(""),
     "2:[1,60001) Interpreter: cancelled"},
    {"ordering_suggestions_for_an_assignment", RunStage::Suggesting, long_name_program(" = 2"),
     "2:[1,60005) Interpreter: cancelled"},
};

class ControllerCancelStage : public ::testing::TestWithParam<CancelStageCase> {};

TEST_P(ControllerCancelStage, EndsTheRunThereAndItsThread) {
  const CancelStageCase& test_case = GetParam();
  StageGate gate(test_case.stage);
  RunController controller(PauseDuration{});
  controller.set_stage_probe(gate.probe());
  controller.start_run(parse(test_case.program));
  ASSERT_TRUE(gate.wait_reached());
  controller.cancel_run();
  gate.open();
  bool reported = false;
  ASSERT_TRUE(poll_until(controller, [&] {
    reported = reported || controller.current_phase().has_value();
    return controller.result().has_value();
  }));
  EXPECT_EQ(testing::show(*controller.result()), test_case.result);
  // Cancelled before its first node, a run reports none.
  if (test_case.stage != RunStage::Suggesting) {
    EXPECT_FALSE(reported);
  }
  EXPECT_TRUE(all_runs_ended());
}

INSTANTIATE_TEST_SUITE_P(Cases, ControllerCancelStage, ::testing::ValuesIn(k_cancel_stage_cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(ControllerLifetimeAtExit, RunsStillGoingWhenTheProcessEnds) {
  // Kept by their controllers until the process exits: runs that wait. (One set per process;
  // an unpolled run that reports or spins would only fill memory or hog a core meanwhile.)
  if (left_running().empty()) {
    for (const LifetimeCase& test_case : k_lifetime_cases) {
      if (!test_case.blocks) continue;
      RunController controller(test_case.pause);
      controller.set_external_ids(testing::test_game_functions());
      controller.start_run(parse(test_case.text));
      ASSERT_TRUE(poll_until(controller, [&] { return test_case.ready(controller); }));
      left_running().push_back(std::move(controller));
    }
  }
  // Runs whose controllers are already gone, ending while the process may be ending too.
  for (const LifetimeCase& test_case : k_lifetime_cases) {
    RunController controller(test_case.pause);
    controller.set_external_ids(testing::test_game_functions());
    controller.start_run(parse(test_case.text));
  }
  EXPECT_GE(runtime_threads(), static_cast<int>(left_running().size()));
}

}  // namespace
}  // namespace kestrel
