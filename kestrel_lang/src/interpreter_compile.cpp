// Compiling the interpreter's node form into flat instruction arrays: one per function body and
// one for the top level. Every node is compiled once, in the order the tree walk evaluates it,
// and its instructions count the nodes the walk would count at the same moments. Runtime thread.
#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>

#include "interpreter_machine.hpp"
#include "platform/fatal.hpp"

namespace kestrel::detail {

namespace {

// Arguments a call may keep on the value stack; the count fits an instruction's aux.
constexpr std::size_t k_max_value_arguments = 255;

// What a shared call argument compiles to: a sequence literal's items, or one value.
enum class SharedForm : bool { value, items };

// Whether a line entered in a chain drops the value the line before it left.
enum class DropPrevious : bool { no, yes };

class Compiler {
 public:
  Compiler(const std::vector<Symbol>& builtins, Reports reports)
      : builtins_(builtins), quiet_(reports == Reports::Counted) {}

  // The instructions of `body`, ended by End; no node adopts span-less errors, as one in a
  // function body takes the call's span and one at the top level keeps none.
  Unit compile(const Code* body) {
    unit_.clear();
    adopt_ = nullptr;
    node(body);
    Instruction& end = emit(Ins::End, body);
    // A function that ends without `return`, and the program, give their last line's value,
    // whose flag a line drops.
    const Code* last = body->op == Op::Lines && !body->list.empty() ? body->list.back() : body;
    end.aux = last->op == Op::Line ? 1 : 0;
    fuse();
    return std::move(unit_);
  }

 private:
  // Joins pairs of instructions that often run one after the other into the first of them,
  // which then does the work of both without a dispatch between; the second stays in place for
  // the paths that reach it on its own, so no jump needs changing.
  void fuse() {
    for (std::size_t i = 0; i + 1 < unit_.size(); ++i) {
      Instruction& first = unit_[i];
      const Instruction& second = unit_[i + 1];
      if (first.op == Ins::LineExit && second.op == Ins::LineEnter) {
        first.op = Ins::LineNext;
      } else if (second.op == Ins::Return && second.count == 0 && second.reports == 0 &&
                 second.aux == 0) {
        first.op = with_return(first.op);
      }
    }
  }

  // The operation on two values `op` followed by a return, or `op` itself when there is none.
  static Ins with_return(Ins op) {
    switch (op) {
      case Ins::Add:
        return Ins::AddReturn;
      case Ins::Sub:
        return Ins::SubReturn;
      case Ins::Mul:
        return Ins::MulReturn;
      case Ins::Gt:
        return Ins::GtReturn;
      case Ins::GtEq:
        return Ins::GtEqReturn;
      case Ins::Lt:
        return Ins::LtReturn;
      case Ins::LtEq:
        return Ins::LtEqReturn;
      case Ins::Is:
        return Ins::IsReturn;
      default:
        return op;
    }
  }

  Instruction& emit(Ins op, const Code* code, std::uint32_t count = 0) {
    Instruction& in = unit_.emplace_back();
    in.op = op;
    in.node = code;
    in.count = count + carry_;
    in.reports = carry_reports_;
    carry_ = 0;
    carry_reports_ = 0;
    return in;
  }

  // When reports are only counted, the nodes and reports of the `length` instructions after
  // the joined instruction at `at`, and `extra` reports of its own, summed into it (aux 1), so
  // that it counts them at once. A simple value's operation counts its two operands as well.
  void sum_counts(std::size_t at, std::size_t length, std::uint64_t extra) {
    if (!quiet_) return;
    std::uint64_t nodes = 0;
    std::uint64_t reports = extra;
    for (std::size_t i = at + 1; i <= at + length; ++i) {
      nodes += unit_[i].count + (unit_[i].op == Ins::ArithRefNum ? 2 : 0);
      reports += unit_[i].reports;
    }
    constexpr std::uint64_t limit = std::numeric_limits<std::int32_t>::max();
    if (nodes > limit || reports > limit) return;
    Instruction& whole = unit_[at];
    whole.aux = 1;
    whole.target = static_cast<std::int32_t>(nodes);
    whole.number = static_cast<std::int32_t>(reports);
  }

  // Reports `code`; when reports are only counted, the next instruction counts it.
  void report(const Code* code) {
    if (!quiet_ || carry_reports_ == std::numeric_limits<std::uint16_t>::max()) {
      emit(Ins::Report, code, 1);
      return;
    }
    ++carry_;
    ++carry_reports_;
  }

  // The position of the next instruction as a jump target; a count still waiting is not
  // carried into code that other paths reach.
  std::size_t label() {
    if (carry_ != 0 || carry_reports_ != 0) emit(Ins::CountOnly, nullptr);
    return unit_.size();
  }

  void patch(std::size_t from, std::size_t to) { unit_[from].operand = offset(from, to); }
  static std::int32_t offset(std::size_t from, std::size_t to) {
    return static_cast<std::int32_t>(static_cast<std::ptrdiff_t>(to) -
                                     static_cast<std::ptrdiff_t>(from));
  }

  std::size_t jump(Ins op, const Code* code) {
    emit(op, code);
    return unit_.size() - 1;
  }

  bool is_builtin_name(Symbol name) const {
    return std::ranges::find(builtins_, name) != builtins_.end();
  }

  // A block: its own scope, its lines, and the value of its last line.
  void block(const Code* lines) {
    emit(Ins::PushScope, lines);
    node(lines);
    emit(Ins::PopScope, lines);
  }

  // The values of a sequence operand into the temporary sequence at the top.
  void sequence_values(const Code* seq) {
    if (seq->op == Op::Seq) {
      for (const Code* item : seq->list) {
        node(item);
        emit(Ins::SeqAppend, item);
      }
    } else if (seq->op == Op::ReferSeq) {
      emit(Ins::SeqCopy, seq);
    } else {
      emit(Ins::SeqBad, seq);
    }
  }

  // Code both paths of a call to a built-in's name share: run by Gosub, it ends with Ret.
  struct Shared {
    std::vector<std::size_t> gosubs;
    const Code* code = nullptr;
    SharedForm form = SharedForm::value;
  };

  void call(const Code* code) {
    const bool may_be_builtin = is_builtin_name(code->name);
    const bool all_values = code->list.size() <= k_max_value_arguments &&
                            std::ranges::none_of(code->list, [](const Code* argument) {
                              return argument->op == Op::Seq || argument->op == Op::ReferSeq;
                            });
    // CallSimple stands before the general form, which it goes on to when it cannot do the
    // whole call; it takes the count waiting, the general form's instructions count the rest.
    const bool simple = !may_be_builtin && code->list.size() == 1 && simple_value(code->list[0]);
    const std::size_t fused = simple ? jump(Ins::CallSimple, code) : 0;
    const std::size_t begin = jump(Ins::CallBegin, code);
    unit_[begin].count += 1;
    if (!may_be_builtin && all_values) {
      // The arguments stay on the stack until the function binds them or the game gets them.
      for (const Code* argument : code->list) node(argument);
      emit(Ins::CallValues, code).aux = static_cast<std::uint8_t>(code->list.size());
      if (simple && unit_.size() != fused + k_simple_call_length) {
        tessarine::platform::fatal("simple call of an unexpected length");
      }
      if (simple) sum_counts(fused, k_simple_call_length - 1, 1);
      emit(Ins::CallFinish, code);
      return;
    }
    // The first argument's items and the second argument, each compiled once.
    Shared shared[2];
    const auto gosub = [&](std::size_t which, SharedForm form) {
      shared[which].gosubs.push_back(jump(Ins::Gosub, code->list[which]));
      shared[which].code = code->list[which];
      shared[which].form = form;
    };
    for (std::size_t i = 0; i < code->list.size(); ++i) {
      const Code* argument = code->list[i];
      if (argument->op == Op::Seq) {
        emit(Ins::ArgSeqBegin, argument);
        if (may_be_builtin && i == 0) {
          gosub(0, SharedForm::items);
        } else {
          sequence_values(argument);
        }
        emit(Ins::ArgSeqEnd, argument);
      } else if (argument->op == Op::ReferSeq) {
        emit(Ins::ArgRef, argument);
      } else {
        if (may_be_builtin && i == 1 && !named_sequence_first(code)) {
          gosub(1, SharedForm::value);
        } else {
          node(argument);
        }
        emit(Ins::ArgNumber, argument);
      }
    }
    emit(Ins::CallDispatch, code);
    emit(Ins::CallFinish, code);
    if (!may_be_builtin) return;

    // A built-in: its second argument first, then the report, then a literal's values.
    const std::size_t skip = jump(Ins::Jump, code);
    patch(begin, label());
    if (named_sequence_first(code)) {
      // Compiled again rather than shared: it calls nothing, so it cannot nest more calls.
      if (code->list.size() == 2) node(code->list[1]);
      emit(Ins::BuiltinCall, code).aux = code->list.size() == 2 ? 1 : 0;
      patch(skip, label());
      return;
    }
    if (code->list.size() >= 2) {
      const Code* second = code->list[1];
      if (second->op == Op::Seq || second->op == Op::ReferSeq) {
        emit(Ins::Malformed, second, 1);
      } else {
        gosub(1, SharedForm::value);
        emit(Ins::ArgNumber, second);
      }
    }
    const std::size_t apply = jump(Ins::BuiltinApply, code);
    if (!code->list.empty() && code->list[0]->op == Op::Seq) {
      gosub(0, SharedForm::items);
      emit(Ins::BuiltinFinish, code);
    }
    patch(apply, label());
    emit(Ins::CallFinish, code);
    const std::size_t after = jump(Ins::Jump, code);
    for (const Shared& part : shared) {
      if (part.gosubs.empty()) continue;
      const std::size_t start = label();
      for (const std::size_t from : part.gosubs) patch(from, start);
      if (part.form == SharedForm::items) {
        for (const Code* item : part.code->list) {
          node(item);
          emit(Ins::SeqAppend, item);
        }
      } else {
        node(part.code);
      }
      emit(Ins::Ret, part.code);
    }
    const std::size_t end = label();
    patch(skip, end);
    patch(after, end);
  }

  // Whether `code` compiles to one instruction that CallSimple and ReturnSimple can read
  // without side effects: a number, a variable, or a variable's operation with a number.
  static bool simple_value(const Code* code) {
    return code->op == Op::Num || code->op == Op::Refer || is_ref_number(code);
  }

  // A call of at most two arguments whose first names a sequence and whose second, if any, is
  // a value that calls nothing.
  static bool named_sequence_first(const Code* code) {
    if (code->list.empty() || code->list.size() > 2 || code->list[0]->op != Op::ReferSeq) {
      return false;
    }
    if (code->list.size() == 1) return true;
    const Code* second = code->list[1];
    return second->op != Op::Seq && second->op != Op::ReferSeq && !calls(second);
  }

  // Whether evaluating `code` may call anything.
  static bool calls(const Code* code) {
    if (code == nullptr) return false;
    if (code->op == Op::Call) return true;
    if (code->op == Op::AssignFun) return false;
    return calls(code->a) || calls(code->b) || calls(code->c) ||
           std::ranges::any_of(code->list, [](const Code* item) { return calls(item); });
  }

  // Whether evaluating `code` may call a function or run break or continue: only then can a
  // jump reach a loop pass from inside.
  static bool may_jump(const Code* code) {
    if (code == nullptr) return false;
    switch (code->op) {
      case Op::Call:
      case Op::LoopNav:
        return true;
      case Op::AssignFun:
        return false;  // declaring runs nothing of the body
      default:
        return may_jump(code->a) || may_jump(code->b) || may_jump(code->c) ||
               std::ranges::any_of(code->list, [](const Code* item) { return may_jump(item); });
    }
  }

  // The condition `code` and a jump to patch, taken when its value is zero or when it is not.
  enum class Jump : std::uint8_t { WhenZero, WhenNonZero };

  // ArithRefNum, or BranchRefNum jumping `when`, of `code`, which reports itself unless
  // reports are counted.
  std::size_t ref_number(Ins op, const Code* code, Jump when = Jump::WhenZero) {
    const std::size_t at = jump(op, code);
    Instruction& in = unit_[at];
    in.count += 1;
    in.number = code->b->number;
    if (quiet_) {
      ++in.reports;
      in.aux |= 1;
    }
    if (when == Jump::WhenNonZero) in.aux |= 2;
    if (const unsigned truths = comparison_truths(code->op); truths != 0) {
      // BranchRefNum keeps whether it jumps: where the result is zero, or where it is not.
      const unsigned kept = op == Ins::ArithRefNum || when == Jump::WhenNonZero ? truths : ~truths;
      in.aux |= k_ref_compare | static_cast<std::uint8_t>((kept & 7U) << k_ref_truths);
    } else if (op == Ins::ArithRefNum &&
               (code->op == Op::Add ||
                (code->op == Op::Sub && in.number != std::numeric_limits<std::int32_t>::min()))) {
      in.aux |= k_ref_add;
      in.operand = code->op == Op::Add ? in.number : -in.number;
    }
    return at;
  }

  // Whether the comparison `op` holds for a value below, equal to and above the number, as
  // bits 0 to 2; 0 for an operation that is no comparison.
  static unsigned comparison_truths(Op op) {
    switch (op) {
      case Op::Gt:
        return 0b100;
      case Op::GtEq:
        return 0b110;
      case Op::Lt:
        return 0b001;
      case Op::LtEq:
        return 0b011;
      case Op::Is:
        return 0b010;
      default:
        return 0;
    }
  }

  std::size_t condition(const Code* code, Jump when) {
    if (is_ref_number(code)) return ref_number(Ins::BranchRefNum, code, when);
    node(code);
    return jump(when == Jump::WhenZero ? Ins::JumpIfFalse : Ins::JumpIfTrue, code);
  }

  enum class Operand : std::uint8_t { Value, Number };

  // An arithmetic or comparison operation of a variable and a number.
  static bool is_ref_number(const Code* code) {
    return arithmetic(code->op, Operand::Value).has_value() && code->a->op == Op::Refer &&
           code->b->op == Op::Num;
  }

  // The instruction of the operation `op` on two values, or on a value and a number; none for
  // an operation that is neither arithmetic nor a comparison.
  static std::optional<Ins> arithmetic(Op op, Operand right) {
    const bool number = right == Operand::Number;
    switch (op) {
      case Op::Add:
        return number ? Ins::AddNum : Ins::Add;
      case Op::Sub:
        return number ? Ins::SubNum : Ins::Sub;
      case Op::Mul:
        return number ? Ins::MulNum : Ins::Mul;
      case Op::Gt:
        return number ? Ins::GtNum : Ins::Gt;
      case Op::GtEq:
        return number ? Ins::GtEqNum : Ins::GtEq;
      case Op::Lt:
        return number ? Ins::LtNum : Ins::Lt;
      case Op::LtEq:
        return number ? Ins::LtEqNum : Ins::LtEq;
      case Op::Is:
        return number ? Ins::IsNum : Ins::Is;
      default:
        return std::nullopt;
    }
  }

  // The instruction of the arithmetic or comparison operation `op`.
  static Ins arithmetic_instruction(Op op, Operand right) {
    const std::optional<Ins> ins = arithmetic(op, right);
    if (!ins) tessarine::platform::fatal("arithmetic of a node that is no operation");
    return *ins;
  }

  void line(const Code* code, DropPrevious drop_previous = DropPrevious::no) {
    Instruction& enter = emit(Ins::LineEnter, code, 1);
    enter.aux = drop_previous == DropPrevious::yes ? 1 : 0;
    enter.operand = static_cast<std::int32_t>(
        std::min<std::uint64_t>(code->depth, std::numeric_limits<std::int32_t>::max()));
    enter.adopt = adopt_;
    const Code* outer = adopt_;
    adopt_ = code;
    node(code->a);
    adopt_ = outer;
    if (code->depth > 0) emit(Ins::LineExit, code);
  }

  void while_loop(const Code* code) {
    report(code);
    const std::size_t skip = condition(code->a, Jump::WhenZero);
    emit(Ins::LoopStart, code);
    const std::size_t top = label();
    const std::size_t pass = jump(Ins::WhilePass, code);
    const bool unmarked = !may_jump(code->b);
    unit_[pass].aux = unmarked ? 1 : 0;
    const Code* outer = adopt_;
    adopt_ = code;
    node(code->b);
    adopt_ = outer;
    emit(Ins::PassEnd, code).aux = unmarked ? 1 : 0;
    unit_[pass].target = offset(pass, label());
    const std::size_t again = condition(code->a, Jump::WhenNonZero);
    patch(again, top);
    patch(pass, label());
    emit(Ins::LoopEnd, code);
    patch(skip, label());
    emit(Ins::Push, code);
  }

  void for_in(const Code* code) {
    report(code);
    emit(Ins::SeqOpen, code);
    sequence_values(code->a);
    const std::size_t start = jump(Ins::ForInStart, code);
    const std::size_t top = label();
    const std::size_t pass = jump(Ins::ForInPass, code);
    const Code* outer = adopt_;
    adopt_ = code;
    node(code->b);
    emit(Ins::PassEnd, code);
    unit_[pass].target = offset(pass, label());
    const std::size_t again = jump(Ins::ForInAgain, code);
    sequence_values(code->a);
    adopt_ = outer;
    const std::size_t next = jump(Ins::ForInNext, code);
    patch(next, top);
    const std::size_t end = label();
    patch(pass, end);
    patch(again, end);
    emit(Ins::LoopEnd, code).aux = 1;
    patch(start, label());
    emit(Ins::SeqClose, code);
  }

  void node(const Code* code) {
    switch (code->op) {
      case Op::Num:
        emit(Ins::Push, code, 1).operand = code->number;
        return;
      case Op::Empty:
        emit(Ins::Push, code, 1);
        return;
      case Op::Refer:
        emit(Ins::Refer, code, 1);
        return;
      case Op::BadNum:
      case Op::BadUnary:
      case Op::BadBinOp:
      case Op::Seq:
      case Op::ReferSeq:
        emit(Ins::Malformed, code, 1);
        return;
      case Op::Add:
      case Op::Sub:
      case Op::Mul:
      case Op::Gt:
      case Op::GtEq:
      case Op::Lt:
      case Op::LtEq:
      case Op::Is:
        if (is_ref_number(code)) {
          ref_number(Ins::ArithRefNum, code);
          return;
        }
        report(code);
        node(code->a);
        if (code->b->op == Op::Num) {
          emit(arithmetic_instruction(code->op, Operand::Number), code, 1).operand =
              code->b->number;
          return;
        }
        node(code->b);
        emit(arithmetic_instruction(code->op, Operand::Value), code);
        return;
      case Op::Div:
      case Op::Mod:
        report(code);
        if (code->b->op == Op::Num && code->b->number != 0) {
          // A divisor that is a non-zero number cannot fail, so the dividend may go first;
          // the divisor is still counted before it.
          ++carry_;
          node(code->a);
          emit(code->op == Op::Div ? Ins::DivNum : Ins::ModNum, code).operand = code->b->number;
          return;
        }
        node(code->b);
        emit(Ins::DivCheck, code);
        node(code->a);
        emit(Ins::Div, code);
        return;
      case Op::And:
      case Op::Or: {
        report(code);
        node(code->a);
        const std::size_t skip = jump(code->op == Op::And ? Ins::JumpAnd : Ins::JumpOr, code);
        node(code->b);
        patch(skip, label());
        return;
      }
      case Op::Negate:
      case Op::Not:
        report(code);
        node(code->a);
        emit(Ins::Unary, code);
        return;
      case Op::Assign:
        report(code);
        node(code->a);
        emit(Ins::Assign, code);
        return;
      case Op::Reassign:
        report(code);
        if (is_ref_number(code->a) && code->a->a->name == code->name) {
          emit(Ins::ReassignRefNum, code).aux = quiet_ ? 1 : 0;
          return;
        }
        emit(Ins::ReassignFind, code);
        node(code->a);
        emit(Ins::ReassignSet, code);
        return;
      case Op::If: {
        report(code);
        const std::size_t otherwise = condition(code->a, Jump::WhenZero);
        block(code->b);
        const std::size_t done = jump(Ins::Jump, code);
        patch(otherwise, label());
        if (code->c != nullptr) {
          node(code->c);
        } else {
          emit(Ins::Push, code);
        }
        patch(done, label());
        return;
      }
      case Op::While:
        while_loop(code);
        return;
      case Op::ForIn:
        for_in(code);
        return;
      case Op::LoopNav:
        emit(Ins::LoopNav, code, 1);
        return;
      case Op::AssignFun:
        emit(Ins::AssignFun, code, 1);
        return;
      case Op::Return: {
        report(code);
        // ReturnSimple stands before the general form, as CallSimple does.
        const bool simple = simple_value(code->a);
        const std::size_t fused = simple ? jump(Ins::ReturnSimple, code) : 0;
        node(code->a);
        if (simple && unit_.size() != fused + 2) {
          tessarine::platform::fatal("simple return of an unexpected length");
        }
        emit(Ins::Return, code);
        if (simple) sum_counts(fused, 2, 0);
        return;
      }
      case Op::Call:
        call(code);
        return;
      case Op::AssignSeq:
        report(code);
        emit(Ins::SeqOpen, code);
        sequence_values(code->a);
        emit(Ins::AssignSeq, code);
        return;
      case Op::ReferSeqIndex:
        if (code->a->op == Op::Refer) {
          emit(Ins::SeqIndexRefer, code, 1);
          return;
        }
        emit(Ins::SeqIndexFind, code, 1);
        node(code->a);
        emit(Ins::SeqIndexRead, code);
        return;
      case Op::ReassignSeqIndex:
        report(code);
        emit(Ins::SeqIndexFind, code).aux = 1;
        node(code->a);
        emit(Ins::SeqIndexCheck, code);
        node(code->b);
        emit(Ins::SeqIndexWrite, code);
        return;
      case Op::Line:
        line(code);
        return;
      case Op::Lines:
        // The pairs of a chain count as evaluated nodes, as they would walking the tree.
        carry_ += static_cast<std::uint32_t>(code->number);
        for (std::size_t i = 0; i < code->list.size(); ++i) {
          const Code* item = code->list[i];
          if (i != 0 && item->op == Op::Line) {
            line(item, DropPrevious::yes);
            continue;
          }
          if (i != 0) emit(Ins::Pop, code);
          node(item);
        }
        return;
    }
    tessarine::platform::fatal("node of unknown kind");
  }

  const std::vector<Symbol>& builtins_;
  Unit unit_;
  bool quiet_;
  std::uint32_t carry_ = 0;
  std::uint16_t carry_reports_ = 0;
  const Code* adopt_ = nullptr;
};

}  // namespace

std::vector<Unit> compile_units(std::deque<Code>& codes, const Code* root,
                                const std::vector<Symbol>& builtins, Reports reports) {
  Compiler compiler(builtins, reports);
  std::vector<Unit> units;
  units.push_back(compiler.compile(root));
  for (Code& code : codes) {
    if (code.op != Op::AssignFun) continue;
    code.unit = static_cast<std::uint32_t>(units.size());
    units.push_back(compiler.compile(code.b));
  }
  // The blocks of the units stay where they are when the list of units grows or moves.
  for (Code& code : codes) {
    if (code.op != Op::AssignFun) continue;
    const Unit& unit = units[code.unit];
    code.room = static_cast<std::uint32_t>(value_room(unit));
    code.entry = unit.data();
  }
  return units;
}

}  // namespace kestrel::detail
