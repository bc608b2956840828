// Fuzz target for the interpreter: parses arbitrary bytes as a program and runs every program
// that parses, with hooks that cancel it after a budget of reports and loop passes, and checks
// what must hold for every run: it ends (the budget stops endless loops, even loops whose body
// reports nothing), it ends with a number or with one error of stage Interpreter that has a
// span, "cancelled" comes only from the spent budget, no loop jump or return escapes to the top,
// and the same program runs to the same result twice. Deep nesting must end cleanly, and so must
// a program that would hold more than its memory budget.
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "counting_hooks.hpp"
#include "interpreter.hpp"
#include "kestrel_lang/parse.hpp"
#include "platform/fatal.hpp"

namespace {

using namespace kestrel;

// Reports and loop passes one input may use: enough for real programs, small enough that a
// loop copying a growing sequence on every pass stays quick.
constexpr std::uint64_t k_budget = 4000;
// The memory a program may hold: small, so that programs reach it within the budget above and
// the runs that end with "out of memory" are fuzzed too.
constexpr std::uint64_t k_memory_budget = 64 * 1024;

void check(bool holds, std::string_view what, std::string_view result) {
  if (!holds) {
    tessarine::platform::fatal(fmt::format("interpreter invariant broken: {} ({})", what, result));
  }
}

std::string run_once(const SyntaxTree& program, bool& spent) {
  CountingHooks hooks(k_budget);
  Interpreter interpreter(k_game_stack_limit, hooks, k_game_evaluation, k_memory_budget);
  const EvalResult outcome = interpreter.eval_node(program);
  spent = hooks.reports() + hooks.polls() > k_budget;
  check(interpreter.scopes().scope_count() >= 1, "the scope stack emptied", "");
  if (outcome) return std::to_string(outcome->number);
  const Interrupt& interrupt = outcome.error();
  check(interrupt.kind == InterruptKind::Error, "a loop jump or return reached the top", "");
  const LangError& error = interrupt.error;
  const std::string shown = to_string(error);
  check(error.stage == ErrorStage::Interpreter, "error of another stage", shown);
  check(!error.message.empty(), "empty error message", shown);
  check(!error.span.is_missing(), "error without a span", shown);
  check(error.span.start_line >= 1 && error.span.start_column >= 1, "span before the text", shown);
  check(error.message != "cancelled" || spent, "cancelled with budget left", shown);
  return shown;
}

void check_program(std::string_view text) {
  const LangResult<SyntaxTree> program = parse_program(text);
  if (!program) return;
  bool spent_first = false;
  bool spent_second = false;
  const std::string first = run_once(*program, spent_first);
  const std::string second = run_once(*program, spent_second);
  check(first == second, "a second run ends differently", first + " / " + second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    check_program(text);
  } catch (const tessarine::platform::FatalError& error) {
    // The fuzzer records the input of any abnormal end; say which invariant broke first.
    tessarine::platform::call_failure_hook(error.failure());
    std::terminate();
  }
  return 0;
}
