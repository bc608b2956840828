// The loop that runs the compiled form: one dispatch per instruction, the values on a stack of
// their own, user function calls as frames in a reused block, and break, continue, return and
// errors unwound through marks instead of native frames. Everything the game sees (reports,
// call notices, scopes, errors and their spans, node counts) comes in the order and form the
// tree walk gives. Runs on the run's own thread.
#include "interpreter_machine.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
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
constexpr std::size_t k_initial_marks = 64;

// A value made in a register and stored with one write: a value stored field by field and read
// back whole at once stalls the processor on every push.
[[gnu::always_inline]] inline Value make_value(std::int32_t number, std::uint8_t flag) {
  const std::uint64_t bits =
      static_cast<std::uint32_t>(number) | (static_cast<std::uint64_t>(flag) << 32);
  return std::bit_cast<Value>(bits);
}

}  // namespace

Interpreter::Mark& Interpreter::push_mark(MarkKind kind, Window window, std::uint32_t depth,
                                          std::uint32_t values) {
  if (marks_.size() == marks_.capacity()) [[unlikely]]
    marks_.reserve(marks_.size() * 2);
  Mark& mark = marks_.emplace_back();
  mark.kind = kind;
  mark.window = window;
  mark.depth = depth;
  mark.scopes = static_cast<std::uint32_t>(scopes_.scope_count());
  mark.values = values;
  mark.frames = static_cast<std::uint32_t>(frames_.size());
  mark.seq_copies = static_cast<std::uint32_t>(seq_copies_.size());
  mark.pending = static_cast<std::uint32_t>(pending_.size());
  mark.number_args = static_cast<std::uint32_t>(number_args_.size());
  mark.gosubs = static_cast<std::uint32_t>(gosubs_.size());
  return mark;
}

void Interpreter::pop_scopes_to(std::size_t count) {
  while (scopes_.scope_count() > count) scopes_.pop_scope();
}

void Interpreter::restore(const Mark& mark) {
  pop_scopes_to(mark.scopes);
  frames_.resize(mark.frames);
  seq_copies_.resize(mark.seq_copies);
  drop_pending(mark.pending);
  number_args_.resize(mark.number_args);
  gosubs_.resize(mark.gosubs);
}

Interpreter::Outcome Interpreter::unwind_error() {
  while (!marks_.empty()) {
    const Mark& mark = marks_.back();
    if (mark.kind == MarkKind::Call) {
      hooks_.notice_call(*mark.node->node);
      if (error_.span.is_missing()) set_error_span(mark.node);
    }
    marks_.pop_back();
  }
  frames_.clear();
  pop_scopes_to(1);
  return {0, 0, Flow::Error};
}

const Instruction* Interpreter::unwind_jump(Flow flow, Window& window, std::uint32_t& depth,
                                            Value*& sp) {
  while (!marks_.empty()) {
    const Mark mark = marks_.back();
    marks_.pop_back();
    switch (mark.kind) {
      case MarkKind::Call:
        hooks_.notice_call(*mark.node->node);
        break;
      case MarkKind::Pass:
      case MarkKind::Again:
        if (flow == Flow::Break || mark.kind == MarkKind::Pass) {
          restore(mark);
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
  frames_.clear();
  pop_scopes_to(1);
  return nullptr;
}

const Instruction* Interpreter::enter_compiled(const Instruction* pc, Window& window,
                                               std::uint32_t& depth, Value*& sp) {
  const Code* code = pc->node;
  const std::size_t base = pending_.size() - code->list.size();
  if (report(code)) [[unlikely]] {
    drop_pending(base);
    fail_cancelled(code);
    return nullptr;
  }
  const std::int32_t found = marks_.back().found;
  if (scopes_.at(found).kind != EntryKind::Function || scopes_.at(found).key != code->name)
      [[unlikely]] {
    tessarine::platform::fatal("called function vanished while its arguments were evaluated");
  }
  const Code* function = scopes_.at(found).function;
  const std::uint32_t def_scope = scopes_.at(found).scope;

  frames_.push_back({pc + 1, window, depth, static_cast<std::uint32_t>(scopes_.scope_count())});
  scopes_.push_scope();
  bind_arguments(function, base);
  depth += 1;
  window = Window{def_scope, depth};
  const detail::Unit& unit = units_[function->unit];
  reserve_values(sp, unit);
  return unit.data();
}

void Interpreter::reserve_values(Value*& sp, const detail::Unit& unit) {
  // An instruction pushes at most two values and a loop pass leaves the height as it found it,
  // so a unit never grows the stack by more than twice its length.
  const std::size_t used = height(sp);
  const std::size_t needed = used + 2 * unit.size() + 2;
  if (needed <= stack_.size()) [[likely]]
    return;
  stack_.resize(std::max(needed, stack_.size() * 2));
  values_ = stack_.data();
  sp = values_ + used;
}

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
  if (code->list[0]->op != Op::Seq) {
    const Outcome result = finish_builtin(code, window, nullptr);
    if (result.flow != Flow::Normal) return BuiltinStep::Failed;
    result_value = make_value(result.number, result.flag);
    return BuiltinStep::Done;
  }
  open_copy();
  return BuiltinStep::Literal;
}

Interpreter::Outcome Interpreter::run_compiled(const Code* root) {
  const bool quiet = hooks_.counts_only();
  units_ = detail::compile_units(codes_, root, builtins_,
                                 quiet ? detail::Reports::Counted : detail::Reports::Sent);
  stack_.resize(k_initial_values);
  values_ = stack_.data();
  Value* sp = values_;
  reserve_values(sp, units_[0]);
  marks_.reserve(k_initial_marks);
  frames_.reserve(k_initial_marks);
  const Instruction* pc = units_[0].data();
  Window window{0, 0};
  std::uint32_t depth = 0;
  Flow jump = Flow::Break;
  // Counted in registers, handed over when the run ends; nothing reads them before.
  std::uint64_t nodes = 0;
  std::uint64_t reports = 0;
  const auto hand_over = [&] {
    evaluated_nodes_ += nodes;
    hooks_.add_counted_reports(reports);
  };

  // Helpers' outcomes: an error unwinds the run.
#define KESTREL_CHECK(outcome)                    \
  if ((outcome).flow == Flow::Error) [[unlikely]] \
    goto error;

  for (;;) {
    const Instruction& in = *pc;
    nodes += in.count;
    reports += in.reports;
    switch (in.op) {
      case Ins::Count:
        break;
      case Ins::Push:
        *sp++ = (make_value(in.operand, 0));
        break;
      case Ins::Refer: {
        const std::int32_t found = scopes_.find(in.node->name, window);
        if (found != ScopeStack::k_none) [[likely]] {
          const Binding& binding = scopes_.at(found);
          if (binding.kind == EntryKind::Number) [[likely]] {
            *sp++ = (make_value(binding.number, binding.flag));
            break;
          }
        }
        eval_refer(in.node, depth, window);
        goto error;
      }
      case Ins::Malformed:
        eval_malformed(in.node, depth, window);
        goto error;
      case Ins::Report:
        if (report(in.node)) [[unlikely]] {
          fail_cancelled(in.node);
          goto error;
        }
        break;
      case Ins::ArithRefNum: {
        const Code* code = in.node;
        if (in.aux == 0 && report(code)) [[unlikely]] {
          fail_cancelled(code);
          goto error;
        }
        ++nodes;
        const std::int32_t found = scopes_.find(code->a->name, window);
        if (found == ScopeStack::k_none || scopes_.at(found).kind != EntryKind::Number)
            [[unlikely]] {
          eval_refer(code->a, depth, window);
          goto error;
        }
        ++nodes;
        *sp++ = (make_value(scopes_.at(found).number, 0));
        *sp++ = (make_value(code->b->number, 0));
        [[fallthrough]];
      }
      case Ins::Arith: {
        const Value right = sp[-1];
        --sp;
        Value& left = sp[-1];
        std::int32_t result = 0;
        bool overflow = false;
        switch (in.node->op) {
          case Op::Add:
            overflow = __builtin_add_overflow(left.number, right.number, &result);
            break;
          case Op::Sub:
            overflow = __builtin_sub_overflow(left.number, right.number, &result);
            break;
          case Op::Mul:
            overflow = __builtin_mul_overflow(left.number, right.number, &result);
            break;
          case Op::Gt:
            result = left.number > right.number ? 1 : 0;
            break;
          case Op::GtEq:
            result = left.number >= right.number ? 1 : 0;
            break;
          case Op::Lt:
            result = left.number < right.number ? 1 : 0;
            break;
          case Op::LtEq:
            result = left.number <= right.number ? 1 : 0;
            break;
          default:
            result = left.number == right.number ? 1 : 0;
            break;
        }
        if (overflow) [[unlikely]] {
          fail("overflow", in.node);
          goto error;
        }
        left = make_value(result, 0);
        break;
      }
      case Ins::DivCheck:
        if (sp[-1].number == 0) [[unlikely]] {
          fail("Cannot divide by zero", in.node);
          goto error;
        }
        break;
      case Ins::Div: {
        const Value left = sp[-1];
        --sp;
        Value& right = sp[-1];
        if (left.number == std::numeric_limits<std::int32_t>::min() && right.number == -1) {
          fail("overflow", in.node);
          goto error;
        }
        right = make_value(
            in.node->op == Op::Div ? left.number / right.number : left.number % right.number, 0);
        break;
      }
      case Ins::JumpAnd:
        if (sp[-1].number == 0) {
          sp[-1] = make_value(0, 0);
          pc += in.operand;
          continue;
        }
        --sp;
        break;
      case Ins::JumpOr:
        if (sp[-1].number != 0) {
          pc += in.operand;
          continue;
        }
        --sp;
        break;
      case Ins::Unary: {
        Value& operand = sp[-1];
        if (in.node->op == Op::Not) {
          operand = make_value(operand.number == 0 ? 1 : 0, 0);
        } else {
          // The one operation that wraps: the negation of the smallest number is itself.
          operand = make_value(
              static_cast<std::int32_t>(0U - static_cast<std::uint32_t>(operand.number)), 0);
        }
        break;
      }
      case Ins::Assign: {
        Value& value = sp[-1];
        Binding& binding = scopes_.upsert_innermost(in.node->name);
        if (binding.kind == EntryKind::Seq) binding.values = {};
        binding.kind = EntryKind::Number;
        binding.flag = value.flag;
        binding.number = value.number;
        binding.span = in.node->span;
        value = make_value(value.number, 0);
        break;
      }
      case Ins::ReassignFind: {
        const std::int32_t found = scopes_.find(in.node->name, window);
        if (found == ScopeStack::k_none) [[unlikely]] {
          fail_reassign_not_found(window, in.node);
          goto error;
        }
        *sp++ = (make_value(found, 0));
        break;
      }
      case Ins::ReassignSet: {
        const Value value = sp[-1];
        --sp;
        Binding& binding = scopes_.modify(sp[-1].number);
        if (binding.key != in.node->name) [[unlikely]] {
          tessarine::platform::fatal("assigned entry moved away");
        }
        if (binding.kind != EntryKind::Number) [[unlikely]] {
          if (binding.kind == EntryKind::Seq) binding.values = {};
          if (binding.kind != EntryKind::Seq && binding.kind != EntryKind::Function) {
            binding.span = in.node->span;
          }
          binding.kind = EntryKind::Number;
        }
        binding.flag = value.flag;
        binding.number = value.number;
        sp[-1] = make_value(value.number, 0);
        break;
      }
      case Ins::Jump:
        pc += in.operand;
        continue;
      case Ins::JumpIfFalse: {
        const bool zero = sp[-1].number == 0;
        --sp;
        if (zero) {
          pc += in.operand;
          continue;
        }
        break;
      }
      case Ins::JumpIfTrue: {
        const bool zero = sp[-1].number == 0;
        --sp;
        if (!zero) {
          pc += in.operand;
          continue;
        }
        break;
      }
      case Ins::PushScope:
        scopes_.push_scope();
        ++depth;
        break;
      case Ins::PopScope:
        scopes_.pop_scope();
        --depth;
        sp[-1] = make_value(sp[-1].number, 0);
        break;
      case Ins::Pop:
        --sp;
        break;
      case Ins::LoopStart:
        scopes_.upsert_innermost(loop_marker_).kind = EntryKind::Loop;
        break;
      case Ins::WhilePass: {
        // A body may report nothing at all; this is where such a loop can still be stopped.
        if (cancelled_between_passes()) [[unlikely]] {
          fail_cancelled(in.node);
          goto error;
        }
        Mark& mark = push_mark(MarkKind::Pass, window, depth, height(sp));
        mark.on_break = pc + in.operand;
        mark.on_continue = pc + in.target;
        scopes_.push_scope();
        ++depth;
        break;
      }
      case Ins::PassEnd:
        --sp;
        scopes_.pop_scope();
        --depth;
        marks_.pop_back();
        break;
      case Ins::LoopEnd:
        scopes_.remove_innermost(loop_marker_);
        if (in.aux != 0) --sp;
        break;
      case Ins::SeqOpen:
        open_copy();
        break;
      case Ins::SeqAppend:
        seq_copies_.back().push_back(sp[-1]);
        --sp;
        break;
      case Ins::SeqCopy: {
        const Outcome result = copy_seq(in.node, window, seq_copies_.back());
        KESTREL_CHECK(result);
        break;
      }
      case Ins::SeqBad:
        fail_malformed("Unexpected Seq syntax ", in.node);
        goto error;
      case Ins::ForInStart:
        if (seq_copies_.back().empty()) {
          pc += in.operand;
          continue;
        }
        scopes_.upsert_innermost(loop_marker_).kind = EntryKind::Loop;
        *sp++ = (make_value(0, 0));
        break;
      case Ins::ForInPass: {
        if (cancelled_between_passes()) [[unlikely]] {
          fail_cancelled(in.node);
          goto error;
        }
        Mark& mark = push_mark(MarkKind::Pass, window, depth, height(sp));
        mark.on_break = pc + in.operand;
        mark.on_continue = pc + in.target;
        const auto position = static_cast<std::size_t>(sp[-1].number);
        begin_for_in_pass(in.node, seq_copies_.back()[position], position);
        ++depth;
        break;
      }
      case Ins::ForInAgain: {
        Mark& mark = push_mark(MarkKind::Again, window, depth, height(sp));
        mark.on_break = pc + in.operand;
        seq_copies_.back().clear();
        break;
      }
      case Ins::ForInNext: {
        marks_.pop_back();
        const std::int32_t position = sp[-1].number + 1;
        sp[-1] = make_value(position, 0);
        if (static_cast<std::size_t>(position) < seq_copies_.back().size()) {
          pc += in.operand;
          continue;
        }
        break;
      }
      case Ins::SeqClose:
        seq_copies_.pop_back();
        *sp++ = (make_value(0, 0));
        break;
      case Ins::LoopNav: {
        const Outcome result = eval_loop_nav(in.node, depth, window);
        KESTREL_CHECK(result);
        jump = result.flow;
        goto jump;
      }
      case Ins::AssignFun: {
        const Outcome result = eval_assign_fun(in.node, depth, window);
        KESTREL_CHECK(result);
        *sp++ = (make_value(0, 0));
        break;
      }
      case Ins::Return:
      case Ins::End: {
        Value value = sp[-1];
        if (in.aux != 0) value.flag = 0;
        if (in.op == Ins::End && frames_.empty()) {
          hand_over();
          return {value.number, value.flag, Flow::Normal};
        }
        if (frames_.empty()) {
          marks_.clear();
          pop_scopes_to(1);
          hand_over();
          return {value.number, value.flag, Flow::Return};
        }
        while (marks_.back().kind != MarkKind::Call) marks_.pop_back();
        const Frame& frame = frames_.back();
        pop_scopes_to(frame.scopes);
        sp = values_ + marks_.back().values;
        *sp++ = value;
        pc = frame.resume;
        window = frame.window;
        depth = frame.depth;
        frames_.pop_back();
        continue;
      }
      case Ins::AssignSeq: {
        const Code* code = in.node;
        const std::int32_t existing = scopes_.find_innermost(code->name);
        if (existing != ScopeStack::k_none && scopes_.at(existing).kind != EntryKind::Seq) {
          fail_conflict("Assignment of `seq {}[]` conflicts with `{}` in same scope", existing,
                        code);
          goto error;
        }
        Binding& binding = scopes_.upsert_innermost(code->name);
        binding.kind = EntryKind::Seq;
        binding.values = std::move(seq_copies_.back());
        binding.span = code->span;
        seq_copies_.pop_back();
        *sp++ = (make_value(0, 0));
        break;
      }
      case Ins::SeqIndexFind: {
        const Code* code = in.node;
        const std::int32_t found = scopes_.find(code->name, window);
        if (found == ScopeStack::k_none) [[unlikely]] {
          fail_not_found(code->name, window, code);
          goto error;
        }
        const std::int32_t target = resolve_seq(found);
        if (scopes_.at(target).kind != EntryKind::Seq) [[unlikely]] {
          fail_entry_display(in.aux != 0
                                 ? "Invalid sequence index reassignment to non-sequence `{}`"
                                 : "Invalid sequence index reference to non-sequence `{}`",
                             target, code);
          goto error;
        }
        *sp++ = (make_value(target, 0));
        *sp++ = (
            make_value(static_cast<std::int32_t>(scopes_.at(target).values.size()), 0));
        break;
      }
      case Ins::SeqIndexRead: {
        const std::int32_t index = sp[-1].number;
        const auto length = static_cast<std::size_t>(sp[-2].number);
        const std::int32_t target = sp[-3].number;
        sp -= 2;
        const std::int64_t position = apply_index_rules(index, length, IndexUse::Read, in.node);
        if (position < 0) [[unlikely]]
          goto error;
        // The index may have called a function that shortened the sequence.
        const std::vector<Value>& values = scopes_.at(target).values;
        if (static_cast<std::size_t>(position) >= values.size()) [[unlikely]] {
          fail_index(position, values.size(), in.node);
          goto error;
        }
        sp[-1] = values[static_cast<std::size_t>(position)];
        break;
      }
      case Ins::SeqIndexCheck: {
        Value& index = sp[-1];
        const auto length = static_cast<std::size_t>(sp[-2].number);
        const std::int64_t position =
            apply_index_rules(index.number, length, IndexUse::Write, in.node);
        if (position < 0) [[unlikely]]
          goto error;
        index = make_value(static_cast<std::int32_t>(position), 0);
        break;
      }
      case Ins::SeqIndexWrite: {
        const Value value = sp[-1];
        const auto position = static_cast<std::size_t>(sp[-2].number);
        const std::int32_t target = sp[-4].number;
        sp -= 3;
        std::vector<Value>& values = scopes_.modify(target).values;
        if (position >= values.size()) [[unlikely]] {
          fail_index(static_cast<std::int64_t>(position), values.size(), in.node);
          goto error;
        }
        values[position] = value;
        sp[-1] = make_value(0, 0);
        break;
      }
      case Ins::LineEnter: {
        const auto line_depth = static_cast<std::uint32_t>(in.operand);
        if (std::max(line_depth, depth) > stack_limit_) [[unlikely]] {
          error_ = LangError{"stack overflow", SourceSpan{}, ErrorStage::Interpreter};
          if (in.adopt != nullptr) set_error_span(in.adopt);
          goto error;
        }
        if (line_depth > depth) [[unlikely]] {
          // A line deeper than the scopes around it (a tree the parser never builds) gets
          // empty scopes up to its depth.
          push_mark(MarkKind::DeepLine, window, depth, height(sp)).node = in.node;
          while (depth < line_depth) {
            scopes_.push_scope();
            ++depth;
          }
        }
        break;
      }
      case Ins::LineExit:
        if (!marks_.empty() && marks_.back().kind == MarkKind::DeepLine &&
            marks_.back().node == in.node) [[unlikely]] {
          pop_scopes_to(marks_.back().scopes);
          depth = marks_.back().depth;
          marks_.pop_back();
        }
        break;
      case Ins::CallBegin: {
        const Code* code = in.node;
        const std::int32_t found = scopes_.find(code->name, window);
        const EntryKind kind =
            found == ScopeStack::k_none ? EntryKind::Loop : scopes_.at(found).kind;
        Mark& mark = push_mark(MarkKind::Call, window, depth, height(sp));
        mark.node = code;
        mark.found = found;
        mark.callee = kind;
        if (kind == EntryKind::Function || kind == EntryKind::External) [[likely]]
          break;
        if (kind == EntryKind::Builtin) {
          if (in.operand == 0) tessarine::platform::fatal("built-in under another name");
          pc += in.operand;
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
        if (marks_.back().callee != EntryKind::Function) {
          ++evaluated_nodes_;
          eval_malformed(in.node, depth, window);
          goto error;
        }
        open_copy();
        break;
      case Ins::ArgSeqEnd:
        pending_.push_back(
            {EntryKind::Seq, 0, 0, static_cast<std::uint32_t>(pending_seqs_.size()), 0});
        pending_seqs_.push_back(std::move(seq_copies_.back()));
        seq_copies_.pop_back();
        break;
      case Ins::ArgRef:
        if (marks_.back().callee != EntryKind::Function) {
          ++evaluated_nodes_;
          eval_malformed(in.node, depth, window);
          goto error;
        } else {
          const Outcome result = pend_ref_argument(marks_.back().node, in.node, window);
          KESTREL_CHECK(result);
        }
        break;
      case Ins::ArgNumber: {
        const Value value = sp[-1];
        --sp;
        if (marks_.back().callee == EntryKind::Function) {
          pending_.push_back({EntryKind::Number, value.flag, value.number, 0, 0});
        } else {
          number_args_.push_back(value);
        }
        break;
      }
      case Ins::CallDispatch:
        if (marks_.back().callee == EntryKind::Function) {
          const Instruction* entry = enter_compiled(pc, window, depth, sp);
          if (entry == nullptr) goto error;
          pc = entry;
          continue;
        } else {
          const Outcome result = send_external(in.node);
          KESTREL_CHECK(result);
          *sp++ = (make_value(result.number, result.flag));
        }
        break;
      case Ins::CallFinish:
        marks_.pop_back();
        hooks_.notice_call(*in.node->node);
        break;
      case Ins::BuiltinApply:
        switch (builtin_apply(in.node, window, sp[0])) {
          case BuiltinStep::Done:
            ++sp;
            pc += in.operand;
            continue;
          case BuiltinStep::Failed:
            goto error;
          case BuiltinStep::Literal:
            break;
        }
        break;
      case Ins::BuiltinFinish: {
        const Outcome result = finish_literal_builtin(in.node, window);
        KESTREL_CHECK(result);
        *sp++ = (make_value(result.number, result.flag));
        break;
      }
      case Ins::Gosub:
        gosubs_.push_back(pc + 1);
        pc += in.operand;
        continue;
      case Ins::Ret:
        pc = gosubs_.back();
        gosubs_.pop_back();
        continue;
    }
    ++pc;
    continue;

  jump:
    pc = unwind_jump(jump, window, depth, sp);
    if (pc == nullptr) {
      hand_over();
      return {0, 0, jump};
    }
    continue;

  error:
    hand_over();
    return unwind_error();
  }
#undef KESTREL_CHECK
}

}  // namespace kestrel
