// The headless level runner: real programs on their runtime threads, the editor's pending calls
// and the world step together, as the game plays a level. Also run under ThreadSanitizer.
// Test thread and runtime threads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "load_test_support.hpp"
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

// Two stages and a dark one that the robot solves with one move each, while the probe computes
// for hundreds of nodes between its cheap calls. The move's last grant ends the probe's call
// too, so the probe is answered and computes on while the robot arrives: each stage ends with
// the probe's run somewhere in its loop.
const std::map<CodeableKind, std::string> k_busy_probe_programs = {
    {CodeableKind::Robot, "robo_forward()\n"},
    {CodeableKind::Probe,
     "loop\n    var i = 0\n    while i < 300\n        i += 1\n    probo_location()\n"},
};

// What a play did, stage by stage: its turns, calls and evaluation steps, and its scores.
std::vector<std::string> figures_of(const LevelRunResult& result) {
  std::vector<std::string> figures;
  for (const StageRunReport& stage : result.stages) {
    figures.push_back(stage_line(stage) + " turns " + std::to_string(stage.turns) + " calls " +
                      std::to_string(stage.barriers) + " steps " + std::to_string(stage.steps));
  }
  figures.push_back(closing_line(result));
  return figures;
}

TEST(LevelRunner, AProbeComputingAcrossTheStageEndsPlaysTheSameOnEveryRunUnderLoad) {
  const test_support::CpuBurners load;
  std::vector<std::vector<std::string>> plays;
  for (int run = 0; run < 20; ++run) {
    World world = fast_world(
        test_level("aaaa", {"x\ns", "x\ns"}, {"x\ns"}, {"robo_forward()", "probo_location()"}));
    const LevelRunResult result = run_level(world, k_busy_probe_programs);
    ASSERT_TRUE(result.solved) << closing_line(result);
    plays.push_back(figures_of(result));
  }
  std::cout << "20 runs: " << plays.front().back() << "\n";
  // Turns too: the world only moves on once the programs have made their calls.
  for (const auto& play : plays) EXPECT_EQ(play, plays.front());
}

TEST(LevelRunner, TurnsCountGameTimeWhateverTheProgramsComputeBetweenCalls) {
  // The same calls, once straight away and once after many thousand evaluation steps each: the
  // world waits for the programs, so both take the same turns.
  const std::string straight = "robo_scan()\nrobo_forward()\n";
  const std::string busy =
      "var i = 0\nwhile i < 20000\n    i += 1\nrobo_scan()\ni = 0\nwhile i < 20000\n    i += 1\n"
      "robo_forward()\n";
  std::vector<LevelRunResult> results;
  for (const std::string& program : {straight, busy}) {
    World world = fast_world(test_level("aaaa", {"x\ns"}, {}, {"robo_scan()", "robo_forward()"}));
    results.push_back(run_level(world, {{CodeableKind::Robot, program}}));
    ASSERT_TRUE(results.back().solved) << closing_line(results.back());
  }
  EXPECT_EQ(results[0].turns, results[1].turns);
  EXPECT_EQ(results[0].barriers, results[1].barriers);
  EXPECT_EQ(results[0].solved->time, results[1].solved->time);
  EXPECT_GT(results[1].stages.front().steps, 60000U);
}

TEST(LevelRunner, AStageLeftUndecidedByEveryProgramIsStopped) {
  World world = fast_world(test_level("aaaa", {"n s n"}, {}, {"robo_left()", "robo_forward()"}));
  const LevelRunResult result =
      run_level(world, {{CodeableKind::Robot, "robo_left()\nrobo_left()\n"}});
  EXPECT_EQ(lines_of(result), (std::vector<std::string>{"stage 1: Stopped", "not solved"}));
}

TEST(LevelRunner, ARunThatNeverEndsRunsOutOfTheBudgetOfWhatItDoes) {
  const struct {
    const char* name;
    std::string program;
    runner::LevelRunOptions options;
    std::string line;
  } cases[] = {
      {"calling for ever",
       "loop\n    robo_left()\n",
       {.turn_budget = 2000},
       "stage 1: Stopped (turn budget: 2,000 turns)"},
      {"calling for ever, with a call budget",
       "loop\n    robo_left()\n",
       {.barrier_budget = 1500},
       "stage 1: Stopped (call budget: 1,500 calls)"},
      {"computing for ever",
       "var i = 0\nloop\n    i += 1\n",
       {.step_budget = 50'000},
       "stage 1: Stopped (step budget: 50,000 evaluation steps)"},
      {"computing for ever after a call",
       "robo_left()\nvar i = 0\nloop\n    i += 1\n",
       {.step_budget = 50'000},
       "stage 1: Stopped (step budget: 50,000 evaluation steps)"},
      // Declarations are no steps a run score counts: a loop of them never ends, and only the
      // stall guard stops it.
      {"a loop of nothing counted",
       "loop\n    var x = 1\n",
       {.stall_patience = std::chrono::seconds(1)},
       "stage 1: Stopped (stalled: no evaluation step in 1 s)"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    World world = fast_world(test_level("aaaa", {"n s n"}, {}, {"robo_left()"}));
    const LevelRunResult result =
        run_level(world, {{CodeableKind::Robot, each.program}}, each.options);
    EXPECT_EQ(lines_of(result), (std::vector<std::string>{each.line, "not solved"}));
  }
}

TEST(LevelRunner, TheTurnBudgetEndsAPlayAfterExactlyItsTurns) {
  World world = fast_world(test_level("aaaa", {"n s n"}, {}, {"robo_left()"}));
  const LevelRunResult result =
      run_level(world, {{CodeableKind::Robot, "loop\n    robo_left()\n"}}, {.turn_budget = 2000});
  EXPECT_EQ(result.turns, 2000U);
  EXPECT_EQ(result.stages.front().limit, 2000U);
}

// A play's scores count every stage: the calls from the level's start, the evaluation counts
// banked from each solved stage and the environmental delays of all of them.
struct ScoreCase {
  const char* name;
  std::initializer_list<std::string_view> stages;
  std::initializer_list<std::string_view> dark_stages;
  std::string program;
  std::uint64_t time;
  std::uint64_t solution;
  std::uint64_t run;
};

TEST(LevelRunner, AMultiStagePlayScoresEveryStage) {
  // The store above the start holds one direction; the exit lies beyond it.
  constexpr std::string_view store_stage = ". \u21e2 x\n. s";
  // A turn and a scan on the north launcher charge it 195 past its threshold, which with the
  // flight's 1000 is the launch's delay; the landing tile lies beside the exit.
  constexpr std::string_view launch_stage = "x n\n. .\n. ^\n. s";
  const ScoreCase cases[] = {
      {"two normal stages", {"x\ns", "x\ns"}, {}, "robo_forward()\n", 900, 1, 2},
      {"two normal stages and a dark one",
       {"x\ns", "x\ns"},
       {"x\ns"},
       "robo_forward()\n",
       1350,
       1,
       3},
      {"a direction store in each of two stages",
       {store_stage, store_stage},
       {},
       "robo_forward()\nrobo_use()\nrobo_forward()\n",
       2 * (450 + 400 + 450) + 2 * 50,
       3,
       6},
      {"a launch in each of two stages",
       {launch_stage, launch_stage},
       {},
       "robo_forward()\nrobo_left()\nrobo_scan()\nrobo_forward()\n",
       2 * (450 + 275 + 275 + 450 + 195 + 1000),
       4,
       8},
  };
  for (const ScoreCase& each : cases) {
    SCOPED_TRACE(each.name);
    World world =
        fast_world(test_level("aaaa", each.stages, each.dark_stages,
                              {"robo_left()", "robo_forward()", "robo_scan()", "robo_use()"}));
    const LevelRunResult result = run_level(world, {{CodeableKind::Robot, each.program}});
    ASSERT_TRUE(result.solved) << closing_line(result);
    EXPECT_EQ(result.stages.size(), each.stages.size() + each.dark_stages.size());
    EXPECT_EQ(result.solved->time, each.time);
    EXPECT_EQ(result.solved->solution, each.solution);
    EXPECT_EQ(result.solved->run, each.run);
  }
}

TEST(LevelRunner, ALaunchOntoAnAbsentTileFalls) {
  // The north launcher throws two rows up, onto a place that exists but has no floor.
  World world =
      fast_world(test_level("aaaa", {".a\n.\n^\ns"}, {}, {"robo_left()", "robo_forward()"}));
  const LevelRunResult result =
      run_level(world, {{CodeableKind::Robot, "robo_forward()\nrobo_left()\nrobo_left()\n"}});
  EXPECT_EQ(lines_of(result), (std::vector<std::string>{"stage 1: Fell", "not solved"}));
}

TEST(LevelRunner, AStageWithoutAStartBeginsOnItsLastTileAnExitAndSucceedsAtOnce) {
  World world = fast_world(test_level("aaaa", {"n x"}, {}, {"robo_forward()"}));
  const LevelRunResult result = run_level(world, {{CodeableKind::Robot, "robo_forward()\n"}});
  EXPECT_EQ(lines_of(result).front(), "stage 1: Success");
  EXPECT_TRUE(result.solved);
  EXPECT_EQ(result.turns, 1U);
}

TEST(LevelRunner, TheProbeSwitchingOnTheExitTheRobotStandsOnSolvesTheStage) {
  // The exit above the start is off until the switch beside it is used; the robot steps onto
  // it, says so, and waits there.
  World world = fast_world(test_level("aaaa", {". xa p0a\n. s"}, {},
                                      {"robo_forward()", "robo_location()", "probo_forward()",
                                       "probo_use()", "transmit(vv)", "receive(v)"}));
  const std::map<CodeableKind, std::string> programs = {
      {CodeableKind::Robot, "robo_forward()\ntransmit(1, 1)\nloop\n    robo_location()\n"},
      {CodeableKind::Probe,
       "while receive(1) is -20000\n    transmit(2, 0)\nprobo_forward()\nprobo_forward()\n"
       "probo_use()\n"},
  };
  const LevelRunResult result = run_level(world, programs);
  EXPECT_EQ(lines_of(result), (std::vector<std::string>{"stage 1: Success", closing_line(result)}));
  EXPECT_TRUE(result.solved);
}

TEST(LevelRunner, TheRobotAndTheProbeUsingOneDirectionStoreInOneBarrierReadItInTurn) {
  // Both reach the store at the same time unit, so their uses share a barrier: the robot's turn
  // comes first and reads the first direction, the probe's reads the second and passes it on.
  World world =
      fast_world(test_level("aaaa", {". \u21e2\u21e3 x\n. s"}, {},
                            {"robo_forward()", "robo_use()", "probo_forward()", "probo_location()",
                             "probo_use()", "transmit(vv)", "receive(v)"}));
  const std::map<CodeableKind, std::string> programs = {
      {CodeableKind::Robot,
       "robo_forward()\nvar mine = robo_use()\nvar theirs = receive(1)\nwhile theirs is -20000\n"
       "    theirs = receive(1)\nif mine is 2 and theirs is 3\n    robo_forward()\n"},
      // 200 for the flight and ten location reads of 25 make the robot's 450.
      {CodeableKind::Probe,
       "probo_forward()\nvar reads = 0\nwhile reads < 10\n    probo_location()\n    reads += 1\n"
       "transmit(1, probo_use())\n"},
  };
  const LevelRunResult result = run_level(world, programs);
  EXPECT_EQ(lines_of(result).front(), "stage 1: Success");
  EXPECT_TRUE(result.solved);
}

TEST(LevelRunner, ASouthWestFlightCarriesTheRobotThreeColumnsWestAndOneRowDown) {
  // Two turns on the launcher charge it; the flight lands three columns west and a row down,
  // facing south, one step from the exit.
  World world = fast_world(test_level("aaaa", {". . . \U0001F867 . . .\nn . . s\nx"}, {},
                                      {"robo_left()", "robo_forward()"}));
  const LevelRunResult result = run_level(
      world, {{CodeableKind::Robot, "robo_forward()\nrobo_left()\nrobo_left()\nrobo_forward()\n"}});
  EXPECT_EQ(lines_of(result).front(), "stage 1: Success");
  ASSERT_TRUE(result.solved);
  EXPECT_EQ(world.current().bot.tile_key, (GridPos{-3, -1}));
}

TEST(LevelRunner, TransmissionsLeftOverFromAStageAreGoneInTheNext) {
  // The probe sends values nobody takes; the next stage's robot must find its subject empty.
  World world =
      fast_world(test_level("aaaa", {"x\ns", "x\ns"}, {},
                            {"robo_forward()", "probo_left()", "transmit(vv)", "receive(v)"}));
  const std::map<CodeableKind, std::string> programs = {
      {CodeableKind::Robot, "if receive(1) is -20000\n    robo_forward()\n"},
      {CodeableKind::Probe, "var sent = 0\nwhile sent < 5\n    transmit(1, 7)\n    sent += 1\n"},
  };
  const LevelRunResult result = run_level(world, programs);
  EXPECT_EQ(lines_of(result), (std::vector<std::string>{"stage 1: Success", "stage 2: Success",
                                                        closing_line(result)}));
  EXPECT_TRUE(result.solved);
}

TEST(LevelRunner, EveryStageStartsFreshRunsAndAFailureEndsThePlay) {
  World world = fast_world(test_level("aaaa", {"x\ns", "n s n"}, {"x\ns"}, {"robo_forward()"}));
  const LevelRunResult result = run_level(world, {{CodeableKind::Robot, "robo_forward()\n"}});
  EXPECT_EQ(lines_of(result),
            (std::vector<std::string>{"stage 1: Success", "stage 2: Fell", "not solved"}));
}

}  // namespace
}  // namespace tessarine::compute::world
