// Which screen is in front, as the pointer and key handlers ask it: the tests on the game state
// and on the screens in front of the world that decide where an input event goes. Compute thread.
#pragma once

#include "input/front_screens.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::compute::input {

// Whether a menu screen is open over the world.
[[nodiscard]] inline bool menu_open(const State& state) {
  return state.menus.screen != MenuScreen::World;
}

// The menu screen that is open; none open is a broken invariant.
[[nodiscard]] inline common::MenuPage& open_menu(State& state) {
  return state.menus.page(state.menus.screen);
}

// Whether the credits roll; while they do, presses, drags, releases and clicks do nothing.
[[nodiscard]] inline bool credits_running(const State& state) {
  return state.credits_left > 0.0;
}

// Whether the world is in front as the world's outcome reads it: no menu, no unread unlock
// notices, no facility and no title screen.
[[nodiscard]] inline bool world_in_front(const State& state, const FrontScreens& screens) {
  return state.menus.screen == MenuScreen::World && !screens.unlock_showing() &&
         !screens.facility_open() && !state.title->showing;
}

// Whether the current level is open to play: the world is in front and some stage (or the
// level's requirement) is still undecided. Typing, the editor keys, the run keys, the wheel zoom
// and the drag pan wait for it.
[[nodiscard]] inline bool level_open(const State& state, const FrontScreens& screens) {
  return state.world->current_outcome(world_in_front(state, screens)).has_value();
}

// Whether the world screen is in play: no menu, and neither the vault cutaway, the title, the
// facility nor the unlock screen in front.
[[nodiscard]] inline bool world_in_play(const State& state, const FrontScreens& screens) {
  return state.menus.screen == MenuScreen::World && !screens.vault_showing() &&
         !state.title->showing && !screens.facility_open() && !screens.unlock_showing();
}

// Whether window GL x lies over the code panel, whose right edge is a fraction of the width.
[[nodiscard]] inline bool over_code_panel(const State& state, float x) {
  return (1.0F + x) / 2.0F <= state.code_panel_edge;
}

}  // namespace tessarine::compute::input
