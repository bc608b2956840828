// The compiled form the interpreter runs by default: each function body and the program's top
// level become one flat array of instructions, run by a loop with its own value stack, call
// frames and unwinding marks instead of the native stack. Built once per run on the runtime
// thread from the interpreter's node form; every instruction keeps the node it stands for, which
// reports, messages and spans are taken from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "interpreter_code.hpp"
#include "scope_stack.hpp"

namespace kestrel::detail {

// What an instruction does; `node` is the instruction's node, `operand` its number or jump
// offset (relative to the instruction itself), `aux` a small extra.
enum class Ins : std::uint8_t {
  Count,      // nothing but its count
  Push,       // pushes the number `operand`
  Refer,      // pushes the variable `node` names
  Malformed,  // the error of a node that cannot be evaluated
  Report,     // reports `node` (not emitted when reports are only counted)
  Add,        // pops two, pushes their sum
  Sub,        // ... their difference
  Mul,        // ... their product
  Gt,         // ... their comparison
  GtEq,
  Lt,
  LtEq,
  Is,
  AddReturn,  // Add, then the Return after it when inside a function
  SubReturn,  // ... Sub
  MulReturn,
  GtReturn,
  GtEqReturn,
  LtReturn,
  LtEqReturn,
  IsReturn,
  AddNum,  // the top's sum with the number `operand`, counting the Num
  SubNum,  // ... its difference
  MulNum,  // ... its product
  GtNum,   // ... its comparison
  GtEqNum,
  LtNum,
  LtEqNum,
  IsNum,
  DivNum,          // the top divided by the non-zero number `operand`
  ModNum,          // the top's remainder by the non-zero number `operand`
  ArithRefNum,     // reports `node` (aux 1: only counted), then its operation on a variable and
                   // the number `number` (the other aux bits: k_ref_compare, k_ref_add)
  BranchRefNum,    // ArithRefNum of the condition `node`, then goes `operand` on when the result
                   // is zero (aux 2: non-zero; k_ref_compare)
  DivCheck,        // fails on a zero divisor at the top
  Div,             // pops the dividend and the divisor, pushes the result
  JumpAnd,         // a zero at the top ends `and` with 0; otherwise pops it
  JumpOr,          // a non-zero at the top ends `or`; otherwise pops it
  Unary,           // negation or `not` of the top
  Assign,          // declares `node`'s name with the top
  ReassignFind,    // pushes the entry `node` assigns, or fails
  ReassignSet,     // pops the value and the entry, assigns
  ReassignRefNum,  // the reassignment `node` of its own variable's operation with a number, from
                   // finding the entry on (aux 1: the operation's report only counted)
  Jump,            // goes `operand` on
  JumpIfFalse,     // pops; goes `operand` on when zero
  JumpIfTrue,      // pops; goes `operand` on when non-zero
  PushScope,       // a block's scope
  PopScope,        // leaves a block's scope; its value stays
  Pop,             // drops the top
  LoopStart,       // marks the innermost scope as running a loop
  WhilePass,       // a pass of a while loop: `operand` leads to the loop's end; aux 1 when the
                   // body can neither call nor leave the loop, so the pass needs no mark
  PassEnd,         // the end of a loop pass (aux 1: of a pass without a mark)
  LoopEnd,         // removes the loop marker (a ForIn also drops its position)
  SeqOpen,         // a new temporary sequence
  SeqAppend,       // pops a value onto the temporary sequence
  SeqCopy,         // copies the sequence `node` names into the temporary one
  SeqBad,          // `node` is no sequence
  ForInStart,      // an empty copy skips the loop (`operand` on); otherwise pushes the position
  ForInPass,       // a pass of a ForIn loop
  ForInAgain,      // before the sequence is read again
  ForInNext,       // the next position, back by `operand` while there is one
  SeqClose,        // drops the temporary sequence, pushes 0
  LoopNav,         // break or continue
  AssignFun,       // declares the function of `node`
  Return,          // returns the top from the running function
  ReturnSimple,    // the argument and Return after it in one, when the argument is a number, a
                   // variable or a variable's operation with a number that can be read inside
                   // a function; otherwise goes on to them
  AssignSeq,       // declares the sequence `node` names with the temporary one
  SeqIndexFind,    // pushes the sequence `node` indexes and its length; aux 1 when writing
  SeqIndexRead,    // pops the index, the length and the sequence; pushes the value
  SeqIndexRefer,   // pushes the value of `node`'s sequence at the index its variable holds
  SeqIndexCheck,   // checks the index at the top for a write
  SeqIndexWrite,   // pops the value, index, length and sequence; writes
  LineEnter,       // a line at depth `operand`; `adopt` takes a span-less error's span; aux 1
                   // drops the previous line's value first
  LineExit,        // the end of a line that may have run deeper than its block
  LineNext,        // LineExit, then the LineEnter after it, which drops this line's value
  CallBegin,       // finds the callee; a built-in goes `operand` on
  ArgSeqBegin,     // a sequence literal as argument `aux`
  ArgSeqEnd,       // the literal is a pending argument
  ArgRef,          // a sequence name as argument `aux`
  ArgNumber,       // pops a number argument
  CallDispatch,    // enters the function or asks the game
  CallValues,      // CallDispatch of a call whose `aux` arguments are all values, on the stack
  CallFinish,      // the call has ended
  CallSimple,      // the whole call of a user function with one argument that is a number, a
                   // variable or a variable's operation with a number, when the callee is a
                   // function and the argument can be read: the CallBegin, argument and
                   // CallValues after it in one; otherwise goes on to them
  BuiltinApply,    // reports a built-in call; unless its sequence is a literal, goes `operand` on
  BuiltinFinish,   // applies a built-in to a literal
  BuiltinCall,     // the whole built-in call `node`, its first argument naming a sequence, its
                   // second (aux 1) on the stack; ends the call
  Gosub,           // runs the shared code `operand` on, coming back after
  Ret,             // back from shared code
  End,             // the end of a function body or of the program; stays last
};

// How many kinds of instructions there are.
inline constexpr std::size_t k_instruction_count = static_cast<std::size_t>(Ins::End) + 1;

struct Instruction {
  Ins op = Ins::Count;
  std::uint8_t aux = 0;
  std::uint16_t reports = 0;  // reports only counted, counted when it runs
  std::uint32_t count = 0;    // nodes evaluated when it runs, as the tree walk counts them
  std::int32_t operand = 0;
  // Loop passes: where `continue` goes, as an offset. CallSimple, ReturnSimple with aux 1: the
  // nodes the whole counts, when reports are only counted.
  std::int32_t target = 0;
  // ArithRefNum, BranchRefNum: the number operand. CallSimple, ReturnSimple with aux 1: the
  // reports the whole counts, when reports are only counted.
  std::int32_t number = 0;
  const Code* node = nullptr;
  const Code* adopt =
      nullptr;  // LineEnter: the enclosing node a stack overflow takes its span from
};

// ArithRefNum and BranchRefNum bits of aux beside 1 (its report only counted) and 2 (BranchRefNum:
// goes on when the result is non-zero), which give the operation in a form that chooses no
// operator while it runs.
// A comparison: bits k_ref_truths on, by whether the variable is below, equal to or above the
// number, hold ArithRefNum's result, or whether BranchRefNum goes `operand` on.
inline constexpr std::uint8_t k_ref_compare = 4;
inline constexpr unsigned k_ref_truths = 3;
// ArithRefNum: the sum of the variable and `operand` (a difference adds the negated number).
inline constexpr std::uint8_t k_ref_add = 64;

// The place, 0 to 2, of `value` below, equal to or above `number`.
[[gnu::always_inline]] inline unsigned order_of(std::int32_t value, std::int32_t number) {
  return static_cast<unsigned>((value > number) - (value < number) + 1);
}

// The k_ref_compare result of `in` for the variable's `value`: 1 where the comparison holds
// (ArithRefNum) or where BranchRefNum goes on, else 0.
[[gnu::always_inline]] inline unsigned ref_truth(const Instruction* in, std::int32_t value) {
  return (static_cast<unsigned>(in->aux) >> (k_ref_truths + order_of(value, in->number))) & 1U;
}

// CallSimple, then the CallBegin, argument and CallValues it stands for, up to its CallFinish.
inline constexpr std::size_t k_simple_call_length = 4;

// The instructions of one function body or of the top level.
using Unit = std::vector<Instruction>;

// The value stack room that running `unit` may need: an instruction pushes at most two values
// and a loop pass leaves the height as it found it, so a unit never grows the stack by more than
// twice its length.
inline std::size_t value_room(const Unit& unit) {
  return 2 * unit.size() + 2;
}

// Whether reports reach the hooks one by one, or are only counted: hooks that only count need
// no instruction of their own for a report.
enum class Reports : std::uint8_t { Sent, Counted };

// Compiles the program `root` (unit 0) and the body of every function declared in `codes`, each
// into a unit of its own whose place the declaration's `unit` field is given. `builtins` are the
// symbols of the built-in functions: only calls of those names can reach a built-in.
std::vector<Unit> compile_units(std::deque<Code>& codes, const Code* root,
                                const std::vector<Symbol>& builtins, Reports reports);

}  // namespace kestrel::detail
