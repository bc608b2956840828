// The limits of the kestrel language and of the thread that runs it, each with the reason for
// its value. Constants only; read on any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace kestrel {

// The deepest line a game run may reach, counting blocks and calls alike: scopes 0 to 200 can be
// in use, which the runtime thread's stack holds together with the deepest expressions the
// parser admits at every level.
inline constexpr std::uint64_t k_game_stack_limit = 200;

// The stack of the runtime thread "kestrel-exe": the evaluator's frames for 200 levels of lines,
// each with the deepest expression the parser admits, fit in it with room to spare.
inline constexpr std::size_t k_runtime_stack_size = std::size_t{8} * 1024 * 1024;

// Room the evaluator keeps free at the end of the native stack for what runs between two lines:
// one line's expressions (at most the parser's nesting), the hooks and an error message. A line
// that would start below it fails with "stack overflow" instead of overrunning the stack.
inline constexpr std::size_t k_native_stack_reserve = std::size_t{256} * 1024;

// How deep brackets, calls, sequence values and operator chains may nest within a statement:
// every level costs the parser about 1.7 KiB of stack in optimised builds (3.4 KiB with
// sanitizers), so 200 levels stay under 700 KiB on the thread that parses; no hand-written
// program comes near it.
inline constexpr std::size_t k_max_nesting_depth = 200;

// How deep blocks (and the else branches of an if chain) may nest: as deep as a game run's lines
// reach, for a deeper line could never run. A level costs the parser about 1.7 KiB of stack in
// optimised builds (4.2 KiB with sanitizers), so the deepest blocks with the deepest expression
// inside them stay under 1.6 MiB.
inline constexpr std::size_t k_max_block_depth = k_game_stack_limit;
static_assert(k_max_block_depth == k_max_nesting_depth,
              "one limit is named for brackets, blocks and operators alike in the parser's error");

// The longest sequence: add(sv) fails on a stored sequence this long, so that a length plus
// one still fits the language's 32-bit numbers.
inline constexpr std::size_t k_max_sequence_length = 2147483646;

// What a run's program may hold, in bytes as the interpreter counts them (k_held_value_bytes for
// every value of every sequence, stored, passed or copied for a loop or a literal, and
// k_held_entry_bytes for every entry of every scope): 2 million values, twice the longest
// sequence of the benchmarks and far beyond any kept solution. A run at its budget, with the
// scope snapshots its reports hand the game, takes about 100 MB, so that the robot's and the
// probe's runs and the reference's live demos all at their budgets stay far under the memory of
// a small machine. Reaching it ends the run with "out of memory" at the statement that allocated.
inline constexpr std::uint64_t k_run_memory_budget = std::uint64_t{16} * 1024 * 1024;

// What one sequence value counts towards the budget: its number and flag as stored.
inline constexpr std::uint64_t k_held_value_bytes = 8;

// What one scope entry counts towards the budget: the interpreter's slot (64 bytes) and its copy
// in the scope snapshot the game holds.
inline constexpr std::uint64_t k_held_entry_bytes = 256;

// The longest program text the language reads, in bytes: room for the deepest blocks the parser
// admits (200 levels take 80 KB of indentation) and for four times the longest kept solution
// (27 KB), while the tree, the interpreter's form of it and its compiled code, which cost about
// 230 bytes a byte of text, stay near 30 MB.
inline constexpr std::size_t k_max_source_bytes = std::size_t{128} * 1024;

// How much of each name a "did you mean" list compares with the missing name, in characters:
// names people type differ within their first few dozen characters, and a comparison costs the
// product of the two lengths, which for two names as long as a program may be is billions of
// steps.
inline constexpr std::size_t k_suggestion_compared_characters = 64;

// How much of a name an error message shows, in characters: enough to tell the names people type
// apart, while a name as long as a program still leaves a message one can read. A longer name
// shows its first this many characters and "...".
inline constexpr std::size_t k_message_name_characters = 40;

// The most table cells the comparisons behind one "did you mean" list fill, a few milliseconds'
// work: a thousand names of the compared length, far more than any scope a person writes holds.
// Names past it are listed unordered after the others.
inline constexpr std::uint64_t k_suggestion_cell_budget = std::uint64_t{4} * 1024 * 1024;

// How long an unpaced run may hold its reports back before handing them to the game as one
// burst: far below a game turn, so the game sees the run as promptly as it polls, yet long
// enough that thousands of reports share one hand-over and one scope snapshot.
inline constexpr std::chrono::microseconds k_report_hold_time{1000};

// A burst is held at least this many times as long as its scope snapshot took to build, so
// that copying large scopes (long sequences) takes at most about a fifth of a run's time.
inline constexpr int k_snapshot_cost_factor = 4;

}  // namespace kestrel
