// The robot turn by turn at fixed time steps: its records and timing, poses after moves, the
// answers of its game functions with their flags, labels and extra costs, partial grants, the
// exit and falls, and the protocol failures. Test thread.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "world_codeable_test_support.hpp"

namespace tessarine::compute::world {
namespace {

using kestrel::Value;

// Rows y = 0 and y = -1; the robot starts on the point-down tile (0, -1) facing North, below
// the point-up tile (0, 0).
constexpr std::string_view k_two_rows = "n n n\nn s n";
// The same with an open exit on the point-down tile (1, 0).
constexpr std::string_view k_two_rows_exit = "n n x\nn s n";

constexpr GridPos k_start{0, -1};

float distance(Vec2 a, Vec2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// The robot stands 0.332 north of its tile's centre (0.747 against 0.415), towards the side it
// faces. The countdown is already set on creation, so a new robot cannot move at once.
TEST(RobotRecords, NewRobotStandsOnItsStartAndMaterialises) {
  const Bot bot = Bot::create(shared_stage(k_two_rows));
  EXPECT_EQ(bot.pos, (Vec2{0.0F, -k_tile_height + 0.747F}));
  EXPECT_EQ(bot.tile_key, k_start);
  EXPECT_EQ(bot.facing, Facing::North);
  EXPECT_EQ(bot.teleport, TELEPORT_SECONDS);
  EXPECT_FALSE(bot.launcher_charge.has_value());
}

struct TeleportCase {
  std::uint8_t speed;
  double seconds;  // real time until the robot moves
};

class RobotTeleport : public testing::TestWithParam<TeleportCase> {};

// Calls the step function directly instead of going through the driver, so that real time and
// speed can be chosen freely for each turn.
TEST_P(RobotTeleport, NoProgressUntilTheCountdownHasRunOut) {
  Bot bot = Bot::create(shared_stage(k_two_rows));
  const std::uint8_t speed = GetParam().speed;
  // The call arrives in a turn without time, so the robot has a move waiting from the start.
  const auto left = robot_call("robo_left()");
  (void)robot_external_call(bot, 0.0, speed, &left, false, {});
  const double dt = 0.005;
  std::size_t turns = 0;
  // A bound of 1000 turns, or 5 seconds, ends the loop even if the countdown never does. The time
  // check below then fails instead of the test hanging.
  while (turns < 1000) {
    (void)robot_external_call(bot, dt, speed, nullptr, false, {});
    ++turns;
    if (!bot.teleport) {
      break;
    }
    // Reached only while the countdown is still set, because the turn that clears it leaves the
    // loop first.
    ASSERT_EQ(bot.moves->moved, 0.0);
  }
  // For 0.55 seconds about 110 turns are expected. The tolerance of one and a half turns covers
  // rounding in the summed steps, and also speed 5, where the countdown of 0 still takes one turn
  // to clear.
  EXPECT_NEAR(static_cast<double>(turns) * dt, GetParam().seconds, 1.5 * dt);
  // The turn in which the countdown ends already moves the robot (at speed 0 nothing moves).
  EXPECT_EQ(bot.moves->moved > 0.0, speed > 0);
}

INSTANTIATE_TEST_SUITE_P(Speeds, RobotTeleport,
                         testing::Values(TeleportCase{0, 0.55}, TeleportCase{1, 0.55},
                                         TeleportCase{3, 0.55}, TeleportCase{4, 0.275},
                                         TeleportCase{5, 0.0}));

// A reset without a move before it must not start a new countdown. After a single left it does,
// and the robot faces North again.
TEST(RobotRecords, ResetTeleportsOnlyARobotThatMoved) {
  RobotDriver driver(k_two_rows);
  driver.unit.reset_to_start();
  EXPECT_FALSE(driver.unit.teleport.has_value());
  ASSERT_TRUE(driver.play(robot_call("robo_left()")).answer);
  driver.unit.reset_to_start();
  EXPECT_EQ(driver.unit.teleport, TELEPORT_SECONDS);
  EXPECT_EQ(driver.unit.facing, Facing::North);
}

// The charge pairs the pending call, if there is one, with the charge already confirmed. The last
// two fields are the expected results.
struct ChargeCase {
  std::string_view name;
  LauncherCharge charge;
  // When set, it counts in place of the pending call's full price.
  std::optional<std::uint64_t> progress;
  // Leaves the confirmed part out, so that only the pending call fills the meter.
  bool without_confirmed;
  float fraction;
  std::uint64_t overcharge;
};

// The meter adds the pending call to the confirmed charge and stops at 1. For the first case that
// is 450 + 275 = 725 of 805. With a progress of 100 it is 550, and without the confirmed part just
// 100.
TEST(RobotRecords, LauncherChargeMeterAndOvercharge) {
  const robo_api::Api left = game_function("robo_left()");
  const robo_api::Api scan = game_function("robo_scan()");
  const robo_api::Api forward = game_function("robo_forward()");
  const ChargeCase cases[] = {
      {"left pending", {left, 450}, std::nullopt, false, 725.0F / 805.0F, 0},
      {"full", {left, 900}, std::nullopt, false, 1.0F, 95},
      {"progress replaces the price", {left, 450}, 100, false, 550.0F / 805.0F, 0},
      {"without confirmed", {left, 450}, 100, true, 100.0F / 805.0F, 0},
      {"scan pending", {scan, 725}, std::nullopt, false, 1.0F, 195},
      {"moves are not counted", {forward, 725}, std::nullopt, false, 1.0F, 0},
      {"nothing pending", {std::nullopt, 0}, std::nullopt, false, 0.0F, 0},
  };
  EXPECT_EQ(LAUNCH_CHARGE, 805U);
  for (const ChargeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(c.charge.fraction(c.progress, c.without_confirmed), c.fraction);
    // Overcharge counts a pending scan but not a pending move. The scan gives 725 + 275 - 805 =
    // 195, while the left with 900 confirmed gives only 900 - 805 = 95. The forward stays at 0
    // although its meter is full.
    EXPECT_EQ(c.charge.overcharge(), c.overcharge);
  }
}

TEST(RobotTiming, ForwardWalksTwoEqualLegsThroughTheBendPoint) {
  RobotDriver driver(k_two_rows);
  const Vec2 from = driver.unit.pos;
  (void)driver.turn(robot_call("robo_forward()"));
  ASSERT_TRUE(driver.unit.moves.has_value());
  // A copy, because the robot drops its chain when the move ends and the legs are compared after
  // that.
  const MoveChain chain = *driver.unit.moves;
  EXPECT_EQ(driver.unit.tile_key, (GridPos{0, 0}));  // changed at the start of the move
  EXPECT_EQ(driver.unit.facing, Facing::NorthEast);
  ASSERT_EQ(chain.moves.size(), 2U);
  // The forward's 450 units are halved. Legs of equal length and equal time keep the pace the same
  // through the bend.
  EXPECT_EQ(chain.moves[0].time, 225U);
  EXPECT_EQ(chain.moves[1].time, 225U);
  const Vec2 bend = chain.moves[0].destination;
  const Vec2 to = pose_at({0, 0}, Facing::NorthEast);
  EXPECT_EQ(chain.moves[1].destination, to);
  // P lies straight ahead of the tile centre and as far from the start as from the end.
  EXPECT_EQ(bend.x, 0.0F);
  EXPECT_GT(bend.y, from.y);
  EXPECT_NEAR(distance(bend, from), distance(bend, to), 1e-5);

  (void)driver.idle(225);
  // Exact equality holds here: at the end of a leg the position is the leg's destination itself.
  EXPECT_EQ(driver.unit.pos, bend);
  const auto answered = driver.play(std::nullopt);
  // No extra turn this time, since the call was handed over before the first leg.
  EXPECT_EQ(answered.turns, 225U);
  EXPECT_EQ(answered.answer->answer, ok(0));
  EXPECT_FALSE(answered.answer->label.has_value());
  EXPECT_EQ(driver.unit.pos, to);
}

TEST(RobotTiming, ForwardWithoutABendPointGoesStraightInOneLeg) {
  RobotDriver driver(k_two_rows);
  // At its tile's centre the robot has no direction to leave in, so no bend point exists.
  driver.unit.pos = {0.0F, -k_tile_height + 0.415F};
  (void)driver.turn(robot_call("robo_forward()"));
  const Vec2 to = pose_at({0, 0}, Facing::NorthEast);
  // Without a bend the whole 450 units go into a single leg, so the price of the move stays the
  // same.
  ASSERT_EQ(driver.unit.moves->moves.size(), 1U);
  EXPECT_EQ(driver.unit.moves->moves[0], (Move{to, 450}));
  (void)driver.idle(225);
  // Guards against a division by a zero length: a direction taken from the centre to itself would
  // otherwise turn the position into NaN.
  EXPECT_TRUE(std::isfinite(driver.unit.pos.x) && std::isfinite(driver.unit.pos.y));
  EXPECT_EQ(driver.play(std::nullopt).answer->answer, ok(0));
  EXPECT_EQ(driver.unit.pos, to);
}

// A grant may end in the middle of a leg. The robot then waits at that point, and the next piece
// continues from there instead of starting the leg again.
TEST(RobotTiming, ChainStopsAtItsGrantAndFinishesWithTheNextPiece) {
  RobotDriver driver(k_two_rows);
  const auto first = driver.play(piece("robo_forward()", 300), 400);
  EXPECT_FALSE(first.answer.has_value());
  // A reference is enough here, because the chain is still unfinished while it is read. The next
  // piece ends the chain, so it must not be used after that.
  const MoveChain& chain = *driver.unit.moves;
  EXPECT_EQ(chain.moved, 300.0);
  const Vec2 bend = chain.moves[0].destination;
  const Vec2 to = chain.moves[1].destination;
  // Of the 300 units granted, 225 go to the first leg. The remaining 75 cover a third of the
  // second.
  const float fraction = 75.0F / 225.0F;
  expect_near(driver.unit.pos,
              {bend.x + (to.x - bend.x) * fraction, bend.y + (to.y - bend.y) * fraction});

  const auto rest = driver.play(piece("robo_forward()", 150, 300));
  EXPECT_EQ(rest.answer->answer, ok(0));
  EXPECT_EQ(rest.turns, 1U + 150U);  // the turn the piece arrives in, then 150 time units
}

// A chain without legs has no destination to walk to. It must still end and answer, without
// reaching for a first leg that is not there.
TEST(RobotTiming, AnEmptyChainEndsOnTheNextTurn) {
  RobotDriver driver(k_two_rows);
  driver.unit.moves = MoveChain{MoveReason::ApiCallLeft, driver.unit.pos, {}, 0.0, true, false, 0};
  const auto answered = driver.play(std::nullopt, 1);
  EXPECT_EQ(answered.answer->answer, ok(0));
}

TEST(RobotTiming, ACallEndsInTheTurnItsWholeDelayIsDone) {
  for (const double step : {1.0, 7.0, 400.0, 999.0}) {
    SCOPED_TRACE(step);
    RobotDriver driver(k_two_rows);
    driver.units_per_turn = step;
    const auto answered = driver.play(robot_call("robo_use()"));
    // The call's 400 units are rounded up to whole turns. Steps of 7 need 58 turns plus the one
    // that hands over the call, and a step of 999 still needs one full turn after it.
    EXPECT_EQ(answered.turns, 1 + static_cast<std::size_t>(std::ceil(400.0 / step)));
    EXPECT_EQ(answered.answer->answer, ok(0));
    EXPECT_EQ(answered.answer->label.view(), "robo_use()");
  }
}

struct PoseCase {
  std::string_view name;
  std::vector<std::string_view> calls;
  GridPos tile;
  Facing facing;
};

// A left turns the robot a third of a circle to the left and keeps its tile. A forward crosses the
// side it faces and leaves it turned 60 degrees to the right, for example from North to NorthEast.
TEST(RobotMoves, PosesAfterForwardAndLeft) {
  const PoseCase cases[] = {
      {"left", {"robo_left()"}, k_start, Facing::SouthWest},
      {"two lefts", {"robo_left()", "robo_left()"}, k_start, Facing::SouthEast},
      {"six lefts", std::vector<std::string_view>(6, "robo_left()"), k_start, Facing::North},
      {"forward", {"robo_forward()"}, {0, 0}, Facing::NorthEast},
      {"forward twice", {"robo_forward()", "robo_forward()"}, {1, 0}, Facing::SouthEast},
      {"left then forward", {"robo_left()", "robo_forward()"}, {-1, -1}, Facing::NorthWest},
      {"forward then left", {"robo_forward()", "robo_left()"}, {0, 0}, Facing::NorthWest},
  };
  for (const PoseCase& c : cases) {
    SCOPED_TRACE(c.name);
    RobotDriver driver(k_two_rows);
    driver.units_per_turn = 25;
    for (const std::string_view call : c.calls) {
      const auto answered = driver.play(robot_call(call));
      ASSERT_TRUE(answered.answer);
      EXPECT_EQ(answered.answer->answer, ok(0));
    }
    EXPECT_EQ(driver.unit.tile_key, c.tile);
    EXPECT_EQ(driver.unit.facing, c.facing);
    // The end pose is exact, even after six moves, so errors from the steps in between do not add
    // up.
    EXPECT_EQ(driver.unit.pos, pose_at(c.tile, c.facing));
    EXPECT_FALSE(driver.unit.moves.has_value());
  }
}

// An exit is entered straight, in one leg of the whole 450 units. After that the countdown runs in
// real time, and only its end brings the answer of the move and the success of the stage.
TEST(RobotMoves, ForwardIntoAnOpenExitIsOneLegAndEndsTheStage) {
  RobotDriver driver(k_two_rows_exit);
  driver.units_per_turn = 25;
  ASSERT_TRUE(driver.play(robot_call("robo_forward()")).answer);
  (void)driver.turn(robot_call("robo_forward()"));
  ASSERT_EQ(driver.unit.moves->moves.size(), 1U);
  EXPECT_EQ(driver.unit.moves->moves[0].time, 450U);
  EXPECT_EQ(driver.unit.moves->moves[0].destination, (Vec2{k_tile_width, 0.5395F}));

  // The chain's end answers nothing; the robot dematerialises and the exit answers.
  const std::vector<RobotEvent> walk = driver.idle(18);
  EXPECT_TRUE(walk.empty());
  EXPECT_FALSE(driver.unit.moves.has_value());
  EXPECT_FALSE(driver.unit.teleport.has_value());
  driver.units_per_turn = 1;  // 1 ms of real time a turn
  const auto answered = driver.play(std::nullopt);
  // The countdown takes 550 turns of 1 ms, plus one around its start. The tolerance allows for
  // rounding in the summed time.
  EXPECT_NEAR(static_cast<double>(answered.turns), 551.0, 1.0);
  ASSERT_EQ(answered.events.size(), 2U);
  EXPECT_EQ(answered.events[0], RobotEvent(move_answer()));
  EXPECT_EQ(answered.events[1], RobotEvent(unit_event::StageOutcome{StageOutcome::Success}));
  EXPECT_EQ(driver.unit.pos, (Vec2{k_tile_width, 0.5395F}));
}

TEST(RobotMoves, OnAnOpenExitMovesAreIgnoredAndOtherCallsWaitForTheExit) {
  RobotDriver driver("x\ns");
  driver.units_per_turn = 25;
  (void)driver.turn(robot_call("robo_forward()"));
  EXPECT_EQ(driver.unit.moves->moves[0].destination, (Vec2{0.0F, 0.2905F}));
  (void)driver.idle(19);
  // The walk takes 18 turns, and the 19th sets the countdown.
  ASSERT_TRUE(driver.unit.teleport.has_value());
  (void)driver.turn(robot_call("robo_forward()"));
  EXPECT_FALSE(driver.unit.moves.has_value());
  (void)driver.turn(robot_call("robo_scan()"));
  ASSERT_TRUE(driver.unit.api_process.has_value());
  const auto answered = driver.play(std::nullopt);
  // The scan is accepted but never advances. The answer of 0 comes from the exit, not from the
  // scan.
  EXPECT_EQ(driver.unit.api_process->done, 0.0);
  EXPECT_EQ(answered.answer->answer, ok(0));
  EXPECT_EQ(answered.events.back(), RobotEvent(unit_event::StageOutcome{StageOutcome::Success}));
}

// The fall is decided in the turn the call arrives, without any walk, so tile and facing remain
// those of the start. The failed answer and the outcome follow one turn later.
TEST(RobotMoves, ForwardOffTheFloorFallsOnTheNextTurn) {
  for (const std::string_view text : {"n s n", ".b\ns"}) {
    SCOPED_TRACE(text);
    RobotDriver driver(text);
    const GridPos start = driver.unit.tile_key;
    (void)driver.turn(robot_call("robo_forward()"));
    EXPECT_TRUE(driver.unit.fallen);
    EXPECT_EQ(driver.unit.tile_key, start);
    EXPECT_EQ(driver.unit.facing, Facing::North);
    const std::vector<RobotEvent> next = driver.turn();
    ASSERT_EQ(next.size(), 2U);
    EXPECT_EQ(std::get<unit_event::ApiCallFinished>(next[0]).answer, failed("Robot fell"));
    EXPECT_EQ(next[1], RobotEvent(unit_event::StageOutcome{StageOutcome::Fell}));
    // A fallen robot ignores moves and keeps reporting its outcome.
    EXPECT_EQ(driver.turn(robot_call("robo_left()")),
              std::vector<RobotEvent>{unit_event::StageOutcome{StageOutcome::Fell}});
    EXPECT_FALSE(driver.unit.moves.has_value());
  }
}

TEST(RobotMoves, StopEndsAnUndecidedStageOnly) {
  RobotDriver driver(k_two_rows);
  driver.stop = true;
  EXPECT_EQ(driver.turn(),
            std::vector<RobotEvent>{unit_event::StageOutcome{StageOutcome::Stopped}});
  // The stop is reported again here because the first outcome was never applied to the level. Once
  // it is applied, the robot goes quiet.
  apply_stage_events(driver.unit.level, driver.turn());
  EXPECT_TRUE(driver.turn().empty());  // the stage has its outcome
}

// No tile lies at (7, 7). The robot then ignores the call entirely: no process starts and no
// answer will follow.
TEST(RobotMoves, ARobotOffItsStageDoesNothing) {
  RobotDriver driver(k_two_rows);
  driver.unit.tile_key = {7, 7};
  EXPECT_TRUE(driver.turn(robot_call("robo_scan()")).empty());
  EXPECT_FALSE(driver.unit.api_process.has_value());
}

struct ScanCase {
  std::string_view ahead;  // the token north of the start
  std::int32_t code;
};

// The question mark wins over the kind of tile: floor, launcher and exit all answer -999 with it.
// Void answers -1, with or without a letter after the dot.
TEST(RobotFunctions, ScanCodesOfTheTileAhead) {
  const ScanCase cases[] = {
      {"n", 1},     {"x", 2},     {"^", 3},       {"\U0001F866", 4}, {"\U0001F867", 5},
      {"p0a", 10},  {"ka", 11},   {"\u21E2", 12}, {".", -1},         {".b", -1},
      {"n?", -999}, {"^?", -999}, {"x?", -999},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.ahead);
    RobotDriver driver(std::string(c.ahead) + "\ns");
    driver.units_per_turn = 25;
    const auto answered = driver.play(robot_call("robo_scan()"));
    // A scan costs 275 units, which is 11 turns of 25.
    EXPECT_EQ(answered.turns, 1U + 11U);
    EXPECT_EQ(answered.answer->answer, ok(c.code));
    EXPECT_EQ(answered.answer->label.view(), "robo_scan()");
  }
}

struct DetectCase {
  std::string_view grid;  // 3 x 3; the robot starts at the bottom middle facing North
  std::int32_t adjacent;
  std::int32_t three;
  std::int32_t three_left;
};

// A gap on a path does not end the count. In the second grid (0, 0) is void, yet three-left still
// counts (-1, 0) and (-1, 1) and answers 2. Unknown floor counts as floor, as (-1, 1) does in the
// third grid.
TEST(RobotFunctions, DetectorsCountFloorAlongTheirPaths) {
  // Looked at from the start (0, -1): adjacent (0, 0), (-1, -1), (1, -1); three (0, 0),
  // (1, 0), (1, 1); three-left (0, 0), (-1, 0), (-1, 1).
  const DetectCase cases[] = {
      {"n n n\nn n n\nn s n", 3, 3, 3},
      {"n . .\nn . n\nn s .", 1, 1, 2},
      {"n? .q n\n.w n n\nn s .v", 2, 3, 2},
      {". . .\n. . .\n. s .", 0, 0, 0},
  };
  for (const DetectCase& c : cases) {
    SCOPED_TRACE(c.grid);
    const std::pair<std::string_view, std::int32_t> functions[] = {
        {"robo_detect_adjacent()", c.adjacent},
        {"robo_detect_3()", c.three},
        {"robo_detect_3l()", c.three_left}};
    for (const auto& [function, count] : functions) {
      SCOPED_TRACE(function);
      RobotDriver driver(c.grid);
      driver.units_per_turn = 50;
      const auto answered = driver.play(robot_call(function));
      EXPECT_EQ(answered.answer->answer, ok(count));
      // This equality holds only for prices that are multiples of 50. The adjacent detector's 450
      // units take exactly 9 turns, and any remainder would be rounded up to a whole turn.
      EXPECT_EQ((answered.turns - 1) * 50, robot_price(game_function(function)));
    }
  }
}

// Uses the tile under the robot: the first piece granted the use price, the rest once the
// extra cost is known. The events of the whole call.
Answered<RobotEvent> use_here(RobotDriver& driver) {
  // Twenty turns must be enough for the 400 units of the price, so callers set a larger step
  // first. At 25 units the price is done after 17 turns.
  auto first = driver.play(robot_call("robo_use()"), 20);
  // A tile without an extra cost answers within the first piece, and there is nothing left to
  // grant.
  if (first.answer) {
    return first;
  }
  std::uint64_t extra = 0;
  for (const RobotEvent& event : first.events) {
    if (const auto* cost = std::get_if<unit_event::ExtraCost>(&event)) {
      EXPECT_TRUE(cost->fits);
      extra = cost->amount;
    }
  }
  // The call waits at its grant until the extra cost is granted too.
  EXPECT_EQ(driver.unit.api_process->done, 400.0);
  EXPECT_EQ(driver.unit.api_process->delay, 400 + extra);
  auto rest = driver.play(piece("robo_use()", extra, 400));
  // Puts the earlier events in front, so callers can check the order over the whole call. They are
  // not applied to the level here, which is left to the caller.
  rest.events.insert(rest.events.begin(), first.events.begin(), first.events.end());
  rest.turns += first.turns;
  return rest;
}

TEST(RobotFunctions, UseOnADirectionStoreReadsItsDirectionsInTurn) {
  RobotDriver driver(k_usable_grid);
  driver.units_per_turn = 25;
  driver.unit.tile_key = {-1, 0};
  // Two stored directions, then 0 with the number flag. The flag tells a used-up store from a
  // direction.
  const Value expected[] = {{1, k_flag_direction}, {4, k_flag_direction}, {0, k_flag_number}};
  for (const Value& value : expected) {
    SCOPED_TRACE(value.number);
    const auto used = use_here(driver);
    EXPECT_EQ(used.answer->answer, ok(value.number, value.flag));
    if (value.flag == k_flag_direction) {
      EXPECT_EQ(used.events[0], RobotEvent(unit_event::ExtraCost{true, 50}));
      EXPECT_EQ(used.events[1], RobotEvent(unit_event::DirectionStoreUsed{{-1, 0}}));
    } else {
      EXPECT_EQ(used.events.size(), 1U);
    }
    // Applied only once the call has answered. The next use has to find the store advanced by one.
    apply_stage_events(driver.unit.level, used.events);
  }
  EXPECT_EQ(driver.unit.environmental_delays,
            (std::vector<EnvironmentalDelay>{delay::UseDirection{}, delay::UseDirection{}}));
}

TEST(RobotFunctions, UseOnAPowerSwitchFlipsItsExit) {
  RobotDriver driver(k_usable_grid);
  driver.units_per_turn = 25;
  driver.unit.tile_key = {-1, 1};
  // Each use flips the exit and answers its new state, so the second use answers 1 only if the
  // first flip was applied to the level.
  for (const std::int32_t expected : {0, 1}) {
    SCOPED_TRACE(expected);
    const auto used = use_here(driver);
    EXPECT_EQ(used.answer->answer, ok(expected));
    EXPECT_EQ(used.events[0], RobotEvent(unit_event::PowerToggled{U'a'}));
    EXPECT_EQ(used.events[1], RobotEvent(unit_event::ExtraCost{true, 1000}));
    apply_stage_events(driver.unit.level, used.events);
  }
  EXPECT_EQ(driver.unit.environmental_delays.size(), 2U);
}

TEST(RobotFunctions, UseOnALocationStoreTellsTheLabelledTilesLocation) {
  RobotDriver driver(k_usable_grid);
  driver.units_per_turn = 25;
  driver.unit.tile_key = {1, 0};
  const auto used = use_here(driver);
  // Asks the level for the place of the labelled tile, not for the one the robot stands on.
  const auto expected = driver.unit.level->location_id(-1, -1);
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(used.answer->answer, ok(static_cast<std::int32_t>(*expected), k_flag_location));
  EXPECT_EQ(used.events[0], RobotEvent(unit_event::ExtraCost{true, 450}));
  EXPECT_EQ(driver.unit.environmental_delays, std::vector<EnvironmentalDelay>{delay::UseTileId{}});
}

// A grant of 399 is one unit short of the price, so the cost is reported as not fitting. The
// amount and the longer delay are the same as with a full grant.
TEST(RobotFunctions, UseExtraCostFitsOnlyWhenThePriceWasGranted) {
  RobotDriver driver(k_usable_grid);
  driver.unit.tile_key = {1, 0};
  EXPECT_EQ(driver.turn(piece("robo_use()", 399)),
            (std::vector<RobotEvent>{unit_event::ExtraCost{false, 450}}));
  EXPECT_EQ(driver.unit.api_process->delay, 850U);
}

// The start tile has nothing to use, so the only event is the answer and no delay is recorded.
TEST(RobotFunctions, UseOnPlainFloorAnswersZero) {
  RobotDriver driver(k_usable_grid);
  driver.units_per_turn = 25;
  const auto used = use_here(driver);
  EXPECT_EQ(used.answer->answer, ok(0));
  EXPECT_EQ(used.events.size(), 1U);
  EXPECT_TRUE(driver.unit.environmental_delays.empty());
}

TEST(RobotFunctions, LocationsOfTheTileAndOfThePlaceAhead) {
  RobotDriver driver("n s n");
  const auto here = driver.play(robot_call("robo_location()"));
  EXPECT_EQ(here.turns, 1U + 25U);
  EXPECT_EQ(here.answer->answer,
            ok(static_cast<std::int32_t>(*driver.unit.level->location_id(0, 0)), k_flag_location));
  // Ahead is void, which has a location all the same.
  const auto ahead = driver.play(robot_call("robo_forward_location()"));
  EXPECT_EQ(ahead.turns, 1U + 75U);
  EXPECT_EQ(ahead.answer->answer,
            ok(static_cast<std::int32_t>(*driver.unit.level->location_id(0, 1)), k_flag_location));
  EXPECT_EQ(ahead.answer->label.view(), "robo_forward_location()");
}

// Running out of location numbers is an error answer to the calling program, not a broken
// invariant that stops the process.
TEST(RobotFunctions, ALocationWithoutNumbersLeftEndsTheRunWithTheReason) {
  RobotDriver driver("n s n");
  std::int32_t x = 100;
  // Uses up every number on places far from the grid. Each gets its own x, so no place is stored
  // twice and neither of the two places asked for below has a number.
  for (std::uint32_t number = k_first_location_number; number <= k_last_location_number; ++number) {
    driver.unit.level->tile_ids.store({x++, 100}, number);
  }
  for (const std::string_view function : {"robo_location()", "robo_forward_location()"}) {
    SCOPED_TRACE(function);
    const auto answered = driver.play(robot_call(function));
    const auto* error =
        std::get_if<kestrel::ExternalCallAnswer::Error>(&answered.answer->answer.data);
    ASSERT_NE(error, nullptr);
    // Only the start of the text is compared, because the y differs between the robot's tile and
    // the place ahead while x is 0 for both.
    EXPECT_TRUE(error->text.starts_with("No location number left for (0, ")) << error->text;
  }
}

TEST(RobotFunctions, TransmitSendsItsDataWhenItFinishes) {
  RobotDriver driver("n s n");
  const auto sent = driver.play(robot_call("transmit(vv)", {{7, 0}, {42, k_flag_location}}));
  EXPECT_EQ(sent.turns, 1U + 25U);
  ASSERT_EQ(sent.events.size(), 2U);
  EXPECT_EQ(sent.events[0], RobotEvent(unit_event::Transmit{7, {42, k_flag_location}}));
  EXPECT_EQ(sent.answer->answer, ok(0));
  EXPECT_FALSE(sent.answer->label.has_value());
}

TEST(RobotFunctions, ReceiveTakesTheOldestValueOrAnswersNothingReceived) {
  RobotDriver driver("n s n");
  driver.queues[7] = {{5, k_flag_direction}, {6, k_flag_number}};
  driver.queues[8] = {};
  const auto got = driver.play(robot_call("receive(v)", {{7, 0}}));
  ASSERT_EQ(got.events.size(), 2U);
  // The robot only reports that it took a value. Removing it from the queue is up to whoever
  // handles the event.
  EXPECT_EQ(got.events[0], RobotEvent(unit_event::Receive{7}));
  EXPECT_EQ(got.answer->answer, ok(5, k_flag_direction));
  EXPECT_EQ(got.answer->label.view(), "receive(7)");

  // Subject 8 has an empty queue and subject 9 has none at all. Both answer the same, so a program
  // cannot tell them apart.
  for (const std::int32_t subject : {8, 9}) {
    SCOPED_TRACE(subject);
    const auto nothing = driver.play(robot_call("receive(v)", {{subject, 0}}));
    ASSERT_EQ(nothing.events.size(), 1U);
    EXPECT_EQ(nothing.answer->answer, ok(-20000));
    EXPECT_EQ(nothing.answer->label.view(), fmt::format("receive({})", subject));
  }
}

// The detector costs 450 units. With 200 granted it halts there through the remaining turns, and
// the other 250 complete it.
TEST(RobotFunctions, ACallAdvancesOnlyAsFarAsItsGrant) {
  RobotDriver driver(k_two_rows);
  const auto first = driver.play(piece("robo_detect_adjacent()", 200), 300);
  EXPECT_FALSE(first.answer.has_value());
  EXPECT_EQ(driver.unit.api_process->done, 200.0);
  const auto rest = driver.play(piece("robo_detect_adjacent()", 250, 200));
  EXPECT_EQ(rest.turns, 1U + 250U);
  EXPECT_EQ(rest.answer->answer, ok(3));
}

struct FatalCase {
  std::string_view name;
  std::string_view stage;
  std::vector<PricedExternalCall> before;  // calls handed over first, each played a turn
  std::size_t idle_turns;                  // turns played after them
  PricedExternalCall call;                 // the call that breaks the protocol
  // Compared as a prefix, since some messages go on with the details of the call or tile.
  std::string_view message;                // the start of the failure's text
};

// The scan of the first case takes 275 units and 274 are done, so the second call meets the turn
// that finishes it. The busy cases clash right after the start, and each kind of move has its own
// message.
TEST(RobotFunctions, ProtocolViolationsAreBrokenInvariants) {
  const FatalCase cases[] = {
      {"call in the turn the previous finishes",
       k_two_rows,
       {robot_call("robo_scan()")},
       274,
       robot_call("robo_scan()"),
       "overlapping external_call before returning ApiCallFinished: PricedExternalCall {"},
      {"left while busy",
       k_two_rows,
       {robot_call("robo_scan()")},
       0,
       robot_call("robo_left()"),
       "Should not call robot#do_left_move when busy"},
      {"forward while busy",
       k_two_rows,
       {robot_call("robo_scan()")},
       0,
       robot_call("robo_forward()"),
       "Should not call robot#do_forward_move when busy"},
      {"receive without its subject",
       k_two_rows,
       {},
       0,
       robot_call("receive(v)", {}),
       "index out of range"},
      {"a call during a move",
       k_two_rows,
       {robot_call("robo_left()")},
       0,
       robot_call("robo_scan()"),
       "a call arrived while the robot is moving"},
      {"transmit with one argument",
       k_two_rows,
       {},
       0,
       robot_call("transmit(vv)", {{1, 0}}),
       "index out of range"},
      {"a location store without its tile",
       "kz\ns",
       {},
       0,
       robot_call("robo_use()"),
       "no tile with Usable::TileId label"},
      {"a switch without its tile",
       k_usable_grid,
       {},
       0,
       robot_call("robo_use()"),
       "power switch at (1, -1) has no tile labelled"},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.name);
    RobotDriver driver(c.stage);
    // The stage also decides where the robot is placed. A new case on one of these two grids
    // therefore starts on the same tile as the existing one, not on the grid's start.
    if (c.stage == "kz\ns") {
      driver.unit.tile_key = {0, 0};
    } else if (c.stage == k_usable_grid) {
      driver.unit.tile_key = {1, -1};
    }
    for (const PricedExternalCall& call : c.before) {
      (void)driver.turn(call);
    }
    (void)driver.idle(c.idle_turns);
    // Only the last call may fail. The calls before it run outside the capture, so a failure there
    // is not mistaken for the expected one.
    const std::string message = fatal_message([&] { (void)driver.turn(c.call); });
    EXPECT_TRUE(message.starts_with(c.message)) << message;
  }
  // The robot refuses the probe's functions, just as the probe refuses the robot's.
  RobotDriver driver(k_two_rows);
  EXPECT_EQ(fatal_message([&] { (void)driver.turn(piece("probo_scan()", 175)); }),
            "Unknown external api id probo_scan()");
}

}  // namespace
}  // namespace tessarine::compute::world
