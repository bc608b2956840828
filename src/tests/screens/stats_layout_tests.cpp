// The statistics screen's fades and the graph area's layout below the score lines.
#include <gtest/gtest.h>

#include <string>

#include "views/screens/stats_view.hpp"

namespace tessarine::views::screens {
namespace {

struct FadeCase {
  const char* name;
  double now;
  float alpha;  // started at 10 with a delay of 0.25
};

class StatsFades : public testing::TestWithParam<FadeCase> {};

TEST_P(StatsFades, AreLinearAfterTheDelay) {
  EXPECT_NEAR(stats_fade(GetParam().now, 10.0, 0.25), GetParam().alpha, 1e-6F);
}

INSTANTIATE_TEST_SUITE_P(Table, StatsFades,
                         testing::Values(FadeCase{"before_the_delay", 10.2, 0.0F},
                                         FadeCase{"at_the_delay", 10.25, 0.0F},
                                         FadeCase{"half_way", 10.4165, 0.5F},
                                         FadeCase{"done", 10.583, 1.0F},
                                         FadeCase{"long_after", 99.0, 1.0F}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(GraphArea, SplitsTheSpaceIntoThreeEqualGraphs) {
  // 600 px of room, body 30 px, gap 15: three graphs of 185 px.
  const GraphArea area =
      graph_area(100.0F, 700.0F, 960.0F, 1920.0F, 30.0F, 0.5F, 100.0F, 100.0F, 0.0F);
  EXPECT_EQ(area.graphs[0], (PixelBox{975.0F, 100.0F, 1905.0F, 285.0F}));
  EXPECT_EQ(area.graphs[1], (PixelBox{975.0F, 300.0F, 1905.0F, 485.0F}));
  EXPECT_EQ(area.graphs[2], (PixelBox{975.0F, 500.0F, 1905.0F, 685.0F}));
}

TEST(GraphArea, CapsTheHeightAndTheAspect) {
  // The graphs may be 4 bodies (120 px) tall; the excess (65) is under the cap, so the graphs
  // move down by 1.5 times it; 120 px allow 360 px of width, centred in the world area.
  const GraphArea area = graph_area(100.0F, 700.0F, 960.0F, 1920.0F, 30.0F, 0.5F, 4.0F, 3.0F, 1.0F);
  EXPECT_FLOAT_EQ(area.top, 197.5F);
  EXPECT_FLOAT_EQ(area.graphs[0][3] - area.graphs[0][1], 120.0F);
  EXPECT_NEAR(area.right - area.left, 360.0F, 1e-3F);
  EXPECT_NEAR((area.right + area.left) / 2.0F, (975.0F + 1905.0F) / 2.0F, 1e-3F);
}

TEST(GraphArea, NarrowWorldAreasShortenTheGraphs) {
  const GraphArea area =
      graph_area(100.0F, 700.0F, 1700.0F, 1920.0F, 30.0F, 0.5F, 100.0F, 100.0F, 2.0F);
  // 190 px of width at an aspect of at least 2: 95 px tall.
  EXPECT_FLOAT_EQ(area.graphs[0][3] - area.graphs[0][1], 95.0F);
}

}  // namespace
}  // namespace tessarine::views::screens
