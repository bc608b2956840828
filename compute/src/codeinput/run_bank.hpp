// What a completion records of a unit's program runs over a level: the game-function calls made
// since the level started and the evaluation counts banked from every run that solved a stage.
// The editor's code entries and the headless level runner both keep their counts through these,
// so a play scores alike in either. Pure; the thread that owns the counts.
#pragma once

#include <span>
#include <string>

#include "kestrel_lang/controller.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::compute::codeinput {

// Adds the counts of a run that solved a stage to `bank`, under spans clamped to the lines of
// the program that ran.
void bank_run_counts(kestrel::RunCounts& bank, const kestrel::RunCounts& run,
                     std::span<const std::string> lines);

// A unit's statistics for a completion: its calls since the level started and its banked
// counts, whose number of phrases is the solution size and whose sum is the run size.
[[nodiscard]] world::UnitRunStats unit_run_stats(robo_api::CodeableKind kind,
                                                 const robo_api::CallCounts& calls,
                                                 const kestrel::RunCounts& banked,
                                                 world::ProgramLines program);

}  // namespace tessarine::compute::codeinput
