// The score graph's axis, labels, bars and result lines as pure numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tessarine_compute/state.hpp"
#include "tessarine_compute/stats/score_stats.hpp"

namespace tessarine::compute::stats {
namespace {

using world::LevelStatSummary;
using world::ScoreCount;

// `fine` marks a histogram whose first bucket is narrower than `step`; the counts are pairs of
// bucket start and number of results.
LevelStatSummary summary(std::uint32_t step, std::vector<ScoreCount> counts, bool fine = false) {
  return LevelStatSummary{
      .step = step, .score_counts = std::move(counts), .more_accurate_first_step = fine};
}

// Only the smallest first tick is set; the other members keep the defaults of AxisStyle, which the
// expected numbers below depend on.
constexpr AxisStyle k_counts{.min_first_tick = 1.0F};
constexpr AxisStyle k_time{.min_first_tick = 1000.0F};

// In the regrouped case 330 is 0.033 of the highest score 10000, and 10000 falls into the bucket
// starting at 30 * 330 = 9900. In the next case 0.033 * 5600 is about 185, below the step of 200,
// so the width stays.
TEST(GraphAxis, WorkedExamples) {
  const struct {
    const char* name;
    LevelStatSummary input;
    AxisStyle style;
    std::uint32_t width, end, spacing;
    bool single, thousands;
    std::vector<std::uint32_t> buckets;
  } cases[] = {
      {"two buckets of 100",
       summary(100, {{0, 10}, {100, 10}}, true),
       k_counts,
       100,
       300,
       100,
       false,
       false,
       {0, 100}},
      {"far highest score regroups",
       summary(10, {{0, 5}, {10000, 1}}),
       k_counts,
       330,
       11000,
       1000,
       false,
       true,
       {0, 9900}},
      {"spacing of 600 becomes 1000",
       summary(200, {{0, 100}, {5600, 1}}),
       k_counts,
       200,
       6000,
       1000,
       false,
       true,
       {0, 5600}},
      {"single time bucket",
       summary(2000, {{500, 3}}, true),
       k_time,
       2000,
       2000,
       1000,
       true,
       true,
       {500}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto axis = compute_axis(c.input, c.style);
    // Stops the test on an empty result, which must not be dereferenced; the remaining cases are
    // then not run.
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->bucket_width, c.width);
    EXPECT_EQ(axis->end, c.end);
    EXPECT_EQ(axis->spacing, c.spacing);
    EXPECT_EQ(axis->single_bucket, c.single);
    EXPECT_EQ(axis->thousands, c.thousands);
    std::vector<std::uint32_t> buckets;
    for (const ScoreCount& entry : axis->histogram.score_counts) buckets.push_back(entry.score);
    EXPECT_EQ(buckets, c.buckets);
    // The returned histogram must carry the new width as its step, not the step it came in with.
    EXPECT_EQ(axis->histogram.step, c.width);
  }
}

// Ties the loaded style to the examples above, which run on defaults: the same input must again
// give a width of 330. The style is applied before it is read.
TEST(GraphAxis, TheStyleDocumentGivesTheWorkedExamplesValues) {
  State state = State::create(1920, 1080, Fullscreen::no);
  state.apply_style();
  const AxisStyle style = axis_style(state.style, 1.0F);
  EXPECT_FLOAT_EQ(style.average_max_left, 0.6F);
  EXPECT_FLOAT_EQ(style.min_step_proportion, 0.033F);
  const auto axis = compute_axis(summary(10, {{0, 5}, {10000, 1}}), style);
  ASSERT_TRUE(axis);
  EXPECT_EQ(axis->bucket_width, 330U);
}

TEST(GraphAxis, RegroupingAddsCountsAndDropsTheFineFirstBuckets) {
  const auto axis =
      compute_axis(summary(10, {{0, 2}, {5, 3}, {20, 1}, {10000, 1}}, true), k_counts);
  ASSERT_TRUE(axis);
  EXPECT_FALSE(axis->histogram.more_accurate_first_step);
  ASSERT_EQ(axis->histogram.score_counts.size(), 2U);
  // With a width of 330 the scores 0, 5 and 20 share the first bucket, so 2 + 3 + 1 = 6.
  EXPECT_EQ(axis->histogram.score_counts[0], (ScoreCount{0, 6}));
}

TEST(GraphAxis, NoAxisWithoutBucketsOrWidth) {
  EXPECT_EQ(compute_axis(summary(100, {}), k_counts), std::nullopt);
  // A step of 0 gives no axis even though there are counts.
  EXPECT_EQ(compute_axis(summary(0, {{0, 4}, {50, 1}}), k_counts), std::nullopt);
}

TEST(GraphAxis, SpacingEndsOnHugeScores) {
  // The score lies just below the 32-bit limit of 4,294,967,295, so an end that wrapped around
  // would come out small and fail the check against the score.
  const auto axis = compute_axis(summary(1, {{0, 1}, {4'000'000'000U, 1}}), k_counts);
  ASSERT_TRUE(axis);
  // Ten intervals at most before the end is raised to a whole spacing, so eleven after.
  EXPECT_LE(axis->end / axis->spacing, 11U);
  EXPECT_GE(axis->end, 4'000'000'000U);
  EXPECT_EQ(axis->end % axis->spacing, 0U);
}

// The suffix needs both the flag and a value of at least 1000: 999 stays plain with the flag set.
// A zero decimal is dropped, so 3000 gives "3k".
TEST(GraphLabels, PlainThousandsAndOneDecimal) {
  const struct {
    std::uint32_t v;
    bool thousands;
    std::string expected;
  } cases[] = {{500, false, "500"}, {1000, false, "1000"}, {1500, true, "1.5k"},
               {3000, true, "3k"},  {4500, true, "4.5k"},  {999, true, "999"}};
  for (const auto& c : cases) EXPECT_EQ(axis_label(c.v, c.thousands, "k"), c.expected) << c.v;
}

// Unlike the axis labels, the best value can be fractional, so 12.5 keeps its decimal even without
// thousands.
TEST(GraphLabels, BestValue) {
  const struct {
    float best;
    bool thousands;
    std::string expected;
  } cases[] = {{12.0F, false, "12"},
               {12.5F, false, "12.5"},
               {12500.0F, true, "12.5k"},
               {3000.0F, true, "3k"},
               {0.0F, false, "0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(best_label_value(c.best, c.thousands, "k"), c.expected) << c.best;
  }
}

TEST(GraphBars, FirstBucketIsFinerAndBordersShareHeight) {
  const PlotArea plot{.left = 0.0F, .width = 300.0F, .top = 0.0F, .bottom = 100.0F};
  const auto axis = compute_axis(summary(100, {{0, 10}, {100, 5}, {200, 10}}, true), k_counts);
  ASSERT_TRUE(axis);
  // The pixel positions below rest on this end: 300 pixels for 400 units make 0.75 pixels per
  // unit.
  ASSERT_EQ(axis->end, 400U);
  const auto bars = graph_bars(*axis, plot, std::nullopt, 1.0F, 0.2F);
  ASSERT_EQ(bars.size(), 3U);
  EXPECT_EQ(bars[0].left, 0.0F);
  EXPECT_EQ(bars[0].right, 8.0F);  // 10 of 400 over 300 pixels, rounded
  EXPECT_EQ(bars[1].left, 75.0F);
  EXPECT_EQ(bars[1].right, 150.0F);
  // The highest count, 10, fills the plot's 100 pixels less the 0.2 kept free, so 80; a count of 5
  // gets half of that.
  EXPECT_FLOAT_EQ(bars[0].height, 80.0F);
  EXPECT_FLOAT_EQ(bars[1].height, 40.0F);
  EXPECT_EQ(bars[1].top, 60.0F);
  EXPECT_EQ(bars[1].shared, 0.0F);  // the first bucket ends at 10, well before 100
  // Buckets 1 and 2 touch, so they share the lower of their heights, 40 and 80.
  EXPECT_FLOAT_EQ(bars[2].shared, 40.0F);
  // In the time graph the first bucket is at least a second wide.
  const auto time_bars = graph_bars(*axis, plot, std::nullopt, 1000.0F, 0.2F);
  // 1000 units at 0.75 give 750, well past the plot's 300 pixels: the edge is not clipped here.
  EXPECT_EQ(time_bars[0].right, 750.0F);
  // The lowest score moves the first bar's left edge.
  EXPECT_EQ(graph_bars(*axis, plot, 4U, 1.0F, 0.2F)[0].left, 3.0F);
}

TEST(GraphBars, NoBarsWithoutCounts) {
  const PlotArea plot{.left = 0.0F, .width = 300.0F, .top = 0.0F, .bottom = 100.0F};
  // Buckets without results still make an axis, but the highest count is 0 and leaves nothing to
  // scale heights by.
  const auto axis = compute_axis(summary(100, {{0, 0}, {100, 0}}), k_counts);
  ASSERT_TRUE(axis);
  EXPECT_TRUE(graph_bars(*axis, plot, std::nullopt, 1.0F, 0.2F).empty());
}

TEST(GraphLines, ResultXStopsBeforeTheRightEdge) {
  const PlotArea plot{.left = 10.0F, .width = 300.0F, .top = 0.0F, .bottom = 100.0F};
  // The left edge 10 plus 150 of 300 units over 300 pixels gives 160; 3000 would land at 3010 and
  // is held at 286.
  EXPECT_FLOAT_EQ(result_x(150.0F, 300, plot, 286.0F), 160.0F);
  EXPECT_FLOAT_EQ(result_x(3000.0F, 300, plot, 286.0F), 286.0F);
  // NaN compares false with everything, so whether a plain minimum returns it depends on the
  // argument order; the limit must win here.
  EXPECT_FLOAT_EQ(result_x(std::numeric_limits<float>::quiet_NaN(), 300, plot, 286.0F), 286.0F);
}

TEST(GraphLines, LatestLineDashes) {
  const auto nine = latest_line_dashes(9.0F, 0.75F, 10.0F, 90.0F);
  ASSERT_EQ(nine.size(), 9U);
  EXPECT_FLOAT_EQ(nine.front().top, 10.0F);
  // A section is 90 / 9 = 10 pixels and a dash 0.75 of it. Dashes starting every 10 pixels would
  // end at 97.5, so reaching 100 needs slightly wider gaps.
  EXPECT_FLOAT_EQ(nine.front().bottom - nine.front().top, 7.5F);
  EXPECT_FLOAT_EQ(nine.back().bottom, 100.0F);  // the last dash touches the axis
  // One section is a solid line over the full height, not a dash of 67.5. Values below half a
  // section, negative ones and NaN give no dashes; converting the last two straight to an unsigned
  // count would be undefined.
  const struct {
    float sections;
    std::vector<Dash> expected;
  } cases[] = {{0.0F, {}},
               {0.4F, {}},
               {-3.0F, {}},
               {1.0F, {{10.0F, 100.0F}}},
               {std::numeric_limits<float>::quiet_NaN(), {}}};
  for (const auto& c : cases) {
    EXPECT_EQ(latest_line_dashes(c.sections, 0.75F, 10.0F, 90.0F), c.expected) << c.sections;
  }
  // The number of dashes is capped, however large the value.
  EXPECT_EQ(latest_line_dashes(1000.0F, 0.75F, 0.0F, 90.0F).size(), 255U);
}

}  // namespace
}  // namespace tessarine::compute::stats
