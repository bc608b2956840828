// Layout of program text: display places, highlight and selection rectangles with their
// clipping, indentation guides, comment colour over wraps, wrap marks and annotation gaps. The
// metrics are those of a fixed-pitch face at 20 px (10 px characters, 20 px lines) with a
// 4 px gap.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute_font/text_measurer.hpp"
#include "views/hud/code_lines.hpp"

namespace tessarine::views::hud {
namespace {
namespace codetext = compute::codetext;
using codetext::ConstrainedLines;
using codetext::ConstrainedRow;
using codetext::Position;

// A display row; the annotation, when given, must outlive the row.
ConstrainedRow row(std::string_view text, std::uint64_t indent = 0, bool continued = false,
                   std::optional<std::string_view> annotation = std::nullopt) {
  ConstrainedRow r;
  r.text = text;
  r.annotation = annotation;
  r.indent = indent;
  // A continued row carries on the source line of the row above. Its indent counts columns that
  // are not in its text.
  r.continued = continued;
  return r;
}

// The editor's metrics over a fixed-pitch face at 20 px, with a 4 px gap between lines.
CodeMetrics metrics(float clip_bottom = 200) {
  compute::font::FixedPitchMeasurer measurer;
  const auto face = compute::font::scaled_metrics(measurer, 0, {20, 20});
  CodeMetrics m;
  // The descent lies below the baseline and is negative, so subtracting it adds its depth to the
  // line height.
  m.line_height = std::ceil(face.ascent - face.descent);
  m.line_gap = 4;
  m.char_width = face.advance;
  m.origin_x = 30;
  m.origin_y = 10;
  m.clip_bottom = clip_bottom;
  m.font_scale_x = 20;
  m.font_scale_y = 20;
  return m;
}

// The pixel numbers in the tables below rest on these three values. If this test fails, look here
// before looking at the rectangles.
TEST(CodeMetricsFixture, FixedPitchFaceGivesTenByTwenty) {
  const auto m = metrics();
  EXPECT_EQ(m.line_height, 20);
  EXPECT_EQ(m.char_width, 10);
  EXPECT_EQ(m.pitch(), 24);
}

// Rows: 0 "loop", 1 "    robo_forward()", 2 "    a = 1 + " wrapping at column 12 into
// 3 "2 + 3" (indent 4), 4 "x". Each row is 24 px high; row v has its top at 24 v + 8.
ConstrainedLines program() {
  ConstrainedLines lines;
  lines.rows = {row("loop"), row("    robo_forward()"), row("    a = 1 + "), row("2 + 3", 4, true),
                row("x")};
  lines.wraps = {{.line = 2, .column = 12, .row = 3}};
  return lines;
}

// Rows: "ab", "", "cd".
ConstrainedLines with_blank_line() {
  // There are no wraps here, so display rows and source lines have the same numbers.
  ConstrainedLines lines;
  lines.rows = {row("ab"), row(""), row("cd")};
  return lines;
}

// Both places count from zero, but their fields are in opposite order: the source position starts
// with the column, the display place with the row.
struct PlaceCase {
  const char* name;
  Position position;
  codetext::DisplayPlace expected;
};

class DisplayPlaceTable : public testing::TestWithParam<PlaceCase> {};

TEST_P(DisplayPlaceTable, MapsSourceToDisplay) {
  EXPECT_EQ(code_display_place(program(), GetParam().position), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DisplayPlaceTable,
    testing::Values(PlaceCase{"first_line", {.col = 2, .line = 0}, {.row = 0, .col = 2}},
                    PlaceCase{"past_end_clamped", {.col = 50, .line = 0}, {.row = 0, .col = 4}},
                    PlaceCase{"before_wrap", {.col = 11, .line = 2}, {.row = 2, .col = 11}},
                    PlaceCase{"at_wrap_gets_indent", {.col = 12, .line = 2}, {.row = 3, .col = 4}},
                    PlaceCase{"after_wrap", {.col = 14, .line = 2}, {.row = 3, .col = 6}},
                    PlaceCase{"past_wrapped_end", {.col = 99, .line = 2}, {.row = 3, .col = 9}},
                    PlaceCase{"line_after_wrap", {.col = 1, .line = 3}, {.row = 4, .col = 1}},
                    PlaceCase{"line_past_text", {.col = 1, .line = 9}, {.row = 10, .col = 1}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(CharCount, CountsScalarValuesNotBytes) {
  EXPECT_EQ(char_count(""), 0U);
  EXPECT_EQ(char_count("abc"), 3U);
  // Each of the two symbols takes three bytes in UTF-8, so these are 8 bytes but 4 characters.
  // Counting bytes would move everything drawn after such a symbol to the right.
  EXPECT_EQ(char_count("a\u21b3b\u2503"), 4U);
}

struct SpanCase {
  const char* name;
  // Start line, start column, end line, end column, all counted from one, with the end column
  // excluded: {1, 1, 1, 5} covers four characters, from x = 30 to 70.
  kestrel::SourceSpan span;
  float right;
  float clip_bottom;
  std::vector<PixelRect> expected;
};

class SpanHighlightTable : public testing::TestWithParam<SpanCase> {};

TEST_P(SpanHighlightTable, GivesTheRectangles) {
  const auto& c = GetParam();
  const auto rects = span_highlight_rects(c.span, c.right, metrics(c.clip_bottom), program());
  // Both iterators have to come from the same object, so the result is kept in a local first. The
  // copy into a vector makes the count and the order of the rectangles part of the comparison.
  EXPECT_EQ(std::vector<PixelRect>(rects.view().begin(), rects.view().end()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpanHighlightTable,
    testing::Values(SpanCase{"one_line", {1, 1, 1, 5}, 300, 200, {{30, 8, 70, 32}}},
                    SpanCase{"two_adjacent_lines_middle_flat",
                             {1, 2, 2, 3},
                             300,
                             200,
                             {{40, 8, 299, 32}, {30, 32, 299, 32}, {30, 32, 50, 56}}},
                    SpanCase{"over_a_wrap_to_the_fifth_row",
                             {1, 1, 4, 2},
                             300,
                             200,
                             {{30, 8, 299, 32}, {30, 32, 299, 104}, {30, 104, 40, 128}}},
                    SpanCase{"inside_a_wrapped_line_keeps_its_indent",
                             {3, 5, 3, 16},
                             300,
                             200,
                             {{70, 56, 299, 80}, {70, 80, 299, 80}, {70, 80, 100, 104}}},
                    SpanCase{"clipped_at_the_bottom",
                             {1, 1, 4, 2},
                             300,
                             40,
                             {{30, 8, 299, 32}, {30, 32, 299, 40}, {30, 40, 40, 40}}},
                    SpanCase{"clipped_at_the_right", {1, 1, 1, 5}, 60, 200, {{30, 8, 59, 32}}},
                    SpanCase{"starts_right_of_the_limit", {1, 2, 1, 5}, 35, 200, {}},
                    SpanCase{"starts_below_the_clip", {4, 1, 4, 2}, 300, 100, {}},
                    SpanCase{"empty_span_record", {0, 0, 0, 0}, 300, 200, {}},
                    SpanCase{"end_past_the_text", {1, 1, 9, 2}, 300, 200, {}}),
    [](const auto& test) { return std::string(test.param.name); });

struct SelectionCase {
  const char* name;
  bool blank_middle;
  codetext::Selection selection;
  float right;
  float clip_bottom;
  std::vector<PixelRect> expected;
};

class SelectionTable : public testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionTable, GivesTheRectangles) {
  const auto& c = GetParam();
  const auto rects = selection_rects(c.selection, c.right, metrics(c.clip_bottom),
                                     c.blank_middle ? with_blank_line() : program());
  EXPECT_EQ(std::vector<PixelRect>(rects.view().begin(), rects.view().end()), c.expected);
}

// Unlike a span, a selection over two adjacent rows gives two rectangles and no flat block. An end
// past the line's text is clamped, so column 99 of "loop" ends at 30 + 4 * 10 = 70. A blank line
// inside the selection is still filled across the full width.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectionTable,
    testing::Values(
        SelectionCase{"one_line", false, {{0, 0}, {4, 0}}, 300, 200, {{30, 8, 70, 32}}},
        SelectionCase{
            "past_line_end_clamped", false, {{0, 0}, {99, 0}}, 300, 200, {{30, 8, 70, 32}}},
        SelectionCase{"two_lines_no_block",
                      false,
                      {{2, 0}, {3, 1}},
                      300,
                      200,
                      {{50, 8, 299, 32}, {30, 32, 60, 56}}},
        SelectionCase{"three_lines_over_a_wrap",
                      false,
                      {{0, 0}, {1, 3}},
                      300,
                      200,
                      {{30, 8, 299, 32}, {30, 32, 299, 104}, {30, 104, 40, 128}}},
        SelectionCase{"three_lines_empty_middle",
                      true,
                      {{1, 0}, {1, 2}},
                      300,
                      200,
                      {{40, 8, 299, 32}, {30, 32, 299, 56}, {30, 56, 40, 80}}},
        SelectionCase{"clipped_at_the_bottom",
                      false,
                      {{0, 0}, {1, 3}},
                      300,
                      40,
                      {{30, 8, 299, 32}, {30, 32, 299, 40}, {30, 40, 40, 40}}},
        SelectionCase{"clipped_at_the_right", false, {{0, 0}, {4, 0}}, 50, 200, {{30, 8, 49, 32}}},
        SelectionCase{"starts_below_the_clip", false, {{0, 3}, {1, 3}}, 300, 100, {}}),
    [](const auto& test) { return std::string(test.param.name); });

// One count for each planned row, in order, so a whole layout can be compared with a single list.
std::vector<std::size_t> guide_counts(const std::vector<CodeLinePlan>& plans) {
  std::vector<std::size_t> counts;
  for (const auto& plan : plans) counts.push_back(plan.guides.size());
  return counts;
}

TEST(CodeLineGuides, CountBlanksOnlyAndCarryOverBlankLines) {
  ConstrainedLines lines;
  lines.rows = {row("loop"),    row("    a()"), row(""),          row(""),
                row("    b()"), row("\t\tc()"), row("        d"), row("e", 4, true)};
  const auto plans = plan_code_lines(300, metrics(), lines, 0, 10);
  // Each four leading blanks give one guide. The two empty rows take over the 1 of the row above,
  // tabs count for nothing, and the last row has its guide from the indent field, as its text
  // starts with no blank.
  EXPECT_EQ(guide_counts(plans), (std::vector<std::size_t>{0, 1, 1, 1, 1, 0, 2, 1}));
  // The second guide stands at column 4, x = 30 + 4 * 10, and is one pixel wide. Row 6 has its top
  // at 24 * 6 + 8 = 152.
  EXPECT_EQ(plans[6].guides[1], (PixelRect{70, 152, 71, 176}));
}

TEST(CodeLineGuides, StopAtTheRightLimit) {
  ConstrainedLines lines;
  lines.rows = {row("        d")};
  // Eight blanks would give guides at x = 30 and 70, but the second lies beyond the limit of 60.
  EXPECT_EQ(guide_counts(plan_code_lines(60, metrics(), lines, 0, 1)), std::vector<std::size_t>{1});
}

struct CommentCase {
  const char* name;
  // The display row where planning starts. At 1 the row with the comment sign is not planned
  // itself, yet it still has to colour the row after it.
  std::uint64_t first;
};

class WrappedComment : public testing::TestWithParam<CommentCase> {};

TEST_P(WrappedComment, ContinuationStaysCommentColoured) {
  ConstrainedLines lines;
  lines.rows = {row("a() # loop and "), row("loop robo_left()", 0, true), row("loop")};
  const auto plans = plan_code_lines(300, metrics(), lines, GetParam().first, 5);
  // Plans start at the first requested row, so row 1 is at index 1 or 0. A start above 1 would
  // wrap this unsigned subtraction around.
  const auto& continuation = plans[1 - GetParam().first];
  // A single piece shows that the row was not split into tokens, though "loop" at its start is a
  // keyword elsewhere. The assertion also guards the reads of the first piece below.
  ASSERT_EQ(continuation.pieces.size(), 1U);
  EXPECT_EQ(continuation.pieces[0].text, "loop robo_left()");
  EXPECT_EQ(continuation.pieces[0].color, k_wrapped_comment_color);
  // The next source line is code again.
  EXPECT_EQ(plans.back().pieces[0].color, codetext::k_keyword_color);
}

INSTANTIATE_TEST_SUITE_P(Table, WrappedComment,
                         testing::Values(CommentCase{"from_its_first_row", 0},
                                         CommentCase{"scrolled_past_its_first_row", 1}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(CodeLinePlans, WrapMarkLeftOfTheTextNeverPastOnePixel) {
  ConstrainedLines lines;
  lines.rows = {row("abc"), row("def", 4, true), row("ghi", 0, true)};
  auto m = metrics();
  auto plans = plan_code_lines(300, m, lines, 0, 3);
  EXPECT_FALSE(plans[0].wrap_mark_x);
  EXPECT_EQ(plans[1].text_x, 70);
  // The mark stands 15 pixels left of the text: 70 - 15 = 55.
  EXPECT_EQ(plans[1].wrap_mark_x, 55);
  m.origin_x = 5;
  plans = plan_code_lines(300, m, lines, 0, 3);
  // With no indent the text starts at x = 5, so the mark would fall at -10 and is held at 1.
  EXPECT_EQ(plans[2].wrap_mark_x, 1);
  // A mark that would start right of the limit is left out.
  plans = plan_code_lines(40, metrics(), lines, 0, 3);
  EXPECT_FALSE(plans[1].wrap_mark_x);
}

struct AnnotationCase {
  const char* name;
  std::string text;
  bool gap;
};

class AnnotationGap : public testing::TestWithParam<AnnotationCase> {};

TEST_P(AnnotationGap, TwoBlanksUnlessTheCodeEndsWithThem) {
  // The row keeps a view of this string, so it is declared before the lines and outlives them.
  const std::string note = "<- f";
  ConstrainedLines lines;
  lines.rows = {row(GetParam().text, 0, false, note)};
  const auto plans = plan_code_lines(300, metrics(), lines, 0, 1);
  ASSERT_EQ(plans.size(), 1U);
  EXPECT_TRUE(plans[0].has_text());
  EXPECT_EQ(plans[0].annotation, note);
  // One blank at the end is not enough to drop the gap, and a row with no code at all keeps it
  // too.
  EXPECT_EQ(plans[0].annotation_gap, GetParam().gap);
}

INSTANTIATE_TEST_SUITE_P(Table, AnnotationGap,
                         testing::Values(AnnotationCase{"after_code", "f()", true},
                                         AnnotationCase{"after_two_blanks", "f()  ", false},
                                         AnnotationCase{"after_one_blank", "f() ", true},
                                         AnnotationCase{"alone", "", true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(CodeLinePlans, OffScreenLinesAndTheRangeEnd) {
  ConstrainedLines lines;
  for (int i = 0; i < 20; ++i) lines.rows.push_back(row("a"));
  // Rows 0..9 have tops 10, 34, ..., 226; the clip (200) plus a pitch ends at 224.
  auto plans = plan_code_lines(300, metrics(), lines, 0, 100);
  // Row 8 starts at 10 + 24 * 8 = 202, below the clip but within the extra pitch, and is still
  // planned. Row 9 at 226 is not.
  ASSERT_EQ(plans.size(), 9U);
  EXPECT_EQ(plans.back().display_line, 8U);
  plans = plan_code_lines(300, metrics(), lines, 2, 3);
  // The end of the range is included, so start 2 and count 3 give four rows. Row 5 starts at 130,
  // well above the clip, so it is the count that ends the list here.
  ASSERT_EQ(plans.size(), 4U);  // rows 2 through 5
  EXPECT_EQ(plans.front().display_line, 2U);
  // A start past the last of the 20 rows gives an empty plan.
  EXPECT_TRUE(plan_code_lines(300, metrics(), lines, 30, 3).empty());
}

}  // namespace
}  // namespace tessarine::views::hud
