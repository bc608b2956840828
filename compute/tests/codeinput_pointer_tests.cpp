// Tests of a text entry's layout and pointer handling: metrics from the style document (with the
// embedded monospace font), positions under the pointer with the indentation snap, presses,
// drags, shift-clicks, word selection and scrolling. Test thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codeinput/entry/text_entry.hpp"
#include "codeinput_test_support.hpp"
#include "codetext/text_columns.hpp"
#include "style/style_document.hpp"
#include "style/yaml_value.hpp"

namespace tessarine::compute::codeinput {
namespace {

using test_support::Lines;
using test_support::make_entry;
using test_support::ManualClock;
using test_support::Point;

// Checks how a text entry turns style and window size into a grid, and pointer positions into
// caret, selection and scroll changes. The layout tests run the real layout code on a plain entry.
// The pointer tests overwrite the metrics with a fixed grid, so their expected positions do not
// depend on a font, and use cell to turn a column and row into the coordinates that press,
// pointer_moved and pos_at_point take. A press comes first and sets the state that later moves
// work from: a drag anchor for text or a scrollbar drag.
constexpr std::uint32_t k_size = 1000;  // the window is k_size pixels square

// A 20-pixel font whose column is 10 pixels wide, rows 27 pixels apart (20 high, a gap of 7),
// text starting 20 pixels from the left and the top.
void set_grid(TextEntry& entry) {
  // The fields are written directly, without a call to layout, so every number the pointer tests
  // expect can be worked out from the values here.
  entry.font_px = {20.0F, 20.0F};
  entry.advance = 10.0F;
  // Ascent minus descent gives the row height: 16 - (-4) = 20.
  entry.ascent = 16.0F;
  entry.descent = -4.0F;
  entry.line_gap = 0.0F;
  entry.pad_px = 20;
  entry.text_top_px = 20;
  entry.columns = 40;
  // With text starting at 20 and ten rows 27 pixels apart, the visible rows end at pixel 290,
  // which the scrollbar test uses as the end of its track.
  entry.rows = 10;
}

// Window coordinates of the middle of display column `col` of visible row `row`.
Point cell(double col, double row) {
  const double px = 20.0 + 10.0 * col;
  // 30 is the text's top at 20 plus half of the 20-pixel row height.
  const double py = 30.0 + 27.0 * row;
  // Maps pixels to the range -1 to 1 with y pointing up, hence the flipped sign. For cell(9, 0)
  // the pixel (110, 30) becomes (-0.78, 0.94).
  return {static_cast<float>(2.0 * px / k_size - 1.0), static_cast<float>(1.0 - 2.0 * py / k_size)};
}

class PointerTest : public ::testing::Test {
 protected:
  TextEntry entry_of(const Lines& lines) {
    TextEntry entry = make_entry(clock, lines);
    // Comes after make_entry so that the fixed grid replaces any metrics set there.
    set_grid(entry);
    return entry;
  }
  // Asks for the position only; the entry is const here, so caret and selection stay as they are.
  codetext::Position at(const TextEntry& entry, double col, double row) {
    const Point p = cell(col, row);
    return entry.pos_at_point(p.x, p.y, k_size, k_size);
  }
  // The last argument of the entry's press is false for a press on the text; the scrollbar test
  // passes true itself. The result tells whether the entry handled the press.
  bool press(TextEntry& entry, double col, double row, compute::common::Modifiers modifiers = {}) {
    const Point p = cell(col, row);
    return entry.press(p.x, p.y, k_size, k_size, modifiers, false);
  }

  ManualClock clock;
};

TEST(EntryLayout, EmbeddedFontAtFullHd) {
  TextEntry entry;
  entry.layout(style::style_document(), 0.365625F, 1920, 1080, 1.0F);
  EXPECT_EQ(entry.font_px.x, 14.0F);
  EXPECT_EQ(entry.font_px.y, 14.0F);
  EXPECT_EQ(entry.pad_px, 14U);
  EXPECT_EQ(entry.autocomplete_hpad, 0.5F);
  // The monospace cell is a little over 7 pixels wide at this size.
  EXPECT_GT(entry.advance, 7.0F);
  EXPECT_LT(entry.advance, 7.5F);
  // The entry takes 1920 * 0.365625 = 702 pixels. Less the 14-pixel margin that leaves 688, and
  // the cast drops the part of a column that does not fit.
  EXPECT_EQ(entry.columns, static_cast<std::uint64_t>((1920 * 0.365625 - 14) / entry.advance));
  entry.layout_rows(20, 0, 1080);
  EXPECT_EQ(entry.text_top_px, 27U);
}

TEST(EntryLayout, TooSmallAreasGiveNoColumnsOrRows) {
  TextEntry entry;
  // Sets the font size alone, as a share of the window: 0.02 * 1000 gives 20 pixels.
  const style::YamlValue document =
      style::parse_yaml("code_input:\n  entry:\n    font_size: 0.02\n").value();
  // The area is 0.01 * 1000 = 10 pixels wide against a margin of 20. The difference is negative
  // and must end as 0 columns, not wrap round to a huge count.
  entry.layout(document, 0.01F, 1000, 1000, 1.0F);
  EXPECT_EQ(entry.font_px.x, 20.0F);
  EXPECT_EQ(entry.pad_px, 20U);  // size_pad defaults to 1
  EXPECT_EQ(entry.columns, 0U);  // the area is narrower than the margin
  // Starting at 990 in a window 1000 pixels high leaves 10 pixels at most, too few for one row of
  // a 20-pixel font.
  entry.layout_rows(990, 0, 1000);
  EXPECT_EQ(entry.rows, 0U);
}

TEST_F(PointerTest, PressAboveTheTextIsNotHandled) {
  TextEntry entry = entry_of({"abc"});
  // Row -1 lies at pixel 3, above the text's top at 20. Column 1 is used so that a press taken by
  // mistake would visibly move the caret from 0.
  const Point p = cell(1, -1);
  EXPECT_FALSE(entry.press(p.x, p.y, k_size, k_size, {}, false));
  EXPECT_EQ(entry.cursor, (codetext::Position{0, 0}));
  EXPECT_FALSE(entry.drag_anchor);
}

TEST_F(PointerTest, ClickRightOfAShortLineAndDragSelectsToItsEnd) {
  TextEntry entry = entry_of({"ab", "cdef"});
  ASSERT_TRUE(press(entry, 9, 0));
  // The caret keeps the column under the pointer, 9, although the line has two characters. The
  // column is cut to the line's length when the selection is made, so the drag below starts at 2.
  EXPECT_EQ(entry.cursor, (codetext::Position{9, 0}));
  EXPECT_EQ(entry.drag_anchor, (codetext::Position{9, 0}));
  const Point p = cell(2, 1);
  entry.pointer_moved(p.x, p.y, k_size, k_size);
  EXPECT_EQ(entry.cursor, (codetext::Position{2, 1}));
  EXPECT_EQ(entry.selection, (codetext::Selection{{2, 0}, {2, 1}}));
}

TEST_F(PointerTest, ClickBelowTheText) {
  // Row 5 is below both lines, so the last one is used. As it holds text, the column is 999,
  // whatever the pointer's column; a blank last line, as in the next two cases, snaps to a tab
  // stop instead.
  EXPECT_EQ(at(entry_of({"    ", "ab"}), 6, 5), (codetext::Position{999, 1}));
  EXPECT_EQ(at(entry_of({"ab", ""}), 6, 5), (codetext::Position{8, 1}));
  EXPECT_EQ(at(entry_of({"ab", ""}), 5, 5), (codetext::Position{4, 1}));
}

TEST_F(PointerTest, IndentationSnapsToTheNearestTabStop) {
  struct Case {
    std::string line;
    double col;
    std::uint64_t expected;
  };
  // Stops are four columns apart and a tie goes to the right: 5 gives 4, while 6, halfway between
  // 4 and 8, gives 8. In the line that starts with ab the blanks follow text, so they are no
  // indentation and 6 stays 6.
  const std::vector<Case> cases = {
      {"        x", 5, 4}, {"        x", 6, 8}, {"        x", 4, 4},
      {"ab      x", 6, 6}, {"        x", 9, 9},  // past the blank run
  };
  for (const Case& c : cases) {
    EXPECT_EQ(at(entry_of({c.line}), c.col, 0), (codetext::Position{c.expected, 0}))
        << c.line << " @" << c.col;
  }
}

TEST_F(PointerTest, ClickRightOfAContinuationRowLandsOnItsLastCharacter) {
  TextEntry entry = entry_of({"aaaa bbbb cccc"});
  // Narrower than the 14-character line, so it has to wrap; this replaces the grid's 40 columns.
  entry.columns = 6;
  const codetext::ConstrainedLines layout = entry.constrained();
  // Guards the access to the first wrap point below.
  ASSERT_GE(layout.wraps.size(), 1U);
  const codetext::WrapPoint& wrap = layout.wraps[0];
  const codetext::Position p = at(entry, 30, static_cast<double>(wrap.row));
  const codetext::ConstrainedRow& row = layout.rows[wrap.row];
  // Taken from the layout and not written out, so the test does not fix where the line breaks. The
  // result is in terms of the unwrapped line, hence row 0 although a later display row was
  // clicked.
  EXPECT_EQ(p, (codetext::Position{wrap.column + codetext::char_count(row.text) - 1, 0}));
}

TEST_F(PointerTest, ShiftClickExtendsTheSelection) {
  struct Case {
    double click;
    codetext::Selection expected;
  };
  for (const Case& c : {Case{8, {{2, 0}, {8, 0}}}, Case{0, {{0, 0}, {2, 0}}}}) {
    TextEntry entry = entry_of({"0123456789"});
    entry.cursor = {5, 0};
    // The caret is at the end, 5, so the fixed end is 2. A click at 8 extends to 2..8; a click at
    // 0 crosses the fixed end and gives 0..2, with the smaller position still first.
    entry.selection = codetext::Selection{{2, 0}, {5, 0}};
    ASSERT_TRUE(press(entry, c.click, 0, {compute::common::Modifier::Shift}));
    EXPECT_EQ(entry.selection, c.expected) << c.click;
    EXPECT_EQ(entry.cursor, (codetext::Position{static_cast<std::uint64_t>(c.click), 0}));
  }

  TextEntry plain = entry_of({"0123456789"});
  // Without a selection the caret itself, at 3, becomes the fixed end.
  plain.cursor = {3, 0};
  ASSERT_TRUE(press(plain, 7, 0, {compute::common::Modifier::Shift}));
  EXPECT_EQ(plain.selection, (codetext::Selection{{3, 0}, {7, 0}}));
  // A press without shift drops the selection.
  ASSERT_TRUE(press(plain, 1, 0));
  EXPECT_FALSE(plain.selection);
}

TEST_F(PointerTest, DoubleClickSelectsTheWordAtTheCaret) {
  struct Case {
    std::string line;
    std::uint64_t col;
    std::optional<codetext::Selection> expected;
  };
  // Between the two parentheses there is no word, so the run of punctuation, 12 to 14, is taken;
  // inside blanks it is the run of blanks, 1 to 4. An empty line has nothing to select, and
  // select_word returns false.
  const std::vector<Case> cases = {
      {"robo_forward()", 3, codetext::Selection{{0, 0}, {12, 0}}},
      {"robo_forward()", 12, codetext::Selection{{0, 0}, {12, 0}}},  // right after the word
      {"robo_forward()", 13, codetext::Selection{{12, 0}, {14, 0}}},
      {"a   b", 2, codetext::Selection{{1, 0}, {4, 0}}},
      {"", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    TextEntry entry = entry_of({c.line});
    entry.cursor = {c.col, 0};
    EXPECT_EQ(entry.select_word(), c.expected.has_value()) << c.line << " @" << c.col;
    EXPECT_EQ(entry.selection, c.expected) << c.line << " @" << c.col;
    if (c.expected) {
      EXPECT_EQ(entry.cursor, c.expected->end);
    }
  }
}

TEST_F(PointerTest, WheelScrollsThreeRowsUpToTheLastPage) {
  TextEntry entry = entry_of(Lines(20, "x"));
  std::vector<std::uint64_t> seen;
  for (int i = 0; i < 5; ++i) seen.push_back(entry.scroll_down());
  // Twenty lines in ten rows leave 10 as the last scroll position, so the fourth step stops at 10
  // and not 12, and the fifth changes nothing.
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{3, 6, 9, 10, 10}));
}

TEST_F(PointerTest, ScrollbarDragReachesBothEnds) {
  TextEntry entry = entry_of(Lines(30, "x"));
  const float track_bottom = 20.0F + 10 * 27.0F;
  entry.scroll_to_pointer(track_bottom + 50.0F);
  // Thirty lines less ten visible rows make 20 the furthest scroll; a pointer 50 pixels below the
  // track is held to that.
  EXPECT_EQ(entry.scroll, 20U);
  entry.scroll_to_pointer(0.0F);
  EXPECT_EQ(entry.scroll, 0U);

  const Point p = cell(30, 0);
  // True marks the press as one on the scrollbar, so the moves that follow scroll the text and do
  // not select.
  ASSERT_TRUE(entry.press(p.x, p.y, k_size, k_size, {}, true));
  ASSERT_TRUE(entry.scrollbar_drag);
  EXPECT_EQ(entry.scroll, 0U);
  EXPECT_EQ(entry.cursor, (codetext::Position{0, 0}));  // the caret stays
  // Row 12 lies at pixel 354, past the track's end at 290, so the drag goes to the last position.
  const Point bottom = cell(30, 12);
  entry.pointer_moved(bottom.x, bottom.y, k_size, k_size);
  EXPECT_EQ(entry.scroll, 20U);

  TextEntry short_text = entry_of({"x"});
  // One line in ten rows gives nothing to scroll. Lines minus rows is negative here and has to
  // count as 0.
  short_text.scroll_to_pointer(400.0F);
  EXPECT_EQ(short_text.scroll, 0U);
}

}  // namespace
}  // namespace tessarine::compute::codeinput
