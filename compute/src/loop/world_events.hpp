// The world's step in the turn and what it reports: call answers, stage and level results with
// their cues and scores, unlock notices, camera moves, resets and the exit. Compute thread.
#pragma once

#include <optional>

#include "loop/state_update.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::compute::loop {

// Steps the world with the barrier the editor handed over and handles every event it reports,
// in order. `demo` reveals one more scan entry in this step.
void process_world_events(State& state, double dt_world,
                          std::optional<world::ExternalCallBarrier> barrier, bool robot_only,
                          bool demo, TurnLinks& links, const world::Now& now);

// Handles one event of the world step.
void handle_world_event(State& state, const world::WorldEvent& reported, TurnLinks& links,
                        const world::Now& now);

// A way out taken while the level owed notices goes on once they are read, the hints they wait
// for answered: the facility opens without a second press. A run started meanwhile keeps the
// player in the level.
void carry_on_leaving(State& state, TurnLinks& links, const world::Now& now);

}  // namespace tessarine::compute::loop
