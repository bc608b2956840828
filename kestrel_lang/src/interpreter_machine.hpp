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
// offset (relative to the instruction itself), `aux` a small extra. One list gives both the
// enumerators and the machine's table of their code, so an instruction without code does not
// build.
// ORDER: the kind number is the position in this list; End stays last.
// clang-format off
#define KESTREL_INSTRUCTIONS(X)                                                                    \
  X(CountOnly)     /* nothing but its count */                                                     \
  X(Push)          /* pushes the number `operand` */                                               \
  X(Refer)         /* pushes the variable `node` names */                                          \
  X(Malformed)     /* the error of a node that cannot be evaluated */                              \
  X(Report)        /* reports `node` (not emitted when reports are only counted) */                \
  X(Add)           /* pops two, pushes their sum */                                                \
  X(Sub)           /* ... their difference */                                                      \
  X(Mul)           /* ... their product */                                                         \
  X(Gt)            /* ... their comparison */                                                      \
  X(GtEq)                                                                                          \
  X(Lt)                                                                                            \
  X(LtEq)                                                                                          \
  X(Is)                                                                                            \
  X(AddReturn)     /* Add, then the Return after it when inside a function */                      \
  X(SubReturn)     /* ... Sub */                                                                   \
  X(MulReturn)                                                                                     \
  X(GtReturn)                                                                                      \
  X(GtEqReturn)                                                                                    \
  X(LtReturn)                                                                                      \
  X(LtEqReturn)                                                                                    \
  X(IsReturn)                                                                                      \
  X(AddNum)        /* the top's sum with the number `operand`, counting the Num */                 \
  X(SubNum)        /* ... its difference */                                                        \
  X(MulNum)        /* ... its product */                                                           \
  X(GtNum)         /* ... its comparison */                                                        \
  X(GtEqNum)                                                                                       \
  X(LtNum)                                                                                         \
  X(LtEqNum)                                                                                       \
  X(IsNum)                                                                                         \
  X(DivNum)        /* the top divided by the non-zero number `operand` */                          \
  X(ModNum)        /* the top's remainder by the non-zero number `operand` */                      \
  X(ArithRefNum)   /* reports `node` (aux 1: only counted), then its operation on a variable       \
                      and the number `number` (the other aux bits: k_ref_compare, k_ref_add) */    \
  X(BranchRefNum)  /* ArithRefNum of the condition `node`, then goes `operand` on when the         \
                      result is zero (aux 2: non-zero; k_ref_compare) */                           \
  X(DivCheck)      /* fails on a zero divisor at the top */                                        \
  X(Div)           /* pops the dividend and the divisor, pushes the result */                      \
  X(JumpAnd)       /* a zero at the top ends `and` with 0; otherwise pops it */                    \
  X(JumpOr)        /* a non-zero at the top ends `or`; otherwise pops it */                        \
  X(Unary)         /* negation or `not` of the top */                                              \
  X(Assign)        /* declares `node`'s name with the top */                                       \
  X(ReassignFind)  /* pushes the entry `node` assigns, or fails */                                 \
  X(ReassignSet)   /* pops the value and the entry, assigns */                                     \
  X(ReassignRefNum)/* the reassignment `node` of its own variable's operation with a number,       \
                      from finding the entry on (aux 1: the operation's report only counted) */    \
  X(Jump)          /* goes `operand` on */                                                         \
  X(JumpIfFalse)   /* pops; goes `operand` on when zero */                                         \
  X(JumpIfTrue)    /* pops; goes `operand` on when non-zero */                                     \
  X(PushScope)     /* a block's scope */                                                           \
  X(PopScope)      /* leaves a block's scope; its value stays */                                   \
  X(Pop)           /* drops the top */                                                             \
  X(LoopStart)     /* marks the innermost scope as running a loop */                               \
  X(WhilePass)     /* a pass of a while loop: `operand` leads to the loop's end; aux 1 when        \
                      the body can neither call nor leave the loop, so the pass needs no mark */   \
  X(PassEnd)       /* the end of a loop pass (aux 1: of a pass without a mark) */                  \
  X(LoopEnd)       /* removes the loop marker (a ForIn also drops its position) */                 \
  X(SeqOpen)       /* a new temporary sequence */                                                  \
  X(SeqAppend)     /* pops a value onto the temporary sequence */                                  \
  X(SeqCopy)       /* copies the sequence `node` names into the temporary one */                   \
  X(SeqBad)        /* `node` is no sequence */                                                     \
  X(ForInStart)    /* an empty copy skips the loop (`operand` on); otherwise pushes the            \
                      position */                                                                  \
  X(ForInPass)     /* a pass of a ForIn loop */                                                    \
  X(ForInAgain)    /* before the sequence is read again */                                         \
  X(ForInNext)     /* the next position, back by `operand` while there is one */                   \
  X(SeqClose)      /* drops the temporary sequence, pushes 0 */                                    \
  X(LoopNav)       /* break or continue */                                                         \
  X(AssignFun)     /* declares the function of `node` */                                           \
  X(Return)        /* returns the top from the running function */                                 \
  X(ReturnSimple)  /* the argument and Return after it in one, when the argument is a number,      \
                      a variable or a variable's operation with a number that can be read          \
                      inside a function; otherwise goes on to them */                              \
  X(AssignSeq)     /* declares the sequence `node` names with the temporary one */                 \
  X(SeqIndexFind)  /* pushes the sequence `node` indexes and its length; aux 1 when writing */     \
  X(SeqIndexRead)  /* pops the index, the length and the sequence; pushes the value */             \
  X(SeqIndexRefer) /* pushes the value of `node`'s sequence at the index its variable holds */     \
  X(SeqIndexCheck) /* checks the index at the top for a write */                                   \
  X(SeqIndexWrite) /* pops the value, index, length and sequence; writes */                        \
  X(LineEnter)     /* a line at depth `operand`; `adopt` takes a span-less error's span; aux 1     \
                      drops the previous line's value first */                                     \
  X(LineExit)      /* the end of a line that may have run deeper than its block */                 \
  X(LineNext)      /* LineExit, then the LineEnter after it, which drops this line's value */      \
  X(CallBegin)     /* finds the callee; a built-in goes `operand` on */                            \
  X(ArgSeqBegin)   /* a sequence literal as argument `aux` */                                      \
  X(ArgSeqEnd)     /* the literal is a pending argument */                                         \
  X(ArgRef)        /* a sequence name as argument `aux` */                                         \
  X(ArgNumber)     /* pops a number argument */                                                    \
  X(CallDispatch)  /* enters the function or asks the game */                                      \
  X(CallValues)    /* CallDispatch of a call whose `aux` arguments are all values, on the          \
                      stack */                                                                     \
  X(CallFinish)    /* the call has ended */                                                        \
  X(CallSimple)    /* the whole call of a user function with one argument that is a number, a      \
                      variable or a variable's operation with a number, when the callee is a       \
                      function and the argument can be read: the CallBegin, argument and           \
                      CallValues after it in one; otherwise goes on to them */                     \
  X(BuiltinApply)  /* reports a built-in call; unless its sequence is a literal, goes              \
                      `operand` on */                                                              \
  X(BuiltinFinish) /* applies a built-in to a literal */                                           \
  X(BuiltinCall)   /* the whole built-in call `node`, its first argument naming a sequence,        \
                      its second (aux 1) on the stack; ends the call */                            \
  X(Gosub)         /* runs the shared code `operand` on, coming back after */                      \
  X(Ret)           /* back from shared code */                                                     \
  X(End)           /* the end of a function body or of the program; stays last */
// clang-format on

#define KESTREL_INSTRUCTION_ENUMERATOR(name) name,
enum class Ins : std::uint8_t { KESTREL_INSTRUCTIONS(KESTREL_INSTRUCTION_ENUMERATOR) };
#undef KESTREL_INSTRUCTION_ENUMERATOR

// How many kinds of instructions there are.
#define KESTREL_INSTRUCTION_COUNT(name) +1
inline constexpr std::size_t k_instruction_count =
    0 KESTREL_INSTRUCTIONS(KESTREL_INSTRUCTION_COUNT);
#undef KESTREL_INSTRUCTION_COUNT
static_assert(static_cast<std::size_t>(Ins::End) + 1 == k_instruction_count, "End stays last");

struct Instruction {
  Ins op = Ins::CountOnly;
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
