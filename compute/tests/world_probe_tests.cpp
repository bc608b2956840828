// The probe turn by turn: flights over missing floor, turns in place, scans and uses of the tile
// under it, transmissions to and from the robot, partial grants and protocol failures. Test
// thread.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "world_codeable_test_support.hpp"

namespace tessarine::compute::world {
namespace {

using kestrel::Value;

// The height 0.415 above the tile's lower edge is the centre of a point-down tile, so the probe
// hovers at the centre. The robot on the same tile stands at 0.747, towards the side it faces.
TEST(Probe, StartsOverTheStartTile) {
  const ProbeDriver driver("n n n\nn s n");
  EXPECT_EQ(driver.unit.tile_key, (GridPos{0, -1}));
  EXPECT_EQ(driver.unit.pos, (Vec2{0.0F, -k_tile_height + 0.415F}));
}

// Missing floor does not stop the probe as it does the robot. Both grids have no floor north of
// the start, once with nothing written there and once with the token ".b". The flight still
// answers 0, and the scan from its end answers -1.
TEST(Probe, FliesOverMissingFloor) {
  for (const std::string_view text : {"n s n", ".b\ns"}) {
    SCOPED_TRACE(text);
    ProbeDriver driver(text);
    driver.units_per_turn = 25;
    const GridPos ahead = step_across(driver.unit.tile_key, Facing::North);
    const auto moved = driver.play(probe_call("probo_forward()"));
    // The turn that hands over the call does no work, so it counts as the 1. The flight's 200
    // units then take 8 turns of 25.
    EXPECT_EQ(moved.turns, 1U + 8U);
    EXPECT_EQ(moved.answer->answer, ok(0));
    EXPECT_EQ(driver.unit.tile_key, ahead);
    EXPECT_EQ(driver.unit.facing, Facing::NorthEast);
    // The tile ahead is point-up, so its centre lies 0.2905 above its row's edge instead of 0.415.
    EXPECT_EQ(driver.unit.pos, (Vec2{0.0F, static_cast<float>(ahead.y) * k_tile_height + 0.2905F}));
    EXPECT_EQ(driver.play(probe_call("probo_scan()")).answer->answer, ok(-1));
  }
}

// One left turns the probe a third of a circle to the next side of its triangular tile, at a cost
// of 95 units. From North it faces SouthWest, SouthEast and North again, so the six entries run
// through that cycle twice, and the position must stay exactly equal.
TEST(Probe, SixLeftsTurnItOnceAroundInPlace) {
  ProbeDriver driver("n n n\nn s n");
  const Vec2 start = driver.unit.pos;
  const Facing expected[] = {Facing::SouthWest, Facing::SouthEast, Facing::North,
                             Facing::SouthWest, Facing::SouthEast, Facing::North};
  for (const Facing facing : expected) {
    const auto turned = driver.play(probe_call("probo_left()"));
    EXPECT_EQ(turned.turns, 1U + 95U);
    EXPECT_EQ(turned.answer->answer, ok(0));
    EXPECT_EQ(driver.unit.facing, facing);
    EXPECT_EQ(driver.unit.pos, start);
  }
}

TEST(Probe, ScansTheTileUnderItself) {
  // Under the start a floor tile, at (-1, 0) an unknown one, at (0, 0) a south-east launcher.
  const std::pair<GridPos, std::int32_t> cases[] = {
      {{0, -1}, 1}, {{-1, 0}, -999}, {{0, 0}, 4}, {{5, 5}, -1}};
  // A fresh driver for each case keeps the scans independent. The tile (5, 5) lies outside the
  // grid and answers -1, while the unknown tile answers -999, so the two stay distinguishable.
  for (const auto& [pos, code] : cases) {
    SCOPED_TRACE(code);
    ProbeDriver driver("n? \U0001F866 n\nn s n");
    // Only the tile key is changed, not the position, because the scan goes by the key.
    driver.unit.tile_key = pos;
    const auto scanned = driver.play(probe_call("probo_scan()"));
    EXPECT_EQ(scanned.turns, 1U + 175U);
    EXPECT_EQ(scanned.answer->answer, ok(code));
    EXPECT_EQ(scanned.answer->label.view(), "probo_scan()");
  }
}

TEST(Probe, LocationOfTheTileUnderItself) {
  ProbeDriver driver("n s n");
  const auto located = driver.play(probe_call("probo_location()"));
  EXPECT_EQ(located.turns, 1U + 25U);
  // The expected number is asked of the level after the call. What is fixed here is that the
  // answer agrees with the level and carries the location flag, not which number the tile gets.
  EXPECT_EQ(located.answer->answer,
            ok(static_cast<std::int32_t>(*driver.unit.level->location_id(0, 0)), k_flag_location));
}

// A use that reads a direction takes two pieces: 400 units for the price, then 50 for the extra
// cost it reported. Once both directions are read, the third use answers a plain 0 within its
// first piece.
TEST(Probe, UseOnADirectionStoreReadsItsDirectionsInTurn) {
  ProbeDriver driver("\u21E2\u21E1\ns");
  driver.units_per_turn = 25;
  driver.unit.tile_key = {0, 0};
  const Value expected[] = {{2, k_flag_direction}, {1, k_flag_direction}, {0, k_flag_number}};
  for (const Value& value : expected) {
    SCOPED_TRACE(value.number);
    // Twenty turns of 25 units are more than the 17 that the price needs (1 + 400 / 25). A call
    // still without an answer after them is therefore waiting for its extra cost, not for time.
    auto used = driver.play(probe_call("probo_use()"), 20);
    if (value.flag == k_flag_direction) {
      ASSERT_FALSE(used.answer.has_value());
      EXPECT_EQ(used.events[0], ProbeEvent(unit_event::ExtraCost{true, 50}));
      EXPECT_EQ(used.events[1], ProbeEvent(unit_event::DirectionStoreUsed{{0, 0}}));
      // The read must reach the level before the next use, since the level holds how far the store
      // has been read. Without this step the next use would find the same direction again.
      apply_stage_events(driver.unit.level, used.events);
      used = driver.play(piece("probo_use()", 50, 400));
    } else {
      EXPECT_EQ(used.events.size(), 1U);  // no extra cost, no store read
    }
    EXPECT_EQ(used.answer->answer, ok(value.number, value.flag));
  }
  // Two delays for three uses, because the last one read nothing.
  EXPECT_EQ(driver.unit.environmental_delays.size(), 2U);
}

TEST(Probe, UseOnALocationStoreWaitsForItsExtraCost) {
  ProbeDriver driver(k_usable_grid);
  driver.unit.tile_key = {1, 0};
  // The extra cost is reported in the very turn the call arrives, before any time is spent on it.
  EXPECT_EQ(driver.turn(probe_call("probo_use()")),
            (std::vector<ProbeEvent>{unit_event::ExtraCost{true, 450}}));
  // The price of 400 plus the extra 450.
  EXPECT_EQ(driver.unit.api_process->delay, 850U);
  // At one unit a turn, 600 turns would go well past the 400 granted. The call stops there
  // silently, and the next piece needs its full 450 turns.
  EXPECT_TRUE(driver.idle(600).empty());
  const auto used = driver.play(piece("probo_use()", 450, 400));
  EXPECT_EQ(used.turns, 1U + 450U);
  EXPECT_EQ(
      used.answer->answer,
      ok(static_cast<std::int32_t>(*driver.unit.level->location_id(-1, -1)), k_flag_location));
  EXPECT_EQ(driver.unit.environmental_delays, std::vector<EnvironmentalDelay>{delay::UseTileId{}});
}

TEST(Probe, UseOnAPowerSwitchFlipsItsExit) {
  ProbeDriver driver(k_usable_grid);
  driver.units_per_turn = 50;
  driver.unit.tile_key = {-1, 1};
  // The answer is the exit's state after the flip: 0 after the first use and 1 after the second.
  for (const std::int32_t expected : {0, 1}) {
    const auto first = driver.play(probe_call("probo_use()"), 10);
    // The switch reports its flip before its cost, the reverse of a direction store, which reports
    // the cost first. Comparing the whole list also shows that nothing is answered within the
    // first piece.
    EXPECT_EQ(first.events, (std::vector<ProbeEvent>{unit_event::PowerToggled{U'a'},
                                                     unit_event::ExtraCost{true, 1000}}));
    // Puts the flip into the level, so that the second round starts from the changed exit.
    apply_stage_events(driver.unit.level, first.events);
    EXPECT_EQ(driver.play(piece("probo_use()", 1000, 400)).answer->answer, ok(expected));
  }
}

TEST(Probe, ReceiveOnAnEmptySubjectAnswersNothingReceived) {
  ProbeDriver driver("n s n");
  // The subject exists but its queue is empty. The code -20000 then stands for nothing received,
  // and no Receive event goes out, as its handler would pop from an empty queue.
  driver.queues[3] = {};
  const auto received = driver.play(probe_call("receive(v)", {{3, 0}}));
  EXPECT_EQ(received.turns, 1U + 25U);
  EXPECT_EQ(received.events.size(), 1U);  // nothing to consume
  EXPECT_EQ(received.answer->answer, ok(-20000));
  // The label names the actual subject, not the signature "receive(v)".
  EXPECT_EQ(received.answer->label.view(), "receive(3)");
}

TEST(Probe, TransmitKeepsTheValueFlag) {
  ProbeDriver driver("n s n");
  const auto sent = driver.play(probe_call("transmit(vv)", {{3, 0}, {1234, k_flag_location}}));
  EXPECT_EQ(sent.events, (std::vector<ProbeEvent>{unit_event::Transmit{3, {1234, k_flag_location}},
                                                  unit_event::ApiCallFinished{ok(0), {}}}));
}

TEST(Probe, AMoveAdvancesOnlyAsFarAsItsGrant) {
  ProbeDriver driver("n s n");
  // The flight needs 200 units. With 120 granted it stops at 120 however many turns follow, and
  // the second piece brings the missing 80.
  EXPECT_FALSE(driver.play(piece("probo_forward()", 120), 300).answer.has_value());
  EXPECT_EQ(driver.unit.moves->moved, 120.0);
  const auto rest = driver.play(piece("probo_forward()", 80, 120));
  EXPECT_EQ(rest.turns, 1U + 80U);
  EXPECT_EQ(rest.answer->answer, ok(0));
}

TEST(Probe, ProtocolViolationsAreBrokenInvariants) {
  {
    ProbeDriver driver("n s n");
    (void)driver.turn(probe_call("probo_scan()"));
    (void)driver.idle(174);
    // The scan takes 175 units and 174 are done, so this turn would finish it. A new call may
    // arrive only after the turn that answers the previous one.
    EXPECT_TRUE(fatal_message([&] {
                  (void)driver.turn(probe_call("probo_scan()"));
                }).starts_with("overlapping external_call before returning ApiCallFinished: "));
  }
  {
    ProbeDriver driver("n s n");
    (void)driver.turn(probe_call("probo_left()"));
    (void)driver.idle(94);
    // The same clash for a move: the left ends at 95 units, in the turn the scan arrives. Moves
    // are guarded by a check with its own message.
    EXPECT_TRUE(fatal_message([&] {
                  (void)driver.turn(probe_call("probo_scan()"));
                }).starts_with("api-call-finished at the same time as external call "));
  }
  ProbeDriver driver("n s n");
  EXPECT_EQ(fatal_message([&] { (void)driver.turn(robot_call("robo_left()")); }),
            "Unknown probe api robo_left()");
  // The signature asks for a subject and a value, and only the subject is given.
  EXPECT_TRUE(fatal_message([&] {
                (void)driver.turn(probe_call("transmit(vv)", {{1, 0}}));
              }).starts_with("index out of range"));
}

// The robot and the probe on one stage, played in the world step's order: the robot's turn,
// then the probe's, then what the robot transmitted reaches the probe's queue, so a value can
// be received from the turn after its transmit finished.
struct TwoUnits {
  RobotDriver robot{"n n n\nn s n"};
  ProbeDriver probe{"n n n\nn s n"};

  // Carries only transmissions between the two units. Other events are returned to the caller but
  // not applied to a stage. A unit announces a Receive and leaves the queue alone, so the value is
  // popped here.
  std::pair<std::vector<RobotEvent>, std::vector<ProbeEvent>> turn(
      std::optional<PricedExternalCall> robot_piece,
      std::optional<PricedExternalCall> probe_piece) {
    const std::vector<RobotEvent> robot_events = robot.turn(std::move(robot_piece));
    // Holds the robot's values back until the probe has played. Written straight into the probe's
    // queue, they could be received in the same turn.
    TransmissionQueues sent;
    for (const RobotEvent& event : robot_events) {
      if (const auto* transmit = std::get_if<unit_event::Transmit>(&event)) {
        sent[transmit->subject].push_back(transmit->data);
      } else if (const auto* receive = std::get_if<unit_event::Receive>(&event)) {
        robot.queues[receive->subject].pop_front();
      }
    }
    const std::vector<ProbeEvent> probe_events = probe.turn(std::move(probe_piece));
    for (const ProbeEvent& event : probe_events) {
      if (const auto* transmit = std::get_if<unit_event::Transmit>(&event)) {
        // This can go in directly, because the robot has already played this turn and will not
        // look before the next one.
        robot.queues[transmit->subject].push_back(transmit->data);
      } else if (const auto* receive = std::get_if<unit_event::Receive>(&event)) {
        probe.queues[receive->subject].pop_front();
      }
    }
    for (auto& [subject, values] : sent) {
      auto& queue = probe.queues[subject];
      // Appending at the back keeps the oldest value in front, where a receive takes it.
      queue.insert(queue.end(), values.begin(), values.end());
    }
    return {robot_events, probe_events};
  }
};

TEST(Transmissions, AValueIsReceivableFromTheTurnAfterItsTransmitFinished) {
  TwoUnits world;
  std::vector<unit_event::ApiCallFinished> probe_answers;
  // The first receive runs from turn 25 to 50 and the second from 52 to 77, so 80 turns cover both
  // answers and the calls never overlap.
  for (std::size_t turn = 0; turn < 80; ++turn) {
    std::optional<PricedExternalCall> robot_piece;
    std::optional<PricedExternalCall> probe_piece;
    if (turn == 0) {
      robot_piece = robot_call("transmit(vv)", {{3, 0}, {42, k_flag_location}});
    }
    // The robot's transmit finishes in turn 25; a receive starting then finds nothing, one
    // starting in the next turn finds the value.
    if (turn == 25 || turn == 52) {
      probe_piece = probe_call("receive(v)", {{3, 0}});
    }
    const auto [robot_events, probe_events] =
        world.turn(std::move(robot_piece), std::move(probe_piece));
    if (turn == 25) {
      EXPECT_EQ(robot_events.front(), RobotEvent(unit_event::Transmit{3, {42, k_flag_location}}));
    }
    if (const auto* answer = answer_in(probe_events)) {
      probe_answers.push_back(*answer);
    }
  }
  ASSERT_EQ(probe_answers.size(), 2U);
  // The value lies in the queue from the end of turn 25, long before this receive finishes in turn
  // 50. It still answers nothing received, because a receive looks at the queue when it starts.
  EXPECT_EQ(probe_answers[0].answer, ok(-20000));
  EXPECT_EQ(probe_answers[1].answer, ok(42, k_flag_location));
  // The second receive took the value out, and the first one left it there.
  EXPECT_TRUE(world.probe.queues[3].empty());
}

// The mirror case, with a negative subject. Here no holding back is needed: the robot plays first,
// so a value sent in turn 25 comes too late for a receive that starts in that turn.
TEST(Transmissions, TheRobotReceivesWhatTheProbeSentInAnEarlierTurn) {
  TwoUnits world;
  std::vector<unit_event::ApiCallFinished> robot_answers;
  for (std::size_t turn = 0; turn < 80; ++turn) {
    std::optional<PricedExternalCall> robot_piece;
    std::optional<PricedExternalCall> probe_piece;
    if (turn == 0) {
      probe_piece = probe_call("transmit(vv)", {{-1, 0}, {7, k_flag_direction}});
    }
    // The probe's transmit finishes in the probe's part of turn 25, after the robot's part.
    if (turn == 25 || turn == 52) {
      robot_piece = robot_call("receive(v)", {{-1, 0}});
    }
    const auto [robot_events, probe_events] =
        world.turn(std::move(robot_piece), std::move(probe_piece));
    if (const auto* answer = answer_in(robot_events)) {
      robot_answers.push_back(*answer);
    }
  }
  ASSERT_EQ(robot_answers.size(), 2U);
  EXPECT_EQ(robot_answers[0].answer, ok(-20000));
  EXPECT_EQ(robot_answers[1].answer, ok(7, k_flag_direction));
}

}  // namespace
}  // namespace tessarine::compute::world
