// Layout numbers of the code editor panel: depth layers, the scroll thumb, the caret and the
// completion box.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "views/hud/editor_layout.hpp"

namespace tessarine::views::hud {
namespace {

TEST(TextAreaDepths, LayersStayInsideTheirAreaAndAreasStack) {
  const auto first = text_area_depths(0, 2);
  const auto second = text_area_depths(1, 2);
  EXPECT_FLOAT_EQ(first.background, 14.0F / 23);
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
  std::optional<ScrollThumb> thumb;
};

class ScrollThumbTable : public testing::TestWithParam<ThumbCase> {};

TEST_P(ScrollThumbTable, FollowsTheTable) {
  const auto& c = GetParam();
  EXPECT_EQ(scroll_thumb(100, 500, c.scroll, c.page, c.lines), c.thumb);
}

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
  EXPECT_EQ(caret_place(0, 2, layout_metrics(), 300), (CaretPlace{25, 10, 275, 190}));
  EXPECT_EQ(caret_place(3, 4, layout_metrics(), 300), (CaretPlace{55, 58, 245, 142}));
}

TEST(CompletionBox, BelowTheAnchorLineAndClipped) {
  EXPECT_EQ(completion_box(2, 2, 3, 6, 5, layout_metrics()), (PixelRect{45, 32, 155, 104}));
  EXPECT_EQ(completion_box(2, 8, 3, 6, 5, layout_metrics()), (PixelRect{45, 176, 155, 200}));
}

}  // namespace
}  // namespace tessarine::views::hud
