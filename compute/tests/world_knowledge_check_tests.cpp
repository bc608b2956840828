// The knowledge check of a traced stage run: programs played by the headless runner on small
// stages, and the moves the check finds that their answers had not proved safe. Test thread and
// runtime threads.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/knowledge_check.hpp"
#include "runner/level_runner.hpp"
#include "tessarine_compute/world/world.hpp"
#include "world_step_test_support.hpp"

namespace tessarine::compute::world {
namespace {

using robo_api::CodeableKind;
using runner::LevelRunResult;
using runner::RobotTraceEntry;
using runner::unproven_moves;

// Plays a program on a one-stage level with every robot function and returns the moves of its
// run that the check finds unproven.
std::vector<std::string> unproven(std::string_view stage, const std::string& program) {
  World world = world_with(test_level(
      "aaaa", {stage}, {},
      {"robo_left()", "robo_forward()", "robo_scan()", "robo_location()", "robo_forward_location()",
       "robo_use()", "robo_detect_adjacent()", "robo_detect_3()"}));
  world.speed = k_max_world_speed;
  const LevelRunResult result =
      runner::run_level(world, {{CodeableKind::Robot, program}}, {.trace = true});
  EXPECT_EQ(result.stages.size(), 1U);
  if (result.stages.empty()) return {"no stage run"};
  return unproven_moves(*world.current().stages.front(), result.stages.front().robot);
}

// Whether every line starts with the matching expected beginning.
bool starts_alike(const std::vector<std::string>& lines, const std::vector<std::string>& starts) {
  if (lines.size() != starts.size()) return false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with(starts[i])) return false;
  }
  return true;
}

// An unreadable tile north of the start, which faces north; the sides south-east and
// south-west are gaps.
constexpr std::string_view k_unreadable_ahead = "?\ns";
// The start west of a north launcher; the launcher throws onto the second of two floor tiles
// beyond a gap north of the start.
constexpr std::string_view k_launcher_east = ". n\n. n\ns ^";
// The start east of a north launcher, which throws onto the second of two floor tiles beyond a
// gap; west of the launcher two floor tiles.
constexpr std::string_view k_launcher_between = ". . n\n. . n\nn n ^ s";
// Nothing north of the start, which faces north.
constexpr std::string_view k_gap_ahead = ".\ns";
// The start west of a north launcher whose landing has no tile.
constexpr std::string_view k_launcher_into_nothing = "s ^";
// A row: the start, a location store, and the unreadable tile the store names.
constexpr std::string_view k_named_tile = "s ka ?a";
// Waits on a launcher until it has thrown the robot.
constexpr std::string_view k_ride =
    "var at = robo_location()\nwhile robo_location() is at\n    at = at\n";

struct Case {
  std::string_view name;
  std::string_view stage;
  std::string program;
  std::vector<std::string> unproven;  // the beginnings of the lines expected
};

TEST(KnowledgeCheck, FindsEveryMoveOntoGroundTheAnswersHadNotProvedFloor) {
  const std::vector<Case> cases = {
      {"AStepWithoutLooking",
       k_unreadable_ahead,
       "robo_forward()\n",
       {"step from (0, -1) onto (0, 0) after 0 answers"}},
      // The scan cannot read the tile; the count of one with both other sides seen as gaps
      // proves it floor.
      {"AStepTheCountSettles",
       k_unreadable_ahead,
       "robo_scan()\nrobo_left()\nrobo_scan()\nrobo_left()\nrobo_scan()\nrobo_left()\n"
       "robo_detect_adjacent()\nrobo_forward()\n",
       {}},
      // A count of one alone leaves all three sides open.
      {"AStepACountLeavesOpen",
       k_unreadable_ahead,
       "robo_detect_adjacent()\nrobo_forward()\n",
       {"step from (0, -1) onto (0, 0) after 1 answers"}},
      {"AStepOntoAScannedTile", "n\ns", "robo_scan()\nrobo_forward()\n", {}},
      // The robot falls where it stands; the place it stepped onto is what the check weighs.
      {"AStepIntoNothing",
       k_gap_ahead,
       "robo_forward()\n",
       {"step from (0, -1) onto (0, 0) after 0 answers"}},
      {"AStepIntoAScannedGap",
       k_gap_ahead,
       "robo_scan()\nrobo_forward()\n",
       {"step from (0, -1) onto (0, 0) after 1 answers"}},
      // The throw flies from the launcher, whose tile the robot keeps until it falls.
      {"AThrowIntoNothing",
       k_launcher_into_nothing,
       "robo_left()\nrobo_left()\nrobo_forward()\n" + std::string(k_ride),
       {"step from (-1, 0) onto (0, 0) after 2 answers", "throw from (0, 0) onto (0, 2)"}},
      {"AThrowOntoALandingNeverLookedAt",
       k_launcher_east,
       "robo_left()\nrobo_left()\nrobo_forward()\n" + std::string(k_ride),
       {"step from (-1, -1) onto (0, -1) after 2 answers", "throw from (0, -1) onto (0, 1)"}},
      // The scan shows the first place of the detector's path a gap, so its count of two proves
      // the other two, the landing among them, floor; the scan on the launcher proves it.
      {"AThrowOntoASettledLanding",
       k_launcher_east,
       "robo_scan()\nrobo_detect_3()\nrobo_left()\nrobo_left()\nrobo_scan()\nrobo_forward()\n" +
           std::string(k_ride),
       {}},
      // Stepping onto a launcher with neither its landing nor a side to leave by proved: the
      // scan on it and the step off land on proved floor, but had the scan shown a gap the robot
      // could only have stayed and been thrown.
      {"APeekFromALauncher",
       k_launcher_between,
       "robo_left()\nrobo_scan()\nrobo_forward()\nif robo_scan() > 0\n    robo_forward()\n",
       {"step from (1, -1) onto the launcher (0, -1) with neither its landing (0, 1) nor a way "
        "off proved after 2 answers"}},
      // The detector's count of three proves the side the robot leaves the launcher by floor
      // before it steps on.
      {"ACrossingOverALauncher",
       k_launcher_between,
       "robo_left()\nrobo_scan()\nif robo_detect_3() is 3\n    robo_forward()\n    "
       "robo_forward()\n",
       {}},
      {"AStepOntoTheTileAStoreNamed",
       k_named_tile,
       "robo_left()\nrobo_left()\nrobo_scan()\nrobo_forward()\nvar named = robo_use()\n"
       "robo_left()\nif robo_forward_location() is named\n    robo_forward()\n",
       {}},
      {"AStepOntoAnUnreadableTileNoStoreNamed",
       k_named_tile,
       "robo_left()\nrobo_left()\nrobo_scan()\nrobo_forward()\nrobo_left()\nrobo_forward()\n",
       {"step from (0, 0) onto (1, 0) after 5 answers"}},
  };
  for (const Case& each : cases) {
    const std::vector<std::string> found = unproven(each.stage, each.program);
    EXPECT_TRUE(starts_alike(found, each.unproven))
        << each.name << ": " << testing::PrintToString(found);
  }
}

TEST(KnowledgeCheck, TheTraceHoldsTheRobotsAnswersStepsAndThrowsInOrder) {
  World world = world_with(test_level("aaaa", {k_launcher_east}, {},
                                      {"robo_left()", "robo_forward()", "robo_location()"}));
  world.speed = k_max_world_speed;
  const LevelRunResult result = runner::run_level(
      world,
      {{CodeableKind::Robot, "robo_left()\nrobo_left()\nrobo_forward()\n" + std::string(k_ride)}},
      {.trace = true});
  ASSERT_EQ(result.stages.size(), 1U);
  std::vector<RobotTraceEntry::Kind> moves;
  for (const RobotTraceEntry& entry : result.stages.front().robot) {
    if (entry.kind != RobotTraceEntry::Kind::Answer) moves.push_back(entry.kind);
  }
  EXPECT_EQ(moves, (std::vector{RobotTraceEntry::Kind::Step, RobotTraceEntry::Kind::Throw}));
  const RobotTraceEntry& last = result.stages.front().robot.back();
  EXPECT_EQ(last.kind, RobotTraceEntry::Kind::Answer);
  EXPECT_EQ(last.signature, "robo_location()");
  EXPECT_EQ(last.tile, (GridPos{0, 1}));
}

}  // namespace
}  // namespace tessarine::compute::world
