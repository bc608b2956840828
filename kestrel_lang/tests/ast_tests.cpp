// Syntax tree: debug forms, construction spans, the storage nodes are placed in, kept blocks,
// equality, and deep trees that must not exhaust the stack.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ast_build.hpp"
#include "kestrel_lang/ast.hpp"

namespace kestrel {
namespace {

// Builds syntax nodes by hand and checks their debug text, spans, name storage, lifetime and
// equality. Nodes places each node in one AstStorage and returns a NodeRef, so children are placed
// before the parent that refers to them, and tree() wraps a root together with that shared
// storage. SpanSource numbers the spans of a sample program so that one at a time can be shifted
// to show that equality notices it. The deep tests build 100,000 levels and then compare, print
// and destroy them. This span is the default wherever a test does not care about positions.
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

// Places hand-made nodes in one storage, as the parser does.
class Nodes {
 public:
  // The returned reference points into storage_, so it is good only while this object, or a tree
  // or block sharing the storage, is alive.
  NodeRef operator()(AstNode node) { return storage_->add(std::move(node)); }
  // The statement is placed first, because a Line holds only a reference to it.
  NodeRef line(std::uint64_t depth, AstNode statement, SourceSpan span = k_span) {
    return (*this)(ast::Line{depth, (*this)(std::move(statement)), span});
  }
  // The smallest usable block: one line at depth 1 holding a number, which lets tests tell blocks
  // apart by `value`.
  NodeRef block_of(std::int32_t value) { return line(1, num(value)); }
  NodeList list(std::vector<AstNode> items) { return storage_->add_list(items); }
  TokenList tokens(const std::vector<Token>& tokens) { return storage_->add_tokens(tokens); }
  // The tree shares ownership of storage_, so it does not depend on this object staying alive.
  SyntaxTree tree(AstNode root) { return SyntaxTree(storage_, *(*this)(std::move(root))); }

  const std::shared_ptr<AstStorage>& storage() const { return storage_; }

 private:
  std::shared_ptr<AstStorage> storage_ = std::make_shared<AstStorage>();
};

struct DebugCase {
  // The expected numeric value of kind(), written out so that reordering the node kinds fails the
  // test.
  std::size_t kind_number;
  AstNode node;
  std::string_view debug;
};

// The returned nodes refer to children in the storage of `at`, which must outlive them.
std::vector<DebugCase> debug_cases(Nodes& at) {
  std::vector<DebugCase> cases;
  auto add = [&](std::size_t kind_number, AstNode node, std::string_view debug) {
    cases.push_back({kind_number, std::move(node), debug});
  };
  add(0, num(-5), "Num(-5)");
  add(1, make_bin_op(Token::Add, at(num(1)), at(refer("x"))), "BinOp(+,Num(1),Refer(x))");
  add(2, ast::LeftUnaryOp{Token::Not, at(refer("flag")), k_span}, "LeftUnaryOp(not,Refer(flag))");
  add(3, ast::Assign{Token::id("x"), at(num(0)), k_span}, "Assign(x,Num(0))");
  add(4,
      ast::Reassign{Token::id("x"), at(make_bin_op(Token::Sub, at(refer("x")), at(num(1)))),
                    k_span},
      "Reassign(x,BinOp(-,Refer(x),Num(1)))");
  add(5, refer("x"), "Refer(x)");
  // make_if leaves the else branch unset, yet the debug form still ends in `_`, just as it does
  // for the ElseIf below that has one.
  add(6, make_if(at(refer("c")), at.block_of(1), false, {1, 1}), "If(Refer(c),_,_)");
  add(6, ast::If{true, at(num(1)), at.block_of(1), at.line(0, num(2)), k_span},
      "ElseIf(Num(1),_,_)");
  add(7, ast::While{at(num(1)), at.block_of(1), k_span}, "While(Num(1),_)");
  // Without an index name only the element name is printed; with one, the index comes first, as in
  // `i,x`.
  add(8, ast::ForIn{std::nullopt, Token::id("x"), at(refer_seq("s[]")), at.block_of(1), k_span},
      "ForIn(x:ReferSeq(s[]))");
  add(8, ast::ForIn{Token::id("i"), Token::id("x"), at(refer_seq("s[]")), at.block_of(1), k_span},
      "ForIn(i,x:ReferSeq(s[]))");
  add(9, ast::LoopNav{Token::Break, k_span}, "LoopNav(break)");
  add(10,
      ast::AssignFun{Token::id("f(vs)"), at.tokens({Token::id("a"), Token::id("b[]")}),
                     at.block_of(1), k_span},
      "AssignFun(f(vs),[a, b[]],_)");
  add(10, ast::AssignFun{Token::id("go()"), {}, at.block_of(1), k_span}, "AssignFun(go(),[],_)");
  add(11, ast::Return{at(num(0)), k_span}, "Return(Num(0))");
  add(12, ast::Call{Token::id("f(v)"), at.list({num(1)}), k_span}, "Call(f(v),[Num(1)])");
  add(12, ast::Call{Token::id("add(sv)"), at.list({refer_seq("s[]"), num(5)}), k_span},
      "Call(add(sv),[ReferSeq(s[]), Num(5)])");
  add(13, ast::Seq{at.list({num(11), num(22)}), k_span}, "Seq([Num(11), Num(22)])");
  add(14, ast::AssignSeq{Token::id("s[]"), at(ast::Seq{{}, k_span}), k_span},
      "AssignSeq(s[],Seq([]))");
  add(15, refer_seq("s[]"), "ReferSeq(s[])");
  add(16, ast::ReferSeqIndex{Token::id("s[]"), at(num(0)), k_span}, "ReferSeqIndex(s[],Num(0))");
  add(17, ast::ReassignSeqIndex{Token::id("s[]"), at(num(0)), at(num(4)), k_span},
      "ReassignSeqIndex(s[],Num(0),Num(4))");
  // The dereference copies the Line out of the storage, since a case holds a node and not a
  // reference.
  add(18, *at.line(2, num(1)), "Line(2,_)");
  add(19, make_line_pair(at.line(0, num(1)), at.line(0, num(2))), "LinePair(_,_)");
  add(20, ast::Empty{k_span}, "Empty");
  return cases;
}

TEST(AstTest, KindNumbersAndDebugForms) {
  Nodes at;
  for (const DebugCase& c : debug_cases(at)) {
    SCOPED_TRACE(c.debug);
    EXPECT_EQ(static_cast<std::size_t>(c.node.kind()), c.kind_number);
    EXPECT_EQ(to_debug_string(c.node), c.debug);
    EXPECT_EQ(fmt::format("{}", c.node), c.debug);
    // A tree prints as its root does, so the same expected text serves for the bare node and for
    // the placed one.
    const SyntaxTree placed = at.tree(c.node);
    EXPECT_EQ(fmt::format("{}", placed), c.debug);
  }
}

TEST(AstTest, ConstructionHelpersSpanTheirParts) {
  Nodes at;
  // The span runs from the start of the left operand, 1:5, to the end of the right one, 2:4,
  // across the line break.
  const AstNode bin_op =
      make_bin_op(Token::Mul, at(num(2, {1, 5, 1, 6})), at(refer("abc", {2, 1, 2, 4})));
  EXPECT_EQ(bin_op.span(), (SourceSpan{1, 5, 2, 4}));

  // The pair takes its span from the two Lines; their inner statements carry k_span, which plays
  // no part.
  const AstNode pair =
      make_line_pair(at.line(0, num(1), {1, 1, 1, 9}), at.line(1, num(2), {2, 1, 2, 7}));
  EXPECT_EQ(pair.span(), (SourceSpan{1, 1, 2, 7}));

  // An If spans from its keyword to the end of its condition, never into block or else branch.
  const AstNode if_node = make_if(at(num(1, {3, 4, 3, 5})), at.block_of(1), false, {3, 1});
  EXPECT_EQ(if_node.span(), (SourceSpan{3, 1, 3, 5}));
  EXPECT_FALSE(if_node.get_if<ast::If>()->else_node.has_value());
  // The parser hangs the else branch on the If it made; the span stays where it was.
  AstNode if_else = make_if(at(num(1, {3, 9, 3, 10})), at.block_of(1), true, {3, 1});
  if_else.get_if<ast::If>()->else_node = at.line(3, num(2), {5, 1, 5, 9});
  EXPECT_EQ(if_else.span(), (SourceSpan{3, 1, 3, 10}));
}

// Chains grow through `second`, so `first` must be a single line. A pair in that position is
// refused with an exception.
TEST(AstTest, LinePairAsFirstIsAProgrammingError) {
  Nodes at;
  const NodeRef pair = at(make_line_pair(at.line(0, num(1)), at.line(0, num(2))));
  EXPECT_ANY_THROW(make_line_pair(pair, at.line(0, num(3))));
}

TEST(AstTest, StorageAdoptsTheNamesOfNodesPlacedInIt) {
  Nodes at;
  // The name goes in as a counted one from Token::id; the checks below look at what the placed
  // node holds instead.
  const NodeRef placed = at(ast::Assign{Token::id("x"), at(num(1)), k_span});
  const Token& name = placed->get_if<ast::Assign>()->name;
  EXPECT_TRUE(name.id_text().borrowed());
  // A borrowed and a counted name are equal when their text is.
  EXPECT_EQ(name, Token::id("x"));
  // Comparing addresses shows that the storage keeps one string per name, which the node and a
  // later lookup share.
  EXPECT_EQ(&name.id_text().str(), &at.storage()->name("x").id_text().str());
}

// A function body kept in a scope outlives the handle of the tree it was read from.
TEST(AstTest, AKeptBlockKeepsItsTreeAlive) {
  // Declared outside the inner scope, so that the storage handle and the tree are both gone before
  // the block is read.
  Block body;
  {
    Nodes at;
    const NodeRef fun = at(ast::AssignFun{Token::id("f(v)"), at.tokens({Token::id("a")}),
                                          at.line(1, ast::Return{at(refer("a")), k_span}), k_span});
    const SyntaxTree tree = at.tree(*at.line(0, *fun));
    // The kept block is an inner node and not the root, so keeping it has to hold the storage that
    // the whole tree lives in.
    body = tree.keep(*fun->get_if<ast::AssignFun>()->body);
  }
  ASSERT_TRUE(body);
  EXPECT_EQ(to_debug_string(*body), "Line(1,_)");
  // Follows references from the block to its statement and on to the returned name, all of which
  // must still be alive.
  EXPECT_EQ(to_debug_string(*body->get_if<ast::Line>()->statement), "Return(Refer(a))");
}

TEST(AstTest, CopiesShareTheirNodesAndCompareByContent) {
  Nodes at;
  const SyntaxTree tree = at.tree(ast::While{at(num(1)), at.block_of(7), k_span});
  const SyntaxTree copy = tree;  // NOLINT(performance-unnecessary-copy-initialization)
  // The same root address means that copying a tree copies no nodes.
  EXPECT_EQ(&copy.root(), &tree.root());
  EXPECT_EQ(copy, tree);

  Nodes elsewhere;
  // Built in another storage, so no node address agrees and equality has to come from content.
  EXPECT_EQ(elsewhere.tree(ast::While{elsewhere(num(1)), elsewhere.block_of(7), k_span}), tree);
  EXPECT_NE(elsewhere.tree(ast::While{elsewhere(num(1)), elsewhere.block_of(8), k_span}), tree);
  // A missing body must compare as different, without being dereferenced.
  EXPECT_NE(elsewhere.tree(ast::While{elsewhere(num(1)), NodeRef(), k_span}), tree);
}

// Hands out the spans of a tree in build order, shifting the end of the one numbered `moved`.
class SpanSource {
 public:
  // Numbering starts at 0, so -1 shifts no span.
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
SyntaxTree sample_program(Nodes& at, SpanSource& spans) {
  // No call here contains more than one next(): further spans are taken into variables beforehand.
  // C++ leaves the order of function arguments open, and the numbering must be the same in every
  // build of the program.
  const NodeList args = at.list({num(1, spans.next())});
  const SourceSpan refer_span = spans.next();
  const SourceSpan return_span = spans.next();
  const NodeRef body =
      at.line(1, ast::Return{at(refer("a", refer_span)), return_span}, spans.next());
  AstNode fun = ast::AssignFun{Token::id("f(v)"), at.tokens({Token::id("a")}), body, spans.next()};
  const NodeRef condition = at(refer("c", spans.next()));
  const NodeRef index = at(num(0, spans.next()));
  const NodeRef call = at(ast::Call{Token::id("f(v)"), args, spans.next()});
  const SourceSpan write_span = spans.next();
  const NodeRef then =
      at.line(1, ast::ReassignSeqIndex{Token::id("s[]"), index, call, write_span}, spans.next());
  const SourceSpan empty_span = spans.next();
  const NodeRef otherwise = at.line(0, ast::Empty{empty_span}, spans.next());
  AstNode branch = ast::If{false, condition, then, otherwise, spans.next()};
  const SourceSpan nav_span = spans.next();
  const NodeRef loop_body = at.line(1, ast::LoopNav{Token::Break, nav_span}, spans.next());
  // The ReferSeq keeps k_span, so its span is not among those shifted.
  AstNode loop =
      ast::ForIn{std::nullopt, Token::id("x"), at(refer_seq("s[]")), loop_body, spans.next()};
  const NodeRef first_line = at.line(0, std::move(branch), spans.next());
  const NodeRef second_line = at.line(0, std::move(loop), spans.next());
  // LinePair is built directly here, because make_line_pair would derive the span from the two
  // lines instead of taking a numbered one.
  const NodeRef tail = at(ast::LinePair{first_line, second_line, spans.next()});
  const NodeRef fun_line = at.line(0, std::move(fun), spans.next());
  return at.tree(ast::LinePair{fun_line, tail, spans.next()});
}

TEST(AstTest, TreesDifferingOnlyInOneSpanAreNotEqual) {
  Nodes at;
  SpanSource unchanged(-1);
  const SyntaxTree base = sample_program(at, unchanged);
  SpanSource again(-1);
  // Two unshifted builds must be equal, otherwise the inequalities below would prove nothing about
  // spans.
  EXPECT_EQ(sample_program(at, again), base);
  // The first build counted the spans, 21 in all, so `moved` runs from 0 to 20 and each is shifted
  // once.
  for (int moved = 0; moved < unchanged.count(); ++moved) {
    SCOPED_TRACE(moved);
    SpanSource spans(moved);
    EXPECT_NE(sample_program(at, spans), base);
  }
}

// Deep enough that recursion per level would overflow the stack under a sanitizer.
constexpr std::size_t k_deep = 100'000;

// A chain of `k_deep` lines numbered from 1.
NodeRef long_chain(Nodes& at) {
  // Built from the back: the last line comes first and each step puts a line in front, which keeps
  // `first` a single line throughout. 100,000 lines take 99,999 pairs.
  NodeRef chain = at.line(0, num(static_cast<std::int32_t>(k_deep)));
  for (std::size_t i = k_deep - 1; i > 0; --i) {
    chain = at(make_line_pair(at.line(0, num(static_cast<std::int32_t>(i))), chain));
  }
  return chain;
}

TEST(AstDeepTest, LongLinePairChainComparesPrintsAndDies) {
  Nodes at;
  const SyntaxTree chain(at.storage(), *long_chain(at));
  Nodes other;
  // The reference is kept so that the chain can be changed after the first comparison.
  NodeRef same_root = long_chain(other);
  const SyntaxTree same(other.storage(), *same_root);
  EXPECT_EQ(same, chain);
  // The debug form of a pair does not descend into its lines, so its length does not grow with the
  // chain.
  EXPECT_EQ(to_debug_string(same), "LinePair(_,_)");

  // Walks `second` in a loop down to the final Line, the one node of the chain that is not a pair.
  AstNode* last = same_root.get();
  while (auto* pair = last->get_if<ast::LinePair>()) last = pair->second.get();
  // The only difference lies at the very end, so the comparison has to go through the whole chain
  // to find it.
  last->get_if<ast::Line>()->depth = 1;
  EXPECT_NE(same, chain);
}

struct DeepCase {
  std::string_view name;
  // Puts `inner` one level deeper. A plain function pointer is enough because the lambdas capture
  // nothing.
  AstNode (*wrap)(Nodes& at, AstNode inner);
  // What one level prints before its inner node; `suffix` is what it prints after it.
  std::string_view prefix;
  std::string_view suffix;
};

const DeepCase k_deep_cases[] = {
    {"BinOp",
     [](Nodes& at, AstNode inner) {
       // Nests through the left operand, a direct child reference.
       return make_bin_op(Token::Add, at(std::move(inner)), at(num(1)));
     },
     "BinOp(+,", ",Num(1))"},
    {"Call",
     [](Nodes& at, AstNode inner) {
       // Nests through an argument list, so the depth runs through a NodeList and not a single
       // child reference.
       return AstNode(ast::Call{Token::id("f(v)"), at.list({std::move(inner)}), k_span});
     },
     "Call(f(v),[", "])"},
};

TEST(AstDeepTest, DeepNestingPrintsAndDies) {
  for (const DeepCase& c : k_deep_cases) {
    SCOPED_TRACE(c.name);
    Nodes at;
    AstNode node = num(0);
    // Each round moves the current node into the storage as a child of the new one, so only the
    // outermost stays outside.
    for (std::size_t i = 0; i < k_deep; ++i) node = c.wrap(at, std::move(node));
    const std::string debug = to_debug_string(node);
    // The length shows that no level is missing: BinOp adds 8 + 8 characters per level, which with
    // the 6 of `Num(0)` makes 1,600,006.
    EXPECT_EQ(debug.size(),
              k_deep * (c.prefix.size() + c.suffix.size()) + std::string_view("Num(0)").size());
    // Two levels are checked at each end, enough to show that prefixes follow prefixes and
    // suffixes follow suffixes.
    EXPECT_TRUE(debug.starts_with(fmt::format("{}{}", c.prefix, c.prefix)));
    EXPECT_TRUE(debug.ends_with(fmt::format("{}{}", c.suffix, c.suffix)));
  }
}

}  // namespace
}  // namespace kestrel
