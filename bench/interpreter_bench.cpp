// Interpreter throughput: evaluated nodes per second of unpaced runs whose hooks do nothing but
// count, on a counting loop, a recursive function and a loop over a growing sequence. Single
// thread; run from the release preset.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "counting_hooks.hpp"
#include "interpreter.hpp"
#include "kestrel_lang/parse.hpp"

namespace {

using namespace kestrel;

void run_program(benchmark::State& state, const std::string& text, std::int32_t expected) {
  const LangResult<AstNode> program = parse_program(text);
  if (!program) {
    state.SkipWithError(to_string(program.error()).c_str());
    return;
  }
  std::uint64_t nodes = 0;
  for (auto _ : state) {
    CountingHooks hooks;
    Interpreter interpreter(k_game_stack_limit, hooks);
    const LangResult<std::int32_t> result = to_run_result(interpreter.eval_node(*program));
    if (!result || *result != expected) {
      state.SkipWithError("the program ended with another result");
      return;
    }
    nodes += interpreter.evaluated_nodes();
  }
  state.counters["nodes/s"] =
      benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}

void counting_loop(benchmark::State& state) {
  run_program(state, "var i = 0\nwhile i < 1000000\n    i += 1\ni\n", 1000000);
}
BENCHMARK(counting_loop)->Unit(benchmark::kMillisecond);

void recursive_function(benchmark::State& state) {
  run_program(state,
              "fun fib(n)\n    if n < 2\n        return n\n    return fib(n - 1) + fib(n - 2)\n"
              "fib(24)\n",
              46368);
}
BENCHMARK(recursive_function)->Unit(benchmark::kMillisecond);

void sequence_loop(benchmark::State& state) {
  run_program(state,
              "seq s[]\nvar i = 0\nwhile i < 100000\n    add(s[], i % 7)\n    i += 1\n"
              "var total = 0\nvar j = 0\nwhile j < size(s[])\n    total += s[j]\n    j += 1\n"
              "total\n",
              299995);
}
BENCHMARK(sequence_loop)->Unit(benchmark::kMillisecond);

}  // namespace
