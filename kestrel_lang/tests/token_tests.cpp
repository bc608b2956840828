// Tokens, spans and language errors: display forms, descriptions, matching and hashing.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kestrel_lang/lang_error.hpp"
#include "kestrel_lang/source_span.hpp"
#include "kestrel_lang/token.hpp"

namespace kestrel {
namespace {

// Checks the value types that the language front end passes around: tokens, source spans and
// errors. Constant tables pair a value with the text or verdict expected of it, and the tests loop
// over them, so a new case is usually one more row. The token form table serves twice: once for
// display text and coverage of the kinds, and again as the pool of values for the hash test.
// Display is checked through both to_string and fmt, which must give the same text.
struct FormCase {
  Token token;
  std::string_view display;
  std::string_view description;
};

// Every kind once, plus the payload variants whose display needs care.
const FormCase k_form_cases[] = {
    {Token::num(42), "42", "number `42`"},
    {Token::num(-7), "-7", "number `-7`"},
    {Token::num(0), "0", "number `0`"},
    {Token::id("walk"), "walk", "id `walk`"},
    {Token::id("größe"), "größe", "id `größe`"},
    {Token::Add, "+", "operator `+`"},
    {Token::Sub, "-", "operator `-`"},
    {Token::Mul, "*", "operator `*`"},
    {Token::Div, "/", "operator `/`"},
    {Token::OpenParen, "(", "operator `(`"},
    {Token::CloseParen, ")", "operator `)`"},
    {Token::Assign, "=", "operator `=`"},
    {Token::op_assign(Token::Add), "+=", "operator `+=`"},
    {Token::op_assign(Token::Sub), "-=", "operator `-=`"},
    {Token::op_assign(Token::Mul), "*=", "operator `*=`"},
    {Token::op_assign(Token::Div), "/=", "operator `/=`"},
    {Token::Gt, ">", "operator `>`"},
    {Token::GtEq, ">=", "operator `>=`"},
    {Token::Lt, "<", "operator `<`"},
    {Token::LtEq, "<=", "operator `<=`"},
    {Token::Mod, "%", "keyword `%`"},
    {Token::OpenSquare, "[", "keyword `[`"},
    {Token::CloseSquare, "]", "keyword `]`"},
    {Token::Square, "[]", "keyword `[]`"},
    {Token::Eol, "Eol", "end-of-line"},
    {Token::Eof, "Eof", "end-of-file"},
    {Token::Var, "var", "keyword `var`"},
    {Token::If, "if", "keyword `if`"},
    {Token::Else, "else", "keyword `else`"},
    {Token::And, "and", "keyword `and`"},
    {Token::Or, "or", "keyword `or`"},
    {Token::Not, "not", "keyword `not`"},
    {Token::Is, "is", "keyword `is`"},
    {Token::indent(2), "'    '*2", "indent '    '*2"},
    {Token::indent(0), "'    '*0", "indent '    '*0"},
    {Token::Loop, "loop", "keyword `loop`"},
    {Token::While, "while", "keyword `while`"},
    {Token::For, "for", "keyword `for`"},
    {Token::In, "in", "keyword `in`"},
    {Token::Break, "break", "keyword `break`"},
    {Token::Continue, "continue", "keyword `continue`"},
    {Token::Fun, "fun", "keyword `fun`"},
    {Token::Return, "return", "keyword `return`"},
    {Token::Comma, ",", "`,`"},
    {Token::Dot, ".", "`.`"},
    {Token::Seq, "seq", "keyword `seq`"},
};

// The description can't be worked out from the display text: `+` is described as an operator, `%`
// and the square brackets as keywords, and `,` and `.` appear in backquotes with no category. Each
// row therefore spells out both forms.
TEST(TokenTest, DisplayAndDescription) {
  // One flag per kind, indexed by the kind's number, so kinds must be numbered from 0 without
  // reaching k_token_kind_count.
  std::vector<bool> kind_seen(k_token_kind_count, false);
  for (const auto& c : k_form_cases) {
    SCOPED_TRACE(token_kind_name(c.token.kind()));
    EXPECT_EQ(to_string(c.token), c.display);
    EXPECT_EQ(fmt::format("{}", c.token), c.display);
    EXPECT_EQ(describe_token(c.token), c.description);
    kind_seen[static_cast<std::size_t>(c.token.kind())] = true;
  }
  // Fails by name for a kind that has no row in the table, so extending the enumeration and its
  // count also means adding a row there.
  for (std::size_t kind = 0; kind < k_token_kind_count; ++kind) {
    EXPECT_TRUE(kind_seen[kind]) << token_kind_name(static_cast<TokenKind>(kind));
  }
}

TEST(TokenTest, KindNumbersAndNamesFollowTheTable) {
  EXPECT_EQ(k_token_kind_count, 39u);
  // Sample points along the numbering. Inserting a kind ahead of one of them shifts it: a new kind
  // before Mod would move Mod from 14 to 15 and fail here.
  const std::pair<TokenKind, std::size_t> numbers[] = {
      {Token::Num, 0},  {Token::OpAssign, 9}, {Token::Mod, 14},   {Token::Eol, 18},
      {Token::Var, 20}, {Token::Indent, 27},  {Token::Comma, 36}, {Token::Seq, 38},
  };
  for (const auto& [kind, number] : numbers) {
    EXPECT_EQ(static_cast<std::size_t>(kind), number) << token_kind_name(kind);
  }
  EXPECT_EQ(token_kind_name(Token::OpenParen), "OpenParen");
  EXPECT_EQ(token_kind_name(Token::Seq), "Seq");
}

TEST(TokenTest, PayloadAccessors) {
  EXPECT_EQ(Token::num(-3).num_value(), -3);
  EXPECT_EQ(Token::id("abc").id_text(), "abc");
  EXPECT_EQ(Token::id(Ident("xy")).id_text().str(), "xy");
  EXPECT_EQ(Token::op_assign(Token::Mul).op_assign_operator(), Token::Mul);
  EXPECT_EQ(Token::indent(5).indent_level(), 5u);
}

// The failure mechanism unwinds the calling thread, so misuse is observable as a throw here.
TEST(TokenTest, MisuseIsFatal) {
  // The four kinds that carry a payload can't be built from the bare kind; they need num, id,
  // op_assign or indent to supply the value.
  EXPECT_ANY_THROW(Token{Token::Num});
  EXPECT_ANY_THROW(Token{Token::Id});
  EXPECT_ANY_THROW(Token{Token::OpAssign});
  EXPECT_ANY_THROW(Token{Token::Indent});
  // Only Add, Sub, Mul and Div appear as compound assignments in the form table; Mod and plain
  // Assign must be refused.
  EXPECT_ANY_THROW(Token::op_assign(Token::Mod));
  EXPECT_ANY_THROW(Token::op_assign(Token::Assign));
  // Each accessor insists on its own kind, rather than returning a default for a token that holds
  // something else.
  EXPECT_ANY_THROW((void)Token(Token::Eol).num_value());
  EXPECT_ANY_THROW((void)Token::num(1).id_text());
  EXPECT_ANY_THROW((void)Token::id("a").op_assign_operator());
  EXPECT_ANY_THROW((void)Token::num(1).indent_level());
}

// Matching is looser than equality, so each pair states both verdicts.
struct MatchCase {
  Token expected;
  Token actual;
  bool matches;
  bool equal;
};

// Matching ignores the value of a number, identifier or indent: num(1) matches num(2) though they
// are unequal. The operator of a compound assignment does count, so `+=` doesn't match `-=`, nor
// does it match a plain `+`.
const MatchCase k_match_cases[] = {
    {Token::num(1), Token::num(2), true, false},
    {Token::num(1), Token::num(1), true, true},
    {Token::id("a"), Token::id("b"), true, false},
    {Token::id("a"), Token::id("a"), true, true},
    {Token::indent(1), Token::indent(3), true, false},
    {Token::op_assign(Token::Add), Token::op_assign(Token::Add), true, true},
    {Token::op_assign(Token::Add), Token::op_assign(Token::Sub), false, false},
    {Token::Add, Token::op_assign(Token::Add), false, false},
    {Token::Assign, Token::Assign, true, true},
    {Token::Eol, Token::Eof, false, false},
    {Token::num(0), Token::indent(0), false, false},
    {Token::id("var"), Token::Var, false, false},
};

TEST(TokenTest, MatchingAndEquality) {
  for (const auto& c : k_match_cases) {
    SCOPED_TRACE(fmt::format("{} vs {}", c.expected, c.actual));
    EXPECT_EQ(tokens_match(c.expected, c.actual), c.matches);
    // The same verdict is expected with the arguments swapped, so the rows needn't list both
    // orders.
    EXPECT_EQ(tokens_match(c.actual, c.expected), c.matches);
    EXPECT_EQ(c.expected == c.actual, c.equal);
    // Hashes are compared only for equal pairs, because unequal tokens may legitimately collide.
    if (c.equal) {
      EXPECT_EQ(std::hash<Token>{}(c.expected), std::hash<Token>{}(c.actual));
    }
  }
}

TEST(TokenTest, HashAgreesWithEquality) {
  std::vector<Token> tokens;
  for (const auto& c : k_form_cases) tokens.push_back(c.token);
  // Payloads that coincide numerically across kinds must still give distinct tokens.
  tokens.push_back(Token::num(2));
  // Pairs with the num(42) row of the form table, as num(2) above pairs with its indent(2) row.
  tokens.push_back(Token::indent(42));
  tokens.push_back(Token::id(""));

  std::unordered_set<Token> set;
  for (const auto& token : tokens) set.insert(token);
  // Counts distinct tokens by pairwise comparison alone, without hashing, to have an independent
  // figure for the set's size. A token counts when no earlier one equals it. The 46 table rows and
  // the 3 added here all differ, which gives 49.
  std::size_t distinct = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    bool first = true;
    for (std::size_t j = 0; j < i; ++j) first = first && !(tokens[i] == tokens[j]);
    distinct += first ? 1 : 0;
  }
  // Equal tokens with different hashes could leave duplicates in the set, while an equality that
  // confused two kinds would lower the pairwise count too.
  EXPECT_EQ(set.size(), distinct);
  for (const auto& token : tokens) {
    const Token copy = token;  // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_EQ(copy, token);
    EXPECT_EQ(std::hash<Token>{}(copy), std::hash<Token>{}(token));
    EXPECT_EQ(set.count(copy), 1u) << to_string(token);
  }
  // Identifier text is compared by content, not by the shared storage.
  EXPECT_EQ(std::hash<Token>{}(Token::id("same")), std::hash<Token>{}(Token::id("same")));
  // An identifier built from text equals one built from a ready-made Ident.
  EXPECT_EQ(Token::id("same"), Token::id(Ident("same")));
}

// A token that leaves its syntax tree (an external call, a scope key) takes its text shared; it
// stays readable after the table it was borrowed from is gone.
TEST(TokenTest, SharedTokensOutliveTheTableTheyBorrowedFrom) {
  // Held by pointer so that the table can be destroyed midway while the tokens stay in scope.
  auto table = std::make_unique<IdentTable>();
  const Token borrowed = Token::id(table->get("move(v)"));
  // The remaining checks prove nothing unless the token really borrows its text, so the test stops
  // here otherwise.
  ASSERT_TRUE(borrowed.id_text().borrowed());
  const Token kept = borrowed.shared();
  const Token copy = kept;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_FALSE(kept.id_text().borrowed());
  EXPECT_EQ(kept, borrowed);
  // Same address, not just same content: sharing takes co-ownership of the existing string instead
  // of duplicating it.
  EXPECT_EQ(&kept.id_text().str(), &borrowed.id_text().str());
  // A token without identifier text comes through sharing unchanged.
  EXPECT_EQ(Token::num(3).shared(), Token::num(3));
  // From here on `borrowed` must not be read; only `kept` and its copy hold the text.
  table.reset();
  EXPECT_EQ(kept.id_text().view(), "move(v)");
  EXPECT_EQ(copy, Token::id("move(v)"));
}

struct SpanCase {
  SourceSpan span;
  std::string_view display;
};

// A span lists start line, start column, end line and end column, with the end exclusive. One
// character, as in 7 to 8, shortens to "2:7"; an empty span keeps the bracketed form "2:[7,7)"; a
// span over several lines repeats the line number at both ends.
const SpanCase k_span_cases[] = {
    {{2, 7, 2, 8}, "2:7"},       {{2, 7, 2, 7}, "2:[7,7)"}, {{3, 5, 3, 8}, "3:[5,8)"},
    {{1, 4, 3, 2}, "[1:4,3:2)"}, {{0, 0, 0, 0}, "0:[0,0)"},
};

TEST(SourceSpanTest, Display) {
  for (const auto& c : k_span_cases) {
    EXPECT_EQ(to_string(c.span), c.display);
    EXPECT_EQ(fmt::format("{}", c.span), c.display);
  }
}

TEST(SourceSpanTest, ValueSemantics) {
  const SourceSpan a{1, 2, 3, 4};
  const SourceSpan b = SourceSpan::between({1, 2}, {3, 4});
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<SourceSpan>{}(a), std::hash<SourceSpan>{}(b));
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_NE(a, (SourceSpan{1, 2, 4, 3}));
  EXPECT_TRUE(SourceSpan{}.is_missing());
  EXPECT_FALSE(a.is_missing());
  // `a` and `b` are equal and collapse into one entry. The other two use the same four numbers in
  // another order and must stay separate, leaving 3.
  std::unordered_set<SourceSpan> set{a, b, {1, 2, 4, 3}, {4, 3, 2, 1}};
  EXPECT_EQ(set.size(), 3u);
}

// An error reads as its span, then the stage, then the message, so the span forms above reappear
// here: 3:5 to 3:8 gives "3:[5,8) Parser: msg".
TEST(LangErrorTest, Display) {
  const struct {
    LangError error;
    std::string_view display;
  } cases[] = {
      {{"msg", {3, 5, 3, 8}, ErrorStage::Parser}, "3:[5,8) Parser: msg"},
      {{"Unexpected char: `!`", {1, 1, 1, 2}, ErrorStage::Lexer},
       "1:1 Lexer: Unexpected char: `!`"},
      {{"cancelled", {1, 4, 3, 2}, ErrorStage::Interpreter}, "[1:4,3:2) Interpreter: cancelled"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_string(c.error), c.display);
    EXPECT_EQ(fmt::format("{}", c.error), c.display);
  }
  EXPECT_EQ(to_string(ErrorStage::Lexer), "Lexer");
  EXPECT_EQ(fmt::format("{}", ErrorStage::Interpreter), "Interpreter");
}

}  // namespace
}  // namespace kestrel
