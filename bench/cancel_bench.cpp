// What a run the player stops still costs: the program with a 60,000-character name declared
// and another one read (120 KB), parsed as the code editor does at Run; the ordering of its
// not-found suggestions, next to the full edit distance of its two names that the ordering no
// longer computes; and, through the run controller, the time from a cancel to the end of the
// run's thread, cancelled in the suggestion ordering and at once after the start; and twenty runs
// each stopped by an edit once it orders its suggestions, as a player running and editing does:
// the runtime threads still there, and still running, right after the last edit. Run from the
// release preset.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kestrel_lang/kestrel.hpp"
#include "string_distance.hpp"

namespace {

using namespace kestrel;
using Clock = std::chrono::steady_clock;

const std::string k_declared(60'000, 'a');
const std::string k_missing(60'000, 'b');

std::string long_name_program() {
  return "var " + k_declared + " = 1\n" + k_missing + "\n";
}

// How many threads this process has right now.
std::ptrdiff_t thread_count() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                       std::filesystem::directory_iterator{});
}

void parse_long_name_program(benchmark::State& state) {
  const std::string text = long_name_program();
  for (auto _ : state) {
    auto tree = parse_program(text);
    if (!tree) {
      state.SkipWithError(to_string(tree.error()).c_str());
      return;
    }
    benchmark::DoNotOptimize(tree);
  }
}
BENCHMARK(parse_long_name_program)->Unit(benchmark::kMillisecond);

// Orders `names` for the long missing name; reports the cells the ordering filled.
void order_suggestions_for_the_missing_name(benchmark::State& state,
                                            const std::vector<std::string>& names) {
  std::uint64_t cells = 0;
  for (auto _ : state) {
    const auto order = order_suggestions(k_missing, names, [] { return false; });
    if (!order) {
      state.SkipWithError("cancelled");
      return;
    }
    cells = order->cells;
    benchmark::DoNotOptimize(order);
  }
  state.counters["cells"] = static_cast<double>(cells);
}

// The long-name program's visible names: the built-ins and the declared name.
void order_long_name_suggestions(benchmark::State& state) {
  order_suggestions_for_the_missing_name(state, {"add(sv)", "remove(sv)", "size(s)", k_declared});
}
BENCHMARK(order_long_name_suggestions)->Unit(benchmark::kMicrosecond);

// Many short names: the cell budget, not the compared length, bounds this one.
void order_many_name_suggestions(benchmark::State& state) {
  std::vector<std::string> names;
  for (int i = 0; i < 20'000; ++i) {
    std::string name = std::to_string(i);
    name.insert(name.begin(), 'n');
    names.push_back(std::move(name));
  }
  order_suggestions_for_the_missing_name(state, names);
}
BENCHMARK(order_many_name_suggestions)->Unit(benchmark::kMillisecond);

// What ordering the suggestions by whole names cost: one distance of 3.6 billion cells.
void full_distance_of_the_long_names(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(damerau_levenshtein(k_declared, k_missing));
}
BENCHMARK(full_distance_of_the_long_names)->Iterations(1)->Unit(benchmark::kSecond);

// Holds the run where it enters `stage` until the benchmark has cancelled it.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool reached = false;
  bool open = false;
};

// Runs the long-name program and cancels it, in the suggestion ordering when `at_suggestions`,
// else as soon as it has started; times from the cancel until the result is in and until the
// run's thread is gone, and reports the mean of both.
void cancel_long_name_run(benchmark::State& state, bool at_suggestions) {
  const LangResult<SyntaxTree> program = parse_program(long_name_program());
  if (!program) {
    state.SkipWithError(to_string(program.error()).c_str());
    return;
  }
  double to_result_ms = 0;
  double to_thread_end_ms = 0;
  for (auto _ : state) {
    auto gate = std::make_shared<Gate>();
    RunController controller(PauseDuration{});
    if (at_suggestions) {
      controller.set_stage_probe([gate](RunStage stage) {
        if (stage != RunStage::Suggesting) return;
        std::unique_lock lock(gate->mutex);
        gate->reached = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [&] { return gate->open; });
      });
    }
    const std::ptrdiff_t threads_before = thread_count();
    controller.start_run(*program);
    if (at_suggestions) {
      std::unique_lock lock(gate->mutex);
      gate->changed.wait(lock, [&] { return gate->reached; });
    }
    const Clock::time_point cancelled = Clock::now();
    controller.cancel_run();
    {
      const std::lock_guard lock(gate->mutex);
      gate->open = true;
      gate->changed.notify_all();
    }
    while (!controller.result()) controller.poll_run();
    const Clock::time_point result = Clock::now();
    while (thread_count() > threads_before) std::this_thread::yield();
    const Clock::time_point ended = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(ended - cancelled).count());
    to_result_ms += std::chrono::duration<double, std::milli>(result - cancelled).count();
    to_thread_end_ms += std::chrono::duration<double, std::milli>(ended - cancelled).count();
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["to_result_ms"] = to_result_ms / runs;
  state.counters["to_thread_end_ms"] = to_thread_end_ms / runs;
}
void cancel_long_name_run_in_suggestions(benchmark::State& state) {
  cancel_long_name_run(state, true);
}
void cancel_long_name_run_after_start(benchmark::State& state) {
  cancel_long_name_run(state, false);
}
BENCHMARK(cancel_long_name_run_in_suggestions)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(cancel_long_name_run_after_start)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The runtime threads of this process, and how many of them are running or ready to run.
struct RuntimeThreads {
  int alive = 0;
  int busy = 0;
};
RuntimeThreads runtime_threads() {
  RuntimeThreads threads;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream stat(task.path() / "stat");
    std::string line;
    if (!std::getline(stat, line) || line.find("(kestrel-exe)") == std::string::npos) continue;
    ++threads.alive;
    // The state follows the parenthesised name.
    const std::size_t state = line.rfind(')') + 2;
    if (state < line.size() && line[state] == 'R') ++threads.busy;
  }
  return threads;
}

void run_and_edit_cycles(benchmark::State& state) {
  constexpr int k_cycles = 20;
  const LangResult<SyntaxTree> program = parse_program(long_name_program());
  if (!program) {
    state.SkipWithError(to_string(program.error()).c_str());
    return;
  }
  RuntimeThreads left;
  double until_all_ended_ms = 0;
  for (auto _ : state) {
    auto ordering = std::make_shared<std::atomic<int>>(0);
    RunController controller(PauseDuration{});
    controller.set_stage_probe([ordering](RunStage stage) {
      if (stage == RunStage::Suggesting) ordering->fetch_add(1);
    });
    for (int cycle = 0; cycle < k_cycles; ++cycle) {
      controller.start_run(*program);
      while (ordering->load() <= cycle) controller.poll_run();
      controller.cancel_run();  // the edit
    }
    left = runtime_threads();
    const Clock::time_point edited = Clock::now();
    while (runtime_threads().alive > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    until_all_ended_ms = std::chrono::duration<double, std::milli>(Clock::now() - edited).count();
  }
  state.counters["threads_left"] = left.alive;
  state.counters["busy_left"] = left.busy;
  state.counters["until_all_ended_ms"] = until_all_ended_ms;
}
BENCHMARK(run_and_edit_cycles)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
