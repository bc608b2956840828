// The interpreter's dispatch on node kinds, inlined wherever a child is evaluated: each level
// of nesting then costs the native stack only the frame of the node's own function, whatever
// the compiler and sanitizers do with tail calls. Runtime thread.
#pragma once

#include "interpreter.hpp"
#include "interpreter_code.hpp"

namespace kestrel {

// Evaluates one node of the tree by switching on its op, counting the node first, so a node whose
// evaluation fails is counted too. Numbers, empty nodes and variables bound to numbers are
// answered on the spot; the other kinds go to a function of their own with the same code, depth
// and window. A name that is missing or bound to something other than a number falls through to
// eval_refer. The switch has no default, so a new op needs a case here, or it ends in
// unknown_node.
inline Interpreter::Outcome Interpreter::eval(const detail::Code* code, std::uint32_t depth,
                                              Window window) {
  ++evaluated_nodes_;
  switch (code->op) {
    case detail::Op::Num:
      return {code->number, 0, Flow::Normal};
    case detail::Op::Refer: {
      const std::int32_t found = scopes_.find(code->name, window);
      if (found != ScopeStack::k_none) [[likely]] {
        const Binding& binding = scopes_.at(found);
        if (binding.kind == EntryKind::Number) [[likely]] {
          // The binding's flag travels with its number, while a literal comes out with flag 0.
          return {binding.number, binding.flag, Flow::Normal};
        }
      }
      return eval_refer(code, depth, window);
    }
    case detail::Op::Add:
    case detail::Op::Sub:
    case detail::Op::Mul:
    case detail::Op::Gt:
    case detail::Op::GtEq:
    case detail::Op::Lt:
    case detail::Op::LtEq:
    case detail::Op::Is:
      return eval_arithmetic(code, depth, window);
    case detail::Op::Div:
    case detail::Op::Mod:
      return eval_division(code, depth, window);
    case detail::Op::And:
    case detail::Op::Or:
      return eval_logic(code, depth, window);
    case detail::Op::Negate:
    case detail::Op::Not:
      return eval_unary(code, depth, window);
    case detail::Op::Assign:
      return eval_assign(code, depth, window);
    case detail::Op::Reassign:
      return eval_reassign(code, depth, window);
    case detail::Op::If:
      return eval_if(code, depth, window);
    case detail::Op::While:
      return eval_while(code, depth, window);
    case detail::Op::ForIn:
      return eval_for_in(code, depth, window);
    case detail::Op::Return:
      return eval_return(code, depth, window);
    case detail::Op::Call:
      return eval_call(code, depth, window);
    case detail::Op::Line:
      return eval_line(code, depth, window);
    case detail::Op::Lines:
      return eval_lines(code, depth, window);
    case detail::Op::Empty:
      return {0, 0, Flow::Normal};
    case detail::Op::LoopNav:
      return eval_loop_nav(code, depth, window);
    case detail::Op::AssignFun:
      return eval_assign_fun(code, depth, window);
    case detail::Op::AssignSeq:
      return eval_assign_seq(code, depth, window);
    case detail::Op::ReferSeqIndex:
      return read_seq_index(code, depth, window);
    case detail::Op::ReassignSeqIndex:
      return write_seq_index(code, depth, window);
    case detail::Op::Seq:
    case detail::Op::ReferSeq:
    case detail::Op::BadNum:
    case detail::Op::BadUnary:
    case detail::Op::BadBinOp:
      return eval_malformed(code, depth, window);
  }
  // Control must not come back from this call: no Outcome is returned after it. It is reached only
  // by an op value that none of the cases names.
  unknown_node();
}

}  // namespace kestrel
