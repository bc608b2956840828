// The interpreter's own form of a syntax tree: each node with its names already turned into
// scope symbols and its operator already chosen, so that evaluation neither hashes text nor
// inspects tokens. Built once per program on the runtime thread; each node keeps a pointer to
// the tree node it stands for, which messages, spans and reports are taken from.
#pragma once

#include <cstdint>
#include <vector>

#include "kestrel_lang/ast.hpp"
#include "run_hooks.hpp"
#include "scope_stack.hpp"

namespace kestrel::detail {

// What a node does. A BinOp becomes the operation of its operator, a LeftUnaryOp the one of
// its operator, a LinePair chain one Lines node.
enum class Op : std::uint8_t {
  Num,
  BadNum,  // a Num node without a number token
  Add,
  Sub,
  Mul,
  Div,
  Mod,
  Gt,
  GtEq,
  Lt,
  LtEq,
  Is,
  And,
  Or,
  BadBinOp,  // a BinOp with another operator
  Negate,
  Not,
  BadUnary,  // a LeftUnaryOp with another operator
  Assign,
  Reassign,
  Refer,
  If,
  While,
  ForIn,
  LoopNav,
  AssignFun,
  Return,
  Call,
  Seq,
  AssignSeq,
  ReferSeq,
  ReferSeqIndex,
  ReassignSeqIndex,
  Line,
  Lines,
  Empty,
};

struct Instruction;

// How a LoopNav node leaves its loop.
enum class Nav : std::uint8_t { Break, Continue, Unknown };

// One node. Field use by operation:
//   Num: number. Binary operations: a left, b right. Negate, Not: a operand.
//   Assign, Reassign, AssignSeq: name, a value. Refer, ReferSeq: name.
//   If: a condition, b block, c else child (or null). While: a condition, b block.
//   ForIn: name (values), position (when has_position), a sequence, b block.
//   LoopNav: nav. AssignFun: name, params, b body. Return: a value.
//   Call: name (callee), list arguments. Seq: list items.
//   ReferSeqIndex: name, a index. ReassignSeqIndex: name, a index, b value.
//   Line: depth, a statement. Lines: list lines.
struct Code {
  Op op = Op::Empty;
  PhaseKind phase = PhaseKind::Other;
  Nav nav = Nav::Unknown;
  bool has_position = false;
  bool distinct_params = false;  // AssignFun: no parameter name repeats
  Symbol name = 0;
  Symbol position = 0;
  std::int32_t number = 0;
  std::uint64_t depth = 0;
  const Code* a = nullptr;
  const Code* b = nullptr;
  const Code* c = nullptr;
  std::vector<const Code*> list;
  std::vector<Symbol> params;
  std::uint32_t unit = 0;              // AssignFun: the compiled body's place among the units
  std::uint32_t room = 0;              // AssignFun: the value stack room the compiled body may need
  const Instruction* entry = nullptr;  // AssignFun: the compiled body's first instruction
  const AstNode* node = nullptr;
  const SourceSpan* span = nullptr;  // the node's span, looked up once
};

}  // namespace kestrel::detail
