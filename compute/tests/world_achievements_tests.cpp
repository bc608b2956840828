// Earned achievements: the finished rule, the gate of the second arc, the scan guard, the list
// order, optimized levels, and every achievement earned by the game's levels all finished.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fatal.hpp"
#include "tessarine_compute/world/achievements.hpp"
#include "world/level_document.hpp"
#include "world_test_support.hpp"

namespace tessarine::compute::world {
namespace {

using robo_api::CodeableKind;

// A level with only what achievements read: id, success, requirement, required levels.
Level level(std::string_view id, bool succeeded, std::vector<std::string> requires_ids = {}) {
  Level out;
  out.id = id;
  out.succeeded = succeeded;
  // The set is built even from an empty list, so a level that requires nothing holds an empty set
  // and not a null pointer.
  out.required_ids = std::make_shared<const LevelIdSet>(requires_ids.begin(), requires_ids.end());
  return out;
}

// A best record of a robot program `code` with the given scores.
UploadAwareCompletedInfo record(const SharedCodeMap& code, std::uint64_t time,
                                std::uint64_t solution, std::uint64_t run) {
  // The completion time stays at 0.0, so records made here differ only in their code and their
  // three scores.
  return {.code = code, .info = completion(0.0, time, solution, run)};
}

// Best scores whose time, solution and run records each win their own score.
BestScores optimized_scores() {
  // Time is 100 against 200 and 300, solution 10 against 20 and 30, run 50 against 80 and 90. Each
  // record is strictly lowest in its own score and the three programs differ; the failing cases of
  // IsOptimized start from these numbers and break one condition at a time.
  BestScores best;
  best.tu = record(robot_code("fast"), 100, 20, 90);
  best.solution = record(robot_code("short"), 200, 10, 80);
  best.run = record(robot_code("lean"), 300, 30, 50);
  return best;
}

Level optimized_level(std::string_view id) {
  Level out = level(id, true);
  out.best_scores = optimized_scores();
  return out;
}

// The order of the list is kept, so comparing the numbers also catches achievements that are
// misplaced, missing or repeated.
std::vector<std::uint8_t> bytes(const std::vector<Achievement>& earned) {
  std::vector<std::uint8_t> out;
  for (const Achievement a : earned) out.push_back(static_cast<std::uint8_t>(a));
  return out;
}

// Every level the achievements name, all finished, and three optimized levels.
std::vector<Level> finished_world() {
  // Positions matter, because the scan cases pick the current level by index: 0 is 8017, 1 is
  // 4b98, 7 is cab9 and 8 is the level that cab9 requires. A level inserted in front of these
  // would shift what those cases test.
  std::vector<Level> levels;
  for (const std::string_view id :
       {k_level_testing_grounds, k_level_gatehouse, k_level_melting_pot, k_level_launch_safety,
        k_level_the_maze, k_level_way_to_the_vault, k_level_pinball}) {
    levels.push_back(level(id, true));
  }
  // This level stays unsolved, yet the full world earns achievement 2: what counts for it is that
  // the levels it requires are finished.
  levels.push_back(level(k_level_leap_of_faith, false, {"9999"}));
  levels.push_back(level("9999", true));
  for (const std::string_view id : {"op01", "op02", "op03"}) levels.push_back(optimized_level(id));
  return levels;
}

// Replaces the level `id` in `levels`.
void set_level(std::vector<Level>& levels, Level replacement) {
  // The replacement takes over the old position, so indexes stay valid. If no level has its id,
  // the list is left as it was and nothing is added.
  for (Level& l : levels) {
    if (l.id == replacement.id) l = replacement;
  }
}

// A case gives the world, the index of the current level and whether its scan is running, then the
// achievements expected by number. Their order is not numeric: 8 and 9 come before 6 and 7, the
// two that depend on optimized levels.
TEST(Achievements, EarnedLists) {
  struct Case {
    std::string_view name;
    std::vector<Level> levels;
    std::size_t current = 0;
    bool scan_running = false;
    std::vector<std::uint8_t> earned;
  };
  std::vector<Level> unmet_requirement = {level(k_level_testing_grounds, true)};
  // A requirement that is present keeps the level unfinished whatever its value, so 8017 earns
  // nothing here although it succeeded.
  unmet_requirement[0].requirement = true;
  std::vector<Level> gate_closed = finished_world();
  set_level(gate_closed, level(k_level_gatehouse, false));
  std::vector<Level> four_optimized = finished_world();
  four_optimized.push_back(optimized_level("op04"));
  std::vector<Level> arc2_unsolved = finished_world();
  set_level(arc2_unsolved, level("9999", false));
  std::vector<Level> arc2_unknown = finished_world();
  // No level in the list is called zzzz. A required id that cannot be found counts as unfinished,
  // so achievement 2 is lost even though 9999 is finished.
  set_level(arc2_unknown, level(k_level_leap_of_faith, false, {"9999", "zzzz"}));
  std::vector<Level> without_leap = finished_world();
  std::erase_if(without_leap, [](const Level& l) { return l.id == k_level_leap_of_faith; });

  // With the scan running at index 8, level 9999 does not count as finished, so cab9's requirement
  // is open and 2 drops out. Index 99 lies past the end, the guard moves to index 0, and 0 drops
  // out instead. With the scan flag off, the index has no effect.
  const Case cases[] = {
      {"only 8017", {level(k_level_testing_grounds, true)}, 0, false, {0}},
      {"8017 with its requirement unmet", unmet_requirement, 0, false, {}},
      {"everything", finished_world(), 0, false, {0, 1, 2, 3, 4, 5, 8, 9, 6, 7}},
      {"4b98 gates 2-5, 8 and 9", gate_closed, 0, false, {0, 6, 7}},
      {"four optimized earn 6 and 7 once",
       four_optimized,
       0,
       false,
       {0, 1, 2, 3, 4, 5, 8, 9, 6, 7}},
      {"cab9 with nothing required",
       {level(k_level_gatehouse, true), level(k_level_leap_of_faith, false)},
       0,
       false,
       {1, 2}},
      {"cab9 requires an unsolved level", arc2_unsolved, 0, false, {0, 1, 3, 4, 5, 8, 9, 6, 7}},
      {"cab9 requires an unknown level", arc2_unknown, 0, false, {0, 1, 3, 4, 5, 8, 9, 6, 7}},
      {"no cab9", without_leap, 0, false, {0, 1, 3, 4, 5, 8, 9, 6, 7}},
      {"nothing", {level("aaaa", false)}, 0, false, {}},
      // The unlock scan of the current level (4b98, index 1) is running: it does not count yet.
      {"scan guard on 4b98", finished_world(), 1, true, {0, 6, 7}},
      {"scan guard on a level cab9 requires",
       finished_world(),
       8,
       true,
       {0, 1, 3, 4, 5, 8, 9, 6, 7}},
      {"scan guard falls on the first level past the end",
       finished_world(),
       99,
       true,
       {1, 2, 3, 4, 5, 8, 9, 6, 7}},
      {"scan finished", finished_world(), 1, false, {0, 1, 2, 3, 4, 5, 8, 9, 6, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bytes(earned_achievements(c.levels, c.current, c.scan_running)), c.earned);
  }
}

// The game's own levels, every one finished and the first three optimized, earn every
// achievement of the table once: a row that nothing earns fails here, named by its id.
TEST(Achievements, EveryLevelFinishedEarnsEachAchievementOnce) {
  auto parsed = parse_levels(embedded_level_document());
  ASSERT_TRUE(parsed) << parsed.error().message;
  std::vector<Level> levels = std::move(*parsed);
  // The loop that hands out optimized scores indexes the first three levels without a check of its
  // own.
  ASSERT_GE(levels.size(), 3U);
  for (Level& l : levels) {
    l.succeeded = true;
    // Success alone would not finish a level that the document gives a requirement.
    l.requirement.reset();
  }
  // Three optimized levels are needed to earn both 6 and 7; one or two earn only 6.
  for (std::size_t i = 0; i < 3; ++i) levels[i].best_scores = optimized_scores();
  const std::vector<Achievement> earned = earned_achievements(levels, 0, false);
  // The index serves both as enumerator value and as position in the id table, so the two must
  // keep the same order. Expecting a count of exactly 1 catches a repeated achievement as well as
  // a missing one.
  for (std::size_t i = 0; i < k_achievement_ids.size(); ++i) {
    EXPECT_EQ(std::ranges::count(earned, static_cast<Achievement>(i)), 1) << k_achievement_ids[i];
  }
}

TEST(Achievements, EachHasItsOwnServiceId) {
  std::set<std::string_view> ids;
  for (std::size_t i = 0; i < k_achievement_ids.size(); ++i) {
    const std::string_view id = achievement_id(static_cast<Achievement>(i));
    EXPECT_FALSE(id.empty());
    // The second member of the insert result is false when the id is already in the set, which is
    // how a duplicate shows.
    EXPECT_TRUE(ids.insert(id).second) << id;
  }
  // Two swapped ids would still be unique, so these two are also checked by their exact text.
  EXPECT_EQ(achievement_id(Achievement::DoTestingGrounds), "DO_TESTING_GROUNDS");
  EXPECT_EQ(achievement_id(Achievement::DoRoboPinball), "DO_ROBO_PINBALL");
}

TEST(Achievements, OneAndTwoOptimizedLevels) {
  std::vector<Level> levels = {level("aaaa", false), optimized_level("op01")};
  EXPECT_EQ(bytes(earned_achievements(levels, 0, false)), (std::vector<std::uint8_t>{6}));
  levels.push_back(optimized_level("op02"));
  EXPECT_EQ(bytes(earned_achievements(levels, 0, false)), (std::vector<std::uint8_t>{6}));
}

// At least one level is a precondition, even when no scan is running: an empty list raises
// FatalError and does not return an empty result.
TEST(Achievements, AWorldWithoutLevelsIsABrokenInvariant) {
  EXPECT_THROW((void)earned_achievements({}, 0, false), platform::FatalError);
}

TEST(Achievements, IsOptimized) {
  struct Case {
    std::string_view name;
    std::optional<BestScores> best;
    bool optimized;
  };
  const auto changed = [](auto change) {
    BestScores best = optimized_scores();
    change(best);
    return std::optional<BestScores>(best);
  };
  // Programs are compared by content, so equal text fails as a shared map does. A tie also loses
  // the win: once run's time is 100, tu's 100 is no longer strictly lowest. In the last case tu's
  // 250 is beaten by solution's 200.
  const Case cases[] = {
      {"no best scores", std::nullopt, false},
      {"three winners", optimized_scores(), true},
      {"shared map", changed([](BestScores& b) { b.run.code = b.tu.code; }), false},
      {"equal programs", changed([](BestScores& b) { b.solution.code = robot_code("fast"); }),
       false},
      {"equal programs of tu and run",
       changed([](BestScores& b) { b.run.code = robot_code("fast"); }), false},
      {"time tie", changed([](BestScores& b) { b.run.info = completion(0.0, 100, 30, 50); }),
       false},
      {"run tie", changed([](BestScores& b) { b.tu.info = completion(0.0, 100, 20, 50); }), false},
      {"solution tie", changed([](BestScores& b) { b.tu.info = completion(0.0, 100, 10, 90); }),
       false},
      {"time record slower",
       changed([](BestScores& b) { b.tu.info = completion(0.0, 250, 20, 90); }), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Level l = level("op01", true);
    l.best_scores = c.best;
    EXPECT_EQ(is_optimized(l), c.optimized);
  }
}

TEST(Achievements, FinishedMeansSucceededWithoutAPendingRequirement) {
  Level l = level(k_level_testing_grounds, true);
  EXPECT_TRUE(is_finished(l));
  // The value false is still a requirement that is present, so the level is pending; only an empty
  // optional clears it.
  l.requirement = false;
  EXPECT_FALSE(is_finished(l));
  l.requirement.reset();
  l.succeeded = false;
  EXPECT_FALSE(is_finished(l));
}

}  // namespace
}  // namespace tessarine::compute::world
