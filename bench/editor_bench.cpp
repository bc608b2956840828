// The code editor's per-keystroke and per-layout costs on the typical 500-line program: wrapping
// every line to the editor's width (done for each layout and each move between rows), one typed
// character with its undo snapshot, copy-on-write and vocabulary refresh, and the completion list
// built over a 300-name vocabulary. Each should stay well under 0.5 ms (the list under 0.2 ms),
// since the compute thread runs them inside one turn.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codeinput/entry/text_entry.hpp"
#include "tessarine_compute/codetext/constrain.hpp"
#include "tessarine_compute/codetext/syntax_color.hpp"
#include "typical_program.hpp"

namespace {

using namespace tessarine::compute::codeinput;
namespace codetext = tessarine::compute::codetext;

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
    auto layout = codetext::constrain_lines(lines, {}, columns);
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
      auto sections = codetext::syntax_color(line);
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
  entry.set_lines(codetext::SharedLines(typical_lines()));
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

// A vocabulary of 300 names as a long program declares them: functions, variables and sequences
// with numbered parts.
Vocabulary large_vocabulary() {
  Vocabulary vocabulary;
  for (int i = 0; i < 100; ++i) {
    vocabulary.emplace(fmt::format("walk_{}", i), NameKind::Fun);
    vocabulary.emplace(fmt::format("total_{}", i), NameKind::Var);
    vocabulary.emplace(fmt::format("path_{}", i), NameKind::Seq);
  }
  return vocabulary;
}

// The completion list for the token at the end of line 250 of the program, which is replaced by
// the text of each case: a word being typed, a token with "_" (whose parts are compared too), and
// an empty line (every candidate kept, functions first).
void refresh_suggestions_typical_program(benchmark::State& state) {
  static constexpr std::string_view k_lines[] = {"        if tot", "        wa_4", ""};
  const auto line = k_lines[state.range(0)];
  auto lines = typical_lines();
  lines[250] = std::string(line);
  TextEntry entry;
  entry.set_lines(codetext::SharedLines(std::move(lines)));
  entry.vocabulary = large_vocabulary();
  entry.cursor = {line.size(), 250};
  for (auto _ : state) {
    entry.refresh_suggestions();
    benchmark::DoNotOptimize(entry.suggestions);
  }
  state.counters["vocabulary"] = static_cast<double>(entry.vocabulary.size());
  state.counters["rows"] = static_cast<double>(entry.suggestions.size());
}
BENCHMARK(refresh_suggestions_typical_program)
    ->ArgName("line")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
