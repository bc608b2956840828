// Calls in barriers: pricing a barrier with the units' price tables and extra delays, its step,
// and the robot and the probe advancing in lock step through the grants. Test thread.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "world_codeable_test_support.hpp"

namespace tessarine::compute::world {
namespace {

using robo_api::CodeableKind;

SyncExternalCall pending(std::string_view signature, std::uint64_t partial = 0,
                         std::vector<std::pair<std::int32_t, std::uint8_t>> args = {}) {
  return {7, kestrel::ExternalCall{kestrel::Token::id(signature), std::move(args)}, partial, true};
}

TEST(Barrier, TheStepIsTheTimeUntilTheEarliestCallEnds) {
  const ExternalCallBarrier barrier{
      {{CodeableKind::Robot, pending("robo_forward()")},
       {CodeableKind::Probe, pending("transmit(vv)", 0, {{3, 0}, {9, k_flag_direction}})}}};
  const PricedBarrier priced = price_barrier(barrier, {});
  EXPECT_EQ(priced.next_step, 25U);
  const PricedExternalCall& robot = priced.calls.at(CodeableKind::Robot);
  EXPECT_EQ(robot.api, game_function("robo_forward()"));
  EXPECT_EQ(robot.cost, 450U);
  EXPECT_EQ(robot.next_step, 25U);
  EXPECT_EQ(robot.phase_id, 7U);
  const PricedExternalCall& probe = priced.calls.at(CodeableKind::Probe);
  EXPECT_EQ(probe.args, (std::vector<kestrel::Value>{{3, 0}, {9, k_flag_direction}}));
  EXPECT_EQ(probe.next_step, 25U);
}

TEST(Barrier, PartialGrantsAndExtraDelaysSetTheRemainingCost) {
  const ExternalCallBarrier barrier{{{CodeableKind::Robot, pending("robo_use()", 400)},
                                     {CodeableKind::Probe, pending("probo_scan()")}}};
  const PricedBarrier priced = price_barrier(barrier, {{CodeableKind::Robot, 1000}});
  EXPECT_EQ(priced.calls.at(CodeableKind::Robot).cost, 1400U);
  EXPECT_EQ(priced.calls.at(CodeableKind::Robot).partial, 400U);
  EXPECT_EQ(priced.next_step, 175U);

  // A barrier of one call grants all that is left of it.
  const PricedBarrier single =
      price_barrier({{{CodeableKind::Robot, pending("robo_use()", 400)}}},
                    {{CodeableKind::Robot, 1000}, {CodeableKind::Probe, 50}});
  EXPECT_EQ(single.next_step, 1000U);
}

TEST(Barrier, PricingIntoTheSameRecordReusesItsArgumentLists) {
  const ExternalCallBarrier both{
      {{CodeableKind::Robot, pending("receive(v)", 0, {{1, 0}})},
       {CodeableKind::Probe, pending("transmit(vv)", 0, {{1, 0}, {5, 0}})}}};
  PricedBarrier priced;
  price_barrier(both, {}, priced);
  const kestrel::Value* probe_args = priced.calls.at(CodeableKind::Probe).args.data();

  // A barrier without the probe leaves its slot out, and a later one refills it in place.
  price_barrier({{{CodeableKind::Robot, pending("robo_left()")}}}, {}, priced);
  EXPECT_FALSE(priced.calls.contains(CodeableKind::Probe));
  EXPECT_EQ(priced.calls.size(), 1U);
  EXPECT_TRUE(priced.calls.at(CodeableKind::Robot).args.empty());
  const ExternalCallBarrier again{
      {{CodeableKind::Probe, pending("transmit(vv)", 0, {{2, 0}, {6, k_flag_location}})}}};
  price_barrier(again, {}, priced);
  EXPECT_FALSE(priced.calls.contains(CodeableKind::Robot));
  const PricedExternalCall& probe = priced.calls.at(CodeableKind::Probe);
  EXPECT_EQ(probe.args, (std::vector<kestrel::Value>{{2, 0}, {6, k_flag_location}}));
  EXPECT_EQ(probe.args.data(), probe_args);
  EXPECT_EQ(priced, price_barrier(again, {}));
}

TEST(Barrier, BarriersTheWorldCannotPriceAreBrokenInvariants) {
  EXPECT_EQ(fatal_message([] { (void)price_barrier({}, {}); }),
            "an empty barrier of external calls was handed over");
  EXPECT_EQ(fatal_message([] {
              (void)price_barrier({{{CodeableKind::Probe, pending("robo_left()")}}}, {});
            }),
            "Unpriced api: robo_left(), source: Probe");
  EXPECT_EQ(fatal_message([] {
              (void)price_barrier({{{CodeableKind::Robot, pending("fly()")}}}, {});
            }),
            "Unknown Api signature `fly()`");
}

// Hands each unit its piece of a barrier and plays turns until the probe's call is answered
// (or, with `robot_answers`, the robot's): the turns played after the hand-over.
std::size_t play_barrier(RobotDriver& robot, ProbeDriver& probe, const PricedBarrier& barrier,
                         bool robot_answers) {
  auto robot_events = robot.turn(barrier.calls.at(CodeableKind::Robot));
  auto probe_events = probe.turn(barrier.calls.at(CodeableKind::Probe));
  EXPECT_EQ(answer_in(robot_events), nullptr);
  EXPECT_EQ(answer_in(probe_events), nullptr);
  for (std::size_t turns = 1; turns < 2000; ++turns) {
    robot_events = robot.turn();
    probe_events = probe.turn();
    if ((robot_answers ? answer_in(robot_events) != nullptr : answer_in(probe_events) != nullptr)) {
      return turns;
    }
  }
  ADD_FAILURE() << "no answer";
  return 0;
}

TEST(Barrier, UnitsAdvanceInLockStep) {
  RobotDriver robot("n n n\nn s n");
  ProbeDriver probe("n n n\nn s n");

  // The probe's forward ends first; the robot's forward has played 200 of its 450.
  PricedBarrier barrier = price_barrier({{{CodeableKind::Robot, pending("robo_forward()")},
                                          {CodeableKind::Probe, pending("probo_forward()")}}},
                                        {});
  EXPECT_EQ(barrier.next_step, 200U);
  EXPECT_EQ(play_barrier(robot, probe, barrier, false), 200U);
  EXPECT_EQ(robot.unit.moves->moved, 200.0);

  // Together with the probe's next call, the robot's forward forms the next barrier.
  barrier = price_barrier({{{CodeableKind::Robot, pending("robo_forward()", 200)},
                            {CodeableKind::Probe, pending("probo_left()")}}},
                          {});
  EXPECT_EQ(barrier.next_step, 95U);
  EXPECT_EQ(play_barrier(robot, probe, barrier, false), 95U);
  EXPECT_EQ(robot.unit.moves->moved, 295.0);

  // Now the robot's forward ends first, and the probe's scan waits with 155 of its 175.
  barrier = price_barrier({{{CodeableKind::Robot, pending("robo_forward()", 295)},
                            {CodeableKind::Probe, pending("probo_scan()")}}},
                          {});
  EXPECT_EQ(barrier.next_step, 155U);
  EXPECT_EQ(play_barrier(robot, probe, barrier, true), 155U);
  EXPECT_EQ(robot.unit.pos, pose_at({0, 0}, Facing::NorthEast));
  (void)probe.idle(100);
  EXPECT_EQ(probe.unit.api_process->done, 155.0);
}

}  // namespace
}  // namespace tessarine::compute::world
