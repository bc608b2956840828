// The statistics screen's numbers: grouped numbers, outlier removal and its cache, names cut to
// length, the friends' scoreboards and the time breakdown.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tessarine_compute/stats/score_stats.hpp"

namespace tessarine::compute::stats {
namespace {

using world::LevelStatSummary;
using world::ScoreCount;

// Checks the statistics helpers on small inputs with results worked out by hand: digit grouping,
// outlier removal, name cutting, scoreboards and the time breakdown. OutlierFilter is the one that
// keeps state between calls, and its computations counter shows whether a call reused the cached
// result. The scoreboards also rely on the name cut, since they store the player's and friends'
// names already shortened.
TEST(StatsFormat, GroupsDigitsInThreesFromFourDigitsOn) {
  const struct {
    std::uint64_t n;
    std::string expected;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1\u2009000"},
      {1234, "1\u2009234"},
      {1234567, "1\u2009234\u2009567"},
      {123456, "123\u2009456"},
      {std::numeric_limits<std::uint64_t>::max(),
       "18\u2009446\u2009744\u2009073\u2009709\u2009551\u2009615"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_grouped(c.n), c.expected) << c.n;
}

LevelStatSummary with_outlier() {
  // The mean is 2500 / 151, about 16.6, so the single count at 1000 lies far out while the three
  // buckets of 50 stay close to it.
  return LevelStatSummary{.step = 10, .score_counts = {{0, 50}, {10, 50}, {20, 50}, {1000, 1}}};
}

TEST(StatsOutliers, DropsBucketsFarAboveTheMeanAndCachesTheResult) {
  OutlierFilter filter;
  EXPECT_FALSE(filter.has_result());
  const LevelStatSummary& kept = filter.filtered(with_outlier(), 2.5F);
  ASSERT_EQ(kept.score_counts.size(), 3U);
  EXPECT_EQ(kept.score_counts.back().score, 20U);
  EXPECT_TRUE(filter.removed_buckets());
  EXPECT_EQ(filter.computations(), 1U);

  // The same input, the buckets in another order, or a distance a rounding step away: cached.
  LevelStatSummary reordered = with_outlier();
  // Swaps the first and last buckets, which changes their order but not their content; the cache
  // must ignore order.
  std::swap(reordered.score_counts[0], reordered.score_counts[3]);
  (void)filter.filtered(with_outlier(), 2.5F);
  (void)filter.filtered(reordered, 2.5F);
  (void)filter.filtered(with_outlier(), std::nextafter(2.5F, 3.0F));
  EXPECT_EQ(filter.computations(), 1U);

  // Any real change computes again.
  const struct {
    // Each row differs from the one before it in a single field, because the cache compares with
    // the last input: first the distance, then 50 becomes 49, then the flag, then the lowest
    // score. A field left out of that comparison would fail under its own name.
    const char* name;
    LevelStatSummary input;
    float distance;
  } changes[] = {
      {"distance", with_outlier(), 3.0F},
      {"count", {.step = 10, .score_counts = {{0, 50}, {10, 50}, {20, 49}, {1000, 1}}}, 3.0F},
      {"flag",
       {.step = 10,
        .score_counts = {{0, 50}, {10, 50}, {20, 49}, {1000, 1}},
        .more_accurate_first_step = true},
       3.0F},
      {"lowest",
       {.step = 10,
        .score_counts = {{0, 50}, {10, 50}, {20, 49}, {1000, 1}},
        .more_accurate_first_step = true,
        .lowest = 3},
       3.0F},
  };
  std::uint64_t expected = 1;
  for (const auto& c : changes) {
    (void)filter.filtered(c.input, c.distance);
    // The counter rises by exactly one per row, from 2 to 5.
    EXPECT_EQ(filter.computations(), ++expected) << c.name;
  }
}

TEST(StatsOutliers, OnePlayerOrNoCountKeepsTheWholeSummary) {
  // One player has no spread to be measured against, and a total count of zero would make the mean
  // a division by zero. Both come back unchanged, as does an empty list.
  const LevelStatSummary cases[] = {
      {.step = 100, .score_counts = {{300, 1}}},
      {.step = 100, .score_counts = {{0, 0}, {100, 0}}},
      {.step = 100, .score_counts = {}},
  };
  for (const LevelStatSummary& input : cases) {
    OutlierFilter filter;
    EXPECT_EQ(filter.filtered(input, 2.5F), input);
    EXPECT_FALSE(filter.removed_buckets());
  }
}

TEST(StatsNames, CutAfterFifteenCharactersNeverInsideOne) {
  const struct {
    std::string_view name;
    std::string_view expected;
  } cases[] = {
      {"", ""},
      {"short", "short"},
      {"exactly15chars!", "exactly15chars!"},
      {"twenty characters!!!", "twenty characte"},
      {"ÄÖÜäöüßÄÖÜäöüßÄÖÜ", "ÄÖÜäöüßÄÖÜäöüßÄ"},
      {"日本語の名前はとても長いですよね本当に", "日本語の名前はとても長いですよ"},
  };
  // The limit counts characters, not bytes: in UTF-8 the umlauts take two bytes each and the
  // Japanese characters three, so a cut at byte 15 would shorten these names too early or split a
  // letter.
  for (const auto& c : cases) EXPECT_EQ(truncate_name(c.name), c.expected) << c.name;
}

TEST(StatsScoreboards, SortedWithThePlayerFirstOnTies) {
  const std::vector<world::FriendScore> friends = {
      {.id = "1", .time = 500, .solution = 7, .run = 40},
      {.id = "2", .time = 300, .solution = 9, .run = 30},
      {.id = "3", .time = 100, .solution = 1, .run = 1},  // not among the named friends
  };
  const std::map<std::string, std::string> names = {{"1", "Ada"}, {"2", "Bo"}};
  // Friend 3 has the best value in each column but no name, so no board lists it. The rows are
  // time, solution and run, in the order of the fields of Scores.
  const auto boards = build_scoreboards(friends, names, "Me", Scores{500, 9, 35});
  EXPECT_EQ(boards.player, "Me");
  // The lowest value comes first; Me and Ada tie at 500, and the player goes ahead.
  EXPECT_EQ(boards.rows[0], (std::vector<ScoreboardRow>{{"Bo", 300}, {"Me", 500}, {"Ada", 500}}));
  EXPECT_EQ(boards.rows[1], (std::vector<ScoreboardRow>{{"Ada", 7}, {"Me", 9}, {"Bo", 9}}));
  EXPECT_EQ(boards.rows[2], (std::vector<ScoreboardRow>{{"Bo", 30}, {"Me", 35}, {"Ada", 40}}));
}

TEST(StatsScoreboards, AFriendWithThePlayersCutNameStaysFirstOnTies) {
  const std::vector<world::FriendScore> friends = {{.id = "1", .time = 5, .solution = 5, .run = 5}};
  const std::map<std::string, std::string> names = {{"1", "A very long name, twin"}};
  const auto boards = build_scoreboards(friends, names, "A very long name, me", Scores{5, 5, 5});
  EXPECT_EQ(boards.player, "A very long nam");
  ASSERT_EQ(boards.rows[0].size(), 2U);
  // Both names are cut to the same 15 characters, so looking up the player by name matches two
  // rows.
  EXPECT_EQ(boards.rows[0][0].name, boards.player);
  EXPECT_EQ(boards.rows[0][1].name, boards.player);
}

TEST(StatsScoreboards, EmptyWithoutPersonaFriendsOrBest) {
  const std::vector<world::FriendScore> friends = {{.id = "1", .time = 5}};
  const std::map<std::string, std::string> names = {{"1", "Ada"}};
  const struct {
    std::span<const world::FriendScore> friends;
    std::optional<std::string_view> persona;
    std::optional<Scores> best;
  } cases[] = {
      {friends, std::nullopt, Scores{}},
      {{}, "Me", Scores{}},
      {friends, "Me", std::nullopt},
  };
  // Each case takes away one of the three inputs, and any one missing empties the rows and the
  // player's name.
  for (const auto& c : cases) {
    const auto boards = build_scoreboards(c.friends, names, c.persona, c.best);
    for (const auto& rows : boards.rows) EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(boards.player.empty());
  }
}

TEST(StatsTimeBreakdown, GroupsByNameSumsAndSortsByTime) {
  const CallTime entries[] = {
      {"robo_forward()", 300, 3U},         {"environment delay", 100, std::nullopt},
      {"robo_forward", 200, std::nullopt}, {"robo_turn(x)", 50, 1U},
      {"odd(", 100, std::nullopt},
  };
  // The name ends at the first "(", so both robo_forward entries join: 300 + 200 = 500 ms, with
  // the count 3 from the one that has it. Entries without a count show no "×", and the shortest
  // time comes first.
  EXPECT_EQ(time_breakdown(entries, "{} ms"),
            "\nrobo_turn × 1: 50 ms\nenvironment delay: 100 ms\nodd: 100 ms"
            "\nrobo_forward × 3: 500 ms");
  // No entries give an empty string, without the newline that starts each line.
  EXPECT_EQ(time_breakdown({}, "{} ms"), "");
  const CallTime one[] = {{"wait()", 7, std::nullopt}};
  EXPECT_EQ(time_breakdown(one, "{} мс"), "\nwait: 7 мс");
}

}  // namespace
}  // namespace tessarine::compute::stats
