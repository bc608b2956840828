// The small questions the pointer and key handlers ask of the state, all answered from its one
// record of what is in front (`State::screens_in_front`). Compute thread.
#pragma once

#include "tessarine_compute/state.hpp"

namespace tessarine::compute::input {

// Whether a menu screen is open over the world.
[[nodiscard]] inline bool menu_open(const State& state) {
  return state.screens_in_front().menu_open();
}

// The menu screen that is open; none open is a broken invariant.
[[nodiscard]] inline common::MenuPage& open_menu(State& state) {
  return state.menus.page(state.screens_in_front().menu);
}

// Whether window GL x lies over the code panel, whose right edge is a fraction of the width.
[[nodiscard]] inline bool over_code_panel(const State& state, float x) {
  return (1.0F + x) / 2.0F <= state.code_panel_edge;
}

}  // namespace tessarine::compute::input
