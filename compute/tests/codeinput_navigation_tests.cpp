// Caret navigation: one table per move, each case run as written and with its capitals as
// multi-byte letters, so that a column counted in bytes shows up as a wrong position.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "codeinput_test_support.hpp"

namespace tessarine::compute::codeinput {
namespace {

using test_support::Letters;
using test_support::Lines;
using test_support::make_entry;
using test_support::ManualClock;
using test_support::spelled;

// One row for run_moves: the text, the caret before and after, then optional values. Rows are
// filled by order, so a trailing {}, {}, 10 skips both selections to set the columns, and {}, {},
// 90, 5 goes on to set the rows. Capitals stand for the letters that get a multi-byte spelling; a
// position counts characters and is the same in both.
struct MoveCase {
  const char* name;
  Lines lines;
  codetext::Position cursor;
  codetext::Position want;
  std::optional<codetext::Selection> selection = std::nullopt;
  // Left out, it demands that no selection exists after the move.
  std::optional<codetext::Selection> want_selection = std::nullopt;
  // Wide enough that the short lines in the tables do not wrap; the wrapping rows set 10 instead.
  std::uint64_t columns = 90;
  // The page size for page_up and page_down, counted in rows.
  std::uint64_t rows = 50;
};

// Runs `move` on every case in both spellings; the text and the history never change.
template <typename Move>
void run_moves(Move move, const std::vector<MoveCase>& cases) {
  for (const auto letters : test_support::k_both_spellings) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.name << (letters == Letters::Ascii ? "" : " (multi-byte)"));
      // Declared before the entry that is given it, so it is destroyed after the entry.
      ManualClock clock;
      auto entry = make_entry(clock, spelled(c.lines, letters), c.cursor, c.selection);
      // The size has to be in place before the move runs, because the up and down moves depend on
      // where lines wrap and the page moves on the number of rows.
      entry.columns = c.columns;
      entry.rows = c.rows;
      (entry.*move)();
      EXPECT_EQ(entry.cursor, c.want);
      EXPECT_EQ(entry.selection, c.want_selection);
      // Compared with a freshly spelled copy of the input, so a move that cuts a multi-byte letter
      // would be noticed.
      EXPECT_EQ(*entry.lines, spelled(c.lines, letters));
      EXPECT_TRUE(entry.history.undo_steps().empty());
    }
  }
}

// `count` short lines.
Lines many_lines(std::size_t count) {
  // The text "AB" fits into one row at the default width, so line numbers and row numbers agree
  // and scroll values can be read as line numbers.
  return Lines(count, "AB");
}

// The first argument is a column, the second a line. Column 4 of "    AB" has just spaces before
// it, column 5 also has the "A". A column past the end looks at what the line has, so "  " with 9
// and an empty line with 3 are true. A tab character is not a space here.
TEST(Navigation, OnlySpacesBefore) {
  const struct {
    const char* line;
    std::uint64_t n;
    bool want;
  } cases[] = {
      {"AB", 0, true}, {"    AB", 4, true}, {"    AB", 5, false}, {"  ", 9, true},
      {"", 3, true},   {"  A ", 4, false},  {"\t  A", 1, false},  {"A", 1, false},
  };
  for (const auto letters : test_support::k_both_spellings) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << '"' << c.line << "\" " << c.n);
      ManualClock clock;
      const auto entry = make_entry(clock, spelled({c.line}, letters));
      EXPECT_EQ(entry.only_spaces_before(c.n, 0), c.want);
    }
  }
}

// Tab stops are four columns apart and apply while nothing but spaces lies before the caret: 6
// goes to 4, then to 0. A caret past the end depends on the line. With "AB" column 9 counts as the
// end, 2, and goes to 1; on a line of spaces it is not pulled in and steps from 9 to the stop at
// 8.
TEST(Navigation, CursorLeft) {
  run_moves(&TextEntry::cursor_left,
            {
                {"in leading spaces to the previous tab stop", {"        A"}, {6, 0}, {4, 0}},
                {"from a tab stop to the one before", {"        A"}, {4, 0}, {0, 0}},
                {"after the leading spaces by one character", {"    AB"}, {5, 0}, {4, 0}},
                {"by one character", {"ABC"}, {2, 0}, {1, 0}},
                {"past the end to the last character's start", {"AB"}, {9, 0}, {1, 0}},
                {"past the end of a line of spaces by tab stop", {"  "}, {9, 0}, {8, 0}},
                {"at a line start to the end of the previous line", {"ABC", "X"}, {0, 1}, {3, 0}},
                {"at the start of the text nothing", {"AB"}, {0, 0}, {0, 0}},
            });
}

// Over leading spaces the caret goes to the next tab stop or the first non-space, whichever comes
// first: "  AB" stops at 2, not at 4. Past the spaces it goes by one character. At or beyond the
// line end it goes to column 0 of the next line, and on the last line it stays.
TEST(Navigation, CursorRight) {
  run_moves(&TextEntry::cursor_right,
            {
                {"over spaces to the next tab stop", {"        A"}, {0, 0}, {4, 0}},
                {"from inside the spaces to the next tab stop", {"        A"}, {2, 0}, {4, 0}},
                {"before the last space by one", {"    A"}, {3, 0}, {4, 0}},
                {"over spaces, stopping at the first non-space", {"  AB"}, {0, 0}, {2, 0}},
                {"by one character", {"ABC"}, {1, 0}, {2, 0}},
                {"after the leading spaces by one character", {"    AB"}, {4, 0}, {5, 0}},
                {"at the line end to the next line", {"ABC", "X"}, {3, 0}, {0, 1}},
                {"past the line end to the next line", {"ABC", "X"}, {7, 0}, {0, 1}},
                {"at the end of the text nothing", {"AB"}, {2, 0}, {2, 0}},
            });
}

// Two presses from behind the word give 6, then 4, then 0. At column 0 the key does nothing, so it
// does not switch back to the indentation. A line of spaces has no first non-space to stop at, so
// the caret goes straight to 0.
TEST(Navigation, Home) {
  run_moves(&TextEntry::home,
            {
                {"after the word to the first non-space", {"    AB"}, {6, 0}, {4, 0}},
                {"at the first non-space to column 0", {"    AB"}, {4, 0}, {0, 0}},
                {"inside the leading spaces to column 0", {"    AB"}, {2, 0}, {0, 0}},
                {"at column 0 nothing", {"    AB"}, {0, 0}, {0, 0}},
                {"without indentation to column 0", {"ABC"}, {2, 0}, {0, 0}},
                {"past the end of a line of spaces to column 0", {"    "}, {9, 0}, {0, 0}},
            });
}

// A caret at column 5 of a three-character line is not pulled back to 3. The text_end move
// differs: it brings such a column back to the end.
TEST(Navigation, LineEnd) {
  run_moves(&TextEntry::line_end, {
                                      {"to the end", {"ABC"}, {1, 0}, {3, 0}},
                                      {"a column past the end stays", {"ABC"}, {5, 0}, {5, 0}},
                                  });
}

// The move passes spaces first, then one run of characters of the same class, word or punctuation.
// From column 5 of "ABC  DEF" it passes two spaces and "ABC" to reach 0. When the spaces run out
// at the line start, the search goes on in the previous line: from column 4 of "    AB" it ends on
// the "YZ" above, at column 2. An empty previous line is a stop of its own.
TEST(Navigation, WordLeft) {
  run_moves(
      &TextEntry::word_left,
      {
          {"to the start of the word", {"ABC  DEF"}, {8, 0}, {5, 0}},
          {"over spaces and the word before them", {"ABC  DEF"}, {5, 0}, {0, 0}},
          {"punctuation is a class of its own", {"AB+CD"}, {3, 0}, {2, 0}},
          {"into a word from punctuation", {"AB+CD"}, {2, 0}, {0, 0}},
          {"from past the end", {"AB"}, {9, 0}, {0, 0}},
          {"leading spaces lead on to the previous line's last word",
           {"X YZ", "    AB"},
           {4, 1},
           {2, 0}},
          {"at a line start into the previous line", {"AB CD", "X"}, {0, 1}, {3, 0}},
          {"trailing spaces of the previous line are passed too", {"AB  ", "C"}, {0, 1}, {0, 0}},
          {"an empty previous line stops the move", {"", "AB"}, {0, 1}, {0, 0}},
          {"at the start of the text nothing", {"AB"}, {0, 0}, {0, 0}},
          {"digits and underscores are word characters", {"X A_1B"}, {6, 0}, {2, 0}},
      });
}

// The move ends behind a word, not at the start of the next: 0 goes to 3, then over the spaces and
// "DEF" to 8. From a line end it takes in the next line's indentation and first word, but an empty
// line stops it at column 0 instead of letting it run on to "CD". A caret past the end of the last
// line keeps its column.
TEST(Navigation, WordRight) {
  run_moves(&TextEntry::word_right,
            {
                {"to the end of the word", {"ABC  DEF"}, {0, 0}, {3, 0}},
                {"over spaces and the next word", {"ABC  DEF"}, {3, 0}, {8, 0}},
                {"punctuation is a class of its own", {"A+B"}, {1, 0}, {2, 0}},
                {"at a line end past the next line's first word", {"AB", "CD EF"}, {2, 0}, {2, 1}},
                {"at a line end over the next line's indentation and word",
                 {"AB", "  CD"},
                 {2, 0},
                 {4, 1}},
                {"at a line end stops at an empty next line", {"AB", "", "CD"}, {2, 0}, {0, 1}},
                {"at the end of the text nothing", {"AB"}, {2, 0}, {2, 0}},
                {"past the end of the text nothing", {"AB"}, {5, 0}, {5, 0}},
            });
}

// The end of the selection on which the caret sits follows the caret, and the other stays fixed.
// With the caret at 5 and {0, 0} to {5, 0} selected, moving to 3 shrinks it to {0, 0} to {3, 0}.
// With the caret at the start, 3, moving to 0 grows it to {0, 0} to {5, 0}. If the caret cannot
// move, the selection is left as it was.
TEST(Navigation, SelectWordLeft) {
  run_moves(&TextEntry::select_word_left, {
                                              {"without a selection the passed word is selected",
                                               {"AB CD"},
                                               {5, 0},
                                               {3, 0},
                                               std::nullopt,
                                               codetext::Selection{{3, 0}, {5, 0}}},
                                              {"a selection ending at the caret shrinks",
                                               {"AB CD"},
                                               {5, 0},
                                               {3, 0},
                                               codetext::Selection{{0, 0}, {5, 0}},
                                               codetext::Selection{{0, 0}, {3, 0}}},
                                              {"a selection starting at the caret grows",
                                               {"AB CD"},
                                               {3, 0},
                                               {0, 0},
                                               codetext::Selection{{3, 0}, {5, 0}},
                                               codetext::Selection{{0, 0}, {5, 0}}},
                                              {"no move, no selection", {"AB"}, {0, 0}, {0, 0}},
                                              {"no move keeps the selection",
                                               {"AB"},
                                               {0, 0},
                                               {0, 0},
                                               codetext::Selection{{0, 0}, {1, 0}},
                                               codetext::Selection{{0, 0}, {1, 0}}},
                                          });
}

// The mirror of the leftward test: the selection's end follows the caret from 2 to 5. Across a
// line end the selection runs from {2, 0} to {2, 1}, so it holds the line break and "CD".
TEST(Navigation, SelectWordRight) {
  run_moves(&TextEntry::select_word_right, {
                                               {"without a selection the passed word is selected",
                                                {"AB CD"},
                                                {0, 0},
                                                {2, 0},
                                                std::nullopt,
                                                codetext::Selection{{0, 0}, {2, 0}}},
                                               {"a selection ending at the caret grows",
                                                {"AB CD"},
                                                {2, 0},
                                                {5, 0},
                                                codetext::Selection{{0, 0}, {2, 0}},
                                                codetext::Selection{{0, 0}, {5, 0}}},
                                               {"across a line end",
                                                {"AB", "CD"},
                                                {2, 0},
                                                {2, 1},
                                                std::nullopt,
                                                codetext::Selection{{2, 0}, {2, 1}}},
                                           });
}

// A line of 14 characters wraps at 10 columns into "AAAA BBBB " and "CCCC"; one with four
// leading spaces into "    AAAA " and "BBBB" (drawn after four spaces).
const std::string k_wrapped = "AAAA BBBB CCCC";
// The second row starts at character 9 but is drawn at display column 4. So character 11, two into
// "BBBB", has display column 4 + 2 = 6, the number the up and down tables work with.
const std::string k_indented_wrapped = "    AAAA BBBB";

// The caret keeps its display column, even past the end of a short line: column 8 stays 8 on "AB",
// so the next move up can return to it. In a wrapped line the step is one row: character 12 of
// k_wrapped is offset 2 in the second row and goes to character 2. Coming from "XY" at column 1,
// the target falls into the indentation of the continuation row and lands on its first character,
// 9.
TEST(Navigation, CursorUp) {
  run_moves(
      &TextEntry::cursor_up,
      {
          {"the column is kept across a short line",
           {"ABCDEFGH", "AB", "ABCDEFGH"},
           {8, 2},
           {8, 1}},
          {"on the first line nothing", {"AB"}, {1, 0}, {1, 0}},
          {"within a wrapped line to the row above", {k_wrapped}, {12, 0}, {2, 0}, {}, {}, 10},
          {"on the top row of a wrapped first line nothing",
           {k_wrapped},
           {2, 0},
           {2, 0},
           {},
           {},
           10},
          {"a continuation row's indentation counts in the display column",
           {k_indented_wrapped},
           {11, 0},
           {6, 0},
           {},
           {},
           10},
          {"from a short line into the last row of a wrapped line",
           {k_indented_wrapped, "XY"},
           {1, 1},
           {9, 0},
           {},
           {},
           10},
          {"from a wrapped line's first row into a short line",
           {"AB", k_indented_wrapped},
           {1, 1},
           {1, 0},
           {},
           {},
           10},
      });
}

// The reverse of CursorUp, with one more limit. From column 8 of k_wrapped the row below would
// give 10 + 8 = 18, but "CCCC" ends there, and the caret goes to its last character, 13. From
// column 6 of the indented line, 6 less the four drawn spaces is offset 2, which is character 9 +
// 2 = 11.
TEST(Navigation, CursorDown) {
  run_moves(
      &TextEntry::cursor_down,
      {
          {"the column is kept across a short line",
           {"ABCDEFGH", "AB", "ABCDEFGH"},
           {8, 1},
           {8, 2}},
          {"the column stays past a shorter line's end", {"ABCDEFGH", "AB"}, {8, 0}, {8, 1}},
          {"on the last line nothing", {"AB"}, {1, 0}, {1, 0}},
          {"within a wrapped line to the row below", {k_wrapped}, {2, 0}, {12, 0}, {}, {}, 10},
          {"clamped into a shorter row", {k_wrapped}, {8, 0}, {13, 0}, {}, {}, 10},
          {"on the bottom row of a wrapped last line nothing",
           {k_wrapped},
           {12, 0},
           {12, 0},
           {},
           {},
           10},
          {"into a continuation row after its indentation",
           {k_indented_wrapped},
           {6, 0},
           {11, 0},
           {},
           {},
           10},
          {"a display column inside the indentation goes to the row's text",
           {k_indented_wrapped},
           {1, 0},
           {9, 0},
           {},
           {},
           10},
          {"from a short line into a wrapped line's first row",
           {"AB", k_indented_wrapped},
           {1, 0},
           {1, 1},
           {},
           {},
           10},
          {"from a wrapped line into the next line",
           {k_wrapped, "XY"},
           {12, 0},
           {2, 1},
           {},
           {},
           10},
      });
}

TEST(Navigation, PageUpAndDown) {
  run_moves(&TextEntry::page_up,
            {
                {"from line 30 by 50 lines to the first", many_lines(60), {1, 30}, {1, 0}},
                {"by the page size", many_lines(60), {9, 12}, {9, 7}, {}, {}, 90, 5},
                {"by exactly the page size", many_lines(60), {0, 5}, {0, 0}, {}, {}, 90, 5},
            });
  // Downward the limit is the last line: 30 + 50 would be 80, but 60 lines end at 59.
  run_moves(&TextEntry::page_down,
            {
                {"stops at the last line", many_lines(60), {1, 30}, {1, 59}},
                {"on the last line stays", many_lines(60), {1, 59}, {1, 59}},
                {"by the page size", many_lines(60), {9, 12}, {9, 17}, {}, {}, 90, 5},
            });
}

TEST(Navigation, TextStartEndAndSelectAll) {
  run_moves(&TextEntry::text_start, {{"to the start", {"AB", "CDE"}, {2, 1}, {0, 0}}});
  // A column past the end is brought back here, from 9 to 3, which line_end does not do.
  run_moves(&TextEntry::text_end,
            {
                {"to the end of the last line", {"AB", "CDE"}, {1, 0}, {3, 1}},
                {"a column past the end comes back to it", {"AB", "CDE"}, {9, 1}, {3, 1}},
            });
  // The caret ends up at the end of the selected text. A text of one empty line gives no selection
  // at all, not an empty one from {0, 0} to {0, 0}.
  run_moves(&TextEntry::select_all,
            {
                {"one empty line leaves no selection", {""}, {0, 0}, {0, 0}},
                {"everything",
                 {"AB", "CDE"},
                 {1, 0},
                 {3, 1},
                 std::nullopt,
                 codetext::Selection{{0, 0}, {3, 1}}},
            });
}

// Scroll is the row at the top of the view, which is 50 rows high here. Row 120 becomes the bottom
// row with 120 - 49 = 71 at the top. A view from 40 shows rows 40 to 89, so 89 needs no scrolling.
// For 200 rows the last page starts at 150, and a start beyond it, such as 180, is pulled back
// even though row 190 was in view.
TEST(Navigation, ScrollToCursor) {
  const struct {
    const char* name;
    Lines lines;
    std::uint64_t scroll;
    codetext::Position position;
    std::uint64_t want_scroll;
  } cases[] = {
      {"a row below the view becomes the bottom row", many_lines(200), 0, {0, 120}, 71},
      {"a row above the view becomes the top row", many_lines(200), 40, {0, 10}, 10},
      {"a visible row leaves the view alone", many_lines(200), 40, {0, 89}, 40},
      {"the view never passes the last page", many_lines(200), 180, {0, 190}, 150},
      {"a text shorter than the page never scrolls", many_lines(10), 5, {0, 9}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clock;
    auto entry = make_entry(clock, c.lines);
    entry.scroll = c.scroll;
    entry.scroll_to_cursor(c.position);
    EXPECT_EQ(entry.scroll, c.want_scroll);
    // The row to show comes from the argument, so the entry's own caret stays at the start of the
    // text.
    EXPECT_EQ(entry.cursor, codetext::Position{});
  }

  // Wrapped rows count: each of these lines takes two rows, so line 30's second row is row 61.
  for (const auto letters : test_support::k_both_spellings) {
    ManualClock clock;
    auto entry = make_entry(clock, spelled(Lines(40, k_wrapped), letters));
    entry.columns = 10;
    entry.rows = 10;
    // Column 12 lies behind the wrap at 10 and so on the line's second row; column 2 would be row
    // 60.
    entry.scroll_to_cursor({12, 30});
    // Row 61 becomes the bottom of a view of 10 rows, so the top is 61 - 9 = 52. The 40 lines make
    // 80 rows and the last page starts at 70, so that limit does not come into play.
    EXPECT_EQ(entry.scroll, 52U);
  }
}

}  // namespace
}  // namespace tessarine::compute::codeinput
