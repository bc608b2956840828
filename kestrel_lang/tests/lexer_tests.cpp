// The lexer: tokens and spans of source texts, failures, look-ahead and declared names.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "kestrel_lang/parse.hpp"
#include "lexer.hpp"

namespace kestrel {

// Tables of program texts and expected results drive the lexer on three levels: lex() drains a
// text through next_token, single look-ahead goes through scan_one_token and peek_token, and
// lex_all reads a whole text for its declared names. Each table has its own loop, which traces the
// current case so that a failure names it. Failures are compared as whole LangError values, with
// message, span and stage. The PrintTo overloads stand outside the unnamed namespace because
// GoogleTest finds them by argument-dependent lookup in the namespace of the printed type.
void PrintTo(const Token& token, std::ostream* out) {
  *out << token_kind_name(token.kind()) << "(" << to_string(token) << ")";
}

// GoogleTest prints the elements of a vector one by one, so this overload is what makes a mismatch
// between two token lists readable.
void PrintTo(const SpannedToken& spanned, std::ostream* out) {
  PrintTo(spanned.token, out);
  *out << " @ " << to_string(spanned.span);
}

void PrintTo(const LangError& error, std::ostream* out) {
  *out << to_string(error);
}

namespace {

using namespace std::string_view_literals;

// Every token of `text` up to and including Eof, or the first failure.
LangResult<std::vector<SpannedToken>> lex(std::string_view text) {
  // One state serves the whole loop: each next_token call moves it forward, so the order of the
  // calls is the order of the text.
  LexerState state(text);
  std::vector<SpannedToken> tokens;
  // Ends in one of two ways, at the first failure or at Eof. A failure discards the tokens
  // gathered so far, so a caller sees either the complete list or only the error.
  for (;;) {
    auto next = next_token(state);
    if (!next) return std::unexpected(next.error());
    // Stored before the Eof check, so that Eof is part of the result and its span is tested too.
    tokens.push_back(*next);
    if (next->token.is(Token::Eof)) return tokens;
  }
}

// A one-line span.
SourceSpan at(std::uint64_t line, std::uint64_t from, std::uint64_t to) {
  // The end column is exclusive: `<=` at the start of a line fills columns 1 and 2 and is written
  // at(1, 1, 3).
  return {line, from, line, to};
}

// The token list has to be complete, Eof included, because the test compares it as a whole with
// what lex() returns.
struct LexCase {
  std::string_view name;
  std::string_view text;
  std::vector<SpannedToken> tokens;
};

// Defined ahead of the tables because both the lexing and the scanning table copy it, and
// namespace-scope objects of one file are initialised in the order of their definition.
const Token k_add_assign = Token::op_assign(Token::Add);

// Columns count characters, not bytes: `größe` after `If VAR ` runs from 8 to 13, five columns for
// seven UTF-8 bytes. A line feed is an Eol token one column wide, after which columns restart at
// 1, and Eof takes the column after the last character. Blanks and comments give no token but
// still move the column, so in `a # c = !` the Eol stands at column 10. Four spaces at a line
// start make one indentation level, and a tab before them turns them into plain blanks.
const std::vector<LexCase> k_lex_cases = {
    {"empty text", "", {{Token::Eof, at(1, 1, 2)}}},
    {"one-character operators",
     "=%()*+,-./]<>[",
     {{Token::Assign, at(1, 1, 2)},
      {Token::Mod, at(1, 2, 3)},
      {Token::OpenParen, at(1, 3, 4)},
      {Token::CloseParen, at(1, 4, 5)},
      {Token::Mul, at(1, 5, 6)},
      {Token::Add, at(1, 6, 7)},
      {Token::Comma, at(1, 7, 8)},
      {Token::Sub, at(1, 8, 9)},
      {Token::Dot, at(1, 9, 10)},
      {Token::Div, at(1, 10, 11)},
      {Token::CloseSquare, at(1, 11, 12)},
      {Token::Lt, at(1, 12, 13)},
      {Token::Gt, at(1, 13, 14)},
      {Token::OpenSquare, at(1, 14, 15)},
      {Token::Eof, at(1, 15, 16)}}},
    {"two-character operators",
     "<= >= [] += -= *= /=",
     {{Token::LtEq, at(1, 1, 3)},
      {Token::GtEq, at(1, 4, 6)},
      {Token::Square, at(1, 7, 9)},
      {k_add_assign, at(1, 10, 12)},
      {Token::op_assign(Token::Sub), at(1, 13, 15)},
      {Token::op_assign(Token::Mul), at(1, 16, 18)},
      {Token::op_assign(Token::Div), at(1, 19, 21)},
      {Token::Eof, at(1, 21, 22)}}},
    {"keywords",
     "var if else and or not is loop while for in break continue fun return seq",
     {{Token::Var, at(1, 1, 4)},
      {Token::If, at(1, 5, 7)},
      {Token::Else, at(1, 8, 12)},
      {Token::And, at(1, 13, 16)},
      {Token::Or, at(1, 17, 19)},
      {Token::Not, at(1, 20, 23)},
      {Token::Is, at(1, 24, 26)},
      {Token::Loop, at(1, 27, 31)},
      {Token::While, at(1, 32, 37)},
      {Token::For, at(1, 38, 41)},
      {Token::In, at(1, 42, 44)},
      {Token::Break, at(1, 45, 50)},
      {Token::Continue, at(1, 51, 59)},
      {Token::Fun, at(1, 60, 63)},
      {Token::Return, at(1, 64, 70)},
      {Token::Seq, at(1, 71, 74)},
      {Token::Eof, at(1, 74, 75)}}},
    {"keywords are lower case only; non-ASCII letters make names",
     "If VAR größe seqs",
     {{Token::id("If"), at(1, 1, 3)},
      {Token::id("VAR"), at(1, 4, 7)},
      {Token::id("größe"), at(1, 8, 13)},
      {Token::id("seqs"), at(1, 14, 18)},
      {Token::Eof, at(1, 18, 19)}}},
    {"numbers are digits only, leading zeros allowed",
     "x1 _a 12ab 007 2147483647",
     {{Token::id("x1"), at(1, 1, 3)},
      {Token::id("_a"), at(1, 4, 6)},
      {Token::num(12), at(1, 7, 9)},
      {Token::id("ab"), at(1, 9, 11)},
      {Token::num(7), at(1, 12, 15)},
      {Token::num(2147483647), at(1, 16, 26)},
      {Token::Eof, at(1, 26, 27)}}},
    {"numeric characters in names",
     "x² Ⅻ ٣x",
     {{Token::id("x²"), at(1, 1, 3)},
      {Token::id("Ⅻ"), at(1, 4, 5)},
      {Token::id("٣x"), at(1, 6, 8)},
      {Token::Eof, at(1, 8, 9)}}},
    {"compound assignment without blanks",
     "x+=1",
     {{Token::id("x"), at(1, 1, 2)},
      {k_add_assign, at(1, 2, 4)},
      {Token::num(1), at(1, 4, 5)},
      {Token::Eof, at(1, 5, 6)}}},
    {"%= is modulo then assignment",
     "x %= 1",
     {{Token::id("x"), at(1, 1, 2)},
      {Token::Mod, at(1, 3, 4)},
      {Token::Assign, at(1, 4, 5)},
      {Token::num(1), at(1, 6, 7)},
      {Token::Eof, at(1, 7, 8)}}},
    {"== is two assignments",
     "a == b",
     {{Token::id("a"), at(1, 1, 2)},
      {Token::Assign, at(1, 3, 4)},
      {Token::Assign, at(1, 4, 5)},
      {Token::id("b"), at(1, 6, 7)},
      {Token::Eof, at(1, 7, 8)}}},
    {"separated brackets",
     "[ ]",
     {{Token::OpenSquare, at(1, 1, 2)},
      {Token::CloseSquare, at(1, 3, 4)},
      {Token::Eof, at(1, 4, 5)}}},
    {"joined brackets", "[]", {{Token::Square, at(1, 1, 3)}, {Token::Eof, at(1, 3, 4)}}},
    {"columns count characters",
     "é=1",
     {{Token::id("é"), at(1, 1, 2)},
      {Token::Assign, at(1, 2, 3)},
      {Token::num(1), at(1, 3, 4)},
      {Token::Eof, at(1, 4, 5)}}},
    {"names mixing ASCII and other letters",
     "abé cdé9_x\u00a0fg",
     {{Token::id("abé"), at(1, 1, 4)},
      {Token::id("cdé9_x"), at(1, 5, 11)},
      {Token::id("fg"), at(1, 12, 14)},
      {Token::Eof, at(1, 14, 15)}}},
    {"a name right after a non-ASCII blank and a name ending the text",
     "\u3000ab_9 x",
     {{Token::id("ab_9"), at(1, 2, 6)}, {Token::id("x"), at(1, 7, 8)}, {Token::Eof, at(1, 8, 9)}}},
    {"eight spaces are indentation level 2",
     "        x",
     {{Token::indent(2), at(1, 1, 9)},
      {Token::id("x"), at(1, 9, 10)},
      {Token::Eof, at(1, 10, 11)}}},
    {"indentation after a line feed",
     "fun walk(n)\n    i -= 1\n",
     {{Token::Fun, at(1, 1, 4)},
      {Token::id("walk"), at(1, 5, 9)},
      {Token::OpenParen, at(1, 9, 10)},
      {Token::id("n"), at(1, 10, 11)},
      {Token::CloseParen, at(1, 11, 12)},
      {Token::Eol, at(1, 12, 13)},
      {Token::indent(1), at(2, 1, 5)},
      {Token::id("i"), at(2, 5, 6)},
      {Token::op_assign(Token::Sub), at(2, 7, 9)},
      {Token::num(1), at(2, 10, 11)},
      {Token::Eol, at(2, 11, 12)},
      {Token::Eof, at(3, 1, 2)}}},
    {"indentation of a blank line and at the end",
     "    \n    ",
     {{Token::indent(1), at(1, 1, 5)},
      {Token::Eol, at(1, 5, 6)},
      {Token::indent(1), at(2, 1, 5)},
      {Token::Eof, at(2, 5, 6)}}},
    {"bad indentation before a comment is ignored",
     "      # note\nx",
     {{Token::Eol, at(1, 13, 14)}, {Token::id("x"), at(2, 1, 2)}, {Token::Eof, at(2, 2, 3)}}},
    {"bad indentation of a blank line is ignored",
     "   \t\nx",
     {{Token::Eol, at(1, 5, 6)}, {Token::id("x"), at(2, 1, 2)}, {Token::Eof, at(2, 2, 3)}}},
    {"a tab at a line start is a blank",
     "\tx\n\t    y",
     {{Token::id("x"), at(1, 2, 3)},
      {Token::Eol, at(1, 3, 4)},
      {Token::id("y"), at(2, 6, 7)},
      {Token::Eof, at(2, 7, 8)}}},
    {"spaces inside a line are blanks",
     "a    b",
     {{Token::id("a"), at(1, 1, 2)}, {Token::id("b"), at(1, 6, 7)}, {Token::Eof, at(1, 7, 8)}}},
    {"comments end at the line feed",
     "a # c = !\n# whole line\nb",
     {{Token::id("a"), at(1, 1, 2)},
      {Token::Eol, at(1, 10, 11)},
      {Token::Eol, at(2, 13, 14)},
      {Token::id("b"), at(3, 1, 2)},
      {Token::Eof, at(3, 2, 3)}}},
    {"a comment alone", "# only", {{Token::Eof, at(1, 7, 8)}}},
    {"empty lines",
     "1\n\n2",
     {{Token::num(1), at(1, 1, 2)},
      {Token::Eol, at(1, 2, 3)},
      {Token::Eol, at(2, 1, 2)},
      {Token::num(2), at(3, 1, 2)},
      {Token::Eof, at(3, 2, 3)}}},
    {"carriage returns are blanks",
     "a\r\n    b\r\n",
     {{Token::id("a"), at(1, 1, 2)},
      {Token::Eol, at(1, 3, 4)},
      {Token::indent(1), at(2, 1, 5)},
      {Token::id("b"), at(2, 5, 6)},
      {Token::Eol, at(2, 7, 8)},
      {Token::Eof, at(3, 1, 2)}}},
    {"other white space is blank",
     "a\v\fb\u00a0c\u3000d\u2028e",
     {{Token::id("a"), at(1, 1, 2)},
      {Token::id("b"), at(1, 4, 5)},
      {Token::id("c"), at(1, 6, 7)},
      {Token::id("d"), at(1, 8, 9)},
      {Token::id("e"), at(1, 10, 11)},
      {Token::Eof, at(1, 11, 12)}}},
};

TEST(LexerTest, TokensAndSpans) {
  for (const auto& c : k_lex_cases) {
    SCOPED_TRACE(c.name);
    const auto tokens = lex(c.text);
    // Has to stop the test here, since reading the value of a failed result is undefined. The
    // price is that the cases after a failed one do not run.
    ASSERT_TRUE(tokens.has_value()) << to_string(tokens.error());
    EXPECT_EQ(*tokens, c.tokens);
  }
}

TEST(LexerTest, NewStateAndEndOfText) {
  LexerState state("ab");
  EXPECT_EQ(state.current, U'a');
  EXPECT_EQ(state.position(), (SourcePos{1, 1}));
  EXPECT_TRUE(state.at_line_start);
  EXPECT_EQ(state.peeked, k_nothing_peeked);

  LexerState empty("");
  EXPECT_EQ(empty.current, k_end_of_text);
  // Reading Eof does not move the state: three reads in a row give the same token with the same
  // span, so reading once more at the end does no harm.
  for (int i = 0; i < 3; ++i) {
    const auto eof = next_token(empty);
    ASSERT_TRUE(eof.has_value());
    EXPECT_EQ(*eof, (SpannedToken{Token::Eof, at(1, 1, 2)}));
  }
}

// The stage is not a column of the table because the test expects ErrorStage::Lexer for every row.
struct ErrorCase {
  std::string_view text;
  std::string_view message;
  SourceSpan span;
};

// The row with a zero byte needs the sv suffix on text and message, since a view made from a plain
// literal would end before that byte. Malformed UTF-8 is reported as U+FFFD, one column wide. A
// number that does not fit is marked over all its digits. For indentation the message names the
// spaces beyond a multiple of four: 6 spaces ask to remove 2, and 9 ask to remove 1. Bad
// indentation before a comment fails when the text ends there, while the token table shows it
// ignored when a line feed follows.
const ErrorCase k_error_cases[] = {
    {"!", "Unexpected char: `!`", at(1, 1, 2)},
    {"x = 1 ;", "Unexpected char: `;`", at(1, 7, 8)},
    {"é~", "Unexpected char: `~`", at(1, 2, 3)},
    {"a\n{", "Unexpected char: `{`", at(2, 1, 2)},
    {"😀", "Unexpected char: `😀`", at(1, 1, 2)},
    {"a\0"sv, "Unexpected char: `\0`"sv, at(1, 2, 3)},
    {"\xff", "Unexpected char: `\uFFFD`", at(1, 1, 2)},
    {"ab\xC3", "Unexpected char: `\uFFFD`", at(1, 3, 4)},
    {"a\xED\xA0\x80", "Unexpected char: `\uFFFD`", at(1, 2, 3)},
    {"2147483648", "could not parse number: number too large to fit in target type", at(1, 1, 11)},
    {"x = 99999999999999999999999",
     "could not parse number: number too large to fit in target type", at(1, 5, 28)},
    {"     x", "Invalid indent must be multiple of 4 spaces, try removing 1 space.", at(1, 1, 6)},
    {"      x", "Invalid indent must be multiple of 4 spaces, try removing 2 spaces.", at(1, 1, 7)},
    {"a\n   ", "Invalid indent must be multiple of 4 spaces, try removing 3 spaces.", at(2, 1, 4)},
    {"      # note", "Invalid indent must be multiple of 4 spaces, try removing 2 spaces.",
     at(1, 1, 13)},
    {"   \t x", "Invalid indent must be multiple of 4 spaces, try removing 3 spaces.", at(1, 1, 6)},
    {"         1", "Invalid indent must be multiple of 4 spaces, try removing 1 space.",
     at(1, 1, 10)},
};

TEST(LexerTest, Failures) {
  for (const auto& c : k_error_cases) {
    SCOPED_TRACE(c.text);
    const auto tokens = lex(c.text);
    ASSERT_FALSE(tokens.has_value());
    // std::string is built from the view and not from a character pointer, which keeps the zero
    // byte inside one of the messages.
    EXPECT_EQ(tokens.error(), (LangError{std::string(c.message), c.span, ErrorStage::Lexer}));
  }
}

struct ScanCase {
  std::string_view text;
  int tokens_before;  // read with next_token before scanning
  // Scanning previews the kind of the token, not its full value. A name or number carries just its
  // first character, so `123` gives num('1') and `größe` gives id("g"), and a keyword looks like a
  // name: `var` gives id("v").
  Token expected;
  SourcePos position_after;  // the token's first character: scanning consumes only blanks
};

// The positions show what counts as a blank. In `a # c` with a line feed, the comment is skipped
// and the state stops at the line feed in column 6. Spaces at a line start are themselves the
// token, so `   x` stays at column 1 and reports indent(0), whereas a leading tab makes the spaces
// after it blanks and `123` is reached in column 4.
const ScanCase k_scan_cases[] = {
    {"", 0, Token::Eof, {1, 1}},
    {"   x", 0, Token::indent(0), {1, 1}},
    {"\t  123", 0, Token::num('1'), {1, 4}},
    {"a # c\n", 1, Token::Eol, {1, 6}},
    {"a größe", 1, Token::id("g"), {1, 3}},
    {"a \u00a0éx", 1, Token::id("é"), {1, 4}},
    {"a +=", 1, k_add_assign, {1, 3}},
    {"a +", 1, Token::Add, {1, 3}},
    {"a []", 1, Token::Square, {1, 3}},
    {"a [x", 1, Token::OpenSquare, {1, 3}},
    {"a <=", 1, Token::LtEq, {1, 3}},
    {"a >", 1, Token::Gt, {1, 3}},
    {"a var", 1, Token::id("v"), {1, 3}},
    {"    x", 1, Token::id("x"), {1, 5}},
    // Scanning cannot see that the number or the indentation will fail.
    {"a 99999999999", 1, Token::num('9'), {1, 3}},
    {"      x", 0, Token::indent(0), {1, 1}},
};

TEST(LexerTest, ScanOneTokenConsumesOnlyBlanks) {
  for (const auto& c : k_scan_cases) {
    // The debug format escapes tabs and line feeds, which would otherwise garble the trace.
    SCOPED_TRACE(fmt::format("{:?} after {}", c.text, c.tokens_before));
    LexerState state(c.text);
    // Moves the state past the first token, so that the scan begins in the middle of a line, where
    // spaces are blanks and not indentation.
    for (int i = 0; i < c.tokens_before; ++i) ASSERT_TRUE(next_token(state).has_value());
    const auto scanned = scan_one_token(state);
    ASSERT_TRUE(scanned.has_value()) << to_string(scanned.error());
    EXPECT_EQ(*scanned, c.expected);
    // Operators of two characters matter most here: to tell `+=` from `+` the scan has to look at
    // the second character, yet the state must still stand on the first.
    EXPECT_EQ(state.position(), c.position_after);
  }
}

// An unexpected character already fails while scanning, unlike an oversized number or a bad
// indentation, which scanning lets through.
TEST(LexerTest, ScanOneTokenFailsOnUnexpectedChar) {
  // The two blanks after `a` are passed first, so the error points to column 4, where the
  // character stands, and not to column 2, where the scan began.
  LexerState state("a  ?");
  ASSERT_TRUE(next_token(state).has_value());
  const auto scanned = scan_one_token(state);
  ASSERT_FALSE(scanned.has_value());
  EXPECT_EQ(scanned.error(), (LangError{"Unexpected char: `?`", at(1, 4, 5), ErrorStage::Lexer}));
}

// The count is one-based: in `a  b c`, 2 means `b` and 3 means `c`, and a count beyond the last
// token gives Eof. Counts of 2 or more leave the caller's state untouched, while 0 and 1 both mean
// the next token and consume the blanks before it.
TEST(LexerTest, PeekTokenLooksAheadOnACopy) {
  LexerState state("a  b c");
  const struct {
    std::size_t n;
    Token expected;
  } far_cases[] = {{2, Token::id("b")}, {3, Token::id("c")}, {4, Token::Eof}, {9, Token::Eof}};
  for (const auto& c : far_cases) {
    // Kept to compare the states themselves and not only their positions, so a far look-ahead that
    // left some other trace would show as well.
    const LexerState before = state;
    const auto peeked = peek_token(state, c.n);
    ASSERT_TRUE(peeked.has_value());
    EXPECT_EQ(*peeked, c.expected) << c.n;
    EXPECT_EQ(state, before) << c.n;
  }
  ASSERT_TRUE(next_token(state).has_value());
  // Both counts run on the same state. The first peek moves it over the blanks in columns 2 and 3,
  // and the second starts at `b` and must give the same answer from there.
  for (std::size_t n : {0u, 1u}) {
    const auto peeked = peek_token(state, n);
    ASSERT_TRUE(peeked.has_value());
    EXPECT_EQ(*peeked, Token::id("b"));
    EXPECT_EQ(state.position(), (SourcePos{1, 4}));  // the blanks before b are consumed
  }
}

// A failure anywhere on the way counts, not just at the wanted token: asking for the second token
// of `! b` reports the `!` before it. The number case shows that far look-ahead reads tokens in
// full, since 4294967296 fails here although a plain scan accepts an oversized number by its first
// digit.
TEST(LexerTest, PeekTokenPassesFailuresOn) {
  const struct {
    std::string_view text;
    std::size_t n;
    LangError error;
  } cases[] = {
      {"a b !", 3, {"Unexpected char: `!`", at(1, 5, 6), ErrorStage::Lexer}},
      {"! b", 2, {"Unexpected char: `!`", at(1, 1, 2), ErrorStage::Lexer}},
      {"! b", 1, {"Unexpected char: `!`", at(1, 1, 2), ErrorStage::Lexer}},
      {"a 4294967296",
       2,
       {"could not parse number: number too large to fit in target type", at(1, 3, 13),
        ErrorStage::Lexer}},
  };
  for (const auto& c : cases) {
    LexerState state(c.text);
    const auto peeked = peek_token(state, c.n);
    ASSERT_FALSE(peeked.has_value()) << c.text;
    EXPECT_EQ(peeked.error(), c.error) << c.text;
  }
}

struct DeclCase {
  std::string_view text;
  Declarations names;
};

// A name counts by the keyword before it, not by where it is used, so the parameter `b`, the loop
// name `v` and the value `t` are absent. `var a b` yields both names, but a line end after `var`
// yields none. A repeated pair of name and kind is kept once, while `x` as a variable and `x` as a
// function are two entries.
const DeclCase k_decl_cases[] = {
    {"var a = 1\nfun f(b)\nseq s = t",
     {{"a", DeclKind::Var}, {"f", DeclKind::Fun}, {"s", DeclKind::Seq}}},
    {"", {}},
    {"var a b = 1", {{"a", DeclKind::Var}, {"b", DeclKind::Var}}},
    {"var x = 1\nfun x()\nvar x = 2", {{"x", DeclKind::Var}, {"x", DeclKind::Fun}}},
    {"var\nx = 1", {}},
    {"if ok\n    var i = 0\nseq path = [1, 2]\nfor v in path[]\n    walk(v)",
     {{"i", DeclKind::Var}, {"path", DeclKind::Seq}}},
    {"# var hidden\nvar shown", {{"shown", DeclKind::Var}}},
};

TEST(LexerTest, LexAllCollectsDeclaredNames) {
  for (const auto& c : k_decl_cases) {
    const auto names = lex_all(c.text);
    ASSERT_TRUE(names.has_value()) << c.text;
    EXPECT_EQ(*names, c.names) << c.text;
  }
}

TEST(LexerTest, LexAllStopsAtTheFirstFailure) {
  // The second line has two faults. Its indentation of two spaces comes before the `!`, so that is
  // the error reported, and the name `a` found earlier is not returned.
  const auto names = lex_all("var a = 1\n  !");
  ASSERT_FALSE(names.has_value());
  EXPECT_EQ(names.error(),
            (LangError{"Invalid indent must be multiple of 4 spaces, try removing 2 spaces.",
                       at(2, 1, 3), ErrorStage::Lexer}));
}

// Enough names to outgrow the table's first page several times: every name keeps one shared
// text, found again after each growth, and no two names share one.
TEST(IdentTableTest, NamesStayUniqueAndSharedAcrossGrowth) {
  IdentTable table;
  // Holds on to the identifiers of the first round, so that their text objects can be compared
  // with those found once the table has its full size.
  std::vector<Ident> first;
  for (int i = 0; i < 1000; ++i) first.push_back(table.get(fmt::format("name_{}", i)));
  for (int i = 0; i < 1000; ++i) {
    const Ident again = table.get(fmt::format("name_{}", i));
    ASSERT_EQ(again.view(), fmt::format("name_{}", i));
    // Compares addresses, not contents: equal text in a second object would pass the check above
    // but fail this one.
    EXPECT_EQ(&again.str(), &first[static_cast<std::size_t>(i)].str()) << i;
  }
  // One name is a prefix of the other, so a lookup that compared only the shorter length would mix
  // them up.
  EXPECT_NE(&table.get("name_1").str(), &table.get("name_10").str());
  EXPECT_EQ(table.get("").view(), "");
  EXPECT_EQ(&table.get("").str(), &table.get("").str());
}

}  // namespace
}  // namespace kestrel
