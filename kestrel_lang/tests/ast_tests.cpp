// Syntax tree: debug forms, construction spans, copying with shared blocks, equality, and deep
// trees that must not exhaust the stack.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ast_build.hpp"
#include "kestrel_lang/ast.hpp"

namespace kestrel {
namespace {

constexpr SourceSpan k_span{1, 1, 1, 2};

AstNode num(std::int32_t value, SourceSpan span = k_span) {
  return ast::Num{Token::num(value), span};
}
AstNode refer(std::string_view name, SourceSpan span = k_span) {
  return ast::Refer{Token::id(name), span};
}
AstNode refer_seq(std::string_view name) {
  return ast::ReferSeq{Token::id(name), k_span};
}
AstNode line(std::uint64_t depth, AstNode statement, SourceSpan span = k_span) {
  return ast::Line{depth, std::move(statement), span};
}
Block block_of(std::int32_t value) {
  return make_block(line(1, num(value)));
}

struct DebugCase {
  std::size_t kind_number;
  AstNode node;
  std::string_view debug;
};

std::vector<DebugCase> debug_cases() {
  std::vector<DebugCase> cases;
  auto add = [&](std::size_t kind_number, AstNode node, std::string_view debug) {
    cases.push_back({kind_number, std::move(node), debug});
  };
  add(0, num(-5), "Num(-5)");
  add(1, make_bin_op(Token::Add, num(1), refer("x")), "BinOp(+,Num(1),Refer(x))");
  add(2, ast::LeftUnaryOp{Token::Not, refer("flag"), k_span}, "LeftUnaryOp(not,Refer(flag))");
  add(3, ast::Assign{Token::id("x"), num(0), k_span}, "Assign(x,Num(0))");
  add(4, ast::Reassign{Token::id("x"), make_bin_op(Token::Sub, refer("x"), num(1)), k_span},
      "Reassign(x,BinOp(-,Refer(x),Num(1)))");
  add(5, refer("x"), "Refer(x)");
  add(6, make_if(refer("c"), block_of(1), false, {1, 1}), "If(Refer(c),_,_)");
  add(6, make_if_else(num(1), block_of(1), true, {1, 1}, line(0, num(2))), "ElseIf(Num(1),_,_)");
  add(7, ast::While{num(1), block_of(1), k_span}, "While(Num(1),_)");
  add(8, ast::ForIn{std::nullopt, Token::id("x"), refer_seq("s[]"), block_of(1), k_span},
      "ForIn(x:ReferSeq(s[]))");
  add(8, ast::ForIn{Token::id("i"), Token::id("x"), refer_seq("s[]"), block_of(1), k_span},
      "ForIn(i,x:ReferSeq(s[]))");
  add(9, ast::LoopNav{Token::Break, k_span}, "LoopNav(break)");
  add(10,
      ast::AssignFun{Token::id("f(vs)"), {Token::id("a"), Token::id("b[]")}, block_of(1), k_span},
      "AssignFun(f(vs),[a, b[]],_)");
  add(10, ast::AssignFun{Token::id("go()"), {}, block_of(1), k_span}, "AssignFun(go(),[],_)");
  add(11, ast::Return{num(0), k_span}, "Return(Num(0))");
  {
    std::vector<AstNode> args;
    args.push_back(num(1));
    add(12, ast::Call{Token::id("f(v)"), std::move(args), k_span}, "Call(f(v),[Num(1)])");
  }
  {
    std::vector<AstNode> args;
    args.push_back(refer_seq("s[]"));
    args.push_back(num(5));
    add(12, ast::Call{Token::id("add(sv)"), std::move(args), k_span},
        "Call(add(sv),[ReferSeq(s[]), Num(5)])");
  }
  {
    std::vector<AstNode> items;
    items.push_back(num(11));
    items.push_back(num(22));
    add(13, ast::Seq{std::move(items), k_span}, "Seq([Num(11), Num(22)])");
  }
  add(14, ast::AssignSeq{Token::id("s[]"), ast::Seq{{}, k_span}, k_span}, "AssignSeq(s[],Seq([]))");
  add(15, refer_seq("s[]"), "ReferSeq(s[])");
  add(16, ast::ReferSeqIndex{Token::id("s[]"), num(0), k_span}, "ReferSeqIndex(s[],Num(0))");
  add(17, ast::ReassignSeqIndex{Token::id("s[]"), num(0), num(4), k_span},
      "ReassignSeqIndex(s[],Num(0),Num(4))");
  add(18, line(2, num(1)), "Line(2,_)");
  add(19, make_line_pair(line(0, num(1)), line(0, num(2))), "LinePair(_,_)");
  add(20, ast::Empty{k_span}, "Empty");
  return cases;
}

TEST(AstTest, KindNumbersAndDebugForms) {
  for (const DebugCase& c : debug_cases()) {
    SCOPED_TRACE(c.debug);
    EXPECT_EQ(static_cast<std::size_t>(c.node.kind()), c.kind_number);
    EXPECT_EQ(to_debug_string(c.node), c.debug);
    EXPECT_EQ(fmt::format("{}", c.node), c.debug);
  }
}

TEST(AstTest, ConstructionHelpersSpanTheirParts) {
  const AstNode bin_op = make_bin_op(Token::Mul, num(2, {1, 5, 1, 6}), refer("abc", {2, 1, 2, 4}));
  EXPECT_EQ(bin_op.span(), (SourceSpan{1, 5, 2, 4}));

  const AstNode pair = make_line_pair(line(0, num(1), {1, 1, 1, 9}), line(1, num(2), {2, 1, 2, 7}));
  EXPECT_EQ(pair.span(), (SourceSpan{1, 1, 2, 7}));

  // An If spans from its keyword to the end of its condition, never into block or else branch.
  const AstNode if_node = make_if(num(1, {3, 4, 3, 5}), block_of(1), false, {3, 1});
  EXPECT_EQ(if_node.span(), (SourceSpan{3, 1, 3, 5}));
  const AstNode if_else =
      make_if_else(num(1, {3, 9, 3, 10}), block_of(1), true, {3, 1}, line(3, num(2), {5, 1, 5, 9}));
  EXPECT_EQ(if_else.span(), (SourceSpan{3, 1, 3, 10}));
  EXPECT_TRUE(if_else.get_if<ast::If>()->else_node.has_value());
  EXPECT_FALSE(if_node.get_if<ast::If>()->else_node.has_value());
}

TEST(AstTest, LinePairAsFirstIsAProgrammingError) {
  AstNode pair = make_line_pair(line(0, num(1)), line(0, num(2)));
  EXPECT_ANY_THROW(make_line_pair(std::move(pair), line(0, num(3))));
}

TEST(AstTest, CopySharesBlocksAndCopiesEverythingElse) {
  const Block block = block_of(7);
  const AstNode original = make_if_else(refer("c"), block, false, {1, 1},
                                        line(0, make_if(num(1), block_of(8), true, {2, 1})));
  const AstNode copy = original;  // NOLINT(performance-unnecessary-copy-initialization)

  EXPECT_EQ(copy, original);
  const auto& copied_if = *copy.get_if<ast::If>();
  const auto& original_if = *original.get_if<ast::If>();
  EXPECT_EQ(copied_if.block.get(), block.get());
  EXPECT_EQ(block.use_count(), 3);
  EXPECT_NE(copied_if.else_node.get(), original_if.else_node.get());
}

TEST(AstTest, BlocksCompareByContent) {
  const AstNode loop = ast::While{num(1), block_of(7), k_span};
  EXPECT_EQ(loop, (AstNode(ast::While{num(1), block_of(7), k_span})));
  EXPECT_NE(loop, (AstNode(ast::While{num(1), block_of(8), k_span})));
  EXPECT_NE(loop, (AstNode(ast::While{num(1), nullptr, k_span})));
}

// Hands out the spans of a tree in build order, shifting the end of the one numbered `moved`.
class SpanSource {
 public:
  explicit SpanSource(int moved) : moved_(moved) {}
  SourceSpan next() {
    SourceSpan span{1, static_cast<std::uint64_t>(count_) + 1, 1,
                    static_cast<std::uint64_t>(count_) + 2};
    if (count_++ == moved_) ++span.end_column;
    return span;
  }
  int count() const { return count_; }

 private:
  int moved_;
  int count_ = 0;
};

// A small program with a span in every kind of place: root, children, lists, blocks, chain.
AstNode sample_program(SpanSource& spans) {
  std::vector<AstNode> args;
  args.push_back(num(1, spans.next()));
  AstNode fun = ast::AssignFun{
      Token::id("f(v)"),
      {Token::id("a")},
      make_block(line(1, ast::Return{refer("a", spans.next()), spans.next()}, spans.next())),
      spans.next()};
  AstNode branch =
      ast::If{false, refer("c", spans.next()),
              make_block(line(
                  1,
                  ast::ReassignSeqIndex{Token::id("s[]"), num(0, spans.next()),
                                        ast::Call{Token::id("f(v)"), std::move(args), spans.next()},
                                        spans.next()},
                  spans.next())),
              line(0, ast::Empty{spans.next()}, spans.next()), spans.next()};
  AstNode loop = ast::ForIn{
      std::nullopt, Token::id("x"), refer_seq("s[]"),
      make_block(line(1, ast::LoopNav{Token::Break, spans.next()}, spans.next())), spans.next()};
  AstNode tail = ast::LinePair{line(0, std::move(branch), spans.next()),
                               line(0, std::move(loop), spans.next()), spans.next()};
  return ast::LinePair{line(0, std::move(fun), spans.next()), std::move(tail), spans.next()};
}

TEST(AstTest, TreesDifferingOnlyInOneSpanAreNotEqual) {
  SpanSource unchanged(-1);
  const AstNode base = sample_program(unchanged);
  SpanSource again(-1);
  EXPECT_EQ(sample_program(again), base);
  for (int moved = 0; moved < unchanged.count(); ++moved) {
    SCOPED_TRACE(moved);
    SpanSource spans(moved);
    EXPECT_NE(sample_program(spans), base);
  }
}

TEST(AstTest, AssigningFromOwnChildIsSafe) {
  AstNode node = ast::Return{make_bin_op(Token::Add, num(1), num(2)), k_span};
  node = std::move(*node.get_if<ast::Return>()->value);
  EXPECT_EQ(to_debug_string(node), "BinOp(+,Num(1),Num(2))");
  node = *node.get_if<ast::BinOp>()->right;
  EXPECT_EQ(node, num(2));
}

// Deep enough that recursion per level would overflow the stack under a sanitizer.
constexpr std::size_t k_deep = 100'000;

TEST(AstDeepTest, LongLinePairChainCopiesComparesAndDies) {
  AstNode chain = line(0, num(static_cast<std::int32_t>(k_deep)));
  for (std::size_t i = k_deep - 1; i > 0; --i) {
    chain = make_line_pair(line(0, num(static_cast<std::int32_t>(i))), std::move(chain));
  }
  AstNode copy = chain;
  EXPECT_EQ(copy, chain);
  EXPECT_EQ(to_debug_string(copy), "LinePair(_,_)");

  AstNode* last = &copy;
  while (auto* pair = last->get_if<ast::LinePair>()) last = pair->second.get();
  last->get_if<ast::Line>()->depth = 1;
  EXPECT_NE(copy, chain);
}

struct DeepCase {
  std::string_view name;
  AstNode (*wrap)(AstNode inner);
  std::string_view prefix;
  std::string_view suffix;
};

const DeepCase k_deep_cases[] = {
    {"BinOp", [](AstNode inner) { return make_bin_op(Token::Add, std::move(inner), num(1)); },
     "BinOp(+,", ",Num(1))"},
    {"Call",
     [](AstNode inner) {
       std::vector<AstNode> args;
       args.push_back(std::move(inner));
       return AstNode(ast::Call{Token::id("f(v)"), std::move(args), k_span});
     },
     "Call(f(v),[", "])"},
};

TEST(AstDeepTest, DeepNestingPrintsAndDies) {
  for (const DeepCase& c : k_deep_cases) {
    SCOPED_TRACE(c.name);
    AstNode node = num(0);
    for (std::size_t i = 0; i < k_deep; ++i) node = c.wrap(std::move(node));
    const std::string debug = to_debug_string(node);
    EXPECT_EQ(debug.size(),
              k_deep * (c.prefix.size() + c.suffix.size()) + std::string_view("Num(0)").size());
    EXPECT_TRUE(debug.starts_with(fmt::format("{}{}", c.prefix, c.prefix)));
    EXPECT_TRUE(debug.ends_with(fmt::format("{}{}", c.suffix, c.suffix)));
  }
}

}  // namespace
}  // namespace kestrel
