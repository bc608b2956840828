// The tutorial overlays' fades and delays, the fading list, message placement, the "add the
// lines" done marks and the coding hint's text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "views/hud/overlay_rules.hpp"

namespace tessarine::views::hud {
namespace {

struct FadeCase {
  const char* name;
  double now;
  float fade_in;   // started at 10 without delay
  float fade_out;  // stopped at 10
};

class OverlayFades : public testing::TestWithParam<FadeCase> {};

TEST_P(OverlayFades, FollowTheTable) {
  EXPECT_FLOAT_EQ(overlay_fade_in(GetParam().now, 10, 0), GetParam().fade_in);
  EXPECT_FLOAT_EQ(overlay_fade_out(GetParam().now, 10), GetParam().fade_out);
}

INSTANTIATE_TEST_SUITE_P(Table, OverlayFades,
                         testing::Values(FadeCase{"before", 9, 0, 1},
                                         FadeCase{"at_start", 10, 0, 1},
                                         FadeCase{"half_way", 10.333, 0.25F, 0.25F},
                                         FadeCase{"at_end", 10.666, 1, 0},
                                         FadeCase{"after", 20, 1, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(OverlayDelays, AddLinesWaitsAndExitWaitsForTheScan) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(overlay_start_delay(TutorialOverlay::TypeHere, 5, nan), 0);
  EXPECT_DOUBLE_EQ(overlay_start_delay(TutorialOverlay::AddSomeLines, 5, nan), 0.666);
  EXPECT_DOUBLE_EQ(overlay_start_delay(TutorialOverlay::ExitLevel, 5, nan), 1.333);
  EXPECT_DOUBLE_EQ(overlay_start_delay(TutorialOverlay::ExitLevel, 5, 3), 1.333);
  EXPECT_DOUBLE_EQ(overlay_start_delay(TutorialOverlay::ExitLevel, 5, 7), 3.333);
  // Type-here fades out while add-the-lines waits its delay, then fades in.
  EXPECT_EQ(overlay_fade_in(5.6, 5, overlay_start_delay(TutorialOverlay::AddSomeLines, 5, nan)), 0);
  EXPECT_EQ(overlay_fade_in(6.4, 5, overlay_start_delay(TutorialOverlay::AddSomeLines, 5, nan)), 1);
}

TEST(FadingOverlays, ChangesAreRecordedAndFadedOnesDropped) {
  std::vector<FadingOverlay> fading;
  note_overlay_change(fading, std::nullopt, TutorialOverlay::TypeHere, 1);
  note_overlay_change(fading, TutorialOverlay::TypeHere, TutorialOverlay::TypeHere, 2);
  EXPECT_TRUE(fading.empty());
  note_overlay_change(fading, TutorialOverlay::TypeHere, TutorialOverlay::AddSomeLines, 3);
  note_overlay_change(fading, TutorialOverlay::ReadComparison, std::nullopt, 3.1);
  ASSERT_EQ(fading, (std::vector<FadingOverlay>{{TutorialOverlay::TypeHere, 3},
                                                {TutorialOverlay::ReadComparison, 3.1}}));

  // The comparison overlay stays fully visible for two seconds, then fades like the others.
  EXPECT_EQ(fading_overlay_alpha(fading[1], 5.0), 1);
  EXPECT_FLOAT_EQ(fading_overlay_alpha(fading[1], 5.1 + 0.333), 0.25F);
  EXPECT_FLOAT_EQ(fading_overlay_alpha(fading[0], 3.333), 0.25F);

  drop_faded_overlays(fading, 3.5, 3.5);
  EXPECT_EQ(fading.size(), 2U);
  drop_faded_overlays(fading, 3.7, 3.7);
  ASSERT_EQ(fading, (std::vector<FadingOverlay>{{TutorialOverlay::ReadComparison, 3.1}}));
  drop_faded_overlays(fading, 5.7, 5.7);
  EXPECT_EQ(fading.size(), 1U);  // kept 2.666 s
  drop_faded_overlays(fading, 5.8, 5.8);
  EXPECT_TRUE(fading.empty());
}

// A 1000 x 800 window at UI scale 1: text size 40; a 100 x 50 texel picture is 50 x 25 px.
constexpr MessageFrame k_frame{
    .width = 1000, .height = 800, .font_ascent = 0.75F, .font_descent = -0.25F};
constexpr PictureSize k_picture{100, 50};

struct GeometryCase {
  const char* name;
  MessagePrimitive primitive;
  float x;
  float y;
  MessageGeometry expected;
};

class MessagePlacement : public testing::TestWithParam<GeometryCase> {};

TEST_P(MessagePlacement, FollowsTheTable) {
  const auto& c = GetParam();
  const auto g = message_geometry(c.primitive, c.x, c.y, k_picture, k_frame);
  const auto& e = c.expected;
  EXPECT_FLOAT_EQ(g.icon_left, e.icon_left);
  EXPECT_FLOAT_EQ(g.icon_top, e.icon_top);
  EXPECT_FLOAT_EQ(g.icon_width, e.icon_width);
  EXPECT_FLOAT_EQ(g.icon_height, e.icon_height);
  EXPECT_EQ(g.mirror, e.mirror);
  EXPECT_FLOAT_EQ(g.text_x, e.text_x);
  EXPECT_FLOAT_EQ(g.text_y, e.text_y);
  EXPECT_EQ(g.align, e.align);
  EXPECT_EQ(g.vertical, e.vertical);
  ASSERT_TRUE(g.bounds_width);
  EXPECT_FLOAT_EQ(*g.bounds_width, *e.bounds_width);
  EXPECT_EQ(g.leading_space, e.leading_space);
}

// The handwriting ascent at size 40 is 30.
INSTANTIATE_TEST_SUITE_P(
    Table, MessagePlacement,
    testing::Values(GeometryCase{"point_left",
                                 MessagePrimitive::point_left,
                                 100,
                                 201,
                                 {100, 189, 50, 25, ArrowMirror::none, 150, 182, TextAlign::left,
                                  TextVerticalAlign::top, 845.0F, true}},
                    GeometryCase{"point_up_long_near_the_edge",
                                 MessagePrimitive::point_up_long,
                                 100,
                                 50,
                                 {87.5F, 50, 25, 12.5F, ArrowMirror::none, 100, 62.5F,
                                  TextAlign::centre, TextVerticalAlign::top, 194.0F, false}},
                    GeometryCase{"point_up_long_centred",
                                 MessagePrimitive::point_up_long,
                                 500,
                                 50,
                                 {487.5F, 50, 25, 12.5F, ArrowMirror::none, 500, 62.5F,
                                  TextAlign::centre, TextVerticalAlign::top, 994.0F, false}},
                    GeometryCase{
                        "point_up_text_right",
                        MessagePrimitive::point_up_text_right,
                        200,
                        100,
                        {187.5F, 95, 50, 25, ArrowMirror::upside_down, 237.5F, 120 - 0.667F * 30,
                         TextAlign::left, TextVerticalAlign::top, 762.5F, true}},
                    GeometryCase{"point_down_text_right",
                                 MessagePrimitive::point_down_text_right,
                                 200,
                                 100,
                                 {187.5F, 75, 50, 25, ArrowMirror::none, 237.5F, 105,
                                  TextAlign::left, TextVerticalAlign::bottom, 762.5F, true}},
                    GeometryCase{"point_down_text_left",
                                 MessagePrimitive::point_down_text_left,
                                 200,
                                 100,
                                 {162.5F, 75, 50, 25, ArrowMirror::left_to_right, 152.5F, 105,
                                  TextAlign::right, TextVerticalAlign::bottom, 152.5F, false}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(MessageBounds, CallerBoundsAreKeptWhereTheyMayBe) {
  EXPECT_FALSE(
      message_geometry(MessagePrimitive::point_left, 0, 0, k_picture, k_frame, true).bounds_width);
  EXPECT_TRUE(
      message_geometry(MessagePrimitive::point_down_text_left, 0, 0, k_picture, k_frame, true)
          .bounds_width);
  // An anchor of NaN falls back to the room on the right.
  const auto nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(std::isnan(
      *message_geometry(MessagePrimitive::point_up_long, nan, 0, k_picture, k_frame).bounds_width));
}

struct DoneCase {
  const char* name;
  std::vector<std::string> lines;
  std::array<bool, 3> done;
};

class AddLinesDone : public testing::TestWithParam<DoneCase> {};

TEST_P(AddLinesDone, FollowsTheTable) {
  EXPECT_EQ(add_lines_done(GetParam().lines), GetParam().done);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddLinesDone,
    testing::Values(
        DoneCase{"empty", {}, {false, false, false}},
        DoneCase{"blank_lines_and_trailing_blanks",
                 {"robo_forward()", "", "robo_forward()  ", "robo_left()"},
                 {true, true, true}},
        DoneCase{"indented_first_line",
                 {"  robo_forward()", "robo_forward()", "robo_left()"},
                 {false, false, false}},
        DoneCase{"second_missing", {"robo_forward()", "robo_left()"}, {true, false, false}},
        DoneCase{"first_two", {"robo_forward()", "\t", "robo_forward()"}, {true, true, false}},
        DoneCase{"wrong_order", {"robo_left()", "robo_forward()"}, {false, false, false}},
        DoneCase{"more_after",
                 {"robo_forward()", "robo_forward()", "robo_left()", "loop"},
                 {true, true, true}}),
    [](const auto& test) { return std::string(test.param.name); });

struct HintCase {
  const char* name;
  std::uint8_t hint;
  std::vector<std::string> lines;
  std::optional<std::string_view> text;
};

class CodingHint : public testing::TestWithParam<HintCase> {};

TEST_P(CodingHint, FollowsTheTable) {
  EXPECT_EQ(coding_hint_text(GetParam().hint, GetParam().lines), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CodingHint,
    testing::Values(
        HintCase{"loops", 0, {"robo_forward()"}, "Try using `loop` in your solution"},
        HintCase{"none", 2, {"robo_forward()"}, std::nullopt},
        HintCase{"else_without_comparison",
                 1,
                 {"if a", "  x()", "  else"},
                 "Try using a comparison like `>`"},
        HintCase{"while_with_comparison", 1, {"while a > 1"}, "Try using a comparison like `>`"},
        HintCase{"comparison_without_else", 1, {"if a > 1"}, "Try using `else`"},
        HintCase{"and_counts_as_comparison", 1, {"if a and b"}, "Try using `else`"},
        HintCase{"or_counts_as_comparison", 1, {"if a or b"}, "Try using `else`"},
        HintCase{"neither", 1, {"robo_forward()"}, "Try using `else` and \na comparison like `>`"},
        HintCase{"word_containing_else",
                 1,
                 {"x = elsewhere"},
                 "Try using `else` and \na comparison like `>`"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(BacktickPieces, AlternatePlainAndCode) {
  EXPECT_EQ(backtick_pieces("Try using `loop` in your solution"),
            (std::vector<MessagePiece>{
                {"Try using ", false}, {"loop", true}, {" in your solution", false}}));
  EXPECT_EQ(backtick_pieces("plain"), (std::vector<MessagePiece>{{"plain", false}}));
  EXPECT_EQ(backtick_pieces("`a`"),
            (std::vector<MessagePiece>{{"", false}, {"a", true}, {"", false}}));
}

}  // namespace
}  // namespace tessarine::views::hud
