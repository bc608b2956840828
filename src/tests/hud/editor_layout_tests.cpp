// Layout numbers of the code editor panel: depth layers, the scroll thumb, the caret and the
// completion box.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "views/hud/editor_layout.hpp"

namespace tessarine::views::hud {
namespace {

// Pins the editor's geometry functions to hand-computed numbers, with no window or drawing
// involved. Depths, scroll bar width, caret and completion box are checked by direct calls; the
// thumb, the error box and the error underline run through tables. The caret, completion and
// underline tests all start from layout_metrics, so changing a number there shifts the expected
// values of all three. The underline tests also share the rows of underline_lines. Depths grow
// away from the viewer, so a smaller value is drawn in front.
TEST(TextAreaDepths, LayersStayInsideTheirAreaAndAreasStack) {
  const auto first = text_area_depths(0, 2);
  const auto second = text_area_depths(1, 2);
  EXPECT_FLOAT_EQ(first.background, 14.0F / 23);
  // Two areas split the 1/23 band behind 14/23 equally, so the second starts 1/46 farther back.
  EXPECT_FLOAT_EQ(second.background, 14.0F / 23 + 1.0F / 46);
  EXPECT_FLOAT_EQ(first.completion, 9.0F / 23);
  // Nearest to farthest inside one area.
  EXPECT_LT(first.completion_shadow, first.text);
  EXPECT_LT(first.text, first.highlight);
  EXPECT_LT(first.highlight, first.selection);
  EXPECT_LT(first.selection, first.background);
  // The second area's nearest layer still lies behind the first area's background.
  EXPECT_GT(second.completion_shadow, first.background);
  // The last area stays in front of the band above the panel (13/23 is nearer) and behind the
  // border (12/23), i.e. inside 13/23 .. 15/23.
  EXPECT_LT(text_area_depths(2, 3).background, 15.0F / 23);
}

struct ThumbCase {
  const char* name;
  std::uint64_t scroll;
  std::uint64_t page;
  std::uint64_t lines;
  // Top and bottom edge of the thumb in pixels; empty where no thumb is shown.
  std::optional<ScrollThumb> thumb;
};

class ScrollThumbTable : public testing::TestWithParam<ThumbCase> {};

TEST_P(ScrollThumbTable, FollowsTheTable) {
  const auto& c = GetParam();
  EXPECT_EQ(scroll_thumb(100, 500, c.scroll, c.page, c.lines), c.thumb);
}

// The track is 400 pixels long. Half way, 15 of 40 lines puts the top at 100 + 150 = 250, and a
// page of 10 lines makes the thumb 100 long. Scrolled beyond the text, the total grows to scroll
// plus page: 2 + 10 = 12 lines gives a top of 100 + 400 * 2 / 12 = 166.67 and a bottom still on
// the track's end.
INSTANTIATE_TEST_SUITE_P(
    Table, ScrollThumbTable,
    testing::Values(ThumbCase{"everything_fits", 0, 10, 5, std::nullopt},
                    ThumbCase{"at_the_top", 0, 10, 40, ScrollThumb{100, 200}},
                    ThumbCase{"half_way", 15, 10, 40, ScrollThumb{250, 350}},
                    ThumbCase{"at_the_bottom", 30, 10, 40, ScrollThumb{400, 500}},
                    ThumbCase{"scrolled_past_the_end", 10, 10, 10, ScrollThumb{300, 500}},
                    ThumbCase{"scrolled_short_text", 2, 10, 5, ScrollThumb{166.66667F, 500}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ScrollBarWidth, ThreePixelsAtLeastPlusTheMargin) {
  // The three pixel minimum plus two of margin; the narrower window below gets no thinner bar.
  EXPECT_EQ(scroll_bar_width(1, 1920), 5);
  EXPECT_EQ(scroll_bar_width(1, 800), 5);
  EXPECT_EQ(scroll_bar_width(1.5F, 3840), 11);
}

CodeMetrics layout_metrics() {
  return {.line_height = 20,
          .line_gap = 4,
          .char_width = 10,
          .scroll = 2,
          .origin_x = 30,
          .origin_y = 10,
          .clip_bottom = 200,
          .font_scale_x = 20,
          .font_scale_y = 20};
}

TEST(CaretPlace, CentredOnTheGapBeforeTheCharacter) {
  // Half a character left of column 0 is 30 - 5 = 25. The last two numbers are the room left to
  // the right limit, 300 - 25, and to the clip, 200 - 10.
  EXPECT_EQ(caret_place(0, 2, layout_metrics(), 300), (CaretPlace{25, 10, 275, 190}));
  EXPECT_EQ(caret_place(3, 4, layout_metrics(), 300), (CaretPlace{55, 58, 245, 142}));
}

TEST(CompletionBox, BelowTheAnchorLineAndClipped) {
  // Three rows of 24 pixels give the height of 72, and 6 + 5 characters of 10 pixels the width of
  // 110.
  EXPECT_EQ(completion_box(2, 2, 3, 6, 5, layout_metrics()), (PixelRect{45, 32, 155, 104}));
  // Six lines lower the box would end at 176 + 72 = 248, so the clip cuts it at 200.
  EXPECT_EQ(completion_box(2, 8, 3, 6, 5, layout_metrics()), (PixelRect{45, 176, 155, 200}));
}

struct DueCase {
  const char* name;
  compute::codetext::Position cursor;
  bool due;
};

class ErrorBoxDue : public testing::TestWithParam<DueCase> {};

TEST_P(ErrorBoxDue, WhileTheCursorIsInTheSpanOrUnmoved) {
  const std::vector<std::string> lines{"loop", "    robo_forward()", ""};
  const kestrel::SourceSpan span{2, 5, 2, 19};  // robo_forward() on the second line
  EXPECT_EQ(error_box_due(span, GetParam().cursor, {.col = 7, .line = 0}, lines), GetParam().due);
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorBoxDue,
                         testing::Values(DueCase{"unmoved", {.col = 7, .line = 0}, true},
                                         DueCase{"at_the_start", {.col = 4, .line = 1}, true},
                                         DueCase{"before_the_start", {.col = 3, .line = 1}, false},
                                         DueCase{"past_the_line_end", {.col = 30, .line = 1}, true},
                                         DueCase{"line_above", {.col = 4, .line = 0}, false},
                                         DueCase{"past_the_text", {.col = 5, .line = 9}, false}),
                         [](const auto& test) { return std::string(test.param.name); });

// Rows: 0 "loop", 1 "    robo_forward()", 2 "    a = 1 + " wrapping at column 12 into
// 3 "2 + 3" (indent 4), 4 "x". Row v's bottom edge is at 24 v + 32.
compute::codetext::ConstrainedLines underline_lines() {
  compute::codetext::ConstrainedLines lines;
  for (const std::string_view text : {"loop", "    robo_forward()", "    a = 1 + "}) {
    compute::codetext::ConstrainedRow row;
    row.text = text;
    lines.rows.push_back(row);
  }
  compute::codetext::ConstrainedRow continuation;
  continuation.text = "2 + 3";
  continuation.indent = 4;
  continuation.continued = true;
  lines.rows.push_back(continuation);
  compute::codetext::ConstrainedRow last;
  last.text = "x";
  lines.rows.push_back(last);
  lines.wraps = {{.line = 2, .column = 12, .row = 3}};
  return lines;
}

struct UnderlineCase {
  const char* name;
  kestrel::SourceSpan span;
  float clip_bottom;
  std::vector<PixelRect> rects;
  // Bottom left corner of the last underline piece, where the error box hangs; empty when that
  // piece is not drawn.
  std::optional<std::array<float, 2>> anchor;
};

class ErrorUnderlineTable : public testing::TestWithParam<UnderlineCase> {};

TEST_P(ErrorUnderlineTable, FollowsTheTable) {
  auto m = layout_metrics();
  // With the shared scroll of 2, rows 0 and 1 would lie above the visible text and the expected
  // heights would not hold.
  m.scroll = 0;
  m.clip_bottom = GetParam().clip_bottom;
  const auto underline = error_underline(GetParam().span, 2, 300, m, underline_lines());
  EXPECT_EQ(underline.rects, GetParam().rects);
  EXPECT_EQ(underline.box_anchor, GetParam().anchor);
}

using Anchor = std::array<float, 2>;

// Underlines are 2 pixels thick and stop at 299, one short of the limit of 300. Over the wrap,
// columns 12 to 14 land on row 3, whose piece also covers the indent: 30 + (4 + 3) * 10 = 100. A
// span ending at column 1 of a line leaves that line bare. With the clip at 90, row 3 at 102 is
// dropped, and the anchor with it.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorUnderlineTable,
    testing::Values(
        UnderlineCase{"one_line", {1, 1, 1, 5}, 200, {{30, 30, 70, 32}}, Anchor{30, 32}},
        UnderlineCase{
            "empty_span_one_character_wide", {1, 2, 1, 2}, 200, {{40, 30, 50, 32}}, Anchor{40, 32}},
        UnderlineCase{
            "ends_before_its_last_line", {1, 1, 2, 1}, 200, {{30, 30, 70, 32}}, Anchor{30, 32}},
        UnderlineCase{"over_a_wrap",
                      {3, 5, 3, 16},
                      200,
                      {{70, 78, 299, 80}, {30, 102, 100, 104}},
                      Anchor{30, 104}},
        UnderlineCase{"lines_between",
                      {1, 1, 4, 2},
                      200,
                      {{30, 30, 299, 32},
                       {30, 54, 299, 56},
                       {30, 78, 299, 80},
                       {30, 102, 299, 104},
                       {30, 126, 40, 128}},
                      Anchor{30, 128}},
        UnderlineCase{"cut_at_the_clip_without_box",
                      {1, 1, 4, 2},
                      90,
                      {{30, 30, 299, 32}, {30, 54, 299, 56}, {30, 78, 299, 80}},
                      std::nullopt},
        UnderlineCase{"below_the_clip", {1, 1, 1, 5}, 30, {}, std::nullopt},
        UnderlineCase{"empty_span_record", {0, 0, 0, 0}, 200, {}, std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tessarine::views::hud
