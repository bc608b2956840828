// The statistics screen's fades (the results' and the level title's load fade), the graph
// area's layout below the score lines and what the pointer rests on; and the outlier toggle of
// the results drawn on a recording device. No GL context.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "recording_device.hpp"
#include "scene_screenshot.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/style/style.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/world.hpp"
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
  EXPECT_EQ(area.graphs[0], (PixelRect{975.0F, 100.0F, 1905.0F, 285.0F}));
  EXPECT_EQ(area.graphs[1], (PixelRect{975.0F, 300.0F, 1905.0F, 485.0F}));
  EXPECT_EQ(area.graphs[2], (PixelRect{975.0F, 500.0F, 1905.0F, 685.0F}));
}

TEST(GraphArea, CapsTheHeightAndTheAspect) {
  // The graphs may be 4 bodies (120 px) tall; the excess (65) is under the cap, so the graphs
  // move down by 1.5 times it; 120 px allow 360 px of width, centred in the world area.
  const GraphArea area = graph_area(100.0F, 700.0F, 960.0F, 1920.0F, 30.0F, 0.5F, 4.0F, 3.0F, 1.0F);
  EXPECT_FLOAT_EQ(area.top, 197.5F);
  EXPECT_FLOAT_EQ(area.graphs[0].bottom - area.graphs[0].top, 120.0F);
  EXPECT_NEAR(area.right - area.left, 360.0F, 1e-3F);
  EXPECT_NEAR((area.right + area.left) / 2.0F, (975.0F + 1905.0F) / 2.0F, 1e-3F);
}

TEST(GraphArea, NarrowWorldAreasShortenTheGraphs) {
  const GraphArea area =
      graph_area(100.0F, 700.0F, 1700.0F, 1920.0F, 30.0F, 0.5F, 100.0F, 100.0F, 2.0F);
  // 190 px of width at an aspect of at least 2: 95 px tall.
  EXPECT_FLOAT_EQ(area.graphs[0].bottom - area.graphs[0].top, 95.0F);
}

TEST(StatsFadeStart, IsTheLaterOfCompletionAndRevealIgnoringANaN) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(stats_fade_start(12.0, -100.0), 12.0);
  EXPECT_EQ(stats_fade_start(12.0, 15.0), 15.0);
  EXPECT_EQ(stats_fade_start(nan, 15.0), 15.0);
  EXPECT_EQ(stats_fade_start(12.0, nan), 12.0);
}

struct TitleFadeCase {
  const char* name;
  double now;  // the level was entered at 10
  float alpha;
};

class TitleLoadFade : public testing::TestWithParam<TitleFadeCase> {};

// Delays and lengths: in after 0.5 s over 1 s, out 2 s after that over 0.5 s.
TEST_P(TitleLoadFade, RisesHoldsAndFallsCubically) {
  compute::style::Style style;
  style.stats_title_load_fade_in_delay = 0.5F;
  style.stats_title_load_fade_in = 1.0F;
  style.stats_title_load_fade_out_delay = 2.0F;
  style.stats_title_load_fade_out = 0.5F;
  EXPECT_NEAR(title_load_fade(GetParam().now, 10.0, style), GetParam().alpha, 1e-5F);
}

INSTANTIATE_TEST_SUITE_P(Table, TitleLoadFade,
                         testing::Values(TitleFadeCase{"before_its_delay", 10.4, 0.0F},
                                         // cubic out: 1 - (1 - 0.5)^3
                                         TitleFadeCase{"half_way_in", 11.0, 0.875F},
                                         TitleFadeCase{"shown", 12.0, 1.0F},
                                         TitleFadeCase{"held_before_the_fall", 13.4, 1.0F},
                                         // 1 - (1 - (1 - 0.5)^3)
                                         TitleFadeCase{"half_way_out", 13.75, 0.125F},
                                         TitleFadeCase{"gone", 20.0, 0.0F}),
                         [](const auto& test) { return std::string(test.param.name); });

struct HoverCase {
  const char* name;
  float x;
  float y;
  std::optional<StatsHover> hover;
};

class StatsHovers : public testing::TestWithParam<HoverCase> {};

// Three lines 40 px apart; the time line has a difference right of its value, the solution
// line has none.
TEST_P(StatsHovers, FindTheFirstAreaUnderThePointer) {
  std::array<ScoreLineBounds, 3> lines{};
  lines[0] = {{100.0F, 100.0F, 300.0F, 140.0F}, 1, {301.0F, 105.0F, 360.0F, 140.0F}};
  lines[1] = {{100.0F, 140.0F, 300.0F, 180.0F}, 0, {400.0F, 140.0F, 500.0F, 180.0F}};
  lines[2] = {{100.0F, 180.0F, 300.0F, 220.0F}, 1, {301.0F, 185.0F, 340.0F, 220.0F}};
  EXPECT_EQ(stats_hover(lines, GetParam().x, GetParam().y), GetParam().hover);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StatsHovers,
    testing::Values(HoverCase{"time_line", 150.0F, 120.0F, StatsHover{0, false}},
                    // a shared edge belongs to the first line
                    HoverCase{"shared_edge", 150.0F, 140.0F, StatsHover{0, false}},
                    HoverCase{"run_line_corner", 300.0F, 220.0F, StatsHover{2, false}},
                    HoverCase{"time_difference", 330.0F, 120.0F, StatsHover{0, true}},
                    HoverCase{"run_difference_edge", 340.0F, 185.0F, StatsHover{2, true}},
                    // a line of kind 0 has no difference to hover
                    HoverCase{"no_difference", 450.0F, 160.0F, std::nullopt},
                    HoverCase{"outside", 50.0F, 50.0F, std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

namespace cw = compute::world;

// A histogram of ten buckets of width `step` and one far beyond them.
cw::LevelStatSummary stats_histogram_with_outlier(std::uint32_t step) {
  cw::LevelStatSummary summary;
  summary.step = step;
  for (std::uint32_t i = 0; i < 10; ++i) summary.score_counts.push_back({i * step, 10 + i});
  summary.score_counts.push_back({100 * step, 1});
  return summary;
}

// The results of the first level, finished at 1 s with a summary whose three histograms each
// have an outlier, drawn at 1920 x 1080 on a recording device.
class StatsToggleTest : public testing::Test {
 protected:
  StatsToggleTest()
      : device_(std::make_shared<gpu::test_support::RecordingDevice>()),
        graphics_(device_, device_->window_targets(1920, 1080).color,
                  device_->window_targets(1920, 1080).depth, draw::GraphicsSettings{}),
        view_(graphics_) {
    test_support::SceneOptions options;
    options.level = "9ea0";
    state_ = test_support::scene_state(options);
    state_.apply_style();
    state_.title->showing = false;
    finish(state_.world->current());
  }

  static void finish(cw::Level& level) {
    const compute::robo_api::CallCounts calls{
        {compute::robo_api::api_by_signature_text("robo_forward()").value(), 5}};
    level.completed_info =
        cw::completed_info(1.0, {{compute::robo_api::CodeableKind::Robot,
                                  cw::source_completed_info_from_counts(
                                      compute::robo_api::CodeableKind::Robot, calls, 4, 9, {})}});
    auto summaries = std::make_shared<cw::LevelStatSummaries>();
    summaries->tu = stats_histogram_with_outlier(1000);
    summaries->solution = stats_histogram_with_outlier(1);
    summaries->run = stats_histogram_with_outlier(2);
    level.stat_summary = cw::StatSummaryReceived{summaries};
  }

  void frame() {
    const compute::State snapshot = state_.snapshot();
    view_.draw(graphics_, {snapshot, 10.0, "", "", {}, {}, {1920.0F, 1080.0F}, 60});
  }

  // A click at the toggle's middle, newer than any the view saw.
  void click_toggle() {
    ASSERT_TRUE(view_.toggle_bounds().has_value());
    const compute::common::PixelRect& r = *view_.toggle_bounds();
    state_.last_pointer = {(r.left + r.right) / 1920.0F - 1.0F,
                           1.0F - (r.top + r.bottom) / 1080.0F};
    state_.last_click_time += 1.0;
  }

  std::shared_ptr<gpu::test_support::RecordingDevice> device_;
  draw::GfxContext graphics_;
  StatsView view_;
  compute::State state_;
};

TEST_F(StatsToggleTest, AClickShowsTheOutliersUntilAnotherLevelsResults) {
  frame();
  ASSERT_TRUE(view_.toggle_bounds().has_value()) << "each histogram loses its outlier";
  EXPECT_FALSE(view_.showing_outliers());

  click_toggle();
  frame();
  EXPECT_TRUE(view_.showing_outliers());
  frame();
  EXPECT_TRUE(view_.showing_outliers()) << "one click flips the toggle once";
  click_toggle();
  frame();
  EXPECT_FALSE(view_.showing_outliers());
  click_toggle();
  frame();
  ASSERT_TRUE(view_.showing_outliers());

  // Another level's results start with the outliers hidden again.
  const std::string other(state_.world->levels[1].id.view());
  state_.world->select_level(other, 1920, 1080);
  finish(state_.world->current());
  frame();
  EXPECT_FALSE(view_.showing_outliers());
}

TEST_F(StatsToggleTest, IsNotOfferedWhenNoHistogramHasOutliers) {
  auto summaries = std::make_shared<cw::LevelStatSummaries>();
  cw::LevelStatSummary even;
  even.step = 1;
  for (std::uint32_t i = 0; i < 10; ++i) even.score_counts.push_back({i, 10});
  summaries->tu = even;
  summaries->solution = even;
  summaries->run = even;
  state_.world->current().stat_summary = cw::StatSummaryReceived{summaries};
  frame();
  EXPECT_FALSE(view_.toggle_bounds().has_value());
}

}  // namespace
}  // namespace tessarine::views::screens
