// The loop that runs the compiled form: one dispatch per instruction, the values on a stack of
// their own, user function calls as frames among the marks in a reused block, and break, continue,
// return and errors unwound through marks instead of native frames. Everything the game sees
// (reports, call notices, scopes, errors and their spans, node counts) comes in the order and form
// the tree walk gives. Runs on the run's own thread.
#include "interpreter_machine.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#include "interpreter.hpp"
#include "platform/fatal.hpp"

namespace kestrel {

using detail::Code;
using detail::Ins;
using detail::Instruction;
using detail::Op;

namespace {

// Room made once per run, so that ordinary programs never grow the blocks while they run.
constexpr std::size_t k_initial_values = 256;
// This is capacity only: marks_ starts empty, whereas the value stack is resized to its full
// length at once, because its slots are written through raw pointers and not by push_back.
constexpr std::size_t k_initial_marks = 64;

// Stores a value with one write: a value stored field by field and read back whole at once
// stalls the processor on every push.
[[gnu::always_inline]] inline void put(Value* slot, std::int32_t number, std::uint8_t flag) {
  // The number takes the low 32 bits and the flag the bits from 32 up, so number -1 with flag 1
  // becomes 0x00000001FFFFFFFF. Going through uint32_t keeps a negative number from spreading its
  // sign over the flag. This relies on a little-endian target and on the number lying before the
  // flag in Value; a change to Value's members must be mirrored here.
  const std::uint64_t bits =
      static_cast<std::uint32_t>(number) | (static_cast<std::uint64_t>(flag) << 32);
  static_assert(sizeof(Value) == sizeof bits);
  std::memcpy(static_cast<void*>(slot), &bits, sizeof bits);
}

// The operation `op` of the arithmetic and comparison operators on `left` and `right` into
// `result`; true when it overflows.
[[gnu::always_inline]] inline bool arithmetic(Op op, std::int32_t left, std::int32_t right,
                                              std::int32_t& result) {
  // On overflow the builtins still store the wrapped number, so 2147483647 + 1 gives true with
  // -2147483648 in result; callers must drop the result when they get true. The comparisons give 1
  // or 0 and cannot overflow.
  switch (op) {
    case Op::Add:
      return __builtin_add_overflow(left, right, &result);
    case Op::Sub:
      return __builtin_sub_overflow(left, right, &result);
    case Op::Mul:
      return __builtin_mul_overflow(left, right, &result);
    case Op::Gt:
      result = left > right ? 1 : 0;
      return false;
    case Op::GtEq:
      result = left >= right ? 1 : 0;
      return false;
    case Op::Lt:
      result = left < right ? 1 : 0;
      return false;
    case Op::LtEq:
      result = left <= right ? 1 : 0;
      return false;
    // Is takes the default, so an op not named above would be compared for equality without
    // complaint. Callers must pass only the eight arithmetic and comparison operators.
    default:
      result = left == right ? 1 : 0;
      return false;
  }
}

// The operation of `in`, an ArithRefNum, on the variable's `value` into `result`; true when it
// overflows.
[[gnu::always_inline]] inline bool ref_arithmetic(const Instruction* in, std::int32_t value,
                                                  std::int32_t& result) {
  // The bits of aux are tested in this order, and the switch on the node's op runs only when
  // neither is set. The add takes its right side from operand while the general form takes it from
  // number, so both fields have to be filled to suit the bits.
  if ((in->aux & detail::k_ref_add) != 0)
    return __builtin_add_overflow(value, in->operand, &result);
  if ((in->aux & detail::k_ref_compare) != 0) {
    result = static_cast<std::int32_t>(detail::ref_truth(in, value));
    return false;
  }
  return arithmetic(in->node->op, value, in->number, result);
}

// The value of `arg`, a Push, Refer or ArithRefNum, read without counting or reporting
// anything; false when reading it would fail, which the instruction itself then does.
[[gnu::always_inline]] inline bool read_simple(const ScopeStack& scopes, const Instruction* arg,
                                               Window window, Value& out) {
  // A false result leaves both the scopes and out untouched, so the caller can simply go on to the
  // general instructions, which meet the same failure and record it with its counts in the right
  // order.
  switch (arg->op) {
    case Ins::Push:
      put(&out, arg->operand, 0);
      return true;
    case Ins::Refer: {
      const std::int32_t found = scopes.find(arg->node->name, window);
      if (found == ScopeStack::k_none) return false;
      const Binding& binding = scopes.at(found);
      if (binding.kind != EntryKind::Number) return false;
      put(&out, binding.number, binding.flag);
      return true;
    }
    case Ins::ArithRefNum: {
      const Code* code = arg->node;
      const std::int32_t found = scopes.find(code->a->name, window);
      if (found == ScopeStack::k_none) return false;
      const Binding& binding = scopes.at(found);
      if (binding.kind != EntryKind::Number) return false;
      // The result goes to a local first, so that an overflow does not leave a wrapped number in
      // out.
      std::int32_t result = 0;
      if (ref_arithmetic(arg, binding.number, result)) return false;
      put(&out, result, 0);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// Takes a snapshot of the height of every stack the run keeps, which restore later cuts back to.
// The jump targets are not set here; the caller fills them in through the returned reference,
// before it pushes another mark.
Interpreter::Mark& Interpreter::push_mark(MarkKind kind, Window window, std::uint32_t depth,
                                          std::uint32_t values) {
  return marks_.emplace_back(Mark{
      .kind = kind,
      .window = window,
      .depth = depth,
      .scopes = static_cast<std::uint32_t>(scopes_.scope_count()),
      .values = values,
      .calls = calls_,
      .seq_copies = static_cast<std::uint32_t>(seq_copies_.size()),
      .pending = static_cast<std::uint32_t>(pending_.size()),
      .number_args = static_cast<std::uint32_t>(number_args_.size()),
      .gosubs = static_cast<std::uint32_t>(gosubs_.size()),
  });
}

Interpreter::Mark& Interpreter::push_call_mark(EntryKind callee, std::int32_t found,
                                               const Code* code, Window window, std::uint32_t depth,
                                               std::uint32_t values) {
  // A call's mark is gone before any loop jump could restore from it, so only what its return
  // and the unwinding of an error read is set; the rest keeps what the slot held.
  Mark& mark = marks_.push_reused();
  mark.kind = MarkKind::Call;
  // The callee's kind is settled here, before the arguments run. The argument instructions and the
  // dispatch go by this field and not by a new lookup, so all of them treat the call the same way.
  mark.callee = callee;
  mark.found = found;
  mark.node = code;
  // Where the return goes on is known only when the call is entered: enter_compiled, CallValues
  // and CallSimple set it. Clearing it keeps the reused slot from carrying an older call's target.
  mark.on_break = nullptr;
  mark.window = window;
  mark.depth = depth;
  mark.scopes = static_cast<std::uint32_t>(scopes_.scope_count());
  mark.values = values;
  return mark;
}

// Gives the position of the sequence's entry in the scopes, or k_none once the error has been
// recorded, so callers only need to go to their error exit. A position is handed back rather than
// a reference, because SeqIndexFind keeps it on the value stack while an index expression runs.
std::int32_t Interpreter::indexed_sequence(const Code* code, Window window, IndexUse use) {
  const std::int32_t found = scopes_.find(code->name, window);
  if (found == ScopeStack::k_none) [[unlikely]] {
    fail_not_found(code->name, window, code);
    return ScopeStack::k_none;
  }
  // The kind is tested on the entry that resolve_seq leads to, not on the one the name found, and
  // the error message names that target as well.
  const std::int32_t target = resolve_seq(found);
  if (scopes_.at(target).kind != EntryKind::Seq) [[unlikely]] {
    fail_entry_display(use == IndexUse::Write
                           ? "Invalid sequence index reassignment to non-sequence `{}`"
                           : "Invalid sequence index reference to non-sequence `{}`",
                       target, code);
    return ScopeStack::k_none;
  }
  return target;
}

// Makes room for a whole unit before it runs, which is why pushes inside it need no bounds test.
// It reads regs_.sp, so that has to be current. With 250 values in use, 256 slots and a unit
// needing 20, needed is 270 and the block doubles to 512.
void Interpreter::reserve_values(const detail::Unit& unit) {
  const std::size_t needed = height(regs_.sp) + detail::value_room(unit);
  if (needed > stack_.size()) [[unlikely]]
    grow_values(needed);
}

// Cuts every stack back to what push_mark recorded and puts calls_ back, but leaves window, depth
// and the value stack pointer to unwind_jump. A Call mark must not come here: push_call_mark
// leaves several of these fields with whatever the slot held.
void Interpreter::restore(const Mark& mark) {
  pop_scopes_to(mark.scopes);
  calls_ = mark.calls;
  seq_copies_.resize(mark.seq_copies);
  drop_pending(mark.pending);
  number_args_.resize(mark.number_args);
  gosubs_.resize(mark.gosubs);
}

// Walks the marks from the innermost outwards, so the notices of the calls still open come in the
// order in which the calls end. Loop marks are dropped without a jump. The outermost scope stays,
// and with it the variables set there.
Interpreter::Outcome Interpreter::unwind_error() {
  while (!marks_.empty()) {
    const Mark& mark = marks_.back();
    if (mark.kind == MarkKind::Call) {
      hooks_.notice_call(*mark.node->node);
      // An error that has no span yet takes that of the innermost open call, since that mark is
      // met first.
      if (error_.span.is_missing()) set_error_span(mark.node);
    }
    marks_.pop_back();
  }
  calls_ = 0;
  pop_scopes_to(1);
  return {0, 0, Flow::Error};
}

// Looks for the loop a break or continue belongs to and returns the instruction to go on at, or
// null when no loop is open. Calls on the way are ended with their notice, so a jump can leave a
// function and reach a loop in its caller. The window, depth and sp in regs_ are changed to the
// loop's, so the caller must load them again.
const Instruction* Interpreter::unwind_jump(Flow flow) {
  Window& window = regs_.window;
  std::uint32_t& depth = regs_.depth;
  Value*& sp = regs_.sp;
  while (!marks_.empty()) {
    // This is a copy because the mark is popped before its fields are used.
    const Mark mark = marks_.back();
    marks_.pop_back();
    switch (mark.kind) {
      case MarkKind::Call:
        hooks_.notice_call(*mark.node->node);
        break;
      case MarkKind::Pass:
      case MarkKind::Again:
        // A break stops at either kind of mark. A continue stops only at Pass: under Again the
        // next pass has not begun, so the continue belongs to a loop further out.
        if (flow == Flow::Break || mark.kind == MarkKind::Pass) {
          restore(mark);
          // The saved height is added to the present base, because the block may have moved since
          // the mark was pushed.
          sp = values_ + mark.values;
          window = mark.window;
          depth = mark.depth;
          return flow == Flow::Break ? mark.on_break : mark.on_continue;
        }
        break;
      case MarkKind::DeepLine:
        break;
    }
  }
  calls_ = 0;
  pop_scopes_to(1);
  return nullptr;
}

// Turns the innermost Call mark into a running frame and returns the callee's first instruction,
// or null once an error has been recorded. It works on the registers in regs_, so the caller has
// to save them before and load them after, even for the value stack pointer alone, as the block
// may move.
const Instruction* Interpreter::enter_compiled(const Instruction* pc, CallArguments arguments) {
  Window& window = regs_.window;
  std::uint32_t& depth = regs_.depth;
  const Code* code = pc->node;
  const bool pending = arguments == CallArguments::Pending;
  // This call's arguments are the last ones in pending_; those below belong to outer calls still
  // gathering theirs. With five pending and two arguments here, base is 3.
  const std::size_t base = pending ? pending_.size() - code->list.size() : 0;
  if (report(code)) [[unlikely]] {
    if (pending) drop_pending(base);
    fail_cancelled(code);
    return nullptr;
  }
  Mark& call = marks_.back();
  const std::int32_t found = call.found;
  // The mark holds only a position, and evaluating the arguments may have changed the scopes. Kind
  // and name are therefore compared again before the entry is used as a function.
  if (scopes_.at(found).kind != EntryKind::Function || scopes_.at(found).key != code->name)
      [[unlikely]] {
    tessarine::platform::fatal("called function vanished while its arguments were evaluated");
  }
  // Function and defining scope are read out before push_scope and the binding of the arguments,
  // both of which add to the scopes.
  const Code* function = scopes_.at(found).function;
  const std::uint32_t def_scope = scopes_.at(found).scope;

  // The call's mark keeps the caller's window, depth and scopes; its return goes on after pc.
  call.on_break = pc + 1;
  ++calls_;
  scopes_.push_scope();
  if (pending) {
    bind_arguments(function, base);
  } else {
    // Numbers on the stack.
    regs_.sp -= pc->aux;
    bind_numbers(function, regs_.sp, pc->aux);
  }
  depth += 1;
  // The depth has already been raised, so the window pairs the scope of the function's definition
  // with the callee's own depth, not with the caller's.
  window = Window{def_scope, depth};
  if (!hold_frame(code)) [[unlikely]]
    return nullptr;
  const detail::Unit& unit = units_[function->unit];
  reserve_values(unit);
  return unit.data();
}

// At least doubles the block, so repeated growth stays cheap. The resize can move it, so sp is
// worked out again from its height; a Value pointer or reference held across this call is dead
// afterwards.
void Interpreter::grow_values(std::size_t needed) {
  Value*& sp = regs_.sp;
  const std::size_t used = height(sp);
  stack_.resize(std::max(needed, stack_.size() * 2));
  values_ = stack_.data();
  sp = values_ + used;
}

Interpreter::Outcome Interpreter::call_builtin(const Code* code, Window window, Value second) {
  const std::size_t arity = builtin_kind(code, window) == BuiltinKind::Size ? 1 : 2;
  // The argument count is tested before the report, so a call with too few arguments fails without
  // being reported.
  if (code->list.size() < arity) return fail_malformed("Unexpected syntax ", code);
  if (report(code)) return fail_cancelled(code);
  return run_builtin(code, window, nullptr, second);
}

// Starts a built-in whose first argument may be a sequence literal. Done means result_value is
// filled; Literal means an empty copy is open, which the instructions after this one fill and
// BuiltinFinish then uses; Failed means the error is recorded and result_value is untouched.
Interpreter::BuiltinStep Interpreter::builtin_apply(const Code* code, Window window,
                                                    Value& result_value) {
  const std::size_t arity = builtin_kind(code, window) == BuiltinKind::Size ? 1 : 2;
  if (code->list.size() < arity) {
    fail_malformed("Unexpected syntax ", code);
    return BuiltinStep::Failed;
  }
  if (report(code)) {
    fail_cancelled(code);
    return BuiltinStep::Failed;
  }
  // Reading the first argument is within bounds because the arity tested above is at least 1.
  if (code->list[0]->op != Op::Seq) {
    const Outcome result = finish_builtin(code, window, nullptr);
    if (result.flow != Flow::Normal) return BuiltinStep::Failed;
    put(&result_value, result.number, result.flag);
    return BuiltinStep::Done;
  }
  open_copy();
  return BuiltinStep::Literal;
}

// GCC, left to itself, merges the jumps that end the instructions into one shared jump, which
// the processor predicts badly, and packs the window into a vector register it unpacks on every
// instruction; these options keep the jumps apart and the window in plain registers.
#if defined(__clang__)
#define KESTREL_MACHINE_LOOP
#else
#define KESTREL_MACHINE_LOOP \
  __attribute__((optimize("no-tree-slp-vectorize", "no-crossjumping", "no-gcse")))
#endif

// Runs units_[0] until its End, a return at the top level, a jump without a loop, or an error. The
// value pointer, window and depth live in locals for speed, and regs_ is stale except around the
// helpers that use it. Instructions share the marks for everything that must be undone: calls and
// loop passes push them, and the exits at the bottom take them off.
KESTREL_MACHINE_LOOP
Interpreter::Outcome Interpreter::run_compiled() {
  // When the hooks only count, reports and notices can be tallied in locals without calling out.
  const bool quiet = hooks_.counts_only();
  stack_.resize(k_initial_values);
  values_ = stack_.data();
  regs_.sp = values_;
  reserve_values(units_[0]);
  // The pointer is read only after reserve_values, which may have moved the block.
  Value* sp = regs_.sp;
  marks_.reserve(k_initial_marks);
  const Instruction* pc = units_[0].data();
  Window window{0, 0};
  std::uint32_t depth = 0;
  Flow jump = Flow::Break;
  Value returned;  // what a return hands back to its caller
  // Counted in registers, handed over when the run ends; nothing reads them before.
  std::uint64_t nodes = 0;
  std::uint64_t reports = 0;
  std::uint64_t notices = 0;  // ends of calls, when the hooks only count them
  // Must run exactly once on each way out of the run: left out, the counts are lost; run twice,
  // they are added twice. It is called at End, at a top-level return, at a jump without a loop and
  // at an error.
  const auto hand_over = [&] {
    evaluated_nodes_ += nodes;
    hooks_.add_counted_reports(reports);
    hooks_.add_counted_notices(notices);
  };
  // The counts and the report of `arg`, a simple value read by read_simple, as its own
  // instruction would have made them; false when the run was cancelled at its report.
  const auto count_simple = [&](const Instruction* arg) __attribute__((always_inline)) {
    nodes += arg->count;
    reports += arg->reports;
    if (arg->op == Ins::ArithRefNum) {
      // With bit 0 of aux clear the report is made here and may cancel the run; with it set no
      // call is made and only the instruction's own count stands.
      if ((arg->aux & 1) == 0 && report(arg->node)) [[unlikely]] {
        fail_cancelled(arg->node);
        return false;
      }
      // The variable and the literal are counted only after the report went through, as
      // op_ArithRefNum does, so a cancelled run ends with the same node count on either path.
      nodes += 2;
    }
    return true;
  };
  // Room for `room` more values on the value stack.
  const auto make_room = [&](std::size_t room) __attribute__((always_inline)) {
    // Growth works on regs_.sp, so the local pointer is handed over before it and taken back after
    // it. Without the second step sp would point into the old block.
    if (height(sp) + room > stack_.size()) [[unlikely]] {
      regs_.sp = sp;
      grow_values(height(sp) + room);
      sp = regs_.sp;
    }
  };
  // The end of the call `call`: counted here when the hooks only count.
  const auto notice_call = [&](const Code* call) {
    if (quiet) [[likely]] {
      ++notices;
    } else {
      hooks_.notice_call(*call->node);
    }
  };

  // The registers that helpers changing them find in regs_.
#define KESTREL_SAVE() (regs_.sp = sp, regs_.window = window, regs_.depth = depth)
// Needed after each helper that may change these registers and before their next use. The set must
// match that of KESTREL_SAVE, or a helper would be given an old value and hand it back.
#define KESTREL_LOAD() (sp = regs_.sp, window = regs_.window, depth = regs_.depth)
  // Goes on at pc by a jump of the instruction's own, which the processor predicts by where it
  // comes from.
#define KESTREL_DISPATCH()                          \
  do {                                              \
    nodes += pc->count;                             \
    reports += pc->reports;                         \
    goto* labels[static_cast<std::size_t>(pc->op)]; \
  } while (false)
  // Helpers' outcomes: an error unwinds the run.
#define KESTREL_CHECK(outcome)                    \
  if ((outcome).flow == Flow::Error) [[unlikely]] \
    goto error;

  // Each instruction's code goes on to the next by a jump of its own, which the processor
  // predicts far better than one shared jump.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
  // One entry per instruction, from the list that makes the enumerators: an instruction without
  // its op_ label does not build.
#define KESTREL_LABEL(name) &&op_##name,
  const std::array<const void*, detail::k_instruction_count> labels{
      KESTREL_INSTRUCTIONS(KESTREL_LABEL)};
#undef KESTREL_LABEL

  // An instruction can end in three ways. A break leaves the switch and steps pc by one at the
  // bottom; a continue dispatches at a pc already set; KESTREL_DISPATCH does the same with a jump
  // of its own. The counts are added before an instruction runs, so one that fails has been
  // counted.
  for (;;) {
  dispatch:
    nodes += pc->count;
    reports += pc->reports;
    goto* labels[static_cast<std::size_t>(pc->op)];
    // The switch only gathers the labels; the jumps above reach them.
    switch (pc->op) {
      case Ins::CountOnly:
      op_CountOnly:
        // There is nothing to do: the dispatch has already added the counts it carries.
        break;
      case Ins::Push:
      op_Push:
        put(sp++, pc->operand, 0);
        ++pc;
        KESTREL_DISPATCH();
      case Ins::Refer:
      op_Refer : {
        const std::int32_t found = scopes_.find(pc->node->name, window);
        if (found != ScopeStack::k_none) [[likely]] {
          const Binding& binding = scopes_.at(found);
          if (binding.kind == EntryKind::Number) [[likely]] {
            put(sp++, binding.number, binding.flag);
            break;
          }
        }
        // Only a name without a number gets here, and eval_refer is called for the error it
        // records. Its outcome is not looked at.
        eval_refer(pc->node, depth, window);
        goto error;
      }
      case Ins::Malformed:
      op_Malformed:
        eval_malformed(pc->node, depth, window);
        goto error;
      case Ins::Report:
      op_Report:
        if (report(pc->node)) [[unlikely]] {
          fail_cancelled(pc->node);
          goto error;
        }
        break;
      case Ins::ArithRefNum:
      op_ArithRefNum:
      case Ins::BranchRefNum:
      op_BranchRefNum : {
        const Code* code = pc->node;
        // Bit 0 of aux clear means that this operation has to be reported by a call, which may
        // cancel the run.
        if ((pc->aux & 1) == 0 && report(code)) [[unlikely]] {
          fail_cancelled(code);
          goto error;
        }
        // Nodes are counted step by step: the variable before its lookup, the literal only after
        // the lookup succeeded. A failing lookup thus leaves the literal uncounted, as an
        // evaluation from left to right would.
        ++nodes;
        const std::int32_t found = scopes_.find(code->a->name, window);
        if (found == ScopeStack::k_none || scopes_.at(found).kind != EntryKind::Number)
            [[unlikely]] {
          eval_refer(code->a, depth, window);
          goto error;
        }
        ++nodes;
        const std::int32_t value = scopes_.at(found).number;
        if (pc->op == Ins::BranchRefNum) {
          bool go = false;
          // In a branch, operand is the jump distance. ref_arithmetic cannot be used here, since
          // its add would take that distance for the right side.
          if ((pc->aux & detail::k_ref_compare) != 0) [[likely]] {
            go = detail::ref_truth(pc, value) != 0;
          } else {
            std::int32_t result = 0;
            if (arithmetic(code->op, value, pc->number, result)) [[unlikely]] {
              fail("overflow", code);
              goto error;
            }
            // Bit 1 of aux says which truth takes the jump: set, a nonzero result jumps; clear, a
            // zero one does. For x - 3 with x at 3 the result is 0, so with the bit clear both
            // sides are false, go is true and the branch is taken.
            go = (result != 0) == ((pc->aux & 2) != 0);
          }
          pc += go ? pc->operand : 1;
          KESTREL_DISPATCH();
        }
        std::int32_t result = 0;
        if (ref_arithmetic(pc, value, result)) [[unlikely]] {
          fail("overflow", code);
          goto error;
        }
        put(sp++, result, 0);
        ++pc;
        KESTREL_DISPATCH();
      }
// Makes three instructions for each operator. The plain form takes the left value from under the
// right one and leaves the result in the left's slot: 7 below 5 gives 2 for Sub. The Return form
// hands its result straight to the caller without dispatching the Return behind it. The Num form
// takes the right side from operand and works in place. Op::name is a constant in each, so the
// switch in arithmetic folds away.
#define KESTREL_ARITHMETIC(name)                                                     \
  case Ins::name:                                                                    \
    op_##name : {                                                                    \
      std::int32_t result = 0;                                                       \
      if (arithmetic(Op::name, sp[-2].number, sp[-1].number, result)) [[unlikely]] { \
        fail("overflow", pc->node);                                                  \
        goto error;                                                                  \
      }                                                                              \
      --sp;                                                                          \
      put(sp - 1, result, 0);                                                        \
      ++pc;                                                                          \
      KESTREL_DISPATCH();                                                            \
    }                                                                                \
  case Ins::name##Return:                                                            \
    op_##name##Return : {                                                            \
      std::int32_t result = 0;                                                       \
      if (arithmetic(Op::name, sp[-2].number, sp[-1].number, result)) [[unlikely]] { \
        fail("overflow", pc->node);                                                  \
        goto error;                                                                  \
      }                                                                              \
      if (calls_ == 0) [[unlikely]] {                                                \
        /* The top level's return goes through its Return after this. */             \
        --sp;                                                                        \
        put(sp - 1, result, 0);                                                      \
        break;                                                                       \
      }                                                                              \
      put(&returned, result, 0);                                                     \
      goto return_to_caller;                                                         \
    }                                                                                \
  case Ins::name##Num:                                                               \
    op_##name##Num : {                                                               \
      std::int32_t result = 0;                                                       \
      if (arithmetic(Op::name, sp[-1].number, pc->operand, result)) [[unlikely]] {   \
        fail("overflow", pc->node);                                                  \
        goto error;                                                                  \
      }                                                                              \
      put(sp - 1, result, 0);                                                        \
      break;                                                                         \
    }
        KESTREL_ARITHMETIC(Add)
        KESTREL_ARITHMETIC(Sub)
        KESTREL_ARITHMETIC(Mul)
        KESTREL_ARITHMETIC(Gt)
        KESTREL_ARITHMETIC(GtEq)
        KESTREL_ARITHMETIC(Lt)
        KESTREL_ARITHMETIC(LtEq)
        KESTREL_ARITHMETIC(Is)
#undef KESTREL_ARITHMETIC
      case Ins::DivNum:
      op_DivNum:
      case Ins::ModNum:
      op_ModNum : {
        const std::int32_t dividend = sp[-1].number;
        // The quotient 2147483648 does not fit, and the processor may trap on the remainder as
        // well, so both operations fail here. Zero is not tested, so neither instruction may be
        // built with a zero operand.
        if (dividend == std::numeric_limits<std::int32_t>::min() && pc->operand == -1)
            [[unlikely]] {
          fail("overflow", pc->node);
          goto error;
        }
        put(sp - 1, pc->op == Ins::DivNum ? dividend / pc->operand : dividend % pc->operand, 0);
        break;
      }
      case Ins::DivCheck:
      op_DivCheck:
        // The divisor is on top here because it is evaluated before the dividend: Div finds the
        // dividend above it. A zero divisor therefore fails before the left side has had any
        // effect.
        if (sp[-1].number == 0) [[unlikely]] {
          fail("Cannot divide by zero", pc->node);
          goto error;
        }
        break;
      case Ins::Div:
      op_Div : {
        // The order is the reverse of the other operators: the dividend is on top and the divisor
        // beneath. With 4 pushed first and 20 after it, 5 is left in the divisor's slot. The
        // divisor was already tested by DivCheck.
        const Value left = sp[-1];
        --sp;
        Value& right = sp[-1];
        if (left.number == std::numeric_limits<std::int32_t>::min() && right.number == -1) {
          fail("overflow", pc->node);
          goto error;
        }
        put(&right,
            pc->node->op == Op::Div ? left.number / right.number : left.number % right.number, 0);
        break;
      }
      case Ins::JumpAnd:
      op_JumpAnd:
        // A false left side is the result itself, as 0 with its flag cleared, and the right side
        // is jumped over. Otherwise the left value is dropped, so that what the right side pushes
        // takes its slot.
        if (sp[-1].number == 0) {
          put(&sp[-1], 0, 0);
          pc += pc->operand;
          continue;
        }
        --sp;
        break;
      case Ins::JumpOr:
      op_JumpOr:
        // Unlike JumpAnd, the deciding value stays as it is, number and flag: a left side of 5
        // makes the result 5, not 1.
        if (sp[-1].number != 0) {
          pc += pc->operand;
          continue;
        }
        --sp;
        break;
      case Ins::Unary:
      op_Unary : {
        Value& operand = sp[-1];
        if (pc->node->op == Op::Not) {
          put(&operand, operand.number == 0 ? 1 : 0, 0);
        } else {
          // The one operation that wraps: the negation of the smallest number is itself.
          put(&operand, static_cast<std::int32_t>(0U - static_cast<std::uint32_t>(operand.number)),
              0);
        }
        break;
      }
      case Ins::Assign:
      op_Assign : {
        Value& value = sp[-1];
        // Assignment touches the innermost scope only, so a variable of the same name further out
        // is shadowed and keeps its value.
        Binding& binding = scopes_.upsert_innermost(pc->node->name);
        // An entry that was a sequence gives its elements up here, while its old kind can still be
        // seen.
        if (binding.kind == EntryKind::Seq) binding.values = {};
        binding.kind = EntryKind::Number;
        binding.flag = value.flag;
        binding.number = value.number;
        binding.span = pc->node->span;
        // The variable keeps the flag, but the value of the assignment itself goes on without it.
        put(&value, value.number, 0);
        break;
      }
      case Ins::ReassignFind:
      op_ReassignFind : {
        // The variable is looked up before the new value is evaluated, so an unknown name fails
        // before the right side has any effect. Its position waits on the value stack for
        // ReassignSet.
        const std::int32_t found = scopes_.find(pc->node->name, window);
        if (found == ScopeStack::k_none) [[unlikely]] {
          fail_reassign_not_found(window, pc->node);
          goto error;
        }
        put(sp++, found, 0);
        break;
      }
      case Ins::ReassignSet:
      op_ReassignSet : {
        const Value value = sp[-1];
        --sp;
        Binding& binding = scopes_.modify(sp[-1].number);
        // The right side has run since ReassignFind, so the position is checked against the name
        // before anything is written to it.
        if (binding.key != pc->node->name) [[unlikely]] {
          tessarine::platform::fatal("assigned entry moved away");
        }
        if (binding.kind != EntryKind::Number) [[unlikely]] {
          if (binding.kind == EntryKind::Seq) binding.values = {};
          // The kind is still the old one at this point, so the order of these steps matters: a
          // former sequence or function keeps its span, while other kinds take that of this
          // assignment.
          if (binding.kind != EntryKind::Seq && binding.kind != EntryKind::Function) {
            binding.span = pc->node->span;
          }
          binding.kind = EntryKind::Number;
        }
        binding.flag = value.flag;
        binding.number = value.number;
        put(&sp[-1], value.number, 0);
        break;
      }
      case Ins::ReassignRefNum:
      op_ReassignRefNum : {
        const Code* code = pc->node;
        const std::int32_t found = scopes_.find(code->name, window);
        if (found == ScopeStack::k_none) [[unlikely]] {
          fail_reassign_not_found(window, code);
          goto error;
        }
        // The operation, found where the reassignment found its variable.
        const Code* operation = code->a;
        // Does in one step what finding the variable, reading it, applying the operation to a
        // literal and storing would do. The operation, the variable and the literal are counted
        // one after the other, each just before the step that could fail, so the count at an error
        // is that of the separate steps.
        ++nodes;
        if (pc->aux != 0) {
          ++reports;
        } else if (report(operation)) [[unlikely]] {
          fail_cancelled(operation);
          goto error;
        }
        ++nodes;
        if (scopes_.at(found).kind != EntryKind::Number) [[unlikely]] {
          // The name exists but holds no number; eval_refer records the error for it.
          eval_refer(operation->a, depth, window);
          goto error;
        }
        ++nodes;
        std::int32_t result = 0;
        if (arithmetic(operation->op, scopes_.at(found).number, operation->b->number, result))
            [[unlikely]] {
          fail("overflow", operation);
          goto error;
        }
        // The entry is opened for writing only after the overflow test, so a failed operation
        // leaves the variable as it was.
        Binding& binding = scopes_.modify(found);
        binding.flag = 0;
        binding.number = result;
        put(sp++, result, 0);
        break;
      }
      case Ins::Jump:
      op_Jump:
        // Distances count from the jump itself, not from the instruction after it, so pc must not
        // be stepped before the addition.
        pc += pc->operand;
        continue;
      case Ins::JumpIfFalse:
      op_JumpIfFalse : {
        const bool zero = sp[-1].number == 0;
        --sp;
        if (zero) {
          pc += pc->operand;
          continue;
        }
        break;
      }
      case Ins::JumpIfTrue:
      op_JumpIfTrue : {
        const bool zero = sp[-1].number == 0;
        --sp;
        if (!zero) {
          pc += pc->operand;
          continue;
        }
        break;
      }
      case Ins::PushScope:
      op_PushScope:
        scopes_.push_scope();
        ++depth;
        ++pc;
        KESTREL_DISPATCH();
      case Ins::PopScope:
      op_PopScope:
        scopes_.pop_scope();
        --depth;
        // The value on top outlives the scope that made it and loses its flag on the way out.
        put(&sp[-1], sp[-1].number, 0);
        break;
      case Ins::Pop:
      op_Pop:
        --sp;
        break;
      case Ins::LoopStart:
      op_LoopStart:
        // Leaves a marker entry in the scope around the loop. LoopEnd removes it from the
        // innermost scope, so the scopes opened by the passes have to be gone by then.
        scopes_.upsert_innermost(loop_marker_).kind = EntryKind::Loop;
        break;
      case Ins::WhilePass:
      op_WhilePass : {
        // A body may report nothing at all; this is where such a loop can still be stopped.
        if (cancelled_between_passes()) [[unlikely]] {
          fail_cancelled(pc->node);
          goto error;
        }
        // The mark is pushed before the pass's scope, so restoring it also removes that scope. A
        // nonzero aux means the loop runs without marks, and the matching PassEnd must carry the
        // same choice, or it would pop somebody else's mark.
        if (pc->aux == 0) {
          Mark& mark = push_mark(MarkKind::Pass, window, depth, height(sp));
          mark.on_break = pc + pc->operand;
          mark.on_continue = pc + pc->target;
        }
        scopes_.push_scope();
        ++depth;
        break;
      }
      case Ins::PassEnd:
      op_PassEnd:
        // Undoes WhilePass in reverse after dropping the value the body left: first the scope,
        // then the depth, then the mark if one was pushed.
        --sp;
        scopes_.pop_scope();
        --depth;
        if (pc->aux == 0) marks_.pop_back();
        break;
      case Ins::LoopEnd:
      op_LoopEnd:
        scopes_.remove_innermost(loop_marker_);
        // A nonzero aux says that the loop leaves one more value on the stack, which has to go
        // with it.
        if (pc->aux != 0) --sp;
        break;
      case Ins::SeqOpen:
      op_SeqOpen:
        open_copy();
        break;
      case Ins::SeqAppend:
      op_SeqAppend:
        // The allowance is asked for before the element is stored, so a refusal leaves the copy
        // unchanged.
        if (!hold_values(1, pc->node)) [[unlikely]]
          goto error;
        seq_copies_.back().push_back(sp[-1]);
        --sp;
        break;
      case Ins::SeqCopy:
      op_SeqCopy : {
        const Outcome result = copy_seq(pc->node, window, seq_copies_.back());
        KESTREL_CHECK(result);
        break;
      }
      case Ins::SeqBad:
      op_SeqBad:
        fail_malformed("Unexpected Seq syntax ", pc->node);
        goto error;
      case Ins::ForInStart:
      op_ForInStart:
        // For an empty sequence neither the marker nor the position is set up, so the jump has to
        // land past the instructions that would take them away.
        if (seq_copies_.back().empty()) {
          pc += pc->operand;
          continue;
        }
        scopes_.upsert_innermost(loop_marker_).kind = EntryKind::Loop;
        // The position of the current element stays on the value stack for as long as the loop
        // runs; ForInPass and ForInNext find it on top.
        put(sp++, 0, 0);
        break;
      case Ins::ForInPass:
      op_ForInPass : {
        if (cancelled_between_passes()) [[unlikely]] {
          fail_cancelled(pc->node);
          goto error;
        }
        // The recorded height includes the position, so a break or continue finds it on top again
        // whatever the body had pushed.
        Mark& mark = push_mark(MarkKind::Pass, window, depth, height(sp));
        mark.on_break = pc + pc->operand;
        mark.on_continue = pc + pc->target;
        const auto position = static_cast<std::size_t>(sp[-1].number);
        // The element comes from the loop's own copy and not from a variable, so a body that
        // changes the sequence's variable does not disturb the pass under way.
        begin_for_in_pass(pc->node, seq_copies_.back()[position], position);
        ++depth;
        break;
      }
      case Ins::ForInAgain:
      op_ForInAgain : {
        // Between passes the sequence is built anew into the emptied copy. A break met while that
        // happens leaves this loop, which is why a mark is needed; it gets no continue target, as
        // unwind_jump does not stop a continue at an Again mark.
        Mark& mark = push_mark(MarkKind::Again, window, depth, height(sp));
        mark.on_break = pc + pc->operand;
        seq_copies_.back().clear();
        break;
      }
      case Ins::ForInNext:
      op_ForInNext : {
        marks_.pop_back();
        // The new position is compared with the size of the rebuilt copy, so a sequence that
        // shrank ends the loop early and one that grew prolongs it. From position 1, a copy of two
        // elements ends the loop and a copy of three gives another pass.
        const std::int32_t position = sp[-1].number + 1;
        put(&sp[-1], position, 0);
        if (static_cast<std::size_t>(position) < seq_copies_.back().size()) {
          pc += pc->operand;
          continue;
        }
        break;
      }
      case Ins::SeqClose:
      op_SeqClose:
        // The innermost copy belongs to this loop and goes with it; the loop as an expression then
        // has the value 0.
        seq_copies_.pop_back();
        put(sp++, 0, 0);
        break;
      case Ins::LoopNav:
      op_LoopNav : {
        const Outcome result = eval_loop_nav(pc->node, depth, window);
        KESTREL_CHECK(result);
        // The flow tells break from continue, and unwind_jump finds the loop it is meant for.
        jump = result.flow;
        goto jump;
      }
      case Ins::AssignFun:
      op_AssignFun : {
        const Outcome result = eval_assign_fun(pc->node, depth, window);
        KESTREL_CHECK(result);
        put(sp++, 0, 0);
        break;
      }
      case Ins::Return:
      op_Return:
      case Ins::End:
      op_End : {
        // The value is copied out before any stack is cut back. Inside a function both
        // instructions lead back to the caller; at the top level End finishes the run with
        // Flow::Normal, while Return gives Flow::Return and first drops the marks and inner scopes
        // still open.
        returned = sp[-1];
        if (pc->aux != 0) returned.flag = 0;
        if (pc->op == Ins::End && calls_ == 0) {
          hand_over();
          return {returned.number, returned.flag, Flow::Normal};
        }
        if (calls_ == 0) {
          marks_.clear();
          pop_scopes_to(1);
          hand_over();
          return {returned.number, returned.flag, Flow::Return};
        }
        goto return_to_caller;
      }
      case Ins::ReturnSimple:
      op_ReturnSimple : {
        // Only inside a function; the top level's return goes the general way.
        const Instruction* arg = pc + 1;
        // Going on with the next instruction is the general form: the argument at pc + 1 and the
        // return at pc[2] then run by themselves. Nothing has to be undone, because read_simple
        // had no effects.
        if (calls_ == 0 || !read_simple(scopes_, arg, window, returned)) [[unlikely]]
          break;
        if (pc->aux != 0) [[likely]] {
          // Here target and number hold the summed counts of the argument and the return. Without
          // aux they are added one by one, since a report in between may cancel the run.
          nodes += static_cast<std::uint32_t>(pc->target);
          reports += static_cast<std::uint32_t>(pc->number);
        } else {
          if (!count_simple(arg)) [[unlikely]]
            goto error;
          nodes += pc[2].count;
          reports += pc[2].reports;
        }
        goto return_to_caller;
      }
      case Ins::AssignSeq:
      op_AssignSeq : {
        const Code* code = pc->node;
        const std::int32_t existing = scopes_.find_innermost(code->name);
        // Only the innermost scope is looked at: an outer variable of this name is shadowed and is
        // no conflict. Assigning again to a sequence replaces its elements.
        if (existing != ScopeStack::k_none && scopes_.at(existing).kind != EntryKind::Seq) {
          fail_conflict("Assignment of `seq {}[]` conflicts with `{}` in same scope", existing,
                        code);
          goto error;
        }
        Binding& binding = scopes_.upsert_innermost(code->name);
        binding.kind = EntryKind::Seq;
        // The elements are moved out of the copy before it is popped, which spares a second copy
        // of the sequence.
        binding.values = std::move(seq_copies_.back());
        binding.span = code->span;
        seq_copies_.pop_back();
        put(sp++, 0, 0);
        break;
      }
      case Ins::SeqIndexFind:
      op_SeqIndexFind : {
        const std::int32_t target =
            indexed_sequence(pc->node, window, pc->aux != 0 ? IndexUse::Write : IndexUse::Read);
        if (target == ScopeStack::k_none) [[unlikely]]
          goto error;
        // Position and length go below the index that is evaluated next. The index rules are thus
        // applied to the length the sequence had before the index expression ran.
        put(sp++, target, 0);
        put(sp++, static_cast<std::int32_t>(scopes_.at(target).values.size()), 0);
        break;
      }
      case Ins::SeqIndexRefer:
      op_SeqIndexRefer : {
        const Code* code = pc->node;
        const std::int32_t target = indexed_sequence(code, window, IndexUse::Read);
        if (target == ScopeStack::k_none) [[unlikely]]
          goto error;
        ++nodes;
        const std::int32_t index_found = scopes_.find(code->a->name, window);
        if (index_found == ScopeStack::k_none || scopes_.at(index_found).kind != EntryKind::Number)
            [[unlikely]] {
          eval_refer(code->a, depth, window);
          goto error;
        }
        const std::int32_t index = scopes_.at(index_found).number;
        // The reference may be held here, because nothing between finding the sequence and reading
        // it runs any of the program.
        const std::vector<Value>& values = scopes_.at(target).values;
        std::int64_t position = index;
        // An index from 0 up to the last element is used directly. The others go through
        // apply_index_rules, which gives a position to use, or a negative number once the error is
        // recorded.
        if (index < 0 || static_cast<std::size_t>(index) >= values.size()) [[unlikely]] {
          position = apply_index_rules(index, values.size(), IndexUse::Read, code);
          if (position < 0) goto error;
        }
        *sp++ = values[static_cast<std::size_t>(position)];
        break;
      }
      case Ins::SeqIndexRead:
      op_SeqIndexRead : {
        // From the bottom, the stack holds the sequence's position, its length and the index.
        // Dropping two leaves the first slot for the result.
        const std::int32_t index = sp[-1].number;
        const auto length = static_cast<std::size_t>(sp[-2].number);
        const std::int32_t target = sp[-3].number;
        sp -= 2;
        const std::int64_t position = apply_index_rules(index, length, IndexUse::Read, pc->node);
        if (position < 0) [[unlikely]]
          goto error;
        // The index may have called a function that shortened the sequence.
        const std::vector<Value>& values = scopes_.at(target).values;
        // With length 3 at the start an index of 2 passes the rules, but if only one element is
        // left by now, the read would lie outside the vector.
        if (static_cast<std::size_t>(position) >= values.size()) [[unlikely]] {
          fail_index(position, values.size(), pc->node);
          goto error;
        }
        sp[-1] = values[static_cast<std::size_t>(position)];
        break;
      }
      case Ins::SeqIndexCheck:
      op_SeqIndexCheck : {
        // Replaces the index by the position it stands for, before the value to be written is
        // evaluated. A bad index therefore fails before the right side has any effect.
        Value& index = sp[-1];
        const auto length = static_cast<std::size_t>(sp[-2].number);
        const std::int64_t position =
            apply_index_rules(index.number, length, IndexUse::Write, pc->node);
        if (position < 0) [[unlikely]]
          goto error;
        put(&index, static_cast<std::int32_t>(position), 0);
        break;
      }
      case Ins::SeqIndexWrite:
      op_SeqIndexWrite : {
        // From the bottom, the stack holds the sequence's position, its length, the checked
        // position and the new value. The length is not used again, because the right side may
        // have changed the sequence since; the present size decides below.
        const Value value = sp[-1];
        const auto position = static_cast<std::size_t>(sp[-2].number);
        const std::int32_t target = sp[-4].number;
        sp -= 3;
        std::vector<Value>& values = scopes_.modify(target).values;
        if (position >= values.size()) [[unlikely]] {
          fail_index(static_cast<std::int64_t>(position), values.size(), pc->node);
          goto error;
        }
        values[position] = value;
        // An indexed write has the value 0, not the value written.
        put(&sp[-1], 0, 0);
        break;
      }
      case Ins::LineEnter:
      op_LineEnter : {
        // Drops what the line before left on the stack, if aux says so, which spares a Pop between
        // lines.
        sp -= pc->aux;
        const auto line_depth = static_cast<std::uint32_t>(pc->operand);
        // The larger of the two depths is tested, before any scope is added, so a line that is
        // itself too deep fails without building the scopes first. A depth equal to the limit
        // still passes.
        if (std::max(line_depth, depth) > stack_limit_) [[unlikely]] {
          error_ = LangError{"stack overflow", SourceSpan{}, ErrorStage::Interpreter};
          // The error starts without a span. When the line names no node to adopt one from,
          // unwind_error gives it that of the innermost call.
          if (pc->adopt != nullptr) set_error_span(pc->adopt);
          goto error;
        }
        if (line_depth > depth) [[unlikely]] {
          // A line deeper than the scopes around it (a tree the parser never builds) gets
          // empty scopes up to its depth.
          push_mark(MarkKind::DeepLine, window, depth, height(sp)).node = pc->node;
          while (depth < line_depth) {
            scopes_.push_scope();
            ++depth;
          }
        }
        ++pc;
        KESTREL_DISPATCH();
      }
      case Ins::LineExit:
      op_LineExit:
      case Ins::LineNext:
      op_LineNext:
        // Comparing the node makes sure that only the line that pushed the DeepLine mark takes it
        // off; the lines nested in it leave it alone.
        if (!marks_.empty() && marks_.back().kind == MarkKind::DeepLine &&
            marks_.back().node == pc->node) [[unlikely]] {
          pop_scopes_to(marks_.back().scopes);
          depth = marks_.back().depth;
          marks_.pop_back();
        }
        if (pc->op == Ins::LineNext) {
          // The next line's LineEnter, reached without a dispatch of its own.
          ++pc;
          nodes += pc->count;
          reports += pc->reports;
          goto op_LineEnter;
        }
        ++pc;
        KESTREL_DISPATCH();
      case Ins::CallBegin:
      op_CallBegin : {
        const Code* code = pc->node;
        const std::int32_t found = scopes_.find(code->name, window);
        const EntryKind kind =
            found == ScopeStack::k_none ? EntryKind::Loop : scopes_.at(found).kind;
        // The mark goes on before the callee is judged, so unwind_error also gives a call to a
        // missing or uncallable name its notice. The Loop kind chosen for a missing name only
        // serves to fail both tests below.
        push_call_mark(kind, found, code, window, depth, height(sp));
        if (kind == EntryKind::Function || kind == EntryKind::External) [[likely]]
          break;
        if (kind == EntryKind::Builtin) {
          // The operand leads to the built-in form of the call. Zero means that none was compiled
          // for this name, and jumping by it would run this instruction forever.
          if (pc->operand == 0) tessarine::platform::fatal("built-in under another name");
          pc += pc->operand;
          continue;
        }
        if (found == ScopeStack::k_none) {
          fail_not_found(code->name, window, code);
        } else {
          fail_entry("Invalid reference to non callable `{}`", code->name, code);
        }
        goto error;
      }
      case Ins::ArgSeqBegin:
      op_ArgSeqBegin:
        // Only a function of the program takes a sequence as an argument; for the other callee
        // left at this point, External, the literal is a syntax error.
        if (marks_.back().callee != EntryKind::Function) {
          ++evaluated_nodes_;
          eval_malformed(pc->node, depth, window);
          goto error;
        }
        open_copy();
        break;
      case Ins::ArgSeqEnd:
      op_ArgSeqEnd:
        // The argument refers to its elements by index in pending_seqs_, so the index has to be
        // taken before the push: with two sequences pending it is 2. The two lists grow in step,
        // and a change in this order would make arguments point at the wrong sequence.
        pending_.push_back(
            {EntryKind::Seq, 0, 0, static_cast<std::uint32_t>(pending_seqs_.size()), 0});
        pending_seqs_.push_back(std::move(seq_copies_.back()));
        seq_copies_.pop_back();
        break;
      case Ins::ArgRef:
      op_ArgRef:
        if (marks_.back().callee != EntryKind::Function) {
          ++evaluated_nodes_;
          eval_malformed(pc->node, depth, window);
          goto error;
        } else {
          const Outcome result = pend_ref_argument(marks_.back().node, pc->node, window);
          KESTREL_CHECK(result);
        }
        break;
      case Ins::ArgNumber:
      op_ArgNumber : {
        const Value value = sp[-1];
        --sp;
        // Arguments of a function wait in pending_ because sequences may stand among them; an
        // external function gets plain values in number_args_.
        if (marks_.back().callee == EntryKind::Function) {
          pending_.push_back({EntryKind::Number, value.flag, value.number, 0, 0});
        } else {
          number_args_.push_back(value);
        }
        break;
      }
      case Ins::CallDispatch:
      op_CallDispatch:
        if (marks_.back().callee == EntryKind::Function) {
          KESTREL_SAVE();
          const Instruction* entry = enter_compiled(pc, CallArguments::Pending);
          KESTREL_LOAD();
          if (entry == nullptr) goto error;
          // The callee's first instruction has not run yet, so the loop is continued rather than
          // left through the step at the bottom.
          pc = entry;
          continue;
        } else {
          const Outcome result = send_external(pc->node);
          KESTREL_CHECK(result);
          put(sp++, result.number, result.flag);
        }
        break;
      case Ins::CallValues:
      op_CallValues:
        if (marks_.back().callee == EntryKind::Function) [[likely]] {
          const Code* code = pc->node;
          // In this mode the report is one more count and cannot cancel the run.
          if (quiet) {
            ++reports;
          } else if (report(code)) [[unlikely]] {
            sp -= pc->aux;
            fail_cancelled(code);
            goto error;
          }
          Mark& call = marks_.back();
          const Binding& callee = scopes_.at(call.found);
          if (callee.kind != EntryKind::Function || callee.key != code->name) [[unlikely]] {
            tessarine::platform::fatal(
                "called function vanished while its arguments were evaluated");
          }
          // Both are read before push_scope, after which the reference to the callee's entry must
          // not be used.
          const Code* function = callee.function;
          const std::uint32_t def_scope = callee.scope;
          // The call's mark keeps the caller's window, depth and scopes; its return goes on
          // after its CallFinish.
          call.on_break = pc + 1;
          ++calls_;
          scopes_.push_scope();
          // The arguments on the stack become the frame's first entries.
          sp -= pc->aux;
          if (function->distinct_params) [[likely]] {
            // Surplus arguments are ignored and parameters without one stay unbound: three
            // parameters and two arguments bind the first two. Adding without a lookup is right
            // only while the names differ, hence the test of distinct_params.
            const std::size_t bound = std::min<std::size_t>(function->params.size(), pc->aux);
            for (std::size_t i = 0; i < bound; ++i) {
              scopes_.add_number(function->params[i], sp[i].number, sp[i].flag, function->span);
            }
          } else {
            bind_numbers(function, sp, pc->aux);
          }
          if (!hold_frame(code)) [[unlikely]]
            goto error;
          ++depth;
          window = Window{def_scope, depth};
          // Room is made only after the arguments are dropped from the stack, so it is counted
          // from where the body starts to push.
          make_room(function->room);
          pc = function->entry;
          goto enter_body;
        } else {
          // A game function takes its arguments as ArgNumber leaves them.
          sp -= pc->aux;
          // The values are appended, as calls further out may have arguments of their own waiting
          // below.
          number_args_.insert(number_args_.end(), sp, sp + pc->aux);
          const Outcome result = send_external(pc->node);
          KESTREL_CHECK(result);
          put(sp++, result.number, result.flag);
        }
        break;
      case Ins::CallFinish:
      op_CallFinish:
        // Reached by calls that did not enter a compiled body. The return from a function pops the
        // mark and gives the notice itself, then goes on behind this instruction.
        marks_.pop_back();
        notice_call(pc->node);
        break;
      case Ins::CallSimple:
      op_CallSimple : {
        // Everything that could fail before the callee's frame exists is looked at first,
        // without effects: when any of it would fail, the general form after this does it.
        const Instruction* begin = pc + 1;
        // The layout is fixed: this instruction, CallBegin, the argument, CallValues and
        // CallFinish follow each other. Both the fallback to pc + 1 and the return address below
        // depend on it.
        const Instruction* arg = pc + 2;
        const Instruction* values = pc + 3;
        const Code* code = begin->node;
        const std::int32_t found = scopes_.find(code->name, window);
        if (found == ScopeStack::k_none) [[unlikely]]
          break;
        const Binding& callee = scopes_.at(found);
        Value argument;
        // The argument is read while the caller's window still holds. A break here goes on with
        // CallBegin, and nothing has been changed yet that it would have to undo.
        if (callee.kind != EntryKind::Function || !read_simple(scopes_, arg, window, argument))
            [[unlikely]] {
          break;
        }
        const Code* function = callee.function;
        const std::uint32_t def_scope = callee.scope;
        push_call_mark(EntryKind::Function, found, code, window, depth, height(sp)).on_break =
            values + 1;  // the CallFinish, which the return passes over
        if (pc->aux != 0) [[likely]] {
          // Reports only counted: nothing can come between the counts.
          nodes += static_cast<std::uint32_t>(pc->target);
          reports += static_cast<std::uint32_t>(pc->number);
        } else {
          // CallBegin, the argument, CallValues.
          nodes += begin->count;
          reports += begin->reports;
          if (!count_simple(arg)) [[unlikely]]
            goto error;
          nodes += values->count;
          reports += values->reports;
          if (quiet) {
            ++reports;
          } else if (report(code)) [[unlikely]] {
            fail_cancelled(code);
            goto error;
          }
        }
        ++calls_;
        scopes_.push_scope();
        if (function->distinct_params) [[likely]] {
          // A function without parameters simply drops the argument.
          if (!function->params.empty()) {
            scopes_.add_number(function->params[0], argument.number, argument.flag, function->span);
          }
        } else {
          bind_numbers(function, &argument, 1);
        }
        if (!hold_frame(code)) [[unlikely]]
          goto error;
        ++depth;
        window = Window{def_scope, depth};
        make_room(function->room);
        pc = function->entry;
        goto enter_body;
      }
      case Ins::BuiltinApply:
      op_BuiltinApply:
        // The result goes into the free slot above the stack, which becomes a value only when sp
        // is stepped on Done. Done also jumps over the instructions that would build the literal,
        // while Literal goes on into them.
        switch (builtin_apply(pc->node, window, sp[0])) {
          case BuiltinStep::Done:
            ++sp;
            pc += pc->operand;
            continue;
          case BuiltinStep::Failed:
            goto error;
          case BuiltinStep::Literal:
            break;
        }
        break;
      case Ins::BuiltinCall:
      op_BuiltinCall : {
        Value second;
        // A nonzero aux says that the second argument was evaluated onto the stack; otherwise an
        // unused Value is passed.
        if (pc->aux != 0) second = *--sp;
        const Outcome result = call_builtin(pc->node, window, second);
        KESTREL_CHECK(result);
        put(sp++, result.number, result.flag);
        // This instruction ends the call itself, mark and notice included. BuiltinFinish below
        // leaves the mark to what follows it. On failure the mark stays, so that unwind_error
        // gives the notice.
        marks_.pop_back();
        notice_call(pc->node);
        break;
      }
      case Ins::BuiltinFinish:
      op_BuiltinFinish : {
        const Outcome result = finish_literal_builtin(pc->node, window);
        KESTREL_CHECK(result);
        put(sp++, result.number, result.flag);
        break;
      }
      case Ins::Gosub:
      op_Gosub:
        // The address to come back to is the instruction after this one; each Ret takes the
        // newest, so these stretches can nest. A jump out of one skips its Ret, which is why
        // restore cuts gosubs_ back as well.
        gosubs_.push_back(pc + 1);
        pc += pc->operand;
        continue;
      case Ins::Ret:
      op_Ret:
        pc = gosubs_.back();
        gosubs_.pop_back();
        continue;
    }
    ++pc;
    goto dispatch;

  enter_body:
    // A body's first line at the body's own depth, within the limit, needs nothing of its
    // LineEnter but its counts; any other goes through it.
    if (pc->op == Ins::LineEnter && pc->aux == 0 &&
        static_cast<std::uint32_t>(pc->operand) <= depth && depth <= stack_limit_) [[likely]] {
      nodes += pc->count;
      reports += pc->reports;
      ++pc;
    }
    KESTREL_DISPATCH();

  return_to_caller : {
    // `returned` goes back to the caller of the innermost call.
    while (marks_.back().kind != MarkKind::Call) marks_.pop_back();
    // Marks of loops that the callee left by returning have been popped above, so this is the
    // innermost call. The reference is used until the mark is popped further down.
    const Mark& call = marks_.back();
    pop_scopes_to(call.scopes);
    // The height was taken before the call, so arguments and half-finished values of the callee
    // vanish, and the result takes their place.
    sp = values_ + call.values;
    *sp++ = returned;
    // The call's end is noticed here; its CallFinish is passed over.
    pc = call.on_break + 1;
    window = call.window;
    depth = call.depth;
    --calls_;
    // The node is kept apart because its mark is gone by the time of the notice.
    const Code* finished = call.node;
    marks_.pop_back();
    notice_call(finished);
    KESTREL_DISPATCH();
  }

  jump:
    // unwind_jump cuts the scopes and value stack back to the loop's and returns where to go on.
    KESTREL_SAVE();
    pc = unwind_jump(jump);
    KESTREL_LOAD();
    // No loop was open, so the run ends with the break or continue as its flow, for the caller to
    // judge.
    if (pc == nullptr) {
      hand_over();
      return {0, 0, jump};
    }
    continue;

  error:
    // The counts are handed over first, since unwind_error gives its notices directly to the
    // hooks.
    hand_over();
    return unwind_error();
  }
#pragma GCC diagnostic pop
#undef KESTREL_CHECK
#undef KESTREL_DISPATCH
#undef KESTREL_SAVE
#undef KESTREL_LOAD
}

#undef KESTREL_MACHINE_LOOP

}  // namespace kestrel
