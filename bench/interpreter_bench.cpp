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
  const LangResult<SyntaxTree> program = parse_program(text);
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

// A hostile not-found message: 40 visible names of 3,000 characters each, ranked by their edit
// distance to a missing name just as long.
void not_found_among_long_names(benchmark::State& state) {
  constexpr int k_names = 40;
  constexpr std::size_t k_length = 3000;
  std::string text;
  for (int n = 0; n < k_names; ++n) {
    std::string name(k_length, static_cast<char>('a' + n % 26));
    for (std::size_t i = 0; i < k_length; i += 7) name[i] = static_cast<char>('a' + (i + n) % 26);
    text += "var " + name + " = 1\n";
  }
  text += std::string(k_length, 'q') + "\n";
  const LangResult<SyntaxTree> program = parse_program(text);
  if (!program) {
    state.SkipWithError(to_string(program.error()).c_str());
    return;
  }
  for (auto _ : state) {
    CountingHooks hooks;
    Interpreter interpreter(k_game_stack_limit, hooks);
    const LangResult<std::int32_t> result = to_run_result(interpreter.eval_node(*program));
    if (result) {
      state.SkipWithError("the missing name was found");
      return;
    }
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(not_found_among_long_names)->Unit(benchmark::kMillisecond)->Iterations(1);
