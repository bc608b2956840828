// Which screen is in front, as the pointer and key handlers ask it: the tests on the game state's
// one record of the screens in front of the world (`State::front`, read anew before each event)
// that decide where an input event goes. Compute thread.
#pragma once

#include "tessarine_compute/state.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::compute::input {

// Whether a menu screen is open over the world.
[[nodiscard]] inline bool menu_open(const State& state) {
  return state.front.menu_open;
}

// The menu screen that is open; none open is a broken invariant.
[[nodiscard]] inline common::MenuPage& open_menu(State& state) {
  return state.menus.page(state.menus.screen);
}

// Whether the credits roll; while they do, presses, drags, releases and clicks do nothing.
[[nodiscard]] inline bool credits_running(const State& state) {
  return state.front.credits;
}

// Whether the current level is open to play: the world is in front and some stage (or the
// level's requirement) is still undecided. Typing, the editor keys, the run keys, the wheel zoom
// and the drag pan wait for it.
[[nodiscard]] inline bool level_open(const State& state) {
  return state.world->current_outcome(state.front.world_in_front()).has_value();
}

// Whether window GL x lies over the code panel, whose right edge is a fraction of the width.
[[nodiscard]] inline bool over_code_panel(const State& state, float x) {
  return (1.0F + x) / 2.0F <= state.code_panel_edge;
}

}  // namespace tessarine::compute::input
