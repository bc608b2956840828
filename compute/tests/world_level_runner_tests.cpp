// The headless level runner: real programs on their runtime threads, the editor's pending calls
// and the world step together, as the game plays a level. Also run under ThreadSanitizer.
// Test thread and runtime threads.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runner/level_runner.hpp"
#include "tessarine_compute/world/world.hpp"
#include "world_step_test_support.hpp"

namespace tessarine::compute::world {
namespace {

using robo_api::CodeableKind;
using runner::closing_line;
using runner::LevelRunResult;
using runner::run_level;
using runner::stage_line;
using runner::StageRunReport;

World fast_world(Level level) {
  World world = world_with(std::move(level));
  world.speed = k_max_world_speed;
  return world;
}

std::vector<std::string> lines_of(const LevelRunResult& result) {
  std::vector<std::string> lines;
  for (const StageRunReport& stage : result.stages) lines.push_back(stage_line(stage));
  lines.push_back(closing_line(result));
  return lines;
}

TEST(LevelRunner, TheProbeRelaysValuesThatTheRobotReceivesInOrder) {
  World world = fast_world(test_level(
      "aaaa", {"x\ns"}, {}, {"robo_forward()", "probo_forward()", "transmit(vv)", "receive(v)"}));
  const std::map<CodeableKind, std::string> programs = {
      {CodeableKind::Robot,
       "var got = 0\nvar order = 0\nwhile got < 30\n    var value = receive(4)\n    if value > "
       "-20000\n        if value is got\n            order += 1\n        got += 1\nif order is "
       "30\n    robo_forward()\n"},
      {CodeableKind::Probe,
       "var sent = 0\nwhile sent < 30\n    transmit(4, sent)\n    sent += 1\n"},
  };
  const LevelRunResult result = run_level(world, programs);
  ASSERT_EQ(lines_of(result).front(), "stage 1: Success");
  ASSERT_TRUE(result.solved);
  EXPECT_GE(result.barriers, 30U);
  // The robot's time counts its receives and its move; the probe's calls cost it nothing.
  const auto& robot = world.current().completed_info->stats->at(CodeableKind::Robot);
  const auto receives = robot.call_stats.at(*robo_api::api_by_signature_text("receive(v)"));
  EXPECT_GE(receives, 30U);
  EXPECT_EQ(result.solved->time,
            450 + receives * robo_api::price_table(CodeableKind::Robot)
                                 .at(*robo_api::api_by_signature_text("receive(v)")));
}

TEST(LevelRunner, AStageLeftUndecidedByEveryProgramIsStopped) {
  World world = fast_world(test_level("aaaa", {"n s n"}, {}, {"robo_left()", "robo_forward()"}));
  const LevelRunResult result =
      run_level(world, {{CodeableKind::Robot, "robo_left()\nrobo_left()\n"}});
  EXPECT_EQ(lines_of(result), (std::vector<std::string>{"stage 1: Stopped", "not solved"}));
}

TEST(LevelRunner, ARunThatNeverEndsRunsOutOfTurns) {
  World world = fast_world(test_level("aaaa", {"n s n"}, {}, {"robo_left()"}));
  const LevelRunResult result =
      run_level(world, {{CodeableKind::Robot, "loop\n    robo_left()\n"}}, {.turn_budget = 2000});
  EXPECT_EQ(lines_of(result),
            (std::vector<std::string>{"stage 1: Stopped (turn budget)", "not solved"}));
  EXPECT_EQ(result.turns, 2000U);
}

TEST(LevelRunner, EveryStageStartsFreshRunsAndAFailureEndsThePlay) {
  World world = fast_world(test_level("aaaa", {"x\ns", "n s n"}, {"x\ns"}, {"robo_forward()"}));
  const LevelRunResult result = run_level(world, {{CodeableKind::Robot, "robo_forward()\n"}});
  EXPECT_EQ(lines_of(result),
            (std::vector<std::string>{"stage 1: Success", "stage 2: Fell", "not solved"}));
}

}  // namespace
}  // namespace tessarine::compute::world
