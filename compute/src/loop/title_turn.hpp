// The title screen's part of a turn: its update, and what its action asks of the game state
// (another profile slot, a slot started afresh). Compute thread.
#pragma once

#include "tessarine_compute/state.hpp"

namespace tessarine::compute::loop {

// Runs the title's update while it shows and carries out its action; `now` is seconds since the
// start instant.
void title_turn(State& state, double now);

// The player chose to save and quit: whether the quit waits, the first time, because the current
// slot is held (its progress would be lost), with the menu closed and the title showing why.
[[nodiscard]] bool quit_waits_for_held_notice(State& state, double now);

// Reads the embedded level document into the world again and lays the state out anew; a
// document that fails to read is logged and the world keeps its levels.
void rebuild_world(State& state, double now);

}  // namespace tessarine::compute::loop
