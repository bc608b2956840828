// The parser's behaviour as data: every file in parser_cases/ holds program texts with the tree
// they parse to, or the error they fail with, as the code editor would display it.
//
// Case files as case_files.hpp reads them; "=== name [spans]" also prints every node's span. The
// expected output is either the error "{span} {Stage}: {message}" or the tree, one program line
// a row:
//     Line(depth) statement      expressions in their debug form, e.g. BinOp(+,Refer(x),Num(1))
//       Line(depth+1) ...        a compound statement's block, indented below it
//     else Line(depth) ElseIf(c) the else branch of the If on the rows above
//   LinePair chains print as consecutive rows.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "case_files.hpp"
#include "kestrel_lang/parse.hpp"

namespace kestrel {
namespace {

using testing::LanguageCase;

// Parser results are turned into text and compared with the expected output of the case files.
// all_cases() reads the files, each case becomes one ParserCases parameter, and outcome() parses
// its program into either an error or a tree for TreeDump. There, add_rows() walks lines, blocks
// and else branches and appends to out_, while expr() puts a single node with its operands on one
// row. Because out_ keeps growing, a TreeDump serves one tree only. The rows hide how lines are
// chained, so ProgramShape checks that on the tree itself.
class TreeDump {
 public:
  explicit TreeDump(bool spans) : spans_(spans) {}

  std::string rows(const AstNode& node) {
    add_rows(node, 0, "");
    return out_;
  }

 private:
  // Gives an empty string when spans are off, so expr() can append the result without asking.
  std::string at(const AstNode& node) const {
    return spans_ ? fmt::format("@{}", node.span()) : std::string();
  }

  std::string list(const NodeList& nodes) {
    std::vector<std::string> parts;
    for (const AstNode& node : nodes) parts.push_back(expr(node));
    return fmt::format("[{}]", fmt::join(parts, ", "));
  }

  // One node and its children on one row; blocks are left to add_rows.
  std::string expr(const AstNode& node) {
    // Each node type has its own fields, so the branches are chosen at compile time: with a plain
    // `if`, every branch would have to compile for every type.
    std::string text = std::visit(
        [this](const auto& n) -> std::string {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, ast::Num>) {
            return fmt::format("Num({})", n.token);
          } else if constexpr (std::is_same_v<T, ast::BinOp>) {
            return fmt::format("BinOp({},{},{})", n.op, expr(*n.left), expr(*n.right));
          } else if constexpr (std::is_same_v<T, ast::LeftUnaryOp>) {
            return fmt::format("LeftUnaryOp({},{})", n.op, expr(*n.operand));
          } else if constexpr (std::is_same_v<T, ast::Assign>) {
            return fmt::format("Assign({},{})", n.name, expr(*n.value));
          } else if constexpr (std::is_same_v<T, ast::Reassign>) {
            return fmt::format("Reassign({},{})", n.name, expr(*n.value));
          } else if constexpr (std::is_same_v<T, ast::Refer>) {
            return fmt::format("Refer({})", n.name);
          } else if constexpr (std::is_same_v<T, ast::If>) {
            // An else-if is the same node type with a flag set, and the prefix turns `If(c)` into
            // `ElseIf(c)`. The block is missing here on purpose, as add_rows() prints it below.
            return fmt::format("{}If({})", n.else_if ? "Else" : "", expr(*n.condition));
          } else if constexpr (std::is_same_v<T, ast::While>) {
            return fmt::format("While({})", expr(*n.condition));
          } else if constexpr (std::is_same_v<T, ast::ForIn>) {
            return n.position_name
                       ? fmt::format("ForIn({},{}:{})", *n.position_name, n.name, expr(*n.seq))
                       : fmt::format("ForIn({}:{})", n.name, expr(*n.seq));
          } else if constexpr (std::is_same_v<T, ast::LoopNav>) {
            return fmt::format("LoopNav({})", n.token);
          } else if constexpr (std::is_same_v<T, ast::AssignFun>) {
            return fmt::format("AssignFun({},[{}])", n.name, fmt::join(n.params, ", "));
          } else if constexpr (std::is_same_v<T, ast::Return>) {
            return fmt::format("Return({})", expr(*n.value));
          } else if constexpr (std::is_same_v<T, ast::Call>) {
            return fmt::format("Call({},{})", n.callee, list(n.args));
          } else if constexpr (std::is_same_v<T, ast::Seq>) {
            return fmt::format("Seq({})", list(n.items));
          } else if constexpr (std::is_same_v<T, ast::AssignSeq>) {
            return fmt::format("AssignSeq({},{})", n.name, expr(*n.value));
          } else if constexpr (std::is_same_v<T, ast::ReferSeq>) {
            return fmt::format("ReferSeq({})", n.name);
          } else if constexpr (std::is_same_v<T, ast::ReferSeqIndex>) {
            return fmt::format("ReferSeqIndex({},{})", n.name, expr(*n.index));
          } else if constexpr (std::is_same_v<T, ast::ReassignSeqIndex>) {
            return fmt::format("ReassignSeqIndex({},{},{})", n.name, expr(*n.index),
                               expr(*n.value));
          } else if constexpr (std::is_same_v<T, ast::Line>) {
            return fmt::format("Line({})", n.depth);
          } else if constexpr (std::is_same_v<T, ast::LinePair>) {
            // add_rows() splits pairs before it calls expr(), so this text in a dump means that a
            // pair stands where a single statement or expression belongs.
            return "LinePair";
          } else {
            // Catches every type not named above, so a newly added node type would compile and
            // show up as Empty until it gets its own branch.
            return "Empty";
          }
        },
        node.variant());
    // The span follows the operands, so in a nested expression each inner span comes before the
    // one of the node around it.
    return text + at(node);
  }

  void add_rows(const AstNode& node, std::size_t indent, std::string_view prefix) {
    if (const auto* pair = node.get_if<ast::LinePair>()) {
      add_rows(*pair->first, indent, prefix);
      // The second half gets no prefix: when an else branch has several lines, only its first row
      // is marked `else`.
      add_rows(*pair->second, indent, "");
      return;
    }
    // The indentation follows the nesting of blocks in the tree, while the number in Line(depth)
    // comes from the node, so a disagreement between the two is visible in the dump.
    std::string row = std::string(indent * 2, ' ') + std::string(prefix) + expr(node);
    // Falls back to the node itself, so a compound statement that is not wrapped in a Line still
    // has its block printed.
    const AstNode* statement = &node;
    if (const auto* line = node.get_if<ast::Line>()) {
      statement = line->statement.get();
      row += ' ';
      row += expr(*statement);
    }
    // The line break goes before every row but the first, which leaves none at the end to upset
    // the comparison with the expected text.
    out_ += (out_.empty() ? "" : "\n") + row;
    const AstNode* else_node = nullptr;
    if (const auto* if_node = statement->get_if<ast::If>()) {
      add_rows(*if_node->block, indent + 1, "");
      if (if_node->else_node) else_node = if_node->else_node.get();
    } else if (const auto* while_node = statement->get_if<ast::While>()) {
      add_rows(*while_node->block, indent + 1, "");
    } else if (const auto* for_node = statement->get_if<ast::ForIn>()) {
      add_rows(*for_node->block, indent + 1, "");
    } else if (const auto* fun = statement->get_if<ast::AssignFun>()) {
      add_rows(*fun->body, indent + 1, "");
    }
    // Comes after the block's rows and uses the If's own indentation, so a chain of else-ifs stays
    // in one column however long it gets.
    if (else_node != nullptr) add_rows(*else_node, indent, "else ");
  }

  bool spans_;
  std::string out_;
};

// The tree or error of the case's program; tagged cases show spans.
std::string outcome(const LanguageCase& c) {
  const LangResult<SyntaxTree> tree = parse_program(c.program);
  if (!tree) return to_string(tree.error());
  return TreeDump(c.tagged).rows(tree->root());
}

std::vector<LanguageCase> all_cases() {
  return testing::read_case_files(KESTREL_PARSER_CASES_DIR, "spans");
}

class ParserCases : public ::testing::TestWithParam<LanguageCase> {};

TEST(ParserCaseFiles, AreFound) {
  // A wrong or half-empty directory would just produce fewer tests and no failures, so the number
  // of cases is checked by itself.
  EXPECT_GT(all_cases().size(), 200U);
}

// The dump prints LinePair chains as rows; the chain itself must lean right.
TEST(ProgramShape, LinesChainToTheRight) {
  // Three lines must give a pair of the first line and a second pair, which holds lines two and
  // three directly. The outer span ends at 3:6 because `z = 3` fills five columns and the end is
  // exclusive.
  const LangResult<SyntaxTree> tree = parse_program("x = 1\ny = 2\nz = 3");
  ASSERT_TRUE(tree.has_value()) << to_string(tree.error());
  const auto* outer = tree->root().get_if<ast::LinePair>();
  ASSERT_NE(outer, nullptr);
  EXPECT_TRUE(outer->first->is<ast::Line>());
  const auto* inner = outer->second->get_if<ast::LinePair>();
  ASSERT_NE(inner, nullptr);
  EXPECT_TRUE(inner->first->is<ast::Line>());
  EXPECT_TRUE(inner->second->is<ast::Line>());
  EXPECT_EQ(to_string(outer->span), "[1:1,3:6)");
}

TEST_P(ParserCases, ParsesToExpectedTreeOrError) {
  const LanguageCase& c = GetParam();
  EXPECT_EQ(outcome(c), c.expected) << c.file << ": " << c.name << "\nprogram:\n" << c.program;
}

INSTANTIATE_TEST_SUITE_P(Files, ParserCases, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<LanguageCase>& case_info) {
                           // GoogleTest wants unique names made of letters, digits and
                           // underscores. The index keeps names unique when two cases differ only
                           // in replaced characters: `a + b` at index 7 becomes `007_a___b` after
                           // the file name. The file name is used as it is and so has to be valid
                           // already.
                           std::string name =
                               fmt::format("{}_{:03}_", case_info.param.file, case_info.index);
                           for (char ch : case_info.param.name) {
                             // The cast is needed because std::isalnum is undefined for negative
                             // values, which the bytes of non-ASCII characters have where char is
                             // signed.
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace kestrel
