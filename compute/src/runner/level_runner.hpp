// Plays a level headless as the game does: the players' programs run on their own runtime
// threads through real run controllers, their game-function calls go through the editor's
// pending calls into barriers, and the world steps at a fixed turn length at the fastest world
// speed. The world and the programs go in lockstep: a turn is played only once every program
// that was answered has made its next call or ended, so what happens in the world, the turns a
// stage takes included, depends on the programs alone and never on how fast the machine ran
// them. (The game's turns run on while a program computes; those turns only idle, since every
// unit plays out nothing but the time its calls were granted.) Stage by stage from the first:
// each stage starts fresh runs of the same programs, a stage whose programs have all ended
// without an outcome is stopped, and the first stage that does not succeed ends the play. The
// scores are the game's: calls count from the level's start, every solved stage banks its runs'
// evaluation counts as they stood at the stage's last barrier, the robot's environmental delays
// stay over the stages, and a dark stage cancels a robot run past the run limit. Used by
// developer tools, tests and benchmarks on the calling thread.
#pragma once

#include <chrono>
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

// Turns one stage may take before it counts as never ending: in lockstep a turn is game time
// (k_headless_turn_seconds at the fastest world speed, about two calls' worth), so this is far
// beyond any stage a program can solve and small enough to give up within seconds.
inline constexpr std::uint64_t k_headless_turn_budget = 10'000'000;

// Evaluation steps (the phrases a run score counts) one unit's run may take in one stage: a
// program that computes without calling is stopped by what it did, never by the clock.
inline constexpr std::uint64_t k_headless_step_budget = 100'000'000;

// How long a run may go without one more evaluation step while no call of it is pending before
// it counts as stalled. Only a loop that evaluates nothing the run score counts (an empty
// `while 1` body) can do that, and such a loop never ends; a run that computes shows its steps
// within milliseconds, so this guards against a hang and never decides a play that progresses.
inline constexpr std::chrono::seconds k_headless_stall_patience{120};

// How one stage run ended, the first that applies.
enum class StageRunEnd : std::uint8_t {
  Success,
  Fell,
  Error,       // a program ended with a language error
  Stopped,     // every program ended and the stage had no outcome
  TurnBudget,  // the turn budget ran out
  StepBudget,  // a run took more evaluation steps than the step budget allows
  CallBudget,  // the barrier budget ran out
  Stalled,     // a run went without an evaluation step for the stall patience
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
  // The evaluation steps of the stage's busiest run, counted at its calls and at its end (a run
  // cut off by the stage's end counts as of its last call).
  std::uint64_t steps = 0;
  std::uint64_t limit = 0;  // for a budget's end: the budget that ran out, in its own unit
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

// The turn length and the budgets of a headless play, each per stage and in a unit of what the
// programs did, so that a play ends alike on any machine.
struct LevelRunOptions {
  double turn_seconds = k_headless_turn_seconds;
  std::uint64_t turn_budget = k_headless_turn_budget;  // world turns
  std::uint64_t step_budget = k_headless_step_budget;  // evaluation steps of one unit's run
  std::uint64_t barrier_budget = 0;                    // barriers of calls; 0 for no limit
  std::chrono::milliseconds stall_patience = k_headless_stall_patience;
  bool trace = false;  // record the answered calls of every stage run
};

// Plays the world's current level from its first stage with the programs given per unit kind;
// a unit without a program does not run.
[[nodiscard]] LevelRunResult run_level(
    world::World& world, const std::map<robo_api::CodeableKind, std::string>& programs,
    const LevelRunOptions& options = {});

// The line a stage run prints: "stage N: Success", "dark N: error ...", "stage N: Stopped (call
// budget: 400 calls)".
[[nodiscard]] std::string stage_line(const StageRunReport& report);

// The closing line: "solved: time T solution S run R" or "not solved".
[[nodiscard]] std::string closing_line(const LevelRunResult& result);

// A count with its thousands grouped by commas: "2,000,000".
[[nodiscard]] std::string grouped(std::uint64_t count);

}  // namespace tessarine::compute::runner
