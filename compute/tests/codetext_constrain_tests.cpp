// Line constraining: the word pieces lines break at, rows and wrap points of code lines with
// and without annotations, the width edge cases and the one-text form.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "codeinput_test_support.hpp"
#include "tessarine_compute/codetext/constrain.hpp"

namespace tessarine::compute::codetext {

// Checks how code lines are cut into pieces and laid out as rows no wider than a limit where the
// text allows it. The word tests drain the piece iterator into strings, while the layout tests put
// tables of cases through constrain_lines in both spellings and compare rows and wrap points with
// one expectation. The printers stand in the namespace of the types they print, outside the
// unnamed one, because GoogleTest finds them by argument-dependent lookup. They make a failed
// comparison readable.
void PrintTo(const ConstrainedRow& row, std::ostream* out) {
  *out << "{\"" << row.text << "\", ";
  // The word none is printed without quotes, which keeps a row without an annotation apart from
  // one whose annotation is that word.
  if (row.annotation) {
    *out << "\"" << *row.annotation << "\"";
  } else {
    *out << "none";
  }
  *out << ", indent " << row.indent << (row.continued ? ", continued}" : "}");
}

// The line is the source line counted from 0, and the row is the index, over the whole result, of
// the row that starts at the break. The column counts characters from the start of the source line
// and runs on through the gap and the annotation: code of 5 characters, a gap of 2 and a break
// before the annotation give column 7.
void PrintTo(const WrapPoint& wrap, std::ostream* out) {
  *out << "{line " << wrap.line << ", column " << wrap.column << ", row " << wrap.row << "}";
}

namespace {

using codeinput::test_support::Lines;
using codeinput::test_support::to_multibyte;

std::vector<std::string> pieces_of(std::string_view text) {
  std::vector<std::string> pieces;
  // Each piece is copied into a string of its own, so the result does not depend on the iterator.
  // An empty text ends the loop at once and gives an empty list.
  auto iterator = word_pieces(text);
  while (const auto piece = iterator.next()) pieces.emplace_back(*piece);
  return pieces;
}

// A bracket directly after a word stays with it, as in "turn(", and an empty pair is not separated
// from its name. After a space the bracket is a piece of its own, yet a tab and a bracket stay
// together. A run of spaces is one piece. Joining the pieces gives back the text, which is what
// lets columns be counted from them.
TEST(WordPieces, BreakAtWordBoundariesKeepingEmptyCallsWhole) {
  const struct {
    const char* text;
    Lines pieces;
  } cases[] = {
      {"", {}},
      {"foo bar", {"foo", " ", "bar"}},
      {"    foo", {"    ", "foo"}},
      {"robo_forward()", {"robo_forward()"}},
      {"robo_forward() robo_left()", {"robo_forward()", " ", "robo_left()"}},
      {"turn(3)", {"turn(", "3", ")"}},
      {"a[0]", {"a[", "0", "]"}},
      {"path[]", {"path[]"}},
      {"f (x)", {"f", " ", "(", "x", ")"}},
      {"(x)", {"(", "x", ")"}},
      {"x = y + 12", {"x", " ", "=", " ", "y", " ", "+", " ", "12"}},
      {"# CAB ZYX", {"#", " ", "CAB", " ", "ZYX"}},
      {"ABC(DE)", {"ABC(", "DE", ")"}},
      {"\t(",
       {
           "\t(",
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pieces_of(c.text), c.pieces);
    EXPECT_EQ(pieces_of(to_multibyte(c.text)), to_multibyte(c.pieces));
  }
}

// Calls alternate between two iterators to show that each keeps its own position, and that
// reaching the end gives no value.
TEST(WordPieces, IteratorsLiveSideBySide) {
  auto outer = word_pieces("one two");
  auto inner = word_pieces("a(b)");
  EXPECT_EQ(outer.next(), "one");
  EXPECT_EQ(inner.next(), "a(");
  EXPECT_EQ(outer.next(), " ");
  EXPECT_EQ(inner.next(), "b");
  EXPECT_EQ(outer.next(), "two");
  EXPECT_EQ(inner.next(), ")");
  EXPECT_EQ(outer.next(), std::nullopt);
  EXPECT_EQ(inner.next(), std::nullopt);
}

// An expected row. The text of a continuation row leaves out its indentation, which is given in
// `indent`; the first row of a line has its own blanks in the text and an indent of 0. `continued`
// marks the rows after a line's first.
struct Row {
  const char* text;
  std::optional<const char*> annotation;
  std::uint64_t indent;
  bool continued;
};

// Compares the result with rows given as plain texts, spelled as `spell` spells them.
void expect_rows(const ConstrainedLines& got, const std::vector<Row>& rows,
                 const std::vector<WrapPoint>& wraps, std::string (*spell)(std::string_view)) {
  std::vector<ConstrainedRow> want;
  std::vector<std::string> texts;  // keeps the spelled texts alive for the views
  // Room for two strings per row, text and annotation, keeps the vector from reallocating. A
  // reallocation would move the strings, and views into short ones, whose characters usually lie
  // inside the string object, would dangle.
  texts.reserve(rows.size() * 2);
  for (const auto& row : rows) {
    texts.push_back(spell(row.text));
    ConstrainedRow made{texts.back(), std::nullopt, row.indent, row.continued};
    if (row.annotation) {
      texts.push_back(spell(*row.annotation));
      made.annotation = texts.back();
    }
    want.push_back(made);
  }
  EXPECT_EQ(got.rows, want);
  EXPECT_EQ(got.wraps, wraps);
}

// The spelling that changes nothing, in the form expect_rows takes, so both runs of a case share
// one comparison.
std::string as_written(std::string_view text) {
  return std::string(text);
}
std::string multibyte(std::string_view text) {
  return to_multibyte(text);
}

// Annotations are keyed by line number from 0, and `max` is the row width in characters, where 0
// sets no limit. Rows are written in the ASCII spelling and respelled when compared.
struct ConstrainCase {
  const char* name;
  Lines lines;
  LineAnnotations annotations;
  std::uint64_t max;
  std::vector<Row> rows;
  std::vector<WrapPoint> wraps;
};

// Every case runs as written and with its capitals as multi-byte letters: widths count
// characters, never bytes.
void run_constrain_cases(const std::vector<ConstrainCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_rows(constrain_lines(c.lines, c.annotations, c.max), c.rows, c.wraps, as_written);
    LineAnnotations spelled_annotations;
    for (const auto& [line, text] : c.annotations) spelled_annotations[line] = to_multibyte(text);
    const auto spelled_lines = to_multibyte(c.lines);
    // The wrap points are passed unchanged: a column counted in bytes would differ in this run
    // wherever a respelled letter precedes the break.
    expect_rows(constrain_lines(spelled_lines, spelled_annotations, c.max), c.rows, c.wraps,
                multibyte);
  }
}

// A row takes whole pieces while they fit. "    foo bar" at 9 keeps "    foo ", 8 characters,
// because "bar" would make 11, and the next row is indented by 4. A word too wide for a row is cut
// by characters: after "  XY " at 6, the indent of 2 leaves 4, so "ABCD" and "EFGH" follow, with
// breaks at columns 5, 9 and 13.
TEST(ConstrainLines, BreaksCodeBetweenPieces) {
  run_constrain_cases({
      {"an empty line is one empty row", {""}, {}, 10, {{"", {}, 0, false}}, {}},
      {"a line of exactly max characters is not broken",
       {"ABCDE"},
       {},
       5,
       {{"ABCDE", {}, 0, false}},
       {}},
      {"continuation rows are indented like the line",
       {"    foo bar"},
       {},
       9,
       {{"    foo ", {}, 0, false}, {"bar", {}, 4, true}},
       {{0, 8, 1}}},
      {"a continuation row may start with a blank",
       {"ABCD E"},
       {},
       4,
       {{"ABCD", {}, 0, false}, {" E", {}, 0, true}},
       {{0, 4, 1}}},
      {"a word wider than the row is broken where the row ends",
       {"ABCDEFGH XY"},
       {},
       4,
       {{"ABCD", {}, 0, false}, {"EFGH", {}, 0, true}, {" XY", {}, 0, true}},
       {{0, 4, 1}, {0, 8, 2}}},
      {"a word wider than a continuation row is broken where the indented row ends",
       {"  XY ABCDEFGH Z"},
       {},
       6,
       {{"  XY ", {}, 0, false}, {"ABCD", {}, 2, true}, {"EFGH", {}, 2, true}, {" Z", {}, 2, true}},
       {{0, 5, 1}, {0, 9, 2}, {0, 13, 3}}},
      {"a space run wider than the row takes the rest of the line along",
       {"AB      CD"},
       {},
       4,
       {{"AB", {}, 0, false}, {"      CD", {}, 0, true}},
       {{0, 2, 1}}},
      {"continuation rows without room take the rest of the line along",
       {"    ABCDEFGH"},
       {},
       4,
       {{"    ", {}, 0, false}, {"ABCDEFGH", {}, 4, true}},
       {{0, 4, 1}}},
      {"a line of spaces only counts them all as its indentation",
       {"        "},
       {},
       4,
       {{"        ", {}, 0, false}},
       {}},
      {"a call without arguments that fits a row is never split",
       {"x = robo_forward()"},
       {},
       14,
       {{"x = ", {}, 0, false}, {"robo_forward()", {}, 0, true}},
       {{0, 4, 1}}},
      {"a call with an argument can break after its bracket",
       {"    turn(ABC)"},
       {},
       10,
       {{"    turn(", {}, 0, false}, {"ABC)", {}, 4, true}},
       {{0, 9, 1}}},
      {"wrap points count lines and rows across lines",
       {"AB CD", "", "EF GH"},
       {},
       3,
       {{"AB ", {}, 0, false},
        {"CD", {}, 0, true},
        {"", {}, 0, false},
        {"EF ", {}, 0, false},
        {"GH", {}, 0, true}},
       {{0, 3, 1}, {2, 3, 4}}},
      {"max 0 leaves every line whole",
       {"AB CD", ""},
       {},
       0,
       {{"AB CD", {}, 0, false}, {"", {}, 0, false}},
       {}},
  });
}

// Code and annotation that fit together share a row with no gap: 3 and 2 characters at 5.
// Otherwise two columns are kept between them, unless the code ends in two blanks. "ABC" at 9 thus
// leaves 9 - 3 - 2 = 4 columns, enough for "12 ", and the break is at column 3 + 2 + 3 = 8.
TEST(ConstrainLines, PlacesAnnotationsAfterTheCode) {
  // If no piece fits beside the code, the annotation starts on a row of its own, indented like the
  // line. For "    A" at 8 that leaves 4 columns, so nine digits become rows of 4, 4 and 1. With
  // wrapped code, the space beside the last code row counts: "CD" and "7" fit in 4, "CD" and "789"
  // do not.
  run_constrain_cases({
      {"an annotation that fits needs no gap",
       {"ABC"},
       {{0, "12"}},
       5,
       {{"ABC", "12", 0, false}},
       {}},
      {"a split annotation keeps a gap after the code",
       {"ABC"},
       {{0, "12 34 56"}},
       9,
       {{"ABC", "12 ", 0, false}, {"", "34 56", 0, true}},
       {{0, 8, 1}}},
      {"no gap after code that ends in two blanks",
       {"AB  "},
       {{0, "1 2 3"}},
       7,
       {{"AB  ", "1 2", 0, false}, {"", " 3", 0, true}},
       {{0, 7, 1}}},
      {"a line of blanks only indents its annotation rows by all of them",
       {"    "},
       {{0, "1 2"}},
       5,
       {{"    ", "1", 0, false}, {"", " ", 4, true}, {"", "2", 4, true}},
       {{0, 5, 1}, {0, 6, 2}}},
      {"continuation rows of an annotation are indented like the line",
       {"    AB"},
       {{0, "11 22 33"}},
       11,
       {{"    AB", "11 ", 0, false}, {"", "22 33", 4, true}},
       {{0, 11, 1}}},
      {"no annotation piece beside the code: the code row stands alone",
       {"ABCD"},
       {{0, "12345"}},
       6,
       {{"ABCD", {}, 0, false}, {"", "12345", 0, true}},
       {{0, 6, 1}}},
      {"an annotation after wrapped code",
       {"AB CD"},
       {{1, "x"}, {0, "789"}},
       4,
       {{"AB ", {}, 0, false}, {"CD", {}, 0, true}, {"", "789", 0, true}},
       {{0, 3, 1}, {0, 7, 2}}},
      {"an annotation beside the last row of wrapped code",
       {"AB CD"},
       {{0, "7"}},
       4,
       {{"AB ", {}, 0, false}, {"CD", "7", 0, true}},
       {{0, 3, 1}}},
      {"max 0 puts the annotation whole on a second row",
       {"AB"},
       {{0, "1 2"}},
       0,
       {{"AB", {}, 0, false}, {"", "1 2", 0, true}},
       {{0, 4, 1}}},
      {"an empty line with an annotation at max 0 is one row",
       {""},
       {{0, "1 2"}},
       0,
       {{"", "1 2", 0, false}},
       {}},
      {"an annotation piece wider than the row minus the indentation is broken",
       {"    A"},
       {{0, "123456789"}},
       8,
       {{"    A", {}, 0, false}, {"", "1234", 4, true}, {"", "5678", 4, true}, {"", "9", 4, true}},
       {{0, 7, 1}, {0, 11, 2}, {0, 15, 3}}},
      {"an annotation on another line leaves this one alone",
       {"AB"},
       {{3, "x"}},
       5,
       {{"AB", {}, 0, false}},
       {}},
  });
}

// The wrapping edges that code blocks of documents and mails rely on.
TEST(ConstrainLines, WrapsAtTheseEdges) {
  // In "    AB CD EF" at 7 the first row is exactly full, and the indent of 4 leaves 3 columns for
  // "CD ", so the breaks fall at 7 and 10. The accented and four-byte characters are not in the
  // respelling table, so both runs use them as they stand.
  run_constrain_cases({
      {"no lines give no rows", {}, {}, 10, {}, {}},
      {"one character more than max wraps after the last whole piece",
       {"ABC DEF"},
       {},
       6,
       {{"ABC ", {}, 0, false}, {"DEF", {}, 0, true}},
       {{0, 4, 1}}},
      {"every continuation of an indented line carries its indentation",
       {"    AB CD EF"},
       {},
       7,
       {{"    AB ", {}, 0, false}, {"CD ", {}, 4, true}, {"EF", {}, 4, true}},
       {{0, 7, 1}, {0, 10, 2}}},
      {"a name keeps its empty square brackets",
       {"x = seq[]"},
       {},
       6,
       {{"x = ", {}, 0, false}, {"seq[]", {}, 0, true}},
       {{0, 4, 1}}},
      {"a bracket after blanks may begin a row",
       {"ABC (D)"},
       {},
       4,
       {{"ABC ", {}, 0, false}, {"(D)", {}, 0, true}},
       {{0, 4, 1}}},
      {"two- and four-byte characters count one column each",
       {"\u00e9\u00e9 \U0001F642\U0001F642"},
       {},
       3,
       {{"\u00e9\u00e9 ", {}, 0, false}, {"\U0001F642\U0001F642", {}, 0, true}},
       {{0, 3, 1}}},
  });
}

// A line feed ends a line, so a final one adds no empty row, while two in a row leave an empty
// line between them. A carriage return is dropped before a line feed and kept elsewhere. The empty
// text gives no rows, unlike a list holding one empty line, which gives one.
TEST(ConstrainLines, OneTextSplitsAtLineFeeds) {
  const struct {
    const char* text;
    std::vector<Row> rows;
  } cases[] = {
      {"", {}},
      {"a", {{"a", {}, 0, false}}},
      {"a\n", {{"a", {}, 0, false}}},
      {"a\r\nb", {{"a", {}, 0, false}, {"b", {}, 0, false}}},
      {"a\n\nb", {{"a", {}, 0, false}, {"", {}, 0, false}, {"b", {}, 0, false}}},
      {"a\rb", {{"a\rb", {}, 0, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    expect_rows(constrain_lines(std::string_view(c.text), {}, 10), c.rows, {}, as_written);
  }
  // The second line is 9 characters long and breaks after "    cd ", at column 7. Its continuation
  // is row 2, because "ab" has taken row 0.
  const auto wrapped = constrain_lines(std::string_view("ab\n    cd ef\n"), {}, 7);
  expect_rows(wrapped, {{"ab", {}, 0, false}, {"    cd ", {}, 0, false}, {"ef", {}, 4, true}},
              {{1, 7, 2}}, as_written);
}

}  // namespace
}  // namespace tessarine::compute::codetext
