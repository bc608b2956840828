// The input's front screens bound to the game state's records. Compute thread.
#include "loop/game_front_screens.hpp"

#include <utility>

#include "loop/facility_turn.hpp"
#include "tessarine_compute/facility/vault_screen.hpp"

namespace tessarine::compute::loop {

GameFrontScreens::GameFrontScreens(State& state, std::function<double()> now)
    : state_(state), now_(std::move(now)) {}

void GameFrontScreens::vault_hover(float x, float y, common::Modifiers modifiers) {
  state_.vault->mouse_move(x, y, modifiers.bits);
}

void GameFrontScreens::vault_click(float x, float y, common::Modifiers modifiers) {
  (void)state_.vault->click(x, y, modifiers.bits, now_());
}

void GameFrontScreens::vault_key() {
  (void)state_.vault->key(now_());
}

void GameFrontScreens::vault_focus_back() {
  state_.vault->focus();
}

void GameFrontScreens::credits_ended(double now) {
  loop::credits_ended(state_, now);
}

}  // namespace tessarine::compute::loop
