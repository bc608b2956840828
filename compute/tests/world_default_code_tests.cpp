// The starting programs a new level record gives the robot: each parses and, played on the
// first stage of its level in the embedded document, runs to an end without a language error:
// they are first attempts the player finishes, not broken programs. Test thread and runtime
// threads.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "runner/level_runner.hpp"
#include "tessarine_compute/world/world.hpp"
#include "world/level_document.hpp"

namespace tessarine::compute::world {
namespace {

using robo_api::CodeableKind;
using runner::LevelRunResult;
using runner::run_level;
using runner::stage_line;
using runner::StageRunEnd;
using runner::StageRunReport;

std::string starting_program(const std::string& level_id) {
  std::ifstream in(std::string(TESSARINE_DEFAULT_CODE_DIR) + "/" + level_id + ".k",
                   std::ios::binary);
  EXPECT_TRUE(in.good()) << level_id;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Plays only the first stage: the runner stops at the first stage that does not succeed, and a
// starting program is not meant to succeed. A program that never ends (a loop that stops moving)
// is cut short by a small turn budget, as the player would stop it: the world and the programs
// go in lockstep, so that is some twenty thousand calls on any machine.
StageRunReport first_stage_run(const std::string& level_id) {
  auto levels = parse_levels(embedded_level_document());
  EXPECT_TRUE(levels.has_value());
  World world = World::create(1.0F);
  world.set_levels(std::move(*levels), 1920, 1080);
  EXPECT_NE(world.find_level(level_id), nullptr) << level_id;
  world.select_level(level_id, 1920, 1080);
  world.speed = k_max_world_speed;
  const LevelRunResult result = run_level(
      world, {{CodeableKind::Robot, starting_program(level_id)}}, {.turn_budget = 20'000});
  EXPECT_FALSE(result.stages.empty());
  return result.stages.empty() ? StageRunReport{} : result.stages.front();
}

TEST(DefaultCode, StartingProgramsRunTheirFirstStageToAnEnd) {
  // What each first attempt comes to on its first stage.
  const std::map<std::string, StageRunEnd> expected = {
      {"c434", StageRunEnd::Fell},        // steps over the edge it was told to look for
      {"8017", StageRunEnd::TurnBudget},  // scans on forever where the floor turns
      {"psw1", StageRunEnd::Stopped},     // switches the exit on and off again
      {"key1", StageRunEnd::Stopped},     // learns where the hidden exit is, then stops
      {"dir1", StageRunEnd::Stopped},     // reads the first direction and stops
  };
  for (const auto& [level_id, end] : expected) {
    const StageRunReport report = first_stage_run(level_id);
    EXPECT_EQ(report.number, 1U) << level_id;
    EXPECT_FALSE(report.dark) << level_id;
    EXPECT_EQ(report.end, end) << level_id << ": " << stage_line(report);
  }
}

}  // namespace
}  // namespace tessarine::compute::world
