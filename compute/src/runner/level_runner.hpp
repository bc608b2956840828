// Plays a level headless as the game does: the players' programs run on their own runtime
// threads through real run controllers, their game-function calls go through the editor's
// pending calls into barriers, and the world steps at a fixed turn length at the fastest world
// speed. Stage by stage from the first: each stage starts fresh runs of the same programs, a
// stage whose programs have all ended without an outcome is stopped, and the first stage that
// does not succeed ends the play. The scores are the game's: calls count from the level's start,
// every solved stage banks its runs' evaluation counts as they stood at the stage's last barrier
// (so a run still computing when the stage ends counts alike on every play), the robot's
// environmental delays stay over the stages, and a dark stage cancels a robot run past the run
// limit. Used by developer
// tools, tests and benchmarks on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::compute::runner {

// The real time each headless turn stands for: the compute loop's fastest paced turn.
inline constexpr double k_headless_turn_seconds = 1.0 / 11520.0;

// Turns one stage may take before it counts as never ending: far beyond any stage a program
// can solve, small enough to give up within seconds.
inline constexpr std::uint64_t k_headless_turn_budget = 10'000'000;

// How one stage run ended, the first that applies.
enum class StageRunEnd : std::uint8_t {
  Success,
  Fell,
  Error,       // a program ended with a language error
  Stopped,     // every program ended and the stage had no outcome
  TurnBudget,  // the turn budget ran out
  CallBudget,  // the barrier budget ran out
};

// One thing the robot did in a traced stage run, in order: a call answered, with where the
// robot stood and faced when the answer came, or a change of tile, by a step or a throw.
struct RobotTraceEntry {
  enum class Kind : std::uint8_t { Answer, Step, Throw };
  Kind kind = Kind::Answer;
  std::string signature;              // Answer: the function called
  std::optional<std::int32_t> value;  // Answer: the answer; none when the call failed
  world::GridPos from;                // Step, Throw: the tile left
  world::GridPos tile;                // Answer: the robot's tile; Step, Throw: the tile reached
  world::Facing facing = world::Facing::North;
};

// One stage run.
struct StageRunReport {
  bool dark = false;
  std::size_t number = 0;  // counted from 1 among the normal or the dark stages
  StageRunEnd end = StageRunEnd::Stopped;
  std::string error;           // for Error: "{span} {Stage}: {message}"
  std::uint64_t turns = 0;     // world turns the run took
  std::uint64_t barriers = 0;  // barriers of calls handed to the world
  // With LevelRunOptions::trace, every answered game-function call in the order the answers
  // came: "Robot robo_scan() = 1", "Probe transmit(vv) 1 2 = 0", "Robot robo_forward() fails".
  std::vector<std::string> calls;
  // With LevelRunOptions::trace, the robot's answered calls and changes of tile.
  std::vector<RobotTraceEntry> robot;
};

// The three scores of a solved level, as the level recorded its completion.
struct SolvedScores {
  std::uint64_t time = 0;
  std::uint64_t solution = 0;
  std::uint64_t run = 0;
};

// A whole play of a level.
struct LevelRunResult {
  std::vector<StageRunReport> stages;
  std::optional<SolvedScores> solved;
  std::uint64_t turns = 0;
  std::uint64_t barriers = 0;
};

// The turn length and budget of a headless play.
struct LevelRunOptions {
  double turn_seconds = k_headless_turn_seconds;
  std::uint64_t turn_budget = k_headless_turn_budget;
  // Barriers one stage may hand to the world; 0 for no limit. Unlike turns, which run on while
  // a program computes and so grow with the machine's load, barriers count the programs' calls.
  std::uint64_t barrier_budget = 0;
  bool trace = false;  // record the answered calls of every stage run
};

// Plays the world's current level from its first stage with the programs given per unit kind;
// a unit without a program does not run.
[[nodiscard]] LevelRunResult run_level(
    world::World& world, const std::map<robo_api::CodeableKind, std::string>& programs,
    const LevelRunOptions& options = {});

// The line a stage run prints: "stage N: Success", "dark N: error ...", "stage N: Stopped (call
// budget)".
[[nodiscard]] std::string stage_line(const StageRunReport& report);

// The closing line: "solved: time T solution S run R" or "not solved".
[[nodiscard]] std::string closing_line(const LevelRunResult& result);

}  // namespace tessarine::compute::runner
