// The input's front screens bound to the game state's records. Compute thread.
#include "loop/game_front_screens.hpp"

#include <utility>

#include "loop/facility_turn.hpp"

namespace tessarine::compute::loop {

GameFrontScreens::GameFrontScreens(State& state, std::function<double()> now)
    : state_(state), now_(std::move(now)) {}

void GameFrontScreens::credits_ended(double now) {
  loop::credits_ended(state_, now);
}

}  // namespace tessarine::compute::loop
