// The deepest programs the parser admits, run at the deepest call level the stack limit allows,
// on a thread with the runtime thread's 8 MiB stack: each must finish with its value. And a
// program too deep for a small native stack must end with an error, not bring the thread down.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "counting_hooks.hpp"
#include "interpreter.hpp"
#include "parser.hpp"
#include "platform/thread.hpp"

namespace kestrel {
namespace {

constexpr std::int32_t k_deepest_call = 198;  // f(198) runs its deepest line at depth 200

// A recursive function whose every level nests `n` times around the recursive call.
struct Shape {
  const char* name;
  std::function<std::string(int n)> body;    // the expression returned, around "f(n - 1)"
  const char* prelude;                       // declarations before f
  std::function<std::int32_t(int n)> value;  // what f(k_deepest_call) gives
};

std::string wrap(int n, const std::string& before, const std::string& after) {
  std::string text = "f(n - 1)";
  for (int i = 0; i < n; ++i) text = before + text + after;
  return text;
}

const Shape k_shapes[] = {
    {"bracketed_sums", [](int n) { return wrap(n, "1 + (", ")"); }, "",
     [](int n) { return k_deepest_call * n; }},
    {"operator_chain",
     [](int n) {
       std::string text = "f(n - 1)";
       for (int i = 0; i < n; ++i) text += " + 1";
       return text;
     },
     "", [](int n) { return k_deepest_call * n; }},
    {"negations", [](int n) { return wrap(n, "-(", ")"); }, "", [](int) { return 0; }},
    {"nested_calls", [](int n) { return wrap(n, "g(", ")"); }, "fun g(x)\n    return x + 1\n",
     [](int n) { return k_deepest_call * n; }},
    {"dot_calls",
     [](int n) {
       std::string text = "f(n - 1)";
       for (int i = 0; i < n; ++i) text += ".g()";
       return text;
     },
     "fun g(x)\n    return x + 1\n", [](int n) { return k_deepest_call * n; }},
    {"nested_builtins", [](int n) { return wrap(n, "add(s[], ", ")"); }, "seq s[]\n",
     [](int) { return 0; }},
    {"nested_indexes", [](int n) { return wrap(n, "s[", "]"); }, "seq s[] = 0, 1\n",
     [](int) { return 0; }},
    {"sequence_arguments", [](int n) { return wrap(n, "h((1, ", "))"); },
     "fun h(s[])\n    return s[1]\n", [](int) { return 0; }},
    {"builtin_literals", [](int n) { return wrap(n, "size((1, ", "))"); }, "",
     [](int) { return 2; }},
    {"remove_literals", [](int n) { return wrap(n, "remove((", ", 1), 0)"); }, "",
     [](int) { return 0; }},
};

void PrintTo(const Shape& shape, std::ostream* out) {
  *out << shape.name;
}

std::string program(const Shape& shape, int n) {
  return fmt::format("{}fun f(n)\n    if n is 0\n        return 0\n    return {}\nf({})\n",
                     shape.prelude, shape.body(n), k_deepest_call);
}

// The largest nesting the parser accepts for the shape.
int deepest_nesting(const Shape& shape) {
  for (int n = static_cast<int>(k_max_nesting_depth); n > 0; --n) {
    if (parse_program(program(shape, n))) return n;
  }
  return 0;
}

struct ThreadRun {
  std::string result;
  std::size_t stack_size = 0;
};

// Runs `text` unpaced on a new thread with a stack of `stack_size` bytes.
ThreadRun run_on_thread(const std::string& text, std::size_t stack_size,
                        Evaluation evaluation = k_game_evaluation) {
  ThreadRun run;
  const LangResult<SyntaxTree> tree = parse_program(text);
  if (!tree) return {to_string(tree.error()), 0};
  auto thread = tessarine::platform::spawn_named("kestrel-exe", stack_size, [&] {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      void* low = nullptr;
      pthread_attr_getstack(&attributes, &low, &run.stack_size);
      pthread_attr_destroy(&attributes);
    }
    CountingHooks hooks;
    Interpreter interpreter(k_game_stack_limit, hooks, evaluation);
    const LangResult<std::int32_t> result = to_run_result(interpreter.eval_node(*tree));
    run.result = result ? std::to_string(*result) : to_string(result.error());
  });
  EXPECT_TRUE(thread.has_value());
  if (thread) {
    EXPECT_TRUE(thread->join());
  }
  return run;
}

class InterpreterDeepestPrograms : public ::testing::TestWithParam<Shape> {};

TEST_P(InterpreterDeepestPrograms, FitTheRuntimeStack) {
  const Shape& shape = GetParam();
  const int n = deepest_nesting(shape);
  ASSERT_GT(n, static_cast<int>(k_max_nesting_depth) / 3) << "the parser admits too little";
  const ThreadRun run = run_on_thread(program(shape, n), k_runtime_stack_size);
  // A larger stack than asked for would make the test prove less than it claims.
  EXPECT_LE(run.stack_size, k_runtime_stack_size + 64 * 1024);
  EXPECT_EQ(run.result, std::to_string(shape.value(n))) << "nesting " << n;
}

INSTANTIATE_TEST_SUITE_P(Shapes, InterpreterDeepestPrograms, ::testing::ValuesIn(k_shapes),
                         [](const ::testing::TestParamInfo<Shape>& param) {
                           return std::string(param.param.name);
                         });

// `levels` nested blocks opened by `header`, each line one level deeper than the one before,
// around `innermost`; every line is indented by `indent` levels more.
std::string nested_blocks(const char* header, int levels, const char* innermost, int indent) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += std::string(4 * (indent + i), ' ') + header + "\n";
  return text + std::string(4 * (indent + levels), ' ') + innermost + "\n";
}

TEST(InterpreterDeepestPrograms, BlocksReachingTheStackLimitRun) {
  constexpr int k_deepest_line = static_cast<int>(k_game_stack_limit);
  // At the top level, and inside a function body (one level), for every kind of block.
  EXPECT_EQ(
      run_on_thread(nested_blocks("if 1", k_deepest_line, "7", 0), k_runtime_stack_size).result,
      "7");
  for (const char* header : {"if 1", "while 1", "for x in 1, 2"}) {
    const std::string text =
        "fun f()\n" + nested_blocks(header, k_deepest_line - 1, "return 7", 1) + "f()\n";
    EXPECT_EQ(run_on_thread(text, k_runtime_stack_size).result, "7") << header;
  }
}

// The tree walk recurses on the native stack and guards it; the compiled form keeps its own
// stacks and needs no more native stack for deep programs than for shallow ones.
TEST(InterpreterNativeStack, ATooSmallThreadEndsTheTreeWalkWithAnError) {
  const Shape& shape = k_shapes[3];  // nested calls
  const int n = deepest_nesting(shape);
  const ThreadRun walk = run_on_thread(program(shape, n), 1024 * 1024, Evaluation::Tree);
  EXPECT_TRUE(walk.result.ends_with("Interpreter: stack overflow")) << walk.result;
  const ThreadRun compiled = run_on_thread(program(shape, n), 1024 * 1024, Evaluation::Compiled);
  EXPECT_EQ(compiled.result, std::to_string(shape.value(n)));
}

}  // namespace
}  // namespace kestrel
