// Parsing speed on typical program text: a player program of about 500 lines with functions,
// loops, conditions, sequences, calls, comments and indentation, parsed whole as the code editor
// does at every compile. Single-threaded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "kestrel_lang/src/parser.hpp"

namespace {

// One section of a program; {0} varies the names so sections do not repeat verbatim.
constexpr std::string_view k_section =
    R"(# section {0}: walk the corridor and sort what the scanner sees
fun walk_{0}(steps)
    var taken = 0
    while taken < steps
        if robo_scan() is 0
            robo_forward()
        else if taken % 2 is 1 and not blocked_{0}
            robo_left()
        else
            break
        taken += 1
    return taken

fun tally_{0}(values[], limit)
    var total = 0
    for i, v in values[]
        if v >= limit or v <= -limit
            continue
        total = total + v * {0} - (v / 3)
    return total

seq readings_{0}[] = 1, 2, 3, {0}, 42, 1000
var blocked_{0} = 0
loop
    var got = walk_{0}(readings_{0}[].size())
    readings_{0}[got % 6] = tally_{0}(readings_{0}[], 100)
    transmit(got, readings_{0}[0])   # tell the probe
    if got > {0}
        break
)";

constexpr int k_sections = 17;  // 30 lines each with the blank line after it: 510 lines

std::string typical_program() {
  std::string text;
  for (int i = 0; i < k_sections; ++i) {
    text += fmt::format(fmt::runtime(k_section), i);
    text += '\n';
  }
  return text;
}

void parse_program_text(benchmark::State& state) {
  const std::string text = typical_program();
  for (auto _ : state) {
    auto tree = kestrel::parse_program(text);
    if (!tree) {
      state.SkipWithError(kestrel::to_string(tree.error()).c_str());
      return;
    }
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["lines_per_text"] = static_cast<double>(k_sections * 30);
}
BENCHMARK(parse_program_text);

}  // namespace
