// The kestrel interpreter: evaluates one program's syntax tree with its scopes, reporting to the
// game through the run hooks. One interpreter per run, owned by the run's own thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interpreter_code.hpp"
#include "kestrel_lang/ast.hpp"
#include "kestrel_lang/lang_error.hpp"
#include "kestrel_lang/limits.hpp"
#include "kestrel_lang/value.hpp"
#include "run_hooks.hpp"
#include "scope_stack.hpp"

namespace kestrel {

namespace detail {
struct Code;
struct Instruction;
using Unit = std::vector<Instruction>;
}  // namespace detail

// How a run is evaluated: by walking the tree, or by the compiled form, which must behave the
// same and is faster. The tree walk stays as the reference the differential fuzz target and the
// tests compare the compiled form with.
enum class Evaluation : std::uint8_t { Tree, Compiled };

// The evaluation the game's runs use.
inline constexpr Evaluation k_game_evaluation = Evaluation::Compiled;

// How an evaluation ended when it produced no value.
enum class InterruptKind : std::uint8_t { Error, Break, Continue, Return };

// An evaluation that ended without a value: an error (which ends the run), a loop jump, or a
// return with its value.
struct Interrupt {
  InterruptKind kind = InterruptKind::Error;
  LangError error;  // Error
  Value value;      // Return

  friend bool operator==(const Interrupt&, const Interrupt&) = default;
};

// The outcome of evaluating a node.
using EvalResult = std::expected<Value, Interrupt>;

// A stack of plain records in one block that only grows: a push checks the room, a pop
// destroys nothing, so neither reaches the allocator once the block is large enough.
template <typename T>
class ReusedStack {
 public:
  bool empty() const { return size_ == 0; }
  T& back() { return items_[size_ - 1]; }
  const T& back() const { return items_[size_ - 1]; }
  void pop_back() { --size_; }
  void clear() { size_ = 0; }
  void reserve(std::size_t count) {
    if (items_.size() < count) items_.resize(count);
    room_ = items_.size();
  }
  T& emplace_back(const T& item) {
    if (size_ == room_) [[unlikely]]
      grow();
    items_[size_] = item;
    return items_[size_++];
  }
  // A new top holding whatever the slot last held: the caller sets every field it reads later.
  T& push_reused() {
    if (size_ == room_) [[unlikely]]
      grow();
    return items_[size_++];
  }

 private:
  [[gnu::noinline]] void grow() {
    items_.resize(std::max<std::size_t>(16, items_.size() * 2));
    room_ = items_.size();
  }

  std::vector<T> items_;
  std::size_t size_ = 0;
  std::size_t room_ = 0;  // items_.size(), kept so that a push divides nothing
};

// The evaluator of one run.
class Interpreter {
 public:
  // An interpreter whose scope 0 holds the hooks' game functions and the built-ins; no line may
  // run deeper than `stack_limit`, and the program may hold no more than `memory_budget` bytes
  // as held_bytes counts them. The hooks must outlive the interpreter.
  Interpreter(std::uint64_t stack_limit, RunHooks& hooks, Evaluation evaluation = k_game_evaluation,
              std::uint64_t memory_budget = k_run_memory_budget);
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;
  ~Interpreter();

  // Evaluates `program`, a whole program's tree, at depth 0 where every scope is visible. The
  // interpreter keeps the tree as long as it lives: functions it declares keep referring to it.
  // One program per interpreter.
  EvalResult eval_node(const SyntaxTree& program);

  // The scopes, as the hooks see them.
  const ScopeStack& scopes() const { return scopes_; }

  // How many nodes have been evaluated so far (a LinePair chain counts its pairs).
  std::uint64_t evaluated_nodes() const { return evaluated_nodes_; }

  // What the program holds now, in bytes as the memory budget counts them: k_held_value_bytes
  // for every value of a sequence (stored, pending as an argument, or a copy that a loop goes
  // over or a literal is built in) and k_held_entry_bytes for every scope entry.
  std::uint64_t held_bytes() const;

 private:
  enum class Flow : std::uint8_t { Normal, Error, Break, Continue, Return };

  // A value with how evaluation goes on; an error's details wait in error_. The flow has an
  // eightbyte of its own, so that it comes back in a register of its own and testing it or
  // changing the value needs no packing.
  struct Outcome {
    std::int32_t number;
    alignas(8) std::uint8_t flag;
    Flow flow;
  };

  // An argument of a user function, evaluated before the function's scope exists. Plain data,
  // so that pending and dropping arguments costs no more than moving the end of pending_.
  struct PendingArgument {
    EntryKind kind = EntryKind::Number;
    std::uint8_t flag = 0;        // Number
    std::int32_t number = 0;      // Number
    std::uint32_t ref_scope = 0;  // Ref: the scope of the target; Seq: its place in pending_seqs_
    Symbol ref_key = 0;           // Ref
  };

  // Which operation applies the index rules; their messages differ.
  enum class IndexUse : std::uint8_t { Read, Write, Remove };

  // The compiled form's bookkeeping for unwinding: a call under way, a running loop pass (which
  // catches break and continue), a ForIn reading its sequence again (which catches break), or
  // a line run deeper than its block. Each remembers the heights to go back to; the mark of a
  // user function's call is its frame, which its return goes back to.
  enum class MarkKind : std::uint8_t { Call, Pass, Again, DeepLine };
  struct Mark {
    MarkKind kind = MarkKind::Call;
    EntryKind callee = EntryKind::Number;  // Call
    std::int32_t found = 0;                // Call: the callee's entry
    const detail::Code* node = nullptr;    // Call: the call; DeepLine: the line
    // Pass, Again: where break goes; Call: where the caller goes on once the function returns.
    const detail::Instruction* on_break = nullptr;
    const detail::Instruction* on_continue = nullptr;
    Window window;
    std::uint32_t depth = 0;
    std::uint32_t scopes = 0;
    std::uint32_t values = 0;
    std::uint32_t calls = 0;
    std::uint32_t seq_copies = 0;
    std::uint32_t pending = 0;
    std::uint32_t number_args = 0;
    std::uint32_t gosubs = 0;
  };

  // Runs the units compiled from the program.
  Outcome run_compiled();
  [[gnu::always_inline]] inline Mark& push_mark(MarkKind kind, Window window, std::uint32_t depth,
                                                std::uint32_t values);
  // The mark of a call of `callee`, the entry `found`, by `code`, made at `window`, `depth` and
  // value height `values`.
  [[gnu::always_inline]] inline Mark& push_call_mark(EntryKind callee, std::int32_t found,
                                                     const detail::Code* code, Window window,
                                                     std::uint32_t depth, std::uint32_t values);
  // The height of the value stack whose top is below `sp`.
  std::uint32_t height(const Value* sp) const { return static_cast<std::uint32_t>(sp - values_); }
  // Makes room on the value stack for everything `unit` may push; moves regs_.sp with the block.
  [[gnu::always_inline]] inline void reserve_values(const detail::Unit& unit);
  [[gnu::noinline]] void grow_values(std::size_t needed);
  void restore(const Mark& mark);
  [[gnu::always_inline]] void pop_scopes_to(std::size_t count) { scopes_.pop_scopes_to(count); }
  // Unwinds an error to the end of the run, noticing the calls under way.
  [[gnu::cold, gnu::noinline]] Outcome unwind_error();
  // Unwinds a loop jump to the mark that catches it; null when none does and the run ends.
  // Both read and change regs_.
  [[gnu::noinline]] const detail::Instruction* unwind_jump(Flow flow);
  // Where a call's arguments wait: pended, or, all numbers, on the value stack.
  enum class CallArguments : std::uint8_t { Pending, Stack };
  [[gnu::noinline]] const detail::Instruction* enter_compiled(const detail::Instruction* pc,
                                                              CallArguments arguments);
  // A built-in call once its second argument is pending: applied, failed, or going on with the
  // values of a literal sequence.
  enum class BuiltinStep : std::uint8_t { Done, Failed, Literal };
  [[gnu::noinline]] BuiltinStep builtin_apply(const detail::Code* code, Window window,
                                              Value& result_value);

  void register_builtins();
  // The interpreter's form of the tree under `root`; null when the run was cancelled meanwhile.
  const detail::Code* compile(const AstNode& root);
  detail::Code& new_code(const AstNode& node);

  // Evaluation. eval only dispatches and is inlined wherever a child is evaluated, so a level
  // of nesting costs one small native frame: the deepest expressions the parser admits, times
  // the 200 levels of calls, must fit the runtime thread's stack. Whatever needs room
  // (messages, copies of sequences, external calls) lives in functions of its own that are
  // not on the stack while children are evaluated.
  [[gnu::always_inline]] inline Outcome eval(const detail::Code* code, std::uint32_t depth,
                                             Window window);
  Outcome eval_refer(const detail::Code* code, std::uint32_t depth, Window window);
  Outcome eval_arithmetic(const detail::Code* code, std::uint32_t depth, Window window);
  Outcome eval_division(const detail::Code* code, std::uint32_t depth, Window window);
  Outcome eval_logic(const detail::Code* code, std::uint32_t depth, Window window);
  Outcome eval_unary(const detail::Code* code, std::uint32_t depth, Window window);
  Outcome eval_assign(const detail::Code* code, std::uint32_t depth, Window window);
  Outcome eval_reassign(const detail::Code* code, std::uint32_t depth, Window window);
  Outcome eval_if(const detail::Code* code, std::uint32_t depth, Window window);
  Outcome eval_while(const detail::Code* code, std::uint32_t depth, Window window);
  Outcome eval_for_in(const detail::Code* code, std::uint32_t depth, Window window);
  Outcome eval_loop_nav(const detail::Code* code, std::uint32_t depth, Window window);
  Outcome eval_assign_fun(const detail::Code* code, std::uint32_t depth, Window window);
  Outcome eval_return(const detail::Code* code, std::uint32_t depth, Window window);
  Outcome eval_assign_seq(const detail::Code* code, std::uint32_t depth, Window window);
  Outcome eval_line(const detail::Code* code, std::uint32_t depth, Window window);
  [[gnu::always_inline]] inline Outcome run_lines(const detail::Code* lines, std::uint32_t depth,
                                                  Window window);
  bool line_fits(std::uint64_t line_depth) const;
  void begin_for_in_pass(const detail::Code* code, Value value, std::size_t position);
  Outcome eval_deeper_line(const detail::Code* code, std::uint32_t depth, Window window);
  Outcome eval_lines(const detail::Code* code, std::uint32_t depth, Window window);
  Outcome eval_malformed(const detail::Code* code, std::uint32_t depth, Window window);

  // eval_call's frame is on the native stack once per argument nested in an argument, so
  // whatever it does besides evaluating stays out of line.
  Outcome eval_call(const detail::Code* code, std::uint32_t depth, Window window);
  [[gnu::noinline]] void pend_number(EntryKind kind, Outcome value);
  [[gnu::noinline]] void drop_arguments(EntryKind kind, std::size_t count);
  // Drops the pending arguments from `base` on.
  void drop_pending(std::size_t base) {
    if (!pending_seqs_.empty()) [[unlikely]]
      drop_pending_seqs(base);
    pending_.resize(base);
  }
  void drop_pending_seqs(std::size_t base);
  Outcome apply_builtin(const detail::Code* code, std::uint32_t depth, Window window);
  BuiltinKind builtin_kind(const detail::Code* code, Window window) const;
  Outcome finish_builtin(const detail::Code* code, Window window, std::vector<Value>* temporary);
  // finish_builtin with the second argument, if the call has one, given.
  Outcome run_builtin(const detail::Code* code, Window window, std::vector<Value>* temporary,
                      Value second);
  // A built-in call whose first argument names a sequence, with its second argument given.
  [[gnu::noinline]] Outcome call_builtin(const detail::Code* code, Window window, Value second);
  [[gnu::noinline]] Outcome finish_literal_builtin(const detail::Code* code, Window window);
  // A temporary copy of a sequence literal on top of seq_copies_, handled out of line so that
  // the frames that evaluate the literal's items stay small.
  [[gnu::noinline]] void open_copy();
  // Appends the value of the literal's `item`; false, with the error set, past the budget.
  [[gnu::noinline]] bool append_copy(Outcome value, const detail::Code* item);
  [[gnu::noinline]] void close_copy();
  Outcome send_external(const detail::Code* code);
  [[gnu::noinline]] Outcome pend_seq_argument(const detail::Code* argument, std::uint32_t depth,
                                              Window window);
  [[gnu::noinline]] Outcome pend_ref_argument(const detail::Code* code,
                                              const detail::Code* argument, Window window);
  // Binds the pending arguments from `base` on to the parameters of `function` in the new
  // innermost scope, and drops them.
  void bind_arguments(const detail::Code* function, std::size_t base);
  // The entry of parameter `index` of `function` in the new innermost scope, emptied of a
  // sequence; the caller fills it.
  Binding& bind_parameter(const detail::Code* function, std::size_t index);
  // Binds the `count` numbers at `values` to the first parameters of `function` in the new
  // innermost scope, as bind_arguments binds numbers.
  void bind_numbers(const detail::Code* function, const Value* values, std::size_t count);
  Outcome enter_function(const detail::Code* code, std::uint32_t depth, std::int32_t found);
  Outcome eval_seq(const detail::Code* code, std::uint32_t depth, Window window,
                   std::vector<Value>& out);
  Outcome copy_seq(const detail::Code* code, Window window, std::vector<Value>& out);
  Outcome read_seq_index(const detail::Code* code, std::uint32_t depth, Window window);
  Outcome write_seq_index(const detail::Code* code, std::uint32_t depth, Window window);

  // The entry of the sequence the indexing `code` names, or k_none after setting the error.
  [[gnu::always_inline]] inline std::int32_t indexed_sequence(const detail::Code* code,
                                                              Window window, IndexUse use);
  // Follows sequence references from the entry `found` to the entry they end at.
  std::int32_t resolve_seq(std::int32_t found) const;
  // The index after the index rules, or -1 after setting the error.
  std::int64_t apply_index_rules(std::int32_t index, std::size_t length, IndexUse use,
                                 const detail::Code* code);

  // The memory budget. Sequence values are counted where they are made (an add, a literal's
  // item, a copy of a stored sequence), entries at every call's new frame; values let go of are
  // found only by counting everything again, which happens only when the running count would
  // pass the budget. Both evaluations count at the same points, so both fail alike.
  //
  // Counts `added` sequence values `code` is about to make; false, with the error set, when the
  // program would then hold more than its budget.
  [[gnu::always_inline]] bool hold_values(std::uint64_t added, const detail::Code* code) {
    counted_values_ += added;
    if (within_budget(counted_values_)) [[likely]]
      return true;
    return recount_held(added, code);
  }
  // Whether the frames made so far, with the values counted, fit the budget at the call `code`;
  // false with the error set.
  [[gnu::always_inline]] bool hold_frame(const detail::Code* code) { return hold_values(0, code); }
  [[gnu::always_inline]] bool within_budget(std::uint64_t values) const {
    return values * k_held_value_bytes + scopes_.entry_count() * k_held_entry_bytes <=
           memory_budget_;
  }
  // The values of every sequence held now.
  std::uint64_t held_values() const;
  [[gnu::cold, gnu::noinline]] bool recount_held(std::uint64_t added, const detail::Code* code);

  // Reports the node; true when the run is cancelled.
  bool report(const detail::Code* code) { return hooks_.report(*code->node, code->phase, scopes_); }
  // Whether the game wants the run to stop, checked once per loop pass.
  bool cancelled_between_passes();

  // Errors, built away from the frames of the evaluation.
  [[gnu::cold, gnu::noinline]] Outcome fail(std::string_view message, const detail::Code* code);
  [[gnu::cold, gnu::noinline]] Outcome fail_cancelled(const detail::Code* code);
  // The run cancelled before its first node, spanning the whole `program`.
  [[gnu::cold, gnu::noinline]] Outcome fail_before_evaluation(const SourceSpan& program);
  [[gnu::cold, gnu::noinline]] Outcome fail_malformed(std::string_view prefix,
                                                      const detail::Code* code);
  [[gnu::cold, gnu::noinline]] Outcome fail_not_found(Symbol name, Window window,
                                                      const detail::Code* code);
  [[gnu::cold, gnu::noinline]] Outcome fail_entry(std::string_view format, Symbol name,
                                                  const detail::Code* code);
  [[gnu::cold, gnu::noinline]] Outcome fail_entry_display(std::string_view format,
                                                          std::int32_t found,
                                                          const detail::Code* code);
  [[gnu::cold, gnu::noinline]] Outcome fail_conflict(std::string_view format, std::int32_t found,
                                                     const detail::Code* code);
  [[gnu::cold, gnu::noinline]] Outcome fail_index(std::int64_t index, std::size_t length,
                                                  const detail::Code* code);
  [[gnu::cold, gnu::noinline]] Outcome fail_stack_overflow();
  [[noreturn, gnu::cold, gnu::noinline]] static void unknown_node();
  [[gnu::cold, gnu::noinline]] Outcome fail_reassign_not_found(Window window,
                                                               const detail::Code* code);
  // The not-found error's text with the visible names nearest first; nothing when the run was
  // cancelled while they were being ordered.
  std::optional<std::string> not_found_message(Symbol name, Window window);
  std::string display(std::int32_t found) const;
  // Gives an error that has no span yet the span of `code`.
  Outcome adopt_span(Outcome outcome, const detail::Code* code) {
    if (outcome.flow == Flow::Error && error_.span.is_missing()) [[unlikely]] {
      set_error_span(code);
    }
    return outcome;
  }
  void set_error_span(const detail::Code* code);

  std::uint64_t stack_limit_;
  std::uint64_t memory_budget_;
  // The sequence values held when they were last counted, and every one made since: never fewer
  // than are held.
  std::uint64_t counted_values_ = 0;
  Evaluation evaluation_;
  RunHooks& hooks_;
  const std::atomic<bool>* attention_;
  ScopeStack scopes_;
  Symbol loop_marker_;
  std::deque<detail::Code> codes_;
  std::vector<PendingArgument> pending_;
  std::vector<std::vector<Value>> pending_seqs_;  // the values of pending sequence arguments
  // The copies that running ForIn loops go over; a deque, so that loops started inside an
  // evaluation leave the references to the outer copies valid.
  std::deque<std::vector<Value>> seq_copies_;
  std::vector<Value> number_args_;  // arguments of built-ins and game functions, not yet used
  std::uintptr_t native_stack_floor_ = 0;  // below it, a line fails with "stack overflow"
  LangError error_;
  std::uint64_t evaluated_nodes_ = 0;
  std::vector<Symbol> builtins_;
  // The compiled form: the units, and the value stack, marks (frames among them) and return points
  // of shared code, each one block reused for the whole run.
  std::vector<detail::Unit> units_;
  std::vector<Value> stack_;  // sized, never reserved: its whole length is usable
  Value* values_ = nullptr;   // stack_'s block
  // The machine's registers, where the helpers that change them read and leave them.
  struct Registers {
    Value* sp = nullptr;  // above the top value
    Window window;
    std::uint32_t depth = 0;
  } regs_;
  ReusedStack<Mark> marks_;
  std::uint32_t calls_ = 0;  // user functions running
  std::vector<const detail::Instruction*> gosubs_;
};

// The error a run ends with when its program would hold more than its memory budget.
inline constexpr std::string_view k_out_of_memory = "out of memory";

// The run-time error of a run whose allocation the system refused, spanning `span`: the run
// ends as one over its budget does.
inline std::unexpected<LangError> out_of_memory(SourceSpan span) {
  return std::unexpected(LangError{std::string(k_out_of_memory), span, ErrorStage::Interpreter});
}

// The run's final result: the number of a value, or the error. A jump or return at the top
// level, which the parser never lets through, gives its value's number.
LangResult<std::int32_t> to_run_result(const EvalResult& outcome);

}  // namespace kestrel
