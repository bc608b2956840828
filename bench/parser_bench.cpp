// Parsing speed on typical program text: a player program of about 500 lines with functions,
// loops, conditions, sequences, calls, comments and indentation, parsed whole as the code editor
// does at every compile. Single-threaded.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kestrel_lang/kestrel.hpp"
#include "typical_program.hpp"

namespace {

void parse_program_text(benchmark::State& state) {
  const std::string text = bench::typical_program();
  for (auto _ : state) {
    auto tree = kestrel::parse_program(text);
    if (!tree) {
      state.SkipWithError(kestrel::to_string(tree.error()).c_str());
      return;
    }
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["lines_per_text"] = static_cast<double>(bench::k_typical_program_sections * 30);
}
BENCHMARK(parse_program_text);

// The parse alone: the trees of a batch are kept and dropped outside the timing, as the editor
// keeps a compiled tree until the next compile.
void parse_program_text_without_drop(benchmark::State& state) {
  const std::string text = bench::typical_program();
  constexpr std::size_t k_batch = 16;
  std::vector<kestrel::LangResult<kestrel::SyntaxTree>> trees;
  trees.reserve(k_batch);
  for (auto _ : state) {
    trees.push_back(kestrel::parse_program(text));
    if (!trees.back()) {
      state.SkipWithError(kestrel::to_string(trees.back().error()).c_str());
      return;
    }
    if (trees.size() == k_batch) {
      state.PauseTiming();
      trees.clear();
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parse_program_text_without_drop);

}  // namespace
