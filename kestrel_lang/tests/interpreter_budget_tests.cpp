// The memory budget of a run: what a program holds (every sequence value and every scope entry)
// is held to it, a program that would pass it ends with "out of memory" at the node that
// allocated, one that stays within it runs, and what a program lets go of no longer counts. Both
// evaluations fail alike. Small budgets keep the runs quick; the game's own figure is run at the
// end.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "counting_hooks.hpp"
#include "interpreter.hpp"
#include "kestrel_lang/limits.hpp"
#include "parser.hpp"

namespace kestrel {
namespace {

// The entries of scope 0 before a program declares anything: the three built-ins (hooks that
// only count offer no game functions).
constexpr std::uint64_t k_builtin_entries = 3;

constexpr Evaluation k_both_evaluations[] = {Evaluation::Tree, Evaluation::Compiled};

const char* evaluation_name(Evaluation evaluation) {
  return evaluation == Evaluation::Tree ? "tree walk" : "compiled";
}

struct BudgetRun {
  std::string result;      // the number, or the error as the code editor shows it
  std::uint64_t held = 0;  // held_bytes() once the run has ended
};

BudgetRun run_within(const std::string& text, std::uint64_t budget, Evaluation evaluation) {
  const LangResult<SyntaxTree> program = parse_program(text);
  if (!program) return {to_string(program.error())};
  CountingHooks hooks;
  Interpreter interpreter(k_game_stack_limit, hooks, evaluation, budget);
  const LangResult<std::int32_t> result = to_run_result(interpreter.eval_node(*program));
  return {result ? std::to_string(*result) : to_string(result.error()), interpreter.held_bytes()};
}

// `count` numbers from 1 on, as the items of a literal.
std::string literal_items(int count) {
  std::string text = "1";
  for (int i = 2; i <= count; ++i) text += fmt::format(", {}", i);
  return text;
}

// What `values` sequence values and `entries` scope entries count towards a budget.
constexpr std::uint64_t held_cost(std::uint64_t values, std::uint64_t entries) {
  return values * k_held_value_bytes + entries * k_held_entry_bytes;
}

constexpr std::uint64_t k_small_budget = 64 * 1024;

struct GrowthCase {
  const char* name;
  std::string program;
  std::string error;  // where the run must end
};

TEST(MemoryBudget, AGrowingProgramEndsAtTheNodeThatAllocated) {
  const GrowthCase cases[] = {
      // The call of add that would pass the budget.
      {"adds", "seq s[]\nwhile 1\n    add(s[], 1)\n", "3:[8,16) Interpreter: out of memory"},
      // The copy, kept by the calls below it, that would pass the budget; a frame at a time
      // stays within it (see the arithmetic below).
      {"copies kept by calls",
       "seq s[]\nwhile size(s[]) < 1000\n    add(s[], 1)\nfun keep(n)\n    seq copy[] = s[]\n"
       "    return keep(n + 1)\nkeep(0)\n",
       "5:[18,22) Interpreter: out of memory"},
      // A loop copies its sequence to go over it; the loops of the calls below keep theirs.
      {"loop copies kept by calls",
       "seq s[]\nwhile size(s[]) < 1000\n    add(s[], 1)\nfun walk(n)\n    for x in s[]\n"
       "        return walk(n + 1)\nwalk(0)\n",
       "5:[14,18) Interpreter: out of memory"},
      // Frames of many parameters: the call whose frame would pass the budget.
      {"frames",
       "fun deep(a, b, c, d, e, f, g, h)\n    return deep(1, 2, 3, 4, 5, 6, 7, 8)\n"
       "deep(1, 2, 3, 4, 5, 6, 7, 8)\n",
       "2:[16,40) Interpreter: out of memory"},
  };
  // The arithmetic of the copies: s[] and keep (or walk) beside the built-ins hold
  // held_cost(1000, 5) = 9,280 bytes. Each call adds its parameter's entry, each copy 1,000 values
  // and its own entry (a loop: its marker and its variable), so the copy of the seventh call is the
  // first count past 64 KiB, while that call's frame still fits.
  static_assert(held_cost(1000, 5) + held_cost(0, 1) + 6 * held_cost(1000, 2) + held_cost(1000, 0) >
                k_small_budget);
  static_assert(held_cost(1000, 5) + held_cost(0, 1) + 6 * held_cost(1000, 2) <= k_small_budget);
  static_assert(held_cost(1000, 5) + held_cost(0, 1) + 6 * held_cost(1000, 3) + held_cost(1000, 0) >
                k_small_budget);
  static_assert(held_cost(1000, 5) + held_cost(0, 1) + 6 * held_cost(1000, 3) <= k_small_budget);
  for (const GrowthCase& c : cases) {
    for (const Evaluation evaluation : k_both_evaluations) {
      SCOPED_TRACE(fmt::format("{}, {}", c.name, evaluation_name(evaluation)));
      const BudgetRun ended = run_within(c.program, k_small_budget, evaluation);
      EXPECT_EQ(ended.result, c.error);
    }
  }
}

TEST(MemoryBudget, AProgramThatFitsRunsAndOneValueMoreEndsAtIt) {
  // While the loop runs, scope 0 holds the built-ins, s[] and the loop's marker.
  const std::uint64_t adds_budget = held_cost(1000, k_builtin_entries + 2);
  const std::string adds = "seq s[]\nwhile size(s[]) < 1000\n    add(s[], 7)\nsize(s[])\n";
  // While the literal's items are made, nothing is declared yet.
  const std::uint64_t literal_budget = held_cost(300, k_builtin_entries);
  const std::string literal = "seq s[] = " + literal_items(300) + "\nsize(s[])\n";
  for (const Evaluation evaluation : k_both_evaluations) {
    SCOPED_TRACE(evaluation_name(evaluation));
    EXPECT_EQ(run_within(adds, adds_budget, evaluation).result, "1000");
    EXPECT_EQ(run_within(adds, adds_budget - 1, evaluation).result,
              "3:[8,16) Interpreter: out of memory");
    EXPECT_EQ(run_within(literal, literal_budget, evaluation).result, "300");
    // The 300th item, the first that does not fit, on the line after "seq s[] = ".
    const std::size_t last_item = literal.find(", 300") + 3;
    EXPECT_EQ(run_within(literal, literal_budget - 1, evaluation).result,
              fmt::format("1:[{},{}) Interpreter: out of memory", last_item, last_item + 3));
  }
}

TEST(MemoryBudget, WhatAProgramLetsGoOfNoLongerCounts) {
  // Each program makes far more than the budget over its run while holding little at a time:
  // copies replaced, values removed, frames and loop copies gone when their calls return.
  const std::string programs[] = {
      "seq s[] = " + literal_items(100) +
          "\nvar i = 0\nwhile i < 2000\n    seq t[] = s[]\n    i += 1\nsize(s[])\n",
      "seq s[]\nvar i = 0\nwhile i < 20000\n    add(s[], i)\n    remove(s[], 0)\n    i += 1\n"
      "size(s[])\n",
      "seq s[] = " + literal_items(100) +
          "\nfun total(t[])\n    var sum = 0\n    for x in t[]\n        sum += x\n    return sum\n"
          "var i = 0\nvar all = 0\nwhile i < 200\n    all = total(s[]) + total((1, 2, 3))\n"
          "    i += 1\nall\n",
  };
  const std::string expected[] = {"100", "0", "5056"};
  for (std::size_t i = 0; i < std::size(programs); ++i) {
    for (const Evaluation evaluation : k_both_evaluations) {
      SCOPED_TRACE(fmt::format("program {}, {}", i, evaluation_name(evaluation)));
      const BudgetRun ended = run_within(programs[i], held_cost(1000, 20), evaluation);
      EXPECT_EQ(ended.result, expected[i]);
      EXPECT_LT(ended.held, held_cost(300, 10));
    }
  }
}

// The game's own budget: the default of every interpreter, and of every run through a
// controller (controller_protocol_tests.cpp). A sequence of 65,536 values (512 KiB) copied once
// per call: the budget of 16 MiB holds 25 such calls and not 35, while the stack limit would
// allow 200.
TEST(MemoryBudget, TheGameBudgetHoldsTwentyFiveCopiesOfHalfAMebibyteAndNotThirtyFive) {
  static_assert(k_run_memory_budget >= 26 * held_cost(65536, 3));
  static_assert(k_run_memory_budget < 35 * held_cost(65536, 2));
  const auto program = [](int calls) {
    return fmt::format(
        "seq s[]\nwhile size(s[]) < 65536\n    add(s[], 1)\nfun keep(n)\n    seq copy[] = s[]\n"
        "    if n > 0\n        keep(n - 1)\n    return 0\nkeep({})\n",
        calls - 1);
  };
  const auto default_budget = [](const std::string& text) {
    const LangResult<SyntaxTree> tree = parse_program(text);
    if (!tree) return to_string(tree.error());
    CountingHooks hooks;
    Interpreter interpreter(k_game_stack_limit, hooks);
    const LangResult<std::int32_t> result = to_run_result(interpreter.eval_node(*tree));
    return result ? std::to_string(*result) : to_string(result.error());
  };
  EXPECT_EQ(default_budget(program(25)), "0");
  EXPECT_EQ(default_budget(program(35)), "5:[18,22) Interpreter: out of memory");
}

}  // namespace
}  // namespace kestrel
