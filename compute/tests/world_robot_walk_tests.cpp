// Random walks of the robot over the stages of a sample level document: after every
// answered move the robot stands in its place on a tile, facing one of the tile's sides, or has
// fallen or left through an exit, and each call took exactly the time granted to it. Test
// thread.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "world/level_document.hpp"
#include "world_codeable_test_support.hpp"

namespace tessarine::compute::world {
namespace {

// What one call of a walk came to.
struct WalkStep {
  std::optional<unit_event::ApiCallFinished> answer;
  std::optional<StageOutcome> outcome;
  std::uint64_t granted = 0;  // the call's price and extra cost, granted in full
  std::size_t turns = 0;      // turns from the hand-over to the answer
};

// Plays one call as a lone unit's barriers grant it: its whole price, and after an extra cost
// that fits, the extra cost in the next barrier.
WalkStep walk_step(RobotDriver& driver, std::string_view signature) {
  const std::uint64_t price = robot_price(game_function(signature));
  WalkStep step;
  step.granted = price;
  std::optional<PricedExternalCall> next = piece(signature, price);
  for (std::size_t turn = 0; turn < 100000 && !step.answer; ++turn) {
    const std::vector<RobotEvent> events = driver.turn(std::move(next));
    next.reset();
    step.turns = turn;
    for (const RobotEvent& event : events) {
      if (const auto* cost = std::get_if<unit_event::ExtraCost>(&event); cost && cost->fits) {
        next = piece(signature, price + cost->amount - step.granted, step.granted);
        step.granted = price + cost->amount;
      } else if (const auto* finished = std::get_if<unit_event::ApiCallFinished>(&event)) {
        step.answer = *finished;
      } else if (const auto* outcome = std::get_if<unit_event::StageOutcome>(&event)) {
        step.outcome = outcome->outcome;
      }
    }
  }
  return step;
}

bool faces_a_side_of(const TriangleTile& tile, Facing facing) {
  const bool down_side =
      facing == Facing::North || facing == Facing::SouthEast || facing == Facing::SouthWest;
  return down_side == tile.point_down;
}

// A small document with every tile kind, a launcher among them.
std::string sample_document() {
  std::ifstream in(std::string(TESSARINE_LEVEL_FIXTURES) + "/sample_levels.txt", std::ios::binary);
  EXPECT_TRUE(in.good());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<SharedStage> document_stages() {
  auto levels = parse_levels(sample_document());
  EXPECT_TRUE(levels.has_value());
  std::vector<SharedStage> stages;
  for (const Level& level : levels.value_or(std::vector<Level>{})) {
    stages.insert(stages.end(), level.stages.begin(), level.stages.end());
    stages.insert(stages.end(), level.dark_stages.begin(), level.dark_stages.end());
  }
  return stages;
}

TEST(RobotWalk, EveryAnsweredMoveEndsInPlaceAndTakesItsGrant) {
  const std::vector<SharedStage> stages = document_stages();
  ASSERT_FALSE(stages.empty());
  std::mt19937_64 random(0x7e55a41e);
  constexpr std::array<double, 4> k_steps = {1.0, 1.0, 7.0, 60.0};
  std::size_t answered_moves = 0;
  std::size_t launches = 0;
  for (int walk = 0; walk < 400; ++walk) {
    const SharedStage& stage = stages[random() % stages.size()];
    RobotDriver driver(stage);
    driver.units_per_turn = k_steps[random() % k_steps.size()];
    for (int call = 0; call < 20; ++call) {
      const std::string_view signature = random() % 2 == 0 ? "robo_forward()" : "robo_left()";
      SCOPED_TRACE(testing::Message()
                   << "walk " << walk << " call " << call << " " << signature << " at "
                   << driver.unit.tile_key.x << "," << driver.unit.tile_key.y);
      const WalkStep step = walk_step(driver, signature);
      ASSERT_TRUE(step.answer.has_value());
      launches += step.granted > robot_price(game_function(signature)) ? 1 : 0;
      if (step.outcome == StageOutcome::Fell) {
        EXPECT_TRUE(driver.unit.fallen);
        EXPECT_EQ(step.answer->answer, failed("Robot fell"));
        break;
      }
      if (step.outcome == StageOutcome::Success) {
        const TriangleTile* exit = tile_at(*stage, driver.unit.tile_key);
        ASSERT_NE(exit, nullptr);
        EXPECT_TRUE(is_powered_exit(*stage, *exit));
        break;
      }
      ASSERT_EQ(step.answer->answer, ok(0));
      ++answered_moves;
      const TriangleTile* tile = tile_at(*stage, driver.unit.tile_key);
      ASSERT_NE(tile, nullptr);
      EXPECT_FALSE(is_absent(*tile));
      EXPECT_TRUE(faces_a_side_of(*tile, driver.unit.facing));
      expect_near(driver.unit.pos, robot_pose(tile->pos, driver.unit.facing, tile->level_offset));
      EXPECT_FALSE(driver.unit.moves.has_value());
      if (driver.units_per_turn == 1.0) {
        EXPECT_EQ(step.turns, step.granted);
      }
    }
  }
  // The walks reach far enough to exercise moves and the document's launcher.
  EXPECT_GT(answered_moves, 1000U);
  EXPECT_GT(launches, 0U);
}

}  // namespace
}  // namespace tessarine::compute::world
