// The score lines' differences, value templates, best colour and difference tooltips.
#include <gtest/gtest.h>

#include "tessarine_compute/stats/score_stats.hpp"

namespace tessarine::compute::stats {
namespace {

// A value above the best shows its distance from the best, and the previous best is then ignored:
// 1300 against 1200 gives +100 even with 1500 before. A value equal to the best shows how far it
// beat the previous best, and nothing when there is none or it was equal.
TEST(ScoreLine, DifferenceToTheBestOrThePreviousBest) {
  const struct {
    std::uint64_t value, best;
    std::optional<std::uint64_t> previous;
    // The text carries its own leading space and sign, and a thin space groups the thousands.
    std::optional<std::string> text;
  } cases[] = {
      {1500, 1200, std::nullopt, " +300"},
      {1200, 1200, 1500, " -300"},
      {1200, 1200, 1200, std::nullopt},
      {1200, 1200, std::nullopt, std::nullopt},
      {1300, 1200, 1500, " +100"},  // above the best: only the plus difference
      {5000, 1000, std::nullopt, " +4\u2009000"},
  };
  for (const auto& c : cases) {
    const auto difference = score_difference(c.value, c.best, c.previous);
    EXPECT_EQ(difference ? std::optional(difference_text(*difference)) : std::nullopt, c.text)
        << c.value << " " << c.best;
  }
}

// The parts are what stands before and after the first placeholder. A second placeholder ends the
// latter part, so " twice" is dropped; without a placeholder the whole text is the first part.
TEST(ScoreLine, TemplateSplitsAtItsFirstPlaceholder) {
  const struct {
    std::string_view text;
    TemplateParts expected;
  } cases[] = {
      {"{} ms", {"", " ms"}},
      {"{} phrases", {"", " phrases"}},
      {"Zeit {} ms", {"Zeit ", " ms"}},
      {"no placeholder", {"no placeholder", ""}},
      {"{} and {} twice", {"", " and "}},
      {"", {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_template(c.text), c.expected) << c.text;
}

// Lower is better, so a value below the stored best also counts as best.
TEST(ScoreLine, BestColourOnlyWhenHighlightedAndNotWorse) {
  EXPECT_TRUE(shows_best_colour(true, 1200, 1200));
  EXPECT_TRUE(shows_best_colour(true, 1000, 1200));
  EXPECT_FALSE(shows_best_colour(true, 1300, 1200));
  EXPECT_FALSE(shows_best_colour(false, 1200, 1200));
}

// The comparison is chosen as for score_difference, while the metric picks the wording. Solution 9
// against best 7 and previous 20 gives 2, the distance to the best, not 11. The amount is
// unsigned, so the direction lives in the words alone.
TEST(ScoreLine, DifferenceTooltips) {
  const struct {
    Metric metric;
    std::uint64_t current, best;
    std::optional<std::uint64_t> previous;
    std::optional<DifferenceTooltip> expected;
  } cases[] = {
      {Metric::Time, 1500, 1200, std::nullopt, DifferenceTooltip{"{} slower than best", 300}},
      {Metric::Solution, 9, 7, 20, DifferenceTooltip{"{} longer than best", 2}},
      {Metric::Run, 9, 7, std::nullopt, DifferenceTooltip{"{} more than best", 2}},
      {Metric::Time, 1200, 1200, 1500, DifferenceTooltip{"{} faster than previous best", 300}},
      {Metric::Solution, 5, 5, 6, DifferenceTooltip{"{} shorter than previous best", 1}},
      {Metric::Run, 5, 5, 8, DifferenceTooltip{"{} fewer than previous best", 3}},
      {Metric::Time, 1200, 1200, 1200, std::nullopt},
      {Metric::Time, 1200, 1200, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(difference_tooltip(c.metric, c.current, c.best, c.previous), c.expected) << c.current;
  }
}

}  // namespace
}  // namespace tessarine::compute::stats
