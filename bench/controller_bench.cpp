// Run controller throughput and pacing: reported nodes per second of unpaced runs whose reports
// a polling thread drains (the benchmark's thread plays the game and polls at a fixed cadence),
// and how late paced phases are released after their pause. Run from the release preset.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "kestrel_lang/kestrel.hpp"

namespace {

using namespace kestrel;
using Clock = std::chrono::steady_clock;

// Arithmetic-heavy passes: a dozen reports share each snapshot.
const char* const k_expression_loop =
    "var i = 0\nwhile i < 200000\n"
    "    i += 1 + 0 * (2 + 3 * (4 + 5 * (6 + 7 * (8 + 9 * (1 + 2 * (3 + 4))))))\n"
    "i\n";
// The scopes change at almost every report: a new snapshot every other one.
const char* const k_counting_loop = "var i = 0\nwhile i < 200000\n    i += 1\ni\n";
// Calls of a function: a scope opened and closed for each.
const char* const k_function_calls =
    "fun inc(n)\n    return n + 1\nvar i = 0\nwhile i < 100000\n    i = inc(i)\ni\n";

// Runs `text` unpaced, polling every `gap` (0: without pause) until the result is in; counts
// the reports the polls received.
void unpaced_run(benchmark::State& state, const char* text) {
  const LangResult<SyntaxTree> program = parse_program(text);
  if (!program) {
    state.SkipWithError(to_string(program.error()).c_str());
    return;
  }
  const std::chrono::microseconds gap(state.range(0));
  std::uint64_t reports = 0;
  for (auto _ : state) {
    RunController controller(PauseDuration{});
    controller.start_run(*program);
    std::uint64_t received = 0;
    while (!controller.result()) {
      controller.poll_run();
      if (const auto& phase = controller.current_phase()) received = phase->id + 1;
      if (gap.count() > 0) std::this_thread::sleep_for(gap);
    }
    if (!controller.result()->has_value()) {
      state.SkipWithError(to_string(controller.result()->error()).c_str());
      return;
    }
    reports += received;
  }
  state.counters["reports/s"] =
      benchmark::Counter(static_cast<double>(reports), benchmark::Counter::kIsRate);
}

void unpaced_expression_loop(benchmark::State& state) {
  unpaced_run(state, k_expression_loop);
}
void unpaced_counting_loop(benchmark::State& state) {
  unpaced_run(state, k_counting_loop);
}
void unpaced_function_calls(benchmark::State& state) {
  unpaced_run(state, k_function_calls);
}
// Poll gaps in microseconds: without pause, and a busy and a light game turn.
BENCHMARK(unpaced_expression_loop)
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(unpaced_counting_loop)
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(unpaced_function_calls)
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A run paced at 15 ms per phase, polled every 100 µs: how late after its due time each phase
// is released, measured as the start of the next report minus (this report's start + 15 ms).
// The few statements between a release and the next report take microseconds.
void paced_release_lateness(benchmark::State& state) {
  constexpr auto k_pause = std::chrono::milliseconds(15);
  constexpr int k_phases = 200;
  const LangResult<SyntaxTree> program =
      parse_program("var i = 0\nwhile i < " + std::to_string(k_phases / 3) + "\n    i += 1\n");
  if (!program) {
    state.SkipWithError(to_string(program.error()).c_str());
    return;
  }
  std::vector<double> lateness_us;
  for (auto _ : state) {
    RunController controller(PauseDuration::from(k_pause));
    controller.start_run(*program);
    std::vector<Clock::time_point> starts;
    while (!controller.result()) {
      controller.poll_run();
      const auto& phase = controller.current_phase();
      if (phase && phase->id == starts.size()) starts.push_back(phase->start);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    for (std::size_t i = 1; i < starts.size(); ++i) {
      const auto late = starts[i] - (starts[i - 1] + k_pause);
      lateness_us.push_back(std::chrono::duration<double, std::micro>(late).count());
    }
  }
  std::sort(lateness_us.begin(), lateness_us.end());
  if (lateness_us.empty()) return;
  auto at = [&](double quantile) {
    return lateness_us[static_cast<std::size_t>(quantile *
                                                static_cast<double>(lateness_us.size() - 1))];
  };
  state.counters["late_p50_us"] = at(0.5);
  state.counters["late_p99_us"] = at(0.99);
  state.counters["late_max_us"] = lateness_us.back();
  state.counters["phases"] = static_cast<double>(lateness_us.size());
}
BENCHMARK(paced_release_lateness)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
