// Launchers turn by turn: the charge and its threshold, the overcharge and the extra cost of a
// throw, landings, falls, chained launchers and the move or call a throw interrupted. Test
// thread.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <utility>

#include "world/codeable/launcher.hpp"
#include "world_codeable_test_support.hpp"

namespace tessarine::compute::world {
namespace {

// One column: the start (0, -2) below a north launcher (0, -1) that lands on (0, 1).
constexpr std::string_view k_north = "n\nn\nn\n^\ns";
// The start (0, -1) below a south-east launcher (0, 0) whose landing (3, -1) is floor.
constexpr std::string_view k_south_east = "n n n \U0001F866 n n n\nn n n s n n n";
// The same launcher with nothing where it throws to.
constexpr std::string_view k_south_east_void = "n \U0001F866 n\nn s n";
// Two north launchers: (0, -2) throws onto (0, 0), which throws onto (0, 2).
constexpr std::string_view k_chained = "n\nn\nn\n^\nn\n^\ns";

// Plays turns, the first with `call`, until one reports an extra cost: the cost and the turns
// played.
std::pair<std::optional<unit_event::ExtraCost>, std::size_t> until_extra_cost(
    RobotDriver& driver, std::optional<PricedExternalCall> call, std::size_t limit = 2000) {
  for (std::size_t turn = 1; turn <= limit; ++turn) {
    for (const RobotEvent& event : driver.turn(turn == 1 ? std::move(call) : std::nullopt)) {
      if (const auto* cost = std::get_if<unit_event::ExtraCost>(&event)) {
        return {*cost, turn};
      }
    }
  }
  return {std::nullopt, limit};
}

// Walks onto the launcher ahead and turns left once: 725 time units of charge, 450 confirmed.
void charge_on_launcher(RobotDriver& driver) {
  ASSERT_TRUE(driver.play(robot_call("robo_forward()")).answer);
  EXPECT_EQ(driver.unit.launcher_charge, (LauncherCharge{game_function("robo_forward()"), 0}));
  ASSERT_TRUE(driver.play(robot_call("robo_left()")).answer);
  EXPECT_EQ(driver.unit.launcher_charge, (LauncherCharge{game_function("robo_left()"), 450}));
}

TEST(Launcher, LandingPositions) {
  EXPECT_EQ(landing_position({0, 1}, DownTileSide::North), (GridPos{0, 3}));
  EXPECT_EQ(landing_position({0, 1}, DownTileSide::SouthEast), (GridPos{3, 0}));
  EXPECT_EQ(landing_position({0, 1}, DownTileSide::SouthWest), (GridPos{-3, 0}));
}

TEST(Launcher, AScanPastTheThresholdThrowsTheRobotAndRestartsAfterTheFlight) {
  RobotDriver driver(k_north);
  charge_on_launcher(driver);
  const Vec2 before = driver.unit.pos;

  // 725 + 81 passes 805: the launch comes with the 81st time unit of the scan.
  const auto [cost, turns] = until_extra_cost(driver, robot_call("robo_scan()"));
  EXPECT_EQ(turns, 1U + 81U);
  EXPECT_EQ(cost, (unit_event::ExtraCost{true, 195 + 1000}));
  EXPECT_EQ(driver.unit.environmental_delays, std::vector<EnvironmentalDelay>{delay::Launch{195}});
  EXPECT_EQ(driver.unit.tile_key, (GridPos{0, 1}));
  EXPECT_FALSE(driver.unit.launcher_charge.has_value());
  EXPECT_FALSE(driver.unit.api_process.has_value());
  ASSERT_TRUE(driver.unit.moves.has_value());
  const MoveChain& flight = *driver.unit.moves;
  EXPECT_EQ(flight.reason, MoveReason::Launched);
  EXPECT_EQ(flight.max_time_use, 275U - 195U);
  EXPECT_FALSE(flight.has_api_output);
  EXPECT_FALSE(flight.fall_after);
  ASSERT_EQ(flight.moves.size(), 2U);
  const Vec2 landing{before.x, before.y + 2 * k_tile_height};
  EXPECT_EQ(flight.moves[0].time, 600U);
  EXPECT_EQ(flight.moves[0].easing, &common::ease_sine_out_f32);
  expect_near(flight.moves[0].destination, {landing.x, landing.y + 0.415F});
  EXPECT_EQ(flight.moves[1].time, 400U);
  EXPECT_EQ(flight.moves[1].easing, &common::ease_sine_in_f32);
  expect_near(flight.moves[1].destination, landing);

  // The scan's next piece lets the flight finish; the rest goes to the scan, which starts
  // anew on the landing tile (facing the void to the north-west) and is answered after the flight.
  const auto answered = driver.play(piece("robo_scan()", 1195, 275));
  EXPECT_EQ(answered.answer->answer, ok(-1));
  EXPECT_EQ(answered.answer->label.view(), "robo_scan()");
  EXPECT_FALSE(driver.unit.fallen);
  expect_near(driver.unit.pos, pose_at({0, 1}, Facing::NorthWest));
}

TEST(Launcher, AChargeOfExactlyTheThresholdDoesNotLaunch) {
  RobotDriver driver(k_north);
  charge_on_launcher(driver);
  const auto [none, idle] = until_extra_cost(driver, piece("robo_scan()", 80), 200);
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(driver.unit.api_process->done, 80.0);
  // One more time unit makes 806; the scan was not granted its whole price, so it does not fit.
  const auto [cost, turns] = until_extra_cost(driver, piece("robo_scan()", 1, 80));
  EXPECT_EQ(turns, 2U);
  EXPECT_EQ(cost, (unit_event::ExtraCost{false, 1195}));
}

TEST(Launcher, AnInterruptedLeftContinuesAfterTheLanding) {
  RobotDriver driver(k_south_east);
  charge_on_launcher(driver);
  const auto [cost, turns] = until_extra_cost(driver, robot_call("robo_left()"));
  // A pending move is not overcharge: the throw costs its flight only.
  EXPECT_EQ(cost, (unit_event::ExtraCost{true, 1000}));
  EXPECT_EQ(driver.unit.environmental_delays, std::vector<EnvironmentalDelay>{delay::Launch{0}});
  EXPECT_EQ(driver.unit.tile_key, (GridPos{3, -1}));
  const MoveChain& flight = *driver.unit.moves;
  ASSERT_EQ(flight.moves.size(), 4U);
  EXPECT_EQ(flight.moves[0].time + flight.moves[1].time + flight.moves[2].time, 1000U);
  EXPECT_EQ(flight.moves[3].time, 275U - 80U);  // the left had played 80 time units
  EXPECT_TRUE(flight.has_api_output);

  const auto answered = driver.play(piece("robo_left()", 1000, 275));
  EXPECT_EQ(answered.answer->answer, ok(0));
  // The whole call took its price and the throw's extra cost, to the turn.
  EXPECT_EQ(turns + answered.turns, 1U + 275U + 1000U);
  EXPECT_EQ(driver.unit.facing, Facing::South);
  expect_near(driver.unit.pos, pose_at({3, -1}, Facing::South));
}

TEST(Launcher, AThrowIntoTheVoidFallsWhereItLands) {
  RobotDriver driver(k_south_east_void);
  charge_on_launcher(driver);
  const auto [cost, turns] = until_extra_cost(driver, robot_call("robo_left()"));
  EXPECT_EQ(cost, (unit_event::ExtraCost{true, 1000}));
  EXPECT_EQ(driver.unit.tile_key, (GridPos{0, 0}));  // still the launcher's
  EXPECT_FALSE(driver.unit.launcher_charge.has_value());
  EXPECT_TRUE(driver.unit.environmental_delays.empty());
  const Vec2 start = driver.unit.moves->start;
  EXPECT_EQ(driver.unit.moves->moves.size(), 3U);  // the rest of the left is dropped
  EXPECT_TRUE(driver.unit.moves->fall_after);

  const auto answered = driver.play(piece("robo_left()", 1000, 275));
  EXPECT_EQ(answered.answer->answer, failed("Robot fell"));
  EXPECT_EQ(answered.events.back(), RobotEvent(unit_event::StageOutcome{StageOutcome::Fell}));
  EXPECT_TRUE(driver.unit.fallen);
  expect_near(driver.unit.pos, {start.x + 3 * k_tile_width, start.y - k_tile_height});
}

TEST(Launcher, LandingOnALauncherCarriesTheInterruptedMovesExcessCharge) {
  RobotDriver driver(k_chained);
  charge_on_launcher(driver);
  (void)driver.turn(robot_call("robo_left()"));
  // As if earlier calls had left 630 time units of charge: the left then passes the threshold
  // by 100 at its end.
  driver.unit.launcher_charge->confirmed_charge = 630;
  const auto [cost, turns] = until_extra_cost(driver, std::nullopt);
  EXPECT_EQ(turns, 176U);
  EXPECT_EQ(cost, (unit_event::ExtraCost{true, 1000}));
  EXPECT_EQ(driver.unit.tile_key, (GridPos{0, 0}));
  EXPECT_EQ(driver.unit.launcher_charge, (LauncherCharge{std::nullopt, 100}));

  // The flight does not charge the new launcher; the carried charge waits for the next call.
  const auto answered = driver.play(piece("robo_left()", 1000, 275));
  EXPECT_EQ(answered.answer->answer, ok(0));
  EXPECT_EQ(driver.unit.launcher_charge, (LauncherCharge{std::nullopt, 100}));
  ASSERT_TRUE(driver.play(robot_call("robo_left()")).answer);
  EXPECT_EQ(driver.unit.launcher_charge, (LauncherCharge{game_function("robo_left()"), 100}));
}

}  // namespace
}  // namespace tessarine::compute::world
