// Limits of the parser: nesting deep enough to exhaust a thread's stack must fail cleanly with
// the nesting error, while long but flat programs and nesting within the limit still parse.
// Run under AddressSanitizer, a stack overflow here is a crash, not a failed expectation. The
// guards hold for texts of any length, so they are shown on texts far longer than the language
// reads; the limit on a text's length is shown last.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "parser.hpp"
#include "platform/thread.hpp"

namespace kestrel {
namespace {

constexpr std::size_t k_huge = 100'000;  // far beyond any limit, small enough to build quickly

// Half the default thread stack: the deepest programs must parse within it even in sanitizer
// builds, whose frames are several times larger than optimised ones.
constexpr std::size_t k_test_stack_size = 4 * 1024 * 1024;

// `head` followed by `count` copies of `part`.
std::string repeated(std::string_view part, std::size_t count, std::string_view head = {}) {
  std::string text(head);
  text.reserve(head.size() + part.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += part;
  return text;
}

// `levels` nested if blocks, each line indented one level deeper than the one before.
std::string nested_blocks(std::size_t levels) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += std::string(i * 4, ' ') + "if c\n";
  return text + std::string(levels * 4, ' ') + "x = 1";
}

// `levels` brackets, each holding a chain of `ops` additions around the next one.
std::string bracketed_chains(std::size_t levels, std::size_t ops) {
  return repeated("(", levels, "x = ") + "1" + repeated(repeated("+1", ops) + ")", levels);
}

// `count` compound statements one after the other at the top level, each with a one-line block.
std::string siblings(std::string_view header, std::size_t count) {
  return repeated(std::string(header) + "\n    x = 1\n", count);
}

std::string else_if_chain(std::size_t branches) {
  std::string text = "if c\n    x = 1\n";
  for (std::size_t i = 0; i < branches; ++i) text += "else if c\n    x = 1\n";
  return text;
}

const std::string k_too_deep = fmt::format(
    "Too deeply nested, at most {} levels of brackets, blocks and operators are allowed",
    k_max_nesting_depth);

struct LimitCase {
  const char* name;
  std::function<std::string()> program;
  bool parses;
  std::string error = {};  // the whole display when known; else the nesting error is expected
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const LimitCase& c, std::ostream* out) {
  *out << c.name;
}

class ParserLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ParserLimits, FailCleanlyOrParse) {
  const LimitCase& c = GetParam();
  const std::string program = c.program();
  std::optional<std::string> error;
  bool copy_equal = false;
  // Parsing, comparing two parses and destroying the trees all run on the small stack.
  auto thread = tessarine::platform::spawn_named("parser-limits", k_test_stack_size, [&] {
    const LangResult<SyntaxTree> tree = parse_text(program);
    if (!tree) {
      error = to_string(tree.error());
      return;
    }
    const LangResult<SyntaxTree> again = parse_text(program);
    copy_equal = again && *again == *tree;
  });
  ASSERT_TRUE(thread.has_value()) << thread.error();
  ASSERT_TRUE(thread->join());

  if (c.parses) {
    EXPECT_FALSE(error.has_value()) << *error;
    EXPECT_TRUE(copy_equal);
  } else if (!c.error.empty()) {
    EXPECT_EQ(error, c.error);
  } else {
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->ends_with(" Parser: " + k_too_deep)) << *error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Nesting, ParserLimits,
    ::testing::Values(
        LimitCase{"OpeningBrackets", [] { return repeated("(", k_huge); }, false,
                  "1:201 Parser: " + k_too_deep},
        LimitCase{"BracketsAsCallArgument", [] { return repeated("(", k_huge, "f("); }, false},
        LimitCase{"BracketsInSequenceValue", [] { return repeated("(", k_huge, "seq s[] = "); },
                  false},
        LimitCase{"IndexInsideIndex", [] { return repeated("s[", k_huge, "x = "); }, false},
        LimitCase{"CallInsideCall", [] { return repeated("f(", k_huge); }, false},
        LimitCase{"NotOverBrackets", [] { return repeated("not (", k_huge) + "x"; }, false},
        LimitCase{"NegationOverBrackets", [] { return repeated("-(", k_huge) + "x"; }, false},
        LimitCase{"RepeatedNot", [] { return repeated("not ", k_huge) + "x"; }, false,
                  "1:[5,8) Parser: Unexpected keyword `not` after `not`, something like "
                  "`identifier,0-9` was expected"},
        LimitCase{"RepeatedMinus", [] { return repeated("-", k_huge) + "x"; }, false,
                  "1:2 Parser: Unexpected operator `-` after `-`, something like "
                  "`identifier,0-9` was expected"},
        LimitCase{"NestedBlocks", [] { return nested_blocks(2'000); }, false},
        LimitCase{"BlocksOnePastTheStackLimit",
                  [] { return nested_blocks(k_game_stack_limit + 1); }, false},
        LimitCase{"ElseIfChain", [] { return else_if_chain(2'000); }, false},
        LimitCase{"AdditionChain", [] { return repeated(" + 1", k_huge, "x = 1"); }, false},
        LimitCase{"OrChain", [] { return repeated(" or a", k_huge, "x = a"); }, false},
        LimitCase{"DotCallChain", [] { return repeated(".f()", k_huge, "x"); }, false},
        LimitCase{"ChainsInsideBrackets", [] { return bracketed_chains(150, 150); }, false},
        LimitCase{"BracketsInsideBlocks",
                  [] { return nested_blocks(150) + " + " + repeated("(", k_huge); }, false},
        LimitCase{"BracketsWithinLimit",
                  [] { return repeated("(", 150) + "x" + repeated(")", 150); }, true},
        LimitCase{"BlocksWithinLimit", [] { return nested_blocks(150); }, true},
        // Lines run at most k_game_stack_limit deep; the parser admits every one of them.
        LimitCase{"BlocksAtTheStackLimit", [] { return nested_blocks(k_game_stack_limit); }, true},
        LimitCase{"DeepestBracketsInsideDeepestBlocks",
                  [] {
                    return nested_blocks(k_game_stack_limit) + " + " +
                           repeated("(", k_max_nesting_depth - 1) + "1" +
                           repeated(")", k_max_nesting_depth - 1);
                  },
                  true},
        // Statements one after the other do not nest, however many there are.
        LimitCase{"SiblingIfs", [] { return siblings("if c", 200); }, true},
        LimitCase{"SiblingWhiles", [] { return siblings("while c", 200); }, true},
        LimitCase{"SiblingFunctions", [] { return siblings("fun f()", 200); }, true},
        LimitCase{"SiblingsThenDeepBrackets",
                  [] {
                    return siblings("if c", 150) + "x = " + repeated("(", 60) + "1" +
                           repeated(")", 60);
                  },
                  true},
        LimitCase{"ManySiblingBlocks", [] { return siblings("for i in s[]", k_huge / 5); }, true},
        LimitCase{"ChainWithinLimit", [] { return repeated(" + 1", 150, "x = 1"); }, true},
        LimitCase{"ElseIfChainWithinLimit", [] { return else_if_chain(90); }, true},
        LimitCase{"ChainsInsideBracketsWithinLimit", [] { return bracketed_chains(12, 12); }, true},
        LimitCase{
            "BracketsInsideBlocksWithinLimit",
            [] { return nested_blocks(90) + " + " + repeated("(", 90) + "1" + repeated(")", 90); },
            true},
        // Each bracketed argument is read as a sequence value, then again as an expression.
        LimitCase{"BracketedArgumentsInsideCalls",
                  [] { return repeated("b((", 60) + "1" + repeated("))", 60); }, true},
        LimitCase{"LongProgram", [] { return repeated("x = 1\n", k_huge); }, true},
        LimitCase{"LongSequenceLiteral", [] { return repeated(", 1", k_huge, "seq s[] = 1"); },
                  true},
        LimitCase{"ManyArguments", [] { return repeated(", 1", k_huge, "f(1") + ")"; }, true}),
    [](const ::testing::TestParamInfo<LimitCase>& case_info) {
      return std::string(case_info.param.name);
    });

// A text as long as the language reads, made of a declaration and a comment that fills it up to
// `length` bytes, with `last` (a character of one or more bytes) as its final character.
std::string text_of_length(std::size_t length, std::string_view last = "a") {
  std::string text = "var x = 1\n#";
  text.append(length - text.size() - last.size(), 'a');
  text += last;
  return text;
}

const std::string k_too_long =
    fmt::format("Lexer: Program too long, at most {} bytes are allowed", k_max_source_bytes);

// The column, on the second line, of byte `offset` of a text_of_length text of ASCII bytes.
std::size_t column_of(std::size_t offset) {
  return offset - std::string_view("var x = 1\n").size() + 1;
}

struct SourceCase {
  const char* name;
  std::string text;
  std::string error;  // empty: the text parses
};

TEST(SourceLimit, TextsUpToTheLimitAreReadAndLongerOnesFailWhereTheyStopFitting) {
  const SourceCase cases[] = {
      {"at the limit", text_of_length(k_max_source_bytes), ""},
      {"one byte past", text_of_length(k_max_source_bytes + 1),
       fmt::format("2:{} {}", column_of(k_max_source_bytes), k_too_long)},
      // A character of two bytes whose second byte lies past the limit does not fit.
      {"a character across the limit", text_of_length(k_max_source_bytes + 1, "\u00e9"),
       fmt::format("2:{} {}", column_of(k_max_source_bytes - 1), k_too_long)},
      // The position counts characters, as the lexer does.
      {"after wide characters", "\u00e9\u00e9\n" + text_of_length(k_max_source_bytes),
       fmt::format("3:{} {}", column_of(k_max_source_bytes - 5), k_too_long)},
      {"far past", repeated("x = 1\n", k_huge), fmt::format("21846:3 {}", k_too_long)},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const LangResult<SyntaxTree> tree = parse_program(c.text);
    const LangResult<Declarations> names = lex_all(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(tree.has_value()) << to_string(tree.error());
      ASSERT_TRUE(names.has_value());
      EXPECT_EQ(*names, (Declarations{{"x", DeclKind::Var}}));
    } else {
      ASSERT_FALSE(tree.has_value());
      EXPECT_EQ(to_string(tree.error()), c.error);
      ASSERT_FALSE(names.has_value());
      EXPECT_EQ(names.error(), tree.error());
    }
  }
}

}  // namespace
}  // namespace kestrel
