// The code editor's per-keystroke and per-layout costs on the typical 500-line program: wrapping
// every line to the editor's width (done for each layout and each move between rows), and one
// typed character with its undo snapshot, copy-on-write and vocabulary refresh. Each should stay
// well under 0.5 ms, since the compute thread runs them inside one turn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codeinput/entry/text_entry.hpp"
#include "tessarine_compute/codeinput/constrain.hpp"
#include "tessarine_compute/codeinput/syntax_color.hpp"
#include "typical_program.hpp"

namespace {

using namespace tessarine::compute::codeinput;

std::vector<std::string> typical_lines() {
  std::vector<std::string> lines;
  const auto text = bench::typical_program();
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto feed = rest.find('\n');
    lines.emplace_back(rest.substr(0, feed));
    if (feed == std::string_view::npos) break;
    rest.remove_prefix(feed + 1);
  }
  return lines;
}

// The whole program wrapped to state.range(0) columns.
void constrain_typical_program(benchmark::State& state) {
  const auto lines = typical_lines();
  const auto columns = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) {
    auto layout = constrain_lines(lines, {}, columns);
    benchmark::DoNotOptimize(layout);
  }
  state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(constrain_typical_program)->Arg(90)->Arg(40)->Unit(benchmark::kMicrosecond);

// Every line of the program coloured, as the editor drawing does each frame.
void color_typical_program(benchmark::State& state) {
  const auto lines = typical_lines();
  for (auto _ : state) {
    for (const auto& line : lines) {
      auto sections = syntax_color(line);
      benchmark::DoNotOptimize(sections);
    }
  }
}
BENCHMARK(color_typical_program)->Unit(benchmark::kMicrosecond);

// One typed character in the middle of the program. Each keystroke comes after the grouping time
// (so it records an undo step) and after a drawing copy took the lines (so the edit copies them):
// the dearest case a keystroke meets.
void keystroke_in_typical_program(benchmark::State& state) {
  auto now = std::make_shared<EditorClock::time_point>();
  TextEntry entry([now] { return *now; });
  entry.set_lines(SharedLines(typical_lines()));
  entry.cursor = {8, 250};
  for (auto _ : state) {
    state.PauseTiming();
    *now += std::chrono::milliseconds(400);
    auto published = entry.display_copy();
    state.ResumeTiming();
    entry.insert_char(U'x');
    benchmark::DoNotOptimize(entry.vocabulary);
  }
  state.counters["lines"] = static_cast<double>(entry.lines.size());
}
BENCHMARK(keystroke_in_typical_program)->Unit(benchmark::kMicrosecond);

}  // namespace
