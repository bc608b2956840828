// The kestrel interpreter's calls and sequences: user functions with their frames, the
// built-in sequence functions, game functions handed to the run hooks, sequence values and
// indexing. Runs on the run's own thread.
#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "interpreter.hpp"
#include "interpreter_code.hpp"
#include "interpreter_dispatch.hpp"
#include "platform/fatal.hpp"

namespace kestrel {

using detail::Code;
using detail::Op;

std::int32_t Interpreter::resolve_seq(std::int32_t found) const {
  // A reference always points into a scope below the one holding it, so the chain ends.
  while (scopes_.at(found).kind == EntryKind::Ref) {
    const Binding& ref = scopes_.at(found);
    found = scopes_.find_in_scope(ref.ref_key, ref.ref_scope);
    if (found == ScopeStack::k_none) {
      tessarine::platform::fatal("sequence reference outlived its target");
    }
  }
  return found;
}

std::int64_t Interpreter::apply_index_rules(std::int32_t index, std::size_t length, IndexUse use,
                                            const Code* code) {
  if (length == 0) {
    const std::int32_t shown = use == IndexUse::Read ? index : std::max(index, 0);
    if (use == IndexUse::Write) {
      fail(fmt::format("Invalid sequence index {} not in 0..0 (or negative)", shown), code);
    } else {
      fail(fmt::format("Invalid sequence index {} not in empty sequence", shown), code);
    }
    return -1;
  }
  // A negative index counts from the end and wraps around, so it never fails.
  const auto n = static_cast<std::int64_t>(length);
  std::int64_t wrapped = index;
  if (wrapped < 0) wrapped = ((wrapped % n) + n) % n;
  if (wrapped >= n) {
    fail_index(wrapped, length, code);
    return -1;
  }
  return wrapped;
}

void Interpreter::pend_number(EntryKind kind, Outcome value) {
  if (kind == EntryKind::Function) {
    pending_.push_back({EntryKind::Number, value.flag, value.number, 0, 0});
  } else {
    number_args_.push_back({value.number, value.flag});
  }
}

Interpreter::Outcome Interpreter::eval_call(const Code* code, std::uint32_t depth, Window window) {
  const std::int32_t found = scopes_.find(code->name, window);
  const EntryKind kind = found == ScopeStack::k_none ? EntryKind::Loop : scopes_.at(found).kind;
  Outcome result{0, 0, Flow::Normal};
  if (kind == EntryKind::Function || kind == EntryKind::Builtin || kind == EntryKind::External)
      [[likely]] {
    // The arguments of every kind of call are evaluated by this one loop, so that arguments
    // nested in arguments cost one small frame per call. A user function's arguments wait in
    // pending_ until its frame exists (binding them later is the same: nothing can see a frame
    // that is not on the stack yet); the numbers for a built-in or a game function wait in
    // number_args_. Each argument adds one entry, so a call's first is size() - i.
    for (std::size_t i = 0; i < code->list.size(); ++i) {
      const Code* argument = code->list[i];
      if (kind == EntryKind::Function && argument->op == Op::Seq) {
        result = pend_seq_argument(argument, depth, window);
      } else if (kind == EntryKind::Function && argument->op == Op::ReferSeq) {
        result = pend_ref_argument(code, argument, window);
      } else if (kind == EntryKind::Builtin && i != 1) {
        continue;  // a built-in's sequence is looked at after the report
      } else {
        result = eval(argument, depth, window);
        if (result.flow == Flow::Normal) [[likely]]
          pend_number(kind, result);
      }
      if (result.flow != Flow::Normal) [[unlikely]] {
        drop_arguments(kind, kind == EntryKind::Builtin ? 0 : i);
        break;
      }
    }
    if (result.flow == Flow::Normal) [[likely]] {
      switch (kind) {
        case EntryKind::Function:
          result = enter_function(code, depth, found);
          break;
        case EntryKind::Builtin:
          result = apply_builtin(code, depth, window);
          break;
        default:
          result = send_external(code);
          break;
      }
    }
  } else if (found == ScopeStack::k_none) {
    result = fail_not_found(code->name, window, code);
  } else {
    result = fail_entry("Invalid reference to non callable `{}`", code->name, code);
  }
  hooks_.notice_call(*code->node);
  return adopt_span(result, code);
}

void Interpreter::drop_arguments(EntryKind kind, std::size_t count) {
  if (kind == EntryKind::Function) {
    drop_pending(pending_.size() - count);
  } else {
    number_args_.resize(number_args_.size() - count);
  }
}

void Interpreter::drop_pending_seqs(std::size_t base) {
  // The sequences of the dropped arguments are the last ones pended.
  for (std::size_t i = base; i < pending_.size(); ++i) {
    if (pending_[i].kind == EntryKind::Seq) {
      pending_seqs_.resize(pending_[i].ref_scope);
      return;
    }
  }
}

Interpreter::Outcome Interpreter::pend_seq_argument(const Code* argument, std::uint32_t depth,
                                                    Window window) {
  // The values gather in seq_copies_ rather than in this frame, which nested calls stack up.
  open_copy();
  for (std::size_t i = 0; i < argument->list.size(); ++i) {
    const Outcome result = eval(argument->list[i], depth, window);
    if (result.flow != Flow::Normal || !append_copy(result, argument->list[i])) [[unlikely]] {
      close_copy();
      return result.flow != Flow::Normal ? result : Outcome{0, 0, Flow::Error};
    }
  }
  pending_.push_back({EntryKind::Seq, 0, 0, static_cast<std::uint32_t>(pending_seqs_.size()), 0});
  pending_seqs_.push_back(std::move(seq_copies_.back()));
  seq_copies_.pop_back();
  return {0, 0, Flow::Normal};
}

Interpreter::Outcome Interpreter::pend_ref_argument(const Code* code, const Code* argument,
                                                    Window window) {
  // A sequence passed by name is bound by reference to where the caller sees it; what it
  // refers to is looked at only when it is used.
  const std::int32_t target = scopes_.find(argument->name, window);
  if (target == ScopeStack::k_none) return fail_not_found(argument->name, window, code);
  pending_.push_back({EntryKind::Ref, 0, 0, scopes_.at(target).scope, argument->name});
  return {0, 0, Flow::Normal};
}

Interpreter::Outcome Interpreter::apply_builtin(const Code* code, std::uint32_t depth,
                                                Window window) {
  // The second argument waits on number_args_ until the built-in takes effect.
  const std::size_t arity = builtin_kind(code, window) == BuiltinKind::Size ? 1 : 2;
  const bool has_second = code->list.size() >= 2;
  if (code->list.size() < arity || report(code)) [[unlikely]] {
    if (has_second) number_args_.pop_back();
    if (code->list.size() < arity) return fail_malformed("Unexpected syntax ", code);
    return fail_cancelled(code);
  }
  const Code* first = code->list[0];
  if (first->op != Op::Seq) return finish_builtin(code, window, nullptr);
  // A literal is evaluated into a temporary copy, kept in seq_copies_ rather than in this frame,
  // which nested calls stack up.
  open_copy();
  for (std::size_t i = 0; i < first->list.size(); ++i) {
    const Outcome result = eval(first->list[i], depth, window);
    if (result.flow != Flow::Normal || !append_copy(result, first->list[i])) [[unlikely]] {
      close_copy();
      if (has_second) number_args_.pop_back();
      return result.flow != Flow::Normal ? result : Outcome{0, 0, Flow::Error};
    }
  }
  return finish_literal_builtin(code, window);
}

Interpreter::Outcome Interpreter::finish_literal_builtin(const Code* code, Window window) {
  const Outcome result = finish_builtin(code, window, &seq_copies_.back());
  seq_copies_.pop_back();
  return result;
}

void Interpreter::open_copy() {
  seq_copies_.emplace_back();
}

bool Interpreter::append_copy(Outcome value, const Code* item) {
  if (!hold_values(1, item)) return false;
  seq_copies_.back().push_back({value.number, value.flag});
  return true;
}

void Interpreter::close_copy() {
  seq_copies_.pop_back();
}

BuiltinKind Interpreter::builtin_kind(const Code* code, Window window) const {
  // Only found entries of built-ins reach here; evaluating the arguments cannot replace them.
  return static_cast<BuiltinKind>(scopes_.at(scopes_.find(code->name, window)).ref_scope);
}

Interpreter::Outcome Interpreter::finish_builtin(const Code* code, Window window,
                                                 std::vector<Value>* temporary) {
  Value second;
  if (code->list.size() >= 2) {
    second = number_args_.back();
    number_args_.pop_back();
  }
  return run_builtin(code, window, temporary, second);
}

Interpreter::Outcome Interpreter::run_builtin(const Code* code, Window window,
                                              std::vector<Value>* temporary, Value second) {
  const BuiltinKind which = builtin_kind(code, window);
  std::vector<Value>* values = temporary;
  std::int32_t stored = ScopeStack::k_none;
  if (values == nullptr) {
    const Code* first = code->list[0];
    if (first->op != Op::ReferSeq) {
      // Neither a literal nor a whole sequence: eval_seq gives the error.
      std::vector<Value> none;
      return eval_seq(first, 0, window, none);
    }
    const std::int32_t found = scopes_.find(first->name, window);
    if (found == ScopeStack::k_none) return fail_not_found(first->name, window, code);
    stored = resolve_seq(found);
    if (scopes_.at(stored).kind != EntryKind::Seq) {
      return fail_entry_display("Invalid sequence referal to non-sequence `{}`", stored, code);
    }
    values = &scopes_.modify(stored).values;
  }

  switch (which) {
    case BuiltinKind::Size:
      return {static_cast<std::int32_t>(values->size()), 0, Flow::Normal};
    case BuiltinKind::Add:
      // A temporary copy is dropped at once: nothing is stored and the length is not checked.
      if (stored == ScopeStack::k_none) return {0, 0, Flow::Normal};
      if (values->size() >= k_max_sequence_length) {
        return fail("`add(sv)` failed, sequence is max size", code);
      }
      if (!hold_values(1, code)) return {0, 0, Flow::Error};
      // Counting may look at every entry, but moves none, so `values` still points at the
      // sequence.
      values->push_back(second);
      return {0, 0, Flow::Normal};
    case BuiltinKind::Remove: {
      const std::int64_t index =
          apply_index_rules(second.number, values->size(), IndexUse::Remove, code);
      if (index < 0) return {0, 0, Flow::Error};
      const Value removed = (*values)[static_cast<std::size_t>(index)];
      values->erase(values->begin() + index);
      return {removed.number, removed.flag, Flow::Normal};
    }
  }
  tessarine::platform::fatal("built-in of unknown kind");
}

Interpreter::Outcome Interpreter::send_external(const Code* code) {
  const std::size_t base = number_args_.size() - code->list.size();
  if (report(code)) [[unlikely]] {
    number_args_.resize(base);
    return fail_cancelled(code);
  }
  ExternalCall call{scopes_.key_token(code->name), {}};
  call.args.reserve(code->list.size());
  for (std::size_t i = base; i < number_args_.size(); ++i) {
    call.args.emplace_back(number_args_[i].number, number_args_[i].flag);
  }
  number_args_.resize(base);
  const std::optional<ExternalCallAnswer> answer = hooks_.external_call(std::move(call));
  if (!answer) return fail_cancelled(code);
  if (const auto* number = std::get_if<ExternalCallAnswer::Number>(&answer->data)) {
    return {number->number, number->flag, Flow::Normal};
  }
  return fail(std::get<ExternalCallAnswer::Error>(answer->data).text, code);
}

Interpreter::Outcome Interpreter::eval_seq(const Code* code, std::uint32_t depth, Window window,
                                           std::vector<Value>& out) {
  if (code->op != Op::Seq) return copy_seq(code, window, out);
  out.clear();
  for (std::size_t i = 0; i < code->list.size(); ++i) {
    const Outcome result = eval(code->list[i], depth, window);
    if (result.flow != Flow::Normal) return result;
    if (!hold_values(1, code->list[i])) [[unlikely]]
      return {0, 0, Flow::Error};
    out.push_back({result.number, result.flag});
  }
  return {0, 0, Flow::Normal};
}

Interpreter::Outcome Interpreter::copy_seq(const Code* code, Window window,
                                           std::vector<Value>& out) {
  if (code->op == Op::ReferSeq) {
    const std::int32_t found = scopes_.find(code->name, window);
    if (found == ScopeStack::k_none) return fail_not_found(code->name, window, code);
    const std::int32_t target = resolve_seq(found);
    if (scopes_.at(target).kind != EntryKind::Seq) {
      return fail_entry_display("Invalid sequence referal to non-sequence `{}`", target, code);
    }
    // The old contents go first, so that only the copy counts towards the budget.
    out.clear();
    const std::vector<Value>& values = scopes_.at(target).values;
    if (!hold_values(values.size(), code)) [[unlikely]]
      return {0, 0, Flow::Error};
    out.assign(values.begin(), values.end());
    return {0, 0, Flow::Normal};
  }
  return fail_malformed("Unexpected Seq syntax ", code);
}

Interpreter::Outcome Interpreter::read_seq_index(const Code* code, std::uint32_t depth,
                                                 Window window) {
  const std::int32_t found = scopes_.find(code->name, window);
  if (found == ScopeStack::k_none) return fail_not_found(code->name, window, code);
  const std::int32_t target = resolve_seq(found);
  if (scopes_.at(target).kind != EntryKind::Seq) {
    return fail_entry_display("Invalid sequence index reference to non-sequence `{}`", target,
                              code);
  }
  const std::size_t length = scopes_.at(target).values.size();
  const Outcome index = eval(code->a, depth, window);
  if (index.flow != Flow::Normal) return adopt_span(index, code);
  const std::int64_t position = apply_index_rules(index.number, length, IndexUse::Read, code);
  if (position < 0) return {0, 0, Flow::Error};
  // The index may have called a function that shortened the sequence.
  const std::vector<Value>& values = scopes_.at(target).values;
  if (static_cast<std::size_t>(position) >= values.size()) {
    return fail_index(position, values.size(), code);
  }
  const Value value = values[static_cast<std::size_t>(position)];
  return {value.number, value.flag, Flow::Normal};
}

Interpreter::Outcome Interpreter::write_seq_index(const Code* code, std::uint32_t depth,
                                                  Window window) {
  if (report(code)) [[unlikely]]
    return fail_cancelled(code);
  const std::int32_t found = scopes_.find(code->name, window);
  if (found == ScopeStack::k_none) return fail_not_found(code->name, window, code);
  const std::int32_t target = resolve_seq(found);
  if (scopes_.at(target).kind != EntryKind::Seq) {
    return fail_entry_display("Invalid sequence index reassignment to non-sequence `{}`", target,
                              code);
  }
  const std::size_t length = scopes_.at(target).values.size();
  const Outcome index = eval(code->a, depth, window);
  if (index.flow != Flow::Normal) return adopt_span(index, code);
  const std::int64_t position = apply_index_rules(index.number, length, IndexUse::Write, code);
  if (position < 0) return {0, 0, Flow::Error};
  const Outcome value = eval(code->b, depth, window);
  if (value.flow != Flow::Normal) return adopt_span(value, code);
  // The value may have called a function that shortened the sequence.
  std::vector<Value>& values = scopes_.modify(target).values;
  if (static_cast<std::size_t>(position) >= values.size()) {
    return fail_index(position, values.size(), code);
  }
  values[static_cast<std::size_t>(position)] = {value.number, value.flag};
  return {0, 0, Flow::Normal};
}

}  // namespace kestrel
