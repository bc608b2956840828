// The world step: pricing barriers and reporting progress, extra costs that re-price a call,
// world speed and dark stages, the probe's wait during the robot's teleport, transmissions
// between turns, stage and level results, presses and unlock reveals. Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "tessarine_compute/world/world.hpp"
#include "world_step_test_support.hpp"

namespace tessarine::compute::world {
namespace {

using robo_api::CodeableKind;
using world_event::CallFinished;
using world_event::CallProgress;

// One robo_forward() from the start of this stage ends on another tile with the answer ok(0),
// where the same call on "n s n" makes the robot fall and on "x\ns" takes it through the exit.
constexpr std::string_view k_open = "n n n\nn s n";
// The tests with this stage put the robot at tile key {-1, 1}, where robo_use() meets an extra
// cost of 1000 units on top of its price of 400.
constexpr std::string_view k_usable = "p1a n xa\n\u21E1\u21E0 n kb\nnb s p0c";

// The function list also decides which codeables the level has: with robot functions alone there
// is no probe, and handing in a probe call is then a fatal error. The robot has already arrived,
// so calls start playing at once.
World probe_world(std::initializer_list<std::string_view> apis) {
  return world_with(test_level("aaaa", {k_open}, {}, apis));
}

// Each call carries in `partial` the units granted to it by earlier barriers, so a call that goes
// on must be handed in again with the running sum, such as 175 and then 350.
ExternalCallBarrier barrier_of(
    std::initializer_list<std::pair<CodeableKind, SyncExternalCall>> calls) {
  ExternalCallBarrier barrier;
  for (const auto& [kind, call] : calls) barrier.calls.emplace(kind, call);
  return barrier;
}

// Counts by event type alone, whatever the codeable or the values. The cast is there because
// count_if returns a signed number, while the tests compare with unsigned ones.
template <class Kind>
std::size_t count_of(const std::vector<WorldEvent>& events) {
  return static_cast<std::size_t>(std::ranges::count_if(
      events, [](const WorldEvent& event) { return std::holds_alternative<Kind>(event); }));
}

// Follows one robot move of 450 units across three barriers: 175 and 175 beside two probe scans,
// then the last 100 alone.
TEST(WorldStep, TheBarrierStepIsTheEarliestEndAndTheLaterCallGoesOnInTheNext) {
  World world = probe_world({"robo_forward()", "probo_scan()"});
  const auto first =
      listed(world.step(k_one_unit,
                        barrier_of({{CodeableKind::Robot, sync_call("robo_forward()")},
                                    {CodeableKind::Probe, sync_call("probo_scan()")}}),
                        StopStage::No, ScanTick::No));
  // The step is the smaller open price, min(450, 175) = 175. The scan is granted in full and gets
  // no progress event; the robot's call still has 275 units open and is told what it was granted.
  EXPECT_EQ(first, (std::vector<WorldEvent>{CallProgress{CodeableKind::Robot, 175}}));
  EXPECT_EQ(world.current_next_step, 175U);

  // The probe's scan ends after 175 units of its time; the robot has played its grant.
  const Finished scan = play_until_finished(world, CodeableKind::Probe);
  // The turn that handed in the barrier already played one unit, and play_until_finished counts
  // only the turns after it, hence the + 1.
  EXPECT_NEAR(static_cast<double>(scan.turns + 1), 175.0, 1.0);
  EXPECT_EQ(count_of<CallFinished>(scan.events), 1U);
  // The move is still under way after 175 of its 450 units, so the robot keeps its state between
  // barriers instead of starting again.
  EXPECT_TRUE(world.current().bot.moves.has_value());

  const auto second =
      listed(world.step(k_one_unit,
                        barrier_of({{CodeableKind::Robot, sync_call("robo_forward()", 175)},
                                    {CodeableKind::Probe, sync_call("probo_scan()")}}),
                        StopStage::No, ScanTick::No));
  // The robot has 450 - 175 = 275 units open against the new scan's 175. The event reports the
  // grant of this barrier, 175 again, and not the sum of 350.
  EXPECT_EQ(second.front(), WorldEvent(CallProgress{CodeableKind::Robot, 175}));
  const auto third = listed(
      world.step(k_one_unit, barrier_of({{CodeableKind::Robot, sync_call("robo_forward()", 350)}}),
                 StopStage::No, ScanTick::No));
  EXPECT_EQ(count_of<CallProgress>(third), 0U);
  // With 350 units granted before, 450 - 350 = 100 remain. That completes the price, so no
  // progress is reported.
  EXPECT_EQ(world.current_next_step, 100U);
}

TEST(WorldStep, ASingleCallIsGrantedAllItCosts) {
  World world = probe_world({"robo_forward()"});
  const auto events = listed(
      world.step(k_one_unit, barrier_of({{CodeableKind::Robot, sync_call("robo_forward()")}}),
                 StopStage::No, ScanTick::No));
  // Progress is reported for a call that is granted less than it costs. Alone in its barrier the
  // move gets all 450 units, and the next event about it is its finish.
  EXPECT_EQ(count_of<CallProgress>(events), 0U);
  EXPECT_EQ(world.current_next_step, 450U);
  const Finished moved = play_until_finished(world, CodeableKind::Robot);
  EXPECT_NEAR(static_cast<double>(moved.turns + 1), 450.0, 1.0);
  EXPECT_EQ(moved.events.front(), WorldEvent(CallFinished{CodeableKind::Robot, ok(0), {}}));
}

// The extra cost shows up only while the call plays. It does not fit the grant, so the call
// reports progress in place of a finish and must be handed in again at its raised price.
TEST(WorldStep, ASwitchUsedWithinTheGrantRepricesTheCall) {
  World world = world_with(test_level("aaaa", {k_usable}, {}, {"robo_use()"}));
  // Only the tile key is set, and before the call is handed in, so that robo_use() acts from this
  // tile and not from the start.
  world.current().bot.tile_key = {-1, 1};
  std::vector<WorldEvent> seen =
      listed(world.step(k_one_unit, barrier_of({{CodeableKind::Robot, sync_call("robo_use()")}}),
                        StopStage::No, ScanTick::No));
  EXPECT_EQ(world.current_next_step, 400U);
  // The grant is 400 units at one unit a turn, so 500 turns leave room to spare. The pricing turn
  // reported no progress, as the call was alone; the first progress event therefore comes from the
  // extra cost.
  for (int turn = 0; turn < 500 && count_of<CallProgress>(seen) == 0; ++turn) {
    seen = listed(world.step(k_one_unit, std::nullopt, StopStage::No, ScanTick::No));
    ASSERT_EQ(count_of<CallFinished>(seen), 0U);
  }
  EXPECT_EQ(seen, (std::vector<WorldEvent>{CallProgress{CodeableKind::Robot, 400}}));
  // The extra cost is kept per codeable, because the next barrier has to add it to the price of
  // the call when it is handed in again.
  EXPECT_EQ(world.extra_delays.at(CodeableKind::Robot), 1000U);

  // Handed in again, the call costs 1400 with 400 granted.
  (void)world.step(k_one_unit, barrier_of({{CodeableKind::Robot, sync_call("robo_use()", 400)}}),
                   StopStage::No, ScanTick::No);
  // 400 + 1000 - 400 already granted = 1000.
  EXPECT_EQ(world.current_next_step, 1000U);
  const Finished used = play_until_finished(world, CodeableKind::Robot);
  EXPECT_EQ(used.events.front(), WorldEvent(CallFinished{CodeableKind::Robot, ok(0),
                                                         CallLabel::signature("robo_use()")}));
  // The stored extra cost lasts until the call finishes; it must still be there when the second
  // barrier is priced.
  EXPECT_FALSE(world.extra_delays.contains(CodeableKind::Robot));
}

// The grant is min(400, 175) = 175 units, and a turn of one second at speed 1 makes 1000, so
// pricing and playing fall into the same list of events.
TEST(WorldStep, EqualProgressReportsOfOneTurnComeOnce) {
  World world = world_with(test_level("aaaa", {k_usable}, {}, {"robo_use()", "probo_scan()"}));
  world.current().bot.tile_key = {-1, 1};
  const auto barrier = barrier_of({{CodeableKind::Robot, sync_call("robo_use()")},
                                   {CodeableKind::Probe, sync_call("probo_scan()")}});
  // The whole grant plays in one turn: the pricing and the switch's extra cost both report
  // progress of 175 on the robot's call.
  const auto events = listed(world.step(1.0, barrier, StopStage::No, ScanTick::No));
  EXPECT_EQ(world.extra_delays.at(CodeableKind::Robot), 1000U);
  EXPECT_EQ(count_of<CallProgress>(events), 1U);
  EXPECT_EQ(events.front(), WorldEvent(CallProgress{CodeableKind::Robot, 175}));
}

TEST(WorldStep, DarkStagesIgnoreTheWorldSpeed) {
  World world = world_with(test_level("aaaa", {k_open}, {k_open}, {"robo_forward()"}));
  // Index 1 is the dark stage, as dark stages follow the single normal one. The teleport is
  // cleared after the switch so that the move can start at once.
  world.current().stage_run(1);
  world.current().bot.teleport.reset();
  world.speed = 1;
  (void)world.step(k_one_unit, barrier_of({{CodeableKind::Robot, sync_call("robo_forward()")}}),
                   StopStage::No, ScanTick::No);
  const auto next = listed(world.step(k_one_unit, std::nullopt, StopStage::No, ScanTick::No));
  // At speed 1 two such turns would make only 2 of the move's 450 units. Finishing in the second
  // turn shows that the dark stage runs at its own, far higher speed.
  EXPECT_EQ(next, (std::vector<WorldEvent>{CallFinished{CodeableKind::Robot, ok(0), {}}}));
}

// Pricing does not depend on time passing: the robot's grant of 175 is reported in the hand-over
// turn, and the 1000 turns after it yield no event and leave the robot where it was.
TEST(WorldStep, AtSpeedZeroBarriersArePricedButNothingMoves) {
  World world = probe_world({"robo_forward()", "probo_scan()"});
  world.speed = 0;
  const Vec2 robot = world.current().bot.pos;
  const auto first =
      listed(world.step(k_one_unit,
                        barrier_of({{CodeableKind::Robot, sync_call("robo_forward()")},
                                    {CodeableKind::Probe, sync_call("probo_scan()")}}),
                        StopStage::No, ScanTick::No));
  EXPECT_EQ(first, (std::vector<WorldEvent>{CallProgress{CodeableKind::Robot, 175}}));
  for (int turn = 0; turn < 1000; ++turn) {
    ASSERT_TRUE(world.step(k_one_unit, std::nullopt, StopStage::No, ScanTick::No).empty());
  }
  EXPECT_EQ(world.current().bot.pos, robot);
}

// The scan is handed in while the robot is still arriving. It is accepted, but its units begin to
// count only once the teleport is over.
TEST(WorldStep, TheProbeWaitsWhileTheRobotTeleports) {
  World world = probe_world({"robo_forward()", "probo_scan()"});
  world.current().bot.teleport = TELEPORT_SECONDS;
  (void)world.step(k_one_unit, barrier_of({{CodeableKind::Probe, sync_call("probo_scan()")}}),
                   StopStage::No, ScanTick::No);
  const Finished scan = play_until_finished(world, CodeableKind::Probe);
  // 550 turns of arrival, then the scan's 175 units.
  EXPECT_NEAR(static_cast<double>(scan.turns + 1), 550.0 + 175.0, 2.0);
}

// Plays a probe's transmit of 42 under subject 5 and hands the robot a receive of subject 5
// `delay` turns after the transmit's last turn; the robot's answer.
kestrel::ExternalCallAnswer receive_after_transmit(std::size_t transmit_turns, int delay) {
  World world = probe_world({"transmit(vv)", "receive(v)"});
  (void)world.step(
      k_one_unit,
      barrier_of({{CodeableKind::Probe, sync_call("transmit(vv)", 0, {{5, 0}, {42, 0}})}}),
      StopStage::No, ScanTick::No);
  // The transmit's hand-over is turn 1 and this loop plays transmit_turns + delay - 2 more, so the
  // receive goes in on turn transmit_turns + delay. With 10 transmit turns and delay 0 the loop
  // plays 8 and the receive is handed in on turn 10, the transmit's last.
  for (std::size_t turn = 1; turn + 1 < transmit_turns + static_cast<std::size_t>(delay); ++turn) {
    (void)world.step(k_one_unit, std::nullopt, StopStage::No, ScanTick::No);
  }
  (void)world.step(k_one_unit,
                   barrier_of({{CodeableKind::Robot, sync_call("receive(v)", 0, {{5, 0}})}}),
                   StopStage::No, ScanTick::No);
  const Finished received = play_until_finished(world, CodeableKind::Robot);
  for (const WorldEvent& event : received.events) {
    if (const auto* finished = std::get_if<CallFinished>(&event)) return finished->answer;
  }
  // Reached if the receive never finished; this answer matches neither expected value, so the
  // comparison fails too.
  return failed("no answer");
}

TEST(WorldStep, ATransmissionIsReceivableFromTheNextTurn) {
  // How many turns the probe's transmit takes.
  World world = probe_world({"transmit(vv)", "receive(v)"});
  (void)world.step(
      k_one_unit,
      barrier_of({{CodeableKind::Probe, sync_call("transmit(vv)", 0, {{5, 0}, {42, 0}})}}),
      StopStage::No, ScanTick::No);
  const Finished sent = play_until_finished(world, CodeableKind::Probe);
  EXPECT_EQ(world.robot_inbox.at(5).size(), 1U);
  const std::size_t turns = sent.turns + 1;

  // Handed in during the transmit's last turn, the receive does not see the value yet and answers
  // -20000; one turn later it gets 42.
  EXPECT_EQ(receive_after_transmit(turns, 0), ok(-20000));
  EXPECT_EQ(receive_after_transmit(turns, 1), ok(42));
}

TEST(WorldStep, TheLastStagesExitSolvesTheLevel) {
  World world = world_with(test_level("aaaa", {"x\ns"}, {}, {"robo_forward()"}));
  world.robot_inbox[1].push_back({3, 0});
  world.probe_inbox[2].push_back({4, 0});
  (void)world.step(k_one_unit, barrier_of({{CodeableKind::Robot, sync_call("robo_forward()")}}),
                   StopStage::No, ScanTick::No);
  const Finished exit = play_until_finished(world, CodeableKind::Robot);
  // The order matters to whoever reads the events: the call's answer comes first, then the outcome
  // of the stage, then the result for the level.
  EXPECT_EQ(exit.events, (std::vector<WorldEvent>{CallFinished{CodeableKind::Robot, ok(0), {}},
                                                  world_event::StageOutcome{StageOutcome::Success},
                                                  world_event::LevelSolved{true}}));
  // Messages waiting for either codeable are dropped when the stage ends, so they cannot reach a
  // later run.
  EXPECT_TRUE(world.robot_inbox[1].empty());
  EXPECT_TRUE(world.probe_inbox[2].empty());
  EXPECT_TRUE(world.current().succeeded);
}

TEST(WorldStep, AFailureOnACheesedLevelShowsTheUnlocks) {
  World world = world_with(test_level("aaaa", {"x\ns"}, {"n s n"}, {"robo_forward()"}));
  world.speed = 5;
  (void)world.step(k_one_unit, barrier_of({{CodeableKind::Robot, sync_call("robo_forward()")}}),
                   StopStage::No, ScanTick::No);
  const Finished solved = play_until_finished(world, CodeableKind::Robot);
  // The normal stage is solved but the dark one is left, so the turn ends with StageSolved and not
  // LevelSolved.
  EXPECT_EQ(solved.events.back(), WorldEvent(world_event::StageSolved{false}));
  EXPECT_TRUE(world.current().cheesed);
  EXPECT_TRUE(world.stopped_reset_button.hidden);

  // The world has moved on to the dark stage "n s n", where the same robo_forward() leads to a
  // fall. Clearing the teleport lets the call start without the arrival time.
  world.current().bot.teleport.reset();
  (void)world.step(k_one_unit, barrier_of({{CodeableKind::Robot, sync_call("robo_forward()")}}),
                   StopStage::No, ScanTick::No);
  const Finished fell = play_until_finished(world, CodeableKind::Robot);
  EXPECT_EQ(
      fell.events,
      (std::vector<WorldEvent>{
          CallFinished{CodeableKind::Robot, {kestrel::ExternalCallAnswer::Error{"Robot fell"}}, {}},
          world_event::StageOutcome{StageOutcome::Fell}, world_event::ShowUnlocks{}}));
  // The reset button stays hidden after a solved stage and is offered after a failed one.
  EXPECT_FALSE(world.stopped_reset_button.hidden);
}

TEST(WorldStep, TwoStageButtonsPressedInOneTurnFocusTheLater) {
  World world = world_with(test_level("aaaa", {"s x", "s x", "s x"}, {}, {"robo_forward()"}));
  // Stage 2 is pressed before stage 0, so "later" means the higher index and not the last press.
  for (const std::size_t index : {2U, 0U}) {
    const common::GlRect rect = world.variant_select.buttons[index].rect;
    world.handle_release((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, 0);
  }
  EXPECT_EQ(listed(world.step(k_one_unit, std::nullopt, StopStage::No, ScanTick::No)),
            (std::vector<WorldEvent>{world_event::FocusStage{2}}));
  // The turn used up both presses; the one for stage 0 is not held back for the next turn.
  EXPECT_TRUE(world.step(k_one_unit, std::nullopt, StopStage::No, ScanTick::No).empty());
}

TEST(WorldStep, ResetAndExitPressesCountOnlyWhileOffered) {
  World world = probe_world({"robo_forward()"});
  // The two rectangles lie side by side and meet at x = 0, so each release below falls inside
  // exactly one of them.
  world.stopped_reset_button.rect = {-1, 1, 0, 0};
  world.exit_level_button.rect = {0, 1, 1, 0};
  world.handle_release(-0.5F, 0.5F, 0);
  world.handle_release(0.5F, 0.5F, 0);
  EXPECT_EQ(listed(world.step(k_one_unit, std::nullopt, StopStage::No, ScanTick::No)),
            (std::vector<WorldEvent>{world_event::ExitPressed{}}));
  world.stopped_reset_button.hidden = false;
  world.handle_release(-0.5F, 0.5F, 0);
  EXPECT_EQ(listed(world.step(k_one_unit, std::nullopt, StopStage::No, ScanTick::No)),
            (std::vector<WorldEvent>{world_event::ResetPressed{}}));
}

// Two pre-scan entries come first, then scan entries up to total_scans while the requirement is
// unmet. The `read` count starts again at 1 for the second list.
TEST(WorldStep, ScanTicksRevealPreScanEntriesThenScanEntries) {
  LevelDefinition definition;
  definition.id = "24ee";  // a level with a syntax requirement
  definition.stages.push_back(stage_from_text(k_open));
  definition.apis.push_back(*robo_api::api_by_signature_text("robo_forward()"));
  definition.pre_scan_unlocks = message_unlocks(2);
  definition.unlocks = message_unlocks(3);
  definition.total_scans = 1;
  World world = world_with(Level::create(std::move(definition)));

  std::vector<std::pair<bool, std::size_t>> revealed;
  for (int turn = 0; turn < 6; ++turn) {
    // A turn of zero seconds shows that ticks alone drive the reveal. std::get throws on any other
    // kind of event, so the loop also checks that nothing else is reported.
    for (const WorldEvent& event : world.step(0.0, std::nullopt, StopStage::No, ScanTick::Yes)) {
      const auto& scan = std::get<world_event::ScanRevealed>(event);
      revealed.emplace_back(scan.pre_scan, scan.read);
    }
  }
  // Six ticks yield three reveals: the ticks left over add nothing, since total_scans is 1
  // although the list holds three entries.
  EXPECT_EQ(revealed,
            (std::vector<std::pair<bool, std::size_t>>{{true, 1}, {true, 2}, {false, 1}}));

  // With the requirement met the whole list is revealed.
  world.current().requirement.reset();
  revealed.clear();
  for (int turn = 0; turn < 6; ++turn) {
    for (const WorldEvent& event : world.step(0.0, std::nullopt, StopStage::No, ScanTick::Yes)) {
      const auto& scan = std::get<world_event::ScanRevealed>(event);
      revealed.emplace_back(scan.pre_scan, scan.read);
      EXPECT_EQ(scan.total, 1U);
    }
  }
  // Reading resumes at 2, not at 1, and runs to the third entry, past the total of 1 that the
  // events still report.
  EXPECT_EQ(revealed, (std::vector<std::pair<bool, std::size_t>>{{false, 2}, {false, 3}}));
}

TEST(WorldStep, StopEndsAnUndecidedStage) {
  World world = probe_world({"robo_forward()"});
  const auto events = listed(world.step(k_one_unit, std::nullopt, StopStage::Yes, ScanTick::No));
  EXPECT_EQ(events.front(), WorldEvent(world_event::StageOutcome{StageOutcome::Stopped}));
  EXPECT_FALSE(world.stopped_reset_button.hidden);
}

TEST(WorldStep, ProtocolFaultsAreBrokenInvariants) {
  World robot_only = probe_world({"robo_forward()"});
  // The level name and the missing codeable make up the first 28 characters; the rest of the
  // message is left open.
  EXPECT_EQ(fatal_message([&] {
              (void)robot_only.step(k_one_unit,
                                    barrier_of({{CodeableKind::Probe, sync_call("probo_scan()")}}),
                                    StopStage::No, ScanTick::No);
            }).substr(0, 28),
            "level aaaa has no probe for ");
  // This level has a probe, thanks to probo_scan(), so the check for a missing codeable passes and
  // the fault is the robot function that has no price for the probe.
  World world = probe_world({"robo_forward()", "probo_scan()"});
  EXPECT_EQ(fatal_message([&] {
              (void)world.step(k_one_unit,
                               barrier_of({{CodeableKind::Probe, sync_call("robo_forward()")}}),
                               StopStage::No, ScanTick::No);
            }),
            "Unpriced api: robo_forward(), source: Probe");
}

}  // namespace
}  // namespace tessarine::compute::world
