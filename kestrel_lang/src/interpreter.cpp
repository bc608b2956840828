// The kestrel interpreter: building its own form of the tree, the scopes and the evaluation of
// every node that is not a call or a sequence operation (those are in interpreter_calls.cpp).
// Runs on the run's own thread.
#include "interpreter.hpp"

#include <fmt/format.h>
#include <pthread.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "interpreter_code.hpp"
#include "interpreter_dispatch.hpp"
#include "interpreter_machine.hpp"
#include "platform/fatal.hpp"
#include "scope_display.hpp"
#include "string_distance.hpp"

namespace kestrel {

using detail::Code;
using detail::Nav;
using detail::Op;

namespace {

// The key that marks a running loop; "#" keeps it apart from every name a program can write.
constexpr std::string_view k_loop_marker = "#loop";

// Compiling a node takes a few dozen nanoseconds, so a cancel checked this seldom still ends
// the compiling of the longest program within a millisecond, at no cost worth measuring.
constexpr std::size_t k_compiled_nodes_per_cancel_check = 1024;

Op binary_op(TokenKind kind) {
  switch (kind) {
    case Token::Add:
      return Op::Add;
    case Token::Sub:
      return Op::Sub;
    case Token::Mul:
      return Op::Mul;
    case Token::Div:
      return Op::Div;
    case Token::Mod:
      return Op::Mod;
    case Token::Gt:
      return Op::Gt;
    case Token::GtEq:
      return Op::GtEq;
    case Token::Lt:
      return Op::Lt;
    case Token::LtEq:
      return Op::LtEq;
    case Token::Is:
      return Op::Is;
    case Token::And:
      return Op::And;
    case Token::Or:
      return Op::Or;
    default:
      return Op::BadBinOp;
  }
}

// Where the calling thread's stack pointer is now.
inline std::uintptr_t stack_pointer() {
#if defined(__x86_64__)
  std::uintptr_t pointer = 0;
  asm volatile("mov %%rsp, %0" : "=r"(pointer));
  return pointer;
#elif defined(__aarch64__)
  std::uintptr_t pointer = 0;
  asm volatile("mov %0, sp" : "=r"(pointer));
  return pointer;
#else
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
#endif
}

// The lowest stack address a line may start at on the calling thread; 0 when the thread's
// stack cannot be learnt.
std::uintptr_t native_stack_floor() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* low = nullptr;
  std::size_t size = 0;
  const int code = pthread_attr_getstack(&attributes, &low, &size);
  pthread_attr_destroy(&attributes);
  if (code != 0 || size <= k_native_stack_reserve) return 0;
  return reinterpret_cast<std::uintptr_t>(low) + k_native_stack_reserve;
}

}  // namespace

Interpreter::Interpreter(std::uint64_t stack_limit, RunHooks& hooks, Evaluation evaluation,
                         std::uint64_t memory_budget)
    : stack_limit_(stack_limit),
      memory_budget_(memory_budget),
      evaluation_(evaluation),
      hooks_(hooks),
      attention_(&hooks.attention()) {
  for (const Token& id : hooks_.external_ids()) {
    Binding& binding = scopes_.upsert_innermost(scopes_.intern(id));
    binding.kind = EntryKind::External;
  }
  register_builtins();
  loop_marker_ = scopes_.intern(Token::id(k_loop_marker));
}

Interpreter::~Interpreter() = default;

void Interpreter::register_builtins() {
  constexpr std::pair<std::string_view, BuiltinKind> k_builtins[] = {
      {"size(s)", BuiltinKind::Size},
      {"add(sv)", BuiltinKind::Add},
      {"remove(sv)", BuiltinKind::Remove},
  };
  for (const auto& [id, which] : k_builtins) {
    builtins_.push_back(scopes_.intern(Token::id(id)));
    Binding& binding = scopes_.upsert_innermost(builtins_.back());
    binding.kind = EntryKind::Builtin;
    binding.ref_scope = static_cast<std::uint32_t>(which);
  }
}

EvalResult Interpreter::eval_node(const SyntaxTree& program) {
  scopes_.keep_tree(program.storage());
  hooks_.entering(RunStage::Compiling);
  const Code* root = compile(program.root());
  if (root != nullptr && evaluation_ == Evaluation::Compiled) {
    units_ = detail::compile_units(
        codes_, root, builtins_,
        hooks_.counts_only() ? detail::Reports::Counted : detail::Reports::Sent);
  }
  native_stack_floor_ = native_stack_floor();
  // A run cancelled while its program was being compiled ends before its first node.
  const Outcome outcome = root == nullptr ? fail_before_evaluation(program.root().span())
                          : evaluation_ == Evaluation::Compiled ? run_compiled()
                                                                : eval(root, 0, Window{0, 0});
  const Value value{outcome.number, outcome.flag};
  switch (outcome.flow) {
    case Flow::Normal:
      return value;
    case Flow::Error:
      return std::unexpected(Interrupt{InterruptKind::Error, error_, {}});
    case Flow::Break:
      return std::unexpected(Interrupt{InterruptKind::Break, {}, {}});
    case Flow::Continue:
      return std::unexpected(Interrupt{InterruptKind::Continue, {}, {}});
    case Flow::Return:
      return std::unexpected(Interrupt{InterruptKind::Return, {}, value});
  }
  tessarine::platform::fatal("evaluation ended in an unknown way");
}

std::uint64_t Interpreter::held_values() const {
  std::uint64_t values = scopes_.held_values();
  for (const std::vector<Value>& copy : seq_copies_) values += copy.size();
  for (const std::vector<Value>& pending : pending_seqs_) values += pending.size();
  return values;
}

std::uint64_t Interpreter::held_bytes() const {
  return held_values() * k_held_value_bytes + scopes_.entry_count() * k_held_entry_bytes;
}

bool Interpreter::recount_held(std::uint64_t added, const Code* code) {
  counted_values_ = held_values() + added;
  if (within_budget(counted_values_)) return true;
  fail(k_out_of_memory, code);
  return false;
}

LangResult<std::int32_t> to_run_result(const EvalResult& outcome) {
  if (outcome) return outcome->number;
  switch (outcome.error().kind) {
    case InterruptKind::Error:
      return std::unexpected(outcome.error().error);
    case InterruptKind::Return:
      return outcome.error().value.number;
    case InterruptKind::Break:
    case InterruptKind::Continue:
      return 0;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Building the interpreter's form of the tree. A work list instead of recursion: the tree's
// depth is the parser's business, and building must not add a limit of its own.

Code& Interpreter::new_code(const AstNode& node) {
  Code& code = codes_.emplace_back();
  code.node = &node;
  code.span = &node.span();
  return code;
}

const Code* Interpreter::compile(const AstNode& root) {
  struct Job {
    const AstNode* node;    // null: a missing child, evaluated as nothing
    const AstNode* parent;  // where a missing child takes its span from
    const Code** slot;
  };
  const Code* result = nullptr;
  std::vector<Job> jobs{{&root, &root, &result}};
  auto child = [&](const NodeRef& box, const AstNode& parent, const Code** slot) {
    jobs.push_back({box.get(), &parent, slot});
  };
  // A right-leaning chain of lines becomes one list, walked in a loop.
  auto flatten = [&](const AstNode& chain, Code& code) {
    code.op = Op::Lines;
    std::vector<const AstNode*> lines;
    const AstNode* rest = &chain;
    while (const auto* pair = rest->get_if<ast::LinePair>()) {
      lines.push_back(pair->first.get());
      rest = pair->second.get();
      if (rest == nullptr) break;
    }
    if (rest != nullptr) lines.push_back(rest);
    code.number = static_cast<std::int32_t>(
        std::min<std::size_t>(lines.size() - 1, std::numeric_limits<std::int32_t>::max()));
    code.list.assign(lines.size(), nullptr);
    for (std::size_t i = 0; i < lines.size(); ++i)
      jobs.push_back({lines[i], &chain, &code.list[i]});
  };
  // A block becomes one Lines node whatever its shape, so its owner walks it in a loop of its
  // own instead of nesting further frames.
  auto block = [&](const NodeRef& shared, const AstNode& parent, const Code** slot) {
    Code& lines = new_code(shared ? *shared : parent);
    *slot = &lines;
    if (shared && shared->is<ast::LinePair>()) {
      flatten(*shared, lines);
      return;
    }
    lines.op = Op::Lines;
    lines.list.assign(1, nullptr);
    jobs.push_back({shared.get(), &parent, &lines.list[0]});
  };
  auto children = [&](const NodeList& nodes, Code& code) {
    code.list.assign(nodes.size(), nullptr);
    for (std::size_t i = 0; i < nodes.size(); ++i)
      jobs.push_back({&nodes[i], &nodes[i], &code.list[i]});
  };

  std::size_t compiled = 0;
  while (!jobs.empty()) {
    if (++compiled % k_compiled_nodes_per_cancel_check == 0 && cancelled_between_passes()) {
      return nullptr;
    }
    const Job job = jobs.back();
    jobs.pop_back();
    if (job.node == nullptr) {
      Code& code = new_code(*job.parent);
      code.op = Op::Empty;
      *job.slot = &code;
      continue;
    }
    const AstNode& node = *job.node;
    Code& code = new_code(node);
    *job.slot = &code;
    switch (node.kind()) {
      case AstKind::Num: {
        const auto& num = *node.get_if<ast::Num>();
        if (num.token.is(Token::Num)) {
          code.op = Op::Num;
          code.number = num.token.num_value();
        } else {
          code.op = Op::BadNum;
        }
        break;
      }
      case AstKind::BinOp: {
        const auto& bin = *node.get_if<ast::BinOp>();
        code.op = binary_op(bin.op.kind());
        child(bin.left, node, &code.a);
        child(bin.right, node, &code.b);
        break;
      }
      case AstKind::LeftUnaryOp: {
        const auto& unary = *node.get_if<ast::LeftUnaryOp>();
        code.op = unary.op.is(Token::Sub)   ? Op::Negate
                  : unary.op.is(Token::Not) ? Op::Not
                                            : Op::BadUnary;
        child(unary.operand, node, &code.a);
        break;
      }
      case AstKind::Assign: {
        const auto& assign = *node.get_if<ast::Assign>();
        code.op = Op::Assign;
        code.phase = PhaseKind::Assignment;
        code.name = scopes_.intern(assign.name);
        child(assign.value, node, &code.a);
        break;
      }
      case AstKind::Reassign: {
        const auto& reassign = *node.get_if<ast::Reassign>();
        code.op = Op::Reassign;
        code.name = scopes_.intern(reassign.name);
        child(reassign.value, node, &code.a);
        break;
      }
      case AstKind::Refer:
        code.op = Op::Refer;
        code.name = scopes_.intern(node.get_if<ast::Refer>()->name);
        break;
      case AstKind::If: {
        const auto& branch = *node.get_if<ast::If>();
        code.op = Op::If;
        child(branch.condition, node, &code.a);
        block(branch.block, node, &code.b);
        if (branch.else_node) child(branch.else_node, node, &code.c);
        break;
      }
      case AstKind::While: {
        const auto& loop = *node.get_if<ast::While>();
        code.op = Op::While;
        child(loop.condition, node, &code.a);
        block(loop.block, node, &code.b);
        break;
      }
      case AstKind::ForIn: {
        const auto& loop = *node.get_if<ast::ForIn>();
        code.op = Op::ForIn;
        code.name = scopes_.intern(loop.name);
        if (loop.position_name) {
          code.has_position = true;
          code.position = scopes_.intern(*loop.position_name);
        }
        child(loop.seq, node, &code.a);
        block(loop.block, node, &code.b);
        break;
      }
      case AstKind::LoopNav: {
        const Token& token = node.get_if<ast::LoopNav>()->token;
        code.op = Op::LoopNav;
        code.nav = token.is(Token::Break)      ? Nav::Break
                   : token.is(Token::Continue) ? Nav::Continue
                                               : Nav::Unknown;
        break;
      }
      case AstKind::AssignFun: {
        const auto& fun = *node.get_if<ast::AssignFun>();
        code.op = Op::AssignFun;
        code.phase = PhaseKind::Assignment;
        code.name = scopes_.intern(fun.name);
        for (const Token& param : fun.params) code.params.push_back(scopes_.intern(param));
        std::vector<Symbol> sorted = code.params;
        std::ranges::sort(sorted);
        code.distinct_params = std::ranges::adjacent_find(sorted) == sorted.end();
        block(fun.body, node, &code.b);
        break;
      }
      case AstKind::Return:
        code.op = Op::Return;
        child(node.get_if<ast::Return>()->value, node, &code.a);
        break;
      case AstKind::Call: {
        const auto& call = *node.get_if<ast::Call>();
        code.op = Op::Call;
        code.phase = PhaseKind::Call;
        code.name = scopes_.intern(call.callee);
        children(call.args, code);
        break;
      }
      case AstKind::Seq:
        code.op = Op::Seq;
        children(node.get_if<ast::Seq>()->items, code);
        break;
      case AstKind::AssignSeq: {
        const auto& assign = *node.get_if<ast::AssignSeq>();
        code.op = Op::AssignSeq;
        code.phase = PhaseKind::Assignment;
        code.name = scopes_.intern(assign.name);
        child(assign.value, node, &code.a);
        break;
      }
      case AstKind::ReferSeq:
        code.op = Op::ReferSeq;
        code.name = scopes_.intern(node.get_if<ast::ReferSeq>()->name);
        break;
      case AstKind::ReferSeqIndex: {
        const auto& read = *node.get_if<ast::ReferSeqIndex>();
        code.op = Op::ReferSeqIndex;
        code.name = scopes_.intern(read.name);
        child(read.index, node, &code.a);
        break;
      }
      case AstKind::ReassignSeqIndex: {
        const auto& write = *node.get_if<ast::ReassignSeqIndex>();
        code.op = Op::ReassignSeqIndex;
        code.name = scopes_.intern(write.name);
        child(write.index, node, &code.a);
        child(write.value, node, &code.b);
        break;
      }
      case AstKind::Line: {
        const auto& line = *node.get_if<ast::Line>();
        code.op = Op::Line;
        code.depth = line.depth;
        child(line.statement, node, &code.a);
        break;
      }
      case AstKind::LinePair:
        flatten(node, code);
        break;
      case AstKind::Empty:
        code.op = Op::Empty;
        break;
    }
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Errors. Each is built in a function of its own so that no message or formatting buffer
// takes room in the frames that recursion stacks up.

void Interpreter::set_error_span(const Code* code) {
  error_.span = *code->span;
}

Interpreter::Outcome Interpreter::fail(std::string_view message, const Code* code) {
  error_ = LangError{std::string(message), *code->span, ErrorStage::Interpreter};
  return {0, 0, Flow::Error};
}

Interpreter::Outcome Interpreter::fail_cancelled(const Code* code) {
  return fail("cancelled", code);
}

Interpreter::Outcome Interpreter::fail_before_evaluation(const SourceSpan& program) {
  error_ = LangError{"cancelled", program, ErrorStage::Interpreter};
  return {0, 0, Flow::Error};
}

Interpreter::Outcome Interpreter::fail_malformed(std::string_view prefix, const Code* code) {
  return fail(std::string(prefix) + to_debug_string(*code->node), code);
}

Interpreter::Outcome Interpreter::fail_reassign_not_found(Window window, const Code* code) {
  std::optional<std::string> message = not_found_message(code->name, window);
  if (!message) return fail_cancelled(code);
  return fail(fmt::format("{}, or did you mean `var {} =`?", *message,
                          shown_name(to_string(scopes_.key_token(code->name)))),
              code);
}

Interpreter::Outcome Interpreter::fail_stack_overflow() {
  // No span: the enclosing node that catches the error gives it its own.
  error_ = LangError{"stack overflow", SourceSpan{}, ErrorStage::Interpreter};
  return {0, 0, Flow::Error};
}

std::optional<std::string> Interpreter::not_found_message(Symbol name, Window window) {
  const std::string missing = to_string(scopes_.key_token(name));
  std::vector<std::string> names = scopes_.visible_names(window);
  // Names are shown shortened, so a message about a name as long as a program stays readable.
  if (names.empty()) return fmt::format("id `{}` not found in scope", shown_name(missing));
  // visible_names gives byte order, which the ordering keeps among names equally near. The
  // ordering is the one part of a run's end that may take a while, so a cancel reaches it too.
  hooks_.entering(RunStage::Suggesting);
  const std::optional<SuggestionOrder> ranked =
      order_suggestions(missing, names, [this] { return cancelled_between_passes(); });
  if (!ranked) return std::nullopt;
  std::string list;
  for (const std::size_t place : ranked->order) {
    if (!list.empty()) list += ", ";
    list += shown_name(names[place]);
  }
  return fmt::format("id `{}` not found in scope, available: {{{}}}", shown_name(missing), list);
}

Interpreter::Outcome Interpreter::fail_not_found(Symbol name, Window window, const Code* code) {
  std::optional<std::string> message = not_found_message(name, window);
  if (!message) return fail_cancelled(code);
  return fail(*message, code);
}

std::string Interpreter::display(std::int32_t found) const {
  const Binding& binding = scopes_.at(found);
  return display_entry(scopes_.to_entry(binding), scopes_.key_token(binding.key));
}

Interpreter::Outcome Interpreter::fail_entry(std::string_view format, Symbol name,
                                             const Code* code) {
  return fail(fmt::format(fmt::runtime(format), scopes_.key_token(name)), code);
}

Interpreter::Outcome Interpreter::fail_entry_display(std::string_view format, std::int32_t found,
                                                     const Code* code) {
  return fail(fmt::format(fmt::runtime(format), display(found)), code);
}

Interpreter::Outcome Interpreter::fail_conflict(std::string_view format, std::int32_t found,
                                                const Code* code) {
  return fail(fmt::format(fmt::runtime(format), scopes_.key_token(code->name), display(found)),
              code);
}

Interpreter::Outcome Interpreter::fail_index(std::int64_t index, std::size_t length,
                                             const Code* code) {
  return fail(fmt::format("Invalid sequence index {} not in 0..{} (or negative)", index, length),
              code);
}

// ---------------------------------------------------------------------------------------------
// Evaluation.

void Interpreter::unknown_node() {
  tessarine::platform::fatal("node of unknown kind");
}

bool Interpreter::cancelled_between_passes() {
  return attention_->load(std::memory_order_relaxed) && hooks_.poll_cancelled();
}

Interpreter::Outcome Interpreter::eval_malformed(const Code* code, std::uint32_t /*depth*/,
                                                 Window /*window*/) {
  // Sequences and the unknown operators are reported like their kinds; the rest are not.
  if (code->op == Op::Seq || code->op == Op::BadUnary || code->op == Op::BadBinOp) {
    if (report(code)) return fail_cancelled(code);
  }
  if (code->op == Op::BadBinOp) {
    return fail(fmt::format("Unexpected BinOp token `{}`", code->node->get_if<ast::BinOp>()->op),
                code);
  }
  return fail_malformed("Unexpected syntax ", code);
}

Interpreter::Outcome Interpreter::eval_refer(const Code* code, std::uint32_t /*depth*/,
                                             Window window) {
  const std::int32_t found = scopes_.find(code->name, window);
  if (found == ScopeStack::k_none) return fail_not_found(code->name, window, code);
  const Binding& binding = scopes_.at(found);
  if (binding.kind != EntryKind::Number) {
    return fail_entry("Invalid reference to non number `{}`", code->name, code);
  }
  return {binding.number, binding.flag, Flow::Normal};
}

Interpreter::Outcome Interpreter::eval_arithmetic(const Code* code, std::uint32_t depth,
                                                  Window window) {
  if (report(code)) [[unlikely]]
    return fail_cancelled(code);
  const Outcome left = eval(code->a, depth, window);
  if (left.flow != Flow::Normal) [[unlikely]]
    return adopt_span(left, code);
  const Outcome right = eval(code->b, depth, window);
  if (right.flow != Flow::Normal) [[unlikely]]
    return adopt_span(right, code);
  std::int32_t result = 0;
  bool overflow = false;
  switch (code->op) {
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
  if (overflow) [[unlikely]]
    return fail("overflow", code);
  return {result, 0, Flow::Normal};
}

Interpreter::Outcome Interpreter::eval_division(const Code* code, std::uint32_t depth,
                                                Window window) {
  if (report(code)) [[unlikely]]
    return fail_cancelled(code);
  // The divisor first: dividing by zero never evaluates the dividend.
  const Outcome right = eval(code->b, depth, window);
  if (right.flow != Flow::Normal) [[unlikely]]
    return adopt_span(right, code);
  if (right.number == 0) [[unlikely]]
    return fail("Cannot divide by zero", code);
  const Outcome left = eval(code->a, depth, window);
  if (left.flow != Flow::Normal) [[unlikely]]
    return adopt_span(left, code);
  if (left.number == std::numeric_limits<std::int32_t>::min() && right.number == -1) {
    return fail("overflow", code);
  }
  const std::int32_t result =
      code->op == Op::Div ? left.number / right.number : left.number % right.number;
  return {result, 0, Flow::Normal};
}

Interpreter::Outcome Interpreter::eval_logic(const Code* code, std::uint32_t depth, Window window) {
  if (report(code)) [[unlikely]]
    return fail_cancelled(code);
  const Outcome left = eval(code->a, depth, window);
  if (left.flow != Flow::Normal) [[unlikely]]
    return adopt_span(left, code);
  // `and` gives its right operand's value and `or` the first non-zero one, flags unchanged.
  if (code->op == Op::And) {
    if (left.number == 0) return {0, 0, Flow::Normal};
  } else if (left.number != 0) {
    return left;
  }
  return adopt_span(eval(code->b, depth, window), code);
}

Interpreter::Outcome Interpreter::eval_unary(const Code* code, std::uint32_t depth, Window window) {
  if (report(code)) [[unlikely]]
    return fail_cancelled(code);
  const Outcome operand = eval(code->a, depth, window);
  if (operand.flow != Flow::Normal) [[unlikely]]
    return operand;
  if (code->op == Op::Not) return {operand.number == 0 ? 1 : 0, 0, Flow::Normal};
  // The one operation that wraps: the negation of the smallest number is itself.
  return {static_cast<std::int32_t>(0U - static_cast<std::uint32_t>(operand.number)), 0,
          Flow::Normal};
}

Interpreter::Outcome Interpreter::eval_assign(const Code* code, std::uint32_t depth,
                                              Window window) {
  if (report(code)) [[unlikely]]
    return fail_cancelled(code);
  const Outcome value = eval(code->a, depth, window);
  if (value.flow != Flow::Normal) [[unlikely]]
    return value;
  Binding& binding = scopes_.upsert_innermost(code->name);
  if (binding.kind == EntryKind::Seq) binding.values = {};
  binding.kind = EntryKind::Number;
  binding.flag = value.flag;
  binding.number = value.number;
  binding.span = code->span;
  return {value.number, 0, Flow::Normal};
}

Interpreter::Outcome Interpreter::eval_reassign(const Code* code, std::uint32_t depth,
                                                Window window) {
  if (report(code)) [[unlikely]]
    return fail_cancelled(code);
  const std::int32_t found = scopes_.find(code->name, window);
  if (found == ScopeStack::k_none) [[unlikely]] {
    return fail_reassign_not_found(window, code);
  }
  const Outcome value = eval(code->a, depth, window);
  if (value.flow != Flow::Normal) [[unlikely]]
    return value;
  // Evaluating an expression only adds and removes scopes above this one, so the entry found
  // is still where it was.
  Binding& binding = scopes_.modify(found);
  if (binding.key != code->name) [[unlikely]] {
    tessarine::platform::fatal("assigned entry moved away");
  }
  if (binding.kind != EntryKind::Number) [[unlikely]] {
    // Only a tree the parser never builds assigns a plain name that holds something else.
    if (binding.kind == EntryKind::Seq) binding.values = {};
    if (binding.kind != EntryKind::Seq && binding.kind != EntryKind::Function) {
      binding.span = code->span;
    }
    binding.kind = EntryKind::Number;
  }
  binding.flag = value.flag;
  binding.number = value.number;
  return {value.number, 0, Flow::Normal};
}

Interpreter::Outcome Interpreter::eval_if(const Code* code, std::uint32_t depth, Window window) {
  if (report(code)) [[unlikely]]
    return fail_cancelled(code);
  const Outcome condition = eval(code->a, depth, window);
  if (condition.flow != Flow::Normal) [[unlikely]]
    return condition;
  Outcome result{0, 0, Flow::Normal};
  if (condition.number != 0) {
    scopes_.push_scope();
    result = run_lines(code->b, depth + 1, window);
    scopes_.pop_scope();
  } else if (code->c != nullptr) {
    // The else branch runs in this scope; the If it holds opens its own for its block.
    result = eval(code->c, depth, window);
  }
  if (result.flow == Flow::Normal) result.flag = 0;
  return result;
}

Interpreter::Outcome Interpreter::eval_while(const Code* code, std::uint32_t depth, Window window) {
  if (report(code)) [[unlikely]]
    return fail_cancelled(code);
  Outcome condition = eval(code->a, depth, window);
  if (condition.flow != Flow::Normal) [[unlikely]]
    return adopt_span(condition, code);
  if (condition.number == 0) return {0, 0, Flow::Normal};
  scopes_.upsert_innermost(loop_marker_).kind = EntryKind::Loop;
  while (true) {
    // A body may report nothing at all; this is where such a loop can still be stopped.
    if (cancelled_between_passes()) [[unlikely]]
      return fail_cancelled(code);
    scopes_.push_scope();
    const Outcome pass = run_lines(code->b, depth + 1, window);
    scopes_.pop_scope();
    if (pass.flow == Flow::Break) break;
    if (pass.flow == Flow::Error || pass.flow == Flow::Return) return adopt_span(pass, code);
    condition = eval(code->a, depth, window);
    if (condition.flow != Flow::Normal) [[unlikely]]
      return adopt_span(condition, code);
    if (condition.number == 0) break;
  }
  scopes_.remove_innermost(loop_marker_);
  return {0, 0, Flow::Normal};
}

Interpreter::Outcome Interpreter::eval_for_in(const Code* code, std::uint32_t depth,
                                              Window window) {
  if (report(code)) [[unlikely]]
    return fail_cancelled(code);
  // The copy being looped over lives in seq_copies_, not in this frame, which nested loops
  // stack up.
  const std::size_t copy = seq_copies_.size();
  seq_copies_.emplace_back();
  Outcome result = eval_seq(code->a, depth, window, seq_copies_[copy]);
  if (result.flow == Flow::Normal && !seq_copies_[copy].empty()) {
    scopes_.upsert_innermost(loop_marker_).kind = EntryKind::Loop;
    for (std::size_t position = 0; position < seq_copies_[copy].size(); ++position) {
      if (cancelled_between_passes()) [[unlikely]] {
        result = fail_cancelled(code);
        break;
      }
      begin_for_in_pass(code, seq_copies_[copy][position], position);
      result = run_lines(code->b, depth + 1, window);
      scopes_.pop_scope();
      if (result.flow == Flow::Break || result.flow == Flow::Error || result.flow == Flow::Return) {
        break;
      }
      // The sequence is read again after every pass, so a body that changes it changes the loop.
      result = eval_seq(code->a, depth, window, seq_copies_[copy]);
      if (result.flow != Flow::Normal) [[unlikely]]
        break;
    }
    // A loop that ends with an error or a return leaves its marker, popped with its scope.
    if (result.flow == Flow::Break) result = {0, 0, Flow::Normal};
    if (result.flow == Flow::Normal) scopes_.remove_innermost(loop_marker_);
  }
  seq_copies_.pop_back();
  if (result.flow == Flow::Normal) return {0, 0, Flow::Normal};
  return adopt_span(result, code);
}

void Interpreter::begin_for_in_pass(const Code* code, Value value, std::size_t position) {
  scopes_.push_scope();
  const SourceSpan* span = code->span;
  if (code->has_position) {
    Binding& binding = scopes_.upsert_innermost(code->position);
    binding.kind = EntryKind::Number;
    binding.flag = 0;
    binding.number = static_cast<std::int32_t>(position);
    binding.span = span;
  }
  // The value replaces the position when both have the same name.
  Binding& binding = scopes_.upsert_innermost(code->name);
  binding.kind = EntryKind::Number;
  binding.flag = value.flag;
  binding.number = value.number;
  binding.span = span;
}

Interpreter::Outcome Interpreter::eval_loop_nav(const Code* code, std::uint32_t /*depth*/,
                                                Window window) {
  if (report(code)) [[unlikely]]
    return fail_cancelled(code);
  const Token& token = code->node->get_if<ast::LoopNav>()->token;
  if (scopes_.find(loop_marker_, window) == ScopeStack::k_none) {
    return fail(fmt::format("Invalid use of loop nav `{}`", token), code);
  }
  switch (code->nav) {
    case Nav::Break:
      return {0, 0, Flow::Break};
    case Nav::Continue:
      return {0, 0, Flow::Continue};
    case Nav::Unknown:
      break;
  }
  return fail(fmt::format("Unknown loop nav `{}`", token), code);
}

Interpreter::Outcome Interpreter::eval_assign_fun(const Code* code, std::uint32_t /*depth*/,
                                                  Window /*window*/) {
  if (report(code)) [[unlikely]]
    return fail_cancelled(code);
  const std::int32_t existing = scopes_.find_innermost(code->name);
  if (existing != ScopeStack::k_none && scopes_.at(existing).kind != EntryKind::Function) {
    return fail_conflict("Declaration `fun {}` conflicts with `{}` in same scope", existing, code);
  }
  Binding& binding = scopes_.upsert_innermost(code->name);
  binding.kind = EntryKind::Function;
  binding.function = code;
  binding.span = code->span;
  return {0, 0, Flow::Normal};
}

Interpreter::Outcome Interpreter::eval_return(const Code* code, std::uint32_t depth,
                                              Window window) {
  if (report(code)) [[unlikely]]
    return fail_cancelled(code);
  Outcome value = eval(code->a, depth, window);
  if (value.flow == Flow::Normal) value.flow = Flow::Return;
  return value;
}

Interpreter::Outcome Interpreter::eval_assign_seq(const Code* code, std::uint32_t depth,
                                                  Window window) {
  if (report(code)) [[unlikely]]
    return fail_cancelled(code);
  // The values gather among the copies, where the memory budget sees them, as they do in the
  // compiled form.
  const std::size_t copy = seq_copies_.size();
  seq_copies_.emplace_back();
  Outcome result = eval_seq(code->a, depth, window, seq_copies_[copy]);
  if (result.flow == Flow::Normal) {
    const std::int32_t existing = scopes_.find_innermost(code->name);
    if (existing != ScopeStack::k_none && scopes_.at(existing).kind != EntryKind::Seq) {
      result = fail_conflict("Assignment of `seq {}[]` conflicts with `{}` in same scope", existing,
                             code);
    } else {
      Binding& binding = scopes_.upsert_innermost(code->name);
      binding.kind = EntryKind::Seq;
      binding.values = std::move(seq_copies_[copy]);
      binding.span = code->span;
    }
  }
  seq_copies_.pop_back();
  return result;
}

// Whether a line at `line_depth` may run: within the stack limit, and with the native stack
// well above its end. The second test only guards the thread: with the parser's nesting limit
// and the stack limit, no program the parser admits comes near the floor.
bool Interpreter::line_fits(std::uint64_t line_depth) const {
  return line_depth <= stack_limit_ && stack_pointer() >= native_stack_floor_;
}

Interpreter::Outcome Interpreter::eval_line(const Code* code, std::uint32_t depth, Window window) {
  const std::uint64_t line_depth = std::max<std::uint64_t>(code->depth, depth);
  if (!line_fits(line_depth)) [[unlikely]]
    return fail_stack_overflow();
  if (line_depth != depth) [[unlikely]]
    return eval_deeper_line(code, depth, window);
  Outcome result = eval(code->a, depth, window);
  if (result.flow == Flow::Normal) [[likely]] {
    result.flag = 0;
    return result;
  }
  return adopt_span(result, code);
}

Interpreter::Outcome Interpreter::eval_deeper_line(const Code* code, std::uint32_t depth,
                                                   Window window) {
  // A line deeper than the scopes around it (a tree the parser never builds) gets empty
  // scopes up to its depth, so that statements always declare into the innermost scope.
  const auto line_depth = static_cast<std::uint32_t>(code->depth);
  for (std::uint32_t level = depth; level < line_depth; ++level) scopes_.push_scope();
  Outcome result = eval(code->a, line_depth, window);
  for (std::uint32_t level = depth; level < line_depth; ++level) scopes_.pop_scope();
  if (result.flow == Flow::Normal) {
    result.flag = 0;
    return result;
  }
  return adopt_span(result, code);
}

// The lines of a block or program, each line handled here rather than through eval, so that
// a block costs its owner no frame of its own.
Interpreter::Outcome Interpreter::run_lines(const Code* lines, std::uint32_t depth, Window window) {
  // The pairs of a chain count as evaluated nodes, as they would walking the tree itself.
  evaluated_nodes_ += static_cast<std::uint32_t>(lines->number);
  Outcome result{0, 0, Flow::Normal};
  for (const Code* line : lines->list) {
    if (line->op != Op::Line || line->depth > depth) [[unlikely]] {
      result = eval(line, depth, window);
    } else {
      ++evaluated_nodes_;
      if (!line_fits(depth)) [[unlikely]]
        return fail_stack_overflow();
      result = eval(line->a, depth, window);
      if (result.flow == Flow::Normal) [[likely]] {
        result.flag = 0;
        continue;
      }
      result = adopt_span(result, line);
    }
    if (result.flow != Flow::Normal) return result;
  }
  return result;
}

Interpreter::Outcome Interpreter::eval_lines(const Code* code, std::uint32_t depth, Window window) {
  // eval has counted the chain's first pair already.
  evaluated_nodes_ -= 1;
  return run_lines(code, depth, window);
}

Binding& Interpreter::bind_parameter(const Code* function, std::size_t index) {
  // A later parameter of the same name replaces an earlier one; the frame is new, so names
  // that do not repeat need no look-up.
  Binding& binding = function->distinct_params ? scopes_.add_innermost(function->params[index])
                                               : scopes_.upsert_innermost(function->params[index]);
  if (binding.kind == EntryKind::Seq) binding.values = {};
  return binding;
}

void Interpreter::bind_numbers(const Code* function, const Value* values, std::size_t count) {
  const std::size_t bound = std::min(function->params.size(), count);
  for (std::size_t i = 0; i < bound; ++i) {
    Binding& binding = bind_parameter(function, i);
    binding.kind = EntryKind::Number;
    binding.flag = values[i].flag;
    binding.number = values[i].number;
    binding.span = function->span;
  }
}

void Interpreter::bind_arguments(const Code* function, std::size_t base) {
  const SourceSpan* span = function->span;
  const std::size_t bound = std::min(function->params.size(), pending_.size() - base);
  for (std::size_t i = 0; i < bound; ++i) {
    PendingArgument& argument = pending_[base + i];
    Binding& binding = bind_parameter(function, i);
    binding.kind = argument.kind;
    switch (argument.kind) {
      case EntryKind::Number:
        binding.flag = argument.flag;
        binding.number = argument.number;
        binding.span = span;
        break;
      case EntryKind::Seq:
        binding.values = std::move(pending_seqs_[argument.ref_scope]);
        binding.span = span;
        break;
      default:
        binding.ref_scope = argument.ref_scope;
        binding.ref_key = argument.ref_key;
        binding.span = nullptr;
        break;
    }
  }
  drop_pending(base);
}

Interpreter::Outcome Interpreter::enter_function(const Code* code, std::uint32_t depth,
                                                 std::int32_t found) {
  const std::size_t base = pending_.size() - code->list.size();
  if (report(code)) [[unlikely]] {
    drop_pending(base);
    return fail_cancelled(code);
  }
  // Evaluating the arguments only adds and removes scopes above the one the function was
  // found in, so the entry found before the arguments is still the same declaration. The
  // declaration stays with this interpreter for the whole run, so the function may be
  // redeclared while it runs without pulling its body away.
  if (scopes_.at(found).kind != EntryKind::Function || scopes_.at(found).key != code->name)
      [[unlikely]] {
    tessarine::platform::fatal("called function vanished while its arguments were evaluated");
  }
  const Code* function = scopes_.at(found).function;
  const std::uint32_t def_scope = scopes_.at(found).scope;

  scopes_.push_scope();
  bind_arguments(function, base);
  drop_pending(base);
  if (!hold_frame(code)) [[unlikely]] {
    scopes_.pop_scope();
    return {0, 0, Flow::Error};
  }

  // The body sees the scopes up to the one the function was found in, and its own frame.
  const Outcome result = run_lines(function->b, depth + 1, Window{def_scope, depth + 1});
  scopes_.pop_scope();
  if (result.flow == Flow::Return) return {result.number, result.flag, Flow::Normal};
  return result;
}

}  // namespace kestrel
