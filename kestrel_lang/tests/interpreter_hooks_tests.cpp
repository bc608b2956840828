// The interpreter as the game sees it: which nodes are reported and in what order, call
// notices, game-function calls with their arguments, cancellation at reports and between loop
// passes, scope snapshots, and the errors of trees the parser never builds.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "interpreter_test_support.hpp"
#include "scope_display.hpp"

namespace kestrel {
namespace {

using testing::FakeGame;
using testing::GameEvent;
using Kind = GameEvent::Kind;

// The events as short texts: "report Assign(x,Num(1))", "notice f()", "external echo(v)", "poll".
std::vector<std::string> trace(const FakeGame& game) {
  std::vector<std::string> out;
  for (const GameEvent& event : game.events) {
    switch (event.kind) {
      case Kind::Report:
        out.push_back("report " + event.text);
        break;
      case Kind::Notice:
        out.push_back("notice " + event.text);
        break;
      case Kind::External:
        out.push_back("external " + event.text);
        break;
      case Kind::Poll:
        out.push_back("poll");
        break;
    }
  }
  return out;
}

std::string run(const std::string& text, FakeGame& game) {
  return testing::run_text(text, game);
}

TEST(InterpreterReports, ComeBeforeEachNodeAndAfterACallsArguments) {
  FakeGame game;
  // Numbers and variable reads make no report of their own, while operations do. x is 1 + 2 = 3 by
  // the time the condition is tested, so echo is called and its answer 3 is the result.
  EXPECT_EQ(run("var x = 1\nx = x + 2\nif x > 2\n    echo(x)\n", game), "3");
  EXPECT_EQ(trace(game), (std::vector<std::string>{
                             "report Assign(x,Num(1))",
                             "report Reassign(x,BinOp(+,Refer(x),Num(2)))",
                             "report BinOp(+,Refer(x),Num(2))",
                             "report If(BinOp(>,Refer(x),Num(2)),_,_)",
                             "report BinOp(>,Refer(x),Num(2))",
                             "report Call(echo(v),[Refer(x)])",
                             "external echo(v)",
                             "notice echo(v)",
                         }));
}

TEST(InterpreterReports, ClassifyCallsDeclarationsAndTheRest) {
  FakeGame game;
  EXPECT_EQ(run("var x = 1\nseq s[]\nfun f()\n    return 1\nx = f()\n", game), "1");
  std::vector<PhaseKind> kinds;
  for (const GameEvent& event : game.events) {
    if (event.kind == Kind::Report) kinds.push_back(event.phase);
  }
  // The three declarations are Assignment; `x = f()` gives an existing variable a new value and is
  // Other, like the Return. The call sits between them because f() runs while the reassignment is
  // being carried out.
  EXPECT_EQ(kinds, (std::vector<PhaseKind>{PhaseKind::Assignment, PhaseKind::Assignment,
                                           PhaseKind::Assignment, PhaseKind::Other, PhaseKind::Call,
                                           PhaseKind::Other}));
}

TEST(InterpreterReports, ArgumentsRunBeforeTheCallIsReported) {
  FakeGame game;
  // f() is an argument of add, so its report, its return and its notice all come before add(sv) is
  // reported. The built-in add leaves no external event; echo, a game function, does.
  EXPECT_EQ(run("seq s[]\nfun f()\n    return 1\nadd(s[], f())\necho(1 + 2)\n", game), "3");
  EXPECT_EQ(trace(game), (std::vector<std::string>{
                             "report AssignSeq(s[],Seq([]))",
                             "report AssignFun(f(),[],_)",
                             "report Call(f(),[])",
                             "report Return(Num(1))",
                             "notice f()",
                             "report Call(add(sv),[ReferSeq(s[]), Call(f(),[])])",
                             "notice add(sv)",
                             "report BinOp(+,Num(1),Num(2))",
                             "report Call(echo(v),[BinOp(+,Num(1),Num(2))])",
                             "external echo(v)",
                             "notice echo(v)",
                         }));
}

TEST(InterpreterReports, ACallThatFailsBeforeItsReportIsOnlyNoticed) {
  FakeGame game;
  run("nope()\n", game);
  EXPECT_EQ(trace(game), (std::vector<std::string>{"notice nope()"}));
}

TEST(InterpreterReports, ADividendAfterADivisionByZeroIsNeverEvaluated) {
  FakeGame game;
  // The divisor is evaluated first. Had f() run, its call would have left a notice, so the empty
  // list below shows that the dividend was skipped.
  EXPECT_EQ(run("fun f()\n    return 1\nf() / 0\n", game),
            "3:[2,8) Interpreter: Cannot divide by zero");
  EXPECT_EQ(game.texts(Kind::Notice), std::vector<std::string>{});
}

TEST(InterpreterReports, AShortCircuitSkipsTheRightOperand) {
  FakeGame game;
  // `z and count()` is settled by z = 0 and `four or count()` by four = 4, whose own value is the
  // result rather than 1; a call of count() would show up as an external event.
  EXPECT_EQ(run("var z = 0\nvar four = 4\nz and count()\nfour or count()\n", game), "4");
  EXPECT_EQ(game.texts(Kind::External), std::vector<std::string>{});
}

TEST(InterpreterExternalCalls, SendTheCalleeAndEveryArgumentWithItsFlag) {
  FakeGame game;
  // flagged(3, 2) answers the number 3 with flag 2, and that flag goes along as the answer becomes
  // echo's argument: {3, 2} there, against flag 0 for the plain literals 3 and 2.
  EXPECT_EQ(run("echo(flagged(3, 2))\n", game), "3");
  std::vector<GameEvent> calls;
  for (const GameEvent& event : game.events) {
    if (event.kind == Kind::External) calls.push_back(event);
  }
  ASSERT_EQ(calls.size(), 2U);
  EXPECT_EQ(calls[0].text, "flagged(vv)");
  EXPECT_EQ(calls[0].args, (std::vector<std::pair<std::int32_t, std::uint8_t>>{{3, 0}, {2, 0}}));
  EXPECT_EQ(calls[1].text, "echo(v)");
  EXPECT_EQ(calls[1].args, (std::vector<std::pair<std::int32_t, std::uint8_t>>{{3, 2}}));
}

struct CancelCase {
  const char* name;
  const char* program;
  // How many reports pass before the game cancels: 0 stops the run at its first report, 1 at its
  // second, and UINT64_MAX is out of reach.
  std::uint64_t after_reports;
  // The same for the polls between loop passes, which happen only while attention is set; with
  // attention off, even 0 cancels nothing.
  std::uint64_t after_polls;
  bool attention;
  const char* expected;
};

// The run ends with "cancelled" at the node being reported or at the loop between passes.
const CancelCase k_cancel_cases[] = {
    {"at a reported node", "var x = 1\nx = 2\n", 1, UINT64_MAX, false,
     "2:[1,6) Interpreter: cancelled"},
    {"at a call's report, before the game sees it", "echo(5)\n", 0, UINT64_MAX, false,
     "1:[5,8) Interpreter: cancelled"},
    {"at a user function's report", "fun f()\n    return 1\nf()\n", 1, UINT64_MAX, false,
     "3:[2,4) Interpreter: cancelled"},
    {"a loop whose body reports nothing", "loop\n    5\n", UINT64_MAX, 3, true,
     "1:[1,6) Interpreter: cancelled"},
    {"a for loop between passes", "for x in 1, 2, 3\n    x\n", UINT64_MAX, 1, true,
     "1:[1,18) Interpreter: cancelled"},
    {"a loop goes on while the game does not ask", "var i = 0\nwhile i < 3\n    i += 1\ni\n",
     UINT64_MAX, UINT64_MAX, true, "3"},
    {"no poll without attention", "var i = 0\nwhile i < 3\n    i += 1\ni\n", UINT64_MAX, 0, false,
     "3"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CancelCase; it prints the name in place of the raw bytes.
void PrintTo(const CancelCase& c, std::ostream* out) {
  *out << c.name;
}

class InterpreterCancel : public ::testing::TestWithParam<CancelCase> {};

TEST_P(InterpreterCancel, EndsTheRunWhereTheGameAsked) {
  const CancelCase& c = GetParam();
  FakeGame game;
  game.cancel_after_reports = c.after_reports;
  game.cancel_after_polls = c.after_polls;
  game.attention_flag = c.attention;
  EXPECT_EQ(run(c.program, game), c.expected);
  if (!c.attention) {
    EXPECT_TRUE(game.texts(Kind::Poll).empty());
  }
}

std::string cancel_case_name(const ::testing::TestParamInfo<CancelCase>& param) {
  std::string name;
  for (const char ch : std::string(param.param.name)) {
    // GoogleTest takes only letters, digits and underscores in names, so `a call's report, before`
    // becomes `a_call_s_report__before`. The cast matters because isalnum is undefined for
    // negative char values.
    name += std::isalnum(static_cast<unsigned char>(ch)) != 0 ? ch : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, InterpreterCancel, ::testing::ValuesIn(k_cancel_cases),
                         cancel_case_name);

TEST(InterpreterCancel, ALoopAsksOncePerPass) {
  FakeGame game;
  game.attention_flag = true;
  // Three items make three passes and three polls, with none extra for leaving the loop. The
  // body's x reports nothing and does not become the result either, which is 0.
  EXPECT_EQ(run("for x in 1, 2, 3\n    x\n", game), "0");
  EXPECT_EQ(trace(game), (std::vector<std::string>{"report ForIn(x:Seq([Num(1), Num(2), Num(3)]))",
                                                   "poll", "poll", "poll"}));
}

// The entries of one snapshot scope as "key=kind" texts, in order.
std::vector<std::string> keys(const Scope& scope) {
  std::vector<std::string> out;
  for (const auto& [key, entry] : scope.entries()) {
    // The number is the position of the entry's type in its variant, so reordering those types
    // changes the expected texts: 0 is a number, 1 a program's function, 2 a built-in, 3 a game
    // function, 5 a sequence and 6 a loop marker.
    out.push_back(to_string(key) + "=" + std::to_string(entry.data.index()));
  }
  return out;
}

TEST(InterpreterSnapshots, ShowEveryScopeWithItsEntriesInOrder) {
  FakeGame game(false);
  game.keep_snapshots = true;
  EXPECT_EQ(run("var a = 1\nseq s[] = 2\nfun f(n, list[])\n    return n\nwhile a < 2\n"
                "    a += 1\nf(a, s[])\n",
                game),
            "2");
  // Reports: Assign, AssignSeq, AssignFun, While, BinOp(<), Reassign, BinOp(+), BinOp(<),
  // Call, Return.
  ASSERT_EQ(game.snapshots.size(), 10U);
  // Taken at the report of `a += 1` in the first pass: the loop has put its marker into scope 0
  // and opened a scope for the body, in which nothing is declared yet.
  const std::vector<Scope>& in_loop = game.snapshots[5];
  ASSERT_EQ(in_loop.size(), 2U);
  EXPECT_EQ(keys(in_loop[0]), (std::vector<std::string>{"size(s)=2", "add(sv)=2", "remove(sv)=2",
                                                        "a=0", "s[]=5", "f(vs)=1", "#loop=6"}));
  EXPECT_TRUE(in_loop[1].empty());

  const std::vector<Scope>& at_call = game.snapshots[8];
  // The loop is over, so its scope and marker are gone; the call is reported before a scope for f
  // is added.
  ASSERT_EQ(at_call.size(), 1U);
  EXPECT_EQ(keys(at_call[0]).back(), "f(vs)=1");

  const std::vector<Scope>& in_function = game.snapshots[9];
  ASSERT_EQ(in_function.size(), 2U);
  const ScopeEntry* n = in_function[1].find(Token::id("n"));
  ASSERT_NE(n, nullptr);
  const SourceSpan declaration{3, 1, 3, 17};
  EXPECT_EQ(*n, (ScopeEntry{ScopeEntry::Number{0, 2, declaration}}));
  const ScopeEntry* list = in_function[1].find(Token::id("list[]"));
  ASSERT_NE(list, nullptr);
  // A sequence parameter refers to the caller's s[] instead of holding a copy, whereas n holds the
  // value 2.
  EXPECT_EQ(*list, (ScopeEntry{ScopeEntry::Ref{0, Token::id("s[]")}}));

  const ScopeEntry* a = in_function[0].find(Token::id("a"));
  ASSERT_NE(a, nullptr);
  // An assignment keeps the declaration's span.
  EXPECT_EQ(*a, (ScopeEntry{ScopeEntry::Number{0, 2, SourceSpan{1, 1, 1, 10}}}));
  const ScopeEntry* f = in_function[0].find(Token::id("f(vs)"));
  ASSERT_NE(f, nullptr);
  const auto* function = std::get_if<ScopeEntry::Function>(&f->data);
  ASSERT_NE(function, nullptr);
  EXPECT_EQ(function->params, (std::vector<Token>{Token::id("n"), Token::id("list[]")}));
  EXPECT_EQ(function->span, declaration);
  // The letters in f(vs) stand for a number and a sequence parameter; the display appends the
  // parameter names with nothing between them.
  EXPECT_EQ(display_entry(*f, Token::id("f(vs)")), "f(vs)(nlist[])");
  // The tree and the interpreter are gone; the snapshot's body keeps the tree's nodes alive.
  ASSERT_TRUE(function->body);
  EXPECT_EQ(to_debug_string(*function->body), "Line(1,_)");
  EXPECT_EQ(to_debug_string(*function->body->get_if<ast::Line>()->statement), "Return(Refer(n))");
}

TEST(InterpreterSnapshots, GameFunctionsComeFirstInScopeZero) {
  FakeGame game;
  game.keep_snapshots = true;
  run("var x = 1\n", game);
  ASSERT_EQ(game.snapshots.size(), 1U);
  // x is missing because the report, and the snapshot with it, precedes the declaration's effect.
  EXPECT_EQ(keys(game.snapshots[0][0]),
            (std::vector<std::string>{"echo(v)=3", "flagged(vv)=3", "flag_of(v)=3", "count()=3",
                                      "refuse(v)=3", "vanish()=3", "take(s)=3", "size(s)=2",
                                      "add(sv)=2", "remove(sv)=2"}));
}

TEST(InterpreterSnapshots, TheStackMatchesItsOwnCopyAndChangesItsGeneration) {
  FakeGame game;
  Interpreter interpreter(k_game_stack_limit, game);
  const LangResult<SyntaxTree> program = parse_program("var x = 1\n");
  ASSERT_TRUE(program.has_value());
  // Copy and generation are taken before the run. `var x = 1` leaves an entry in scope 0, so
  // afterwards the old copy no longer matches; a fresh one does, which shows that the mismatch
  // comes from the change.
  const std::vector<Scope> before = interpreter.scopes().copy_scopes();
  const std::uint64_t generation = interpreter.scopes().generation();
  ASSERT_TRUE(interpreter.eval_node(*program).has_value());
  EXPECT_FALSE(interpreter.scopes().matches(before));
  EXPECT_NE(interpreter.scopes().generation(), generation);
  EXPECT_TRUE(interpreter.scopes().matches(interpreter.scopes().copy_scopes()));
}

// Trees the parser never builds, made by hand.
SourceSpan hand_at(std::uint64_t column) {
  return {1, column, 1, column + 1};
}
AstNode hand_num(std::int32_t value, std::uint64_t column = 1) {
  return ast::Num{Token::num(value), hand_at(column)};
}

// Places hand-made nodes in one storage and runs the trees they make.
class HandTree {
 public:
  // Nodes refer to each other by NodeRef, so a whole tree must come from the same storage, the one
  // run() hands to the SyntaxTree.
  NodeRef place(AstNode node) { return storage_->add(std::move(node)); }
  NodeRef num(std::int32_t value, std::uint64_t column = 1) {
    return place(hand_num(value, column));
  }
  NodeRef line(AstNode statement, std::uint64_t depth = 0) {
    // Read before the move below, which would leave nothing dependable to read.
    const SourceSpan span = statement.span();
    return place(ast::Line{depth, place(std::move(statement)), span});
  }
  NodeRef pair(NodeRef first, NodeRef second) { return place(make_line_pair(first, second)); }
  NodeList list(std::vector<AstNode> nodes) { return storage_->add_list(nodes); }

  std::string run(NodeRef root) const {
    // A new game and interpreter for every tree, so that names declared by one do not reach the
    // next; only the storage is shared.
    FakeGame game;
    Interpreter interpreter(k_game_stack_limit, game);
    return testing::show(to_run_result(interpreter.eval_node(SyntaxTree(storage_, *root))));
  }

 private:
  std::shared_ptr<AstStorage> storage_ = std::make_shared<AstStorage>();
};

TEST(InterpreterMalformedTrees, FailWithTheirOwnMessages) {
  HandTree t;
  EXPECT_EQ(t.run(t.line(ast::LoopNav{Token::Break, hand_at(1)})),
            "1:1 Interpreter: Invalid use of loop nav `break`");

  // Inside a loop the placement of a LoopNav is fine, so here it is the token alone that gets
  // rejected.
  EXPECT_EQ(t.run(t.line(ast::While{t.num(1), t.line(ast::LoopNav{Token::Return, hand_at(3)}, 1),
                                    hand_at(2)})),
            "1:3 Interpreter: Unknown loop nav `return`");

  EXPECT_EQ(t.run(t.line(ast::Refer{Token::id("add(sv)"), hand_at(4)})),
            "1:4 Interpreter: Invalid reference to non number `add(sv)`");

  EXPECT_EQ(t.run(t.pair(t.line(ast::Assign{Token::id("g()"), t.num(1), hand_at(1)}),
                         t.line(ast::Call{Token::id("g()"), {}, hand_at(5)}))),
            "1:5 Interpreter: Invalid reference to non callable `g()`");

  EXPECT_EQ(t.run(t.line(ast::Num{Token::id("x"), hand_at(6)})),
            "1:6 Interpreter: Unexpected syntax Num(x)");

  EXPECT_EQ(t.run(t.line(ast::LeftUnaryOp{Token::Add, t.num(1), hand_at(7)})),
            "1:7 Interpreter: Unexpected syntax LeftUnaryOp(+,Num(1))");

  EXPECT_EQ(t.run(t.line(ast::BinOp{Token::Assign, t.num(1), t.num(2), hand_at(8)})),
            "1:8 Interpreter: Unexpected BinOp token `=`");

  // Blamed is the value at column 9, not the declaration at column 2; the call below likewise
  // points at its argument at column 10.
  EXPECT_EQ(t.run(t.line(ast::AssignSeq{Token::id("s[]"), t.num(1, 9), hand_at(2)})),
            "1:9 Interpreter: Unexpected Seq syntax Num(1)");

  const NodeList args = t.list({hand_num(1, 10), hand_num(2)});
  EXPECT_EQ(t.run(t.line(ast::Call{Token::id("add(sv)"), args, hand_at(3)})),
            "1:10 Interpreter: Unexpected Seq syntax Num(1)");
}

TEST(InterpreterMalformedTrees, ReportNamesThatAreNoSequences) {
  HandTree t;
  // A number stored under a sequence name.
  auto with_number = [&t](AstNode use) {
    return t.pair(t.line(ast::Assign{Token::id("v[]"), t.num(1), hand_at(1)}),
                  t.line(std::move(use)));
  };
  EXPECT_EQ(t.run(with_number(ast::ReferSeqIndex{Token::id("v[]"), t.num(0), hand_at(2)})),
            "1:2 Interpreter: Invalid sequence index reference to non-sequence `var v[]`");
  EXPECT_EQ(
      t.run(with_number(ast::ReassignSeqIndex{Token::id("v[]"), t.num(0), t.num(1), hand_at(3)})),
      "1:3 Interpreter: Invalid sequence index reassignment to non-sequence `var v[]`");
  // size blames the call at column 4 rather than its argument at 5, while the copy after it blames
  // the source at 7 rather than the declaration at 6.
  const NodeList args = t.list({ast::ReferSeq{Token::id("v[]"), hand_at(5)}});
  EXPECT_EQ(t.run(with_number(ast::Call{Token::id("size(s)"), args, hand_at(4)})),
            "1:4 Interpreter: Invalid sequence referal to non-sequence `var v[]`");
  EXPECT_EQ(
      t.run(with_number(ast::AssignSeq{
          Token::id("w[]"), t.place(ast::ReferSeq{Token::id("v[]"), hand_at(7)}), hand_at(6)})),
      "1:7 Interpreter: Invalid sequence referal to non-sequence `var v[]`");
}

TEST(InterpreterMalformedTrees, ALineDeeperThanItsScopesStillRuns) {
  HandTree t;
  // The line claims depth 3 though no block has been opened around it; it runs all the same, and
  // the assigned 4 is the result.
  EXPECT_EQ(t.run(t.line(ast::Assign{Token::id("x"), t.num(4), hand_at(1)}, 3)), "4");
}

}  // namespace
}  // namespace kestrel
