// The screens in front of the world as the input handlers reach them, bound to the game state's
// own records: the ending mails. Compute thread.
#pragma once

#include <functional>

#include "input/front_screens.hpp"
#include "tessarine_compute/state.hpp"

namespace tessarine::compute::loop {

// The input's view of the state's front screens. `now` gives the time in seconds since the start
// instant for the operations that animate.
class GameFrontScreens final : public input::FrontScreens {
 public:
  GameFrontScreens(State& state, std::function<double()> now);

  void credits_ended(double now) override;

 private:
  State& state_;
  std::function<double()> now_;
};

}  // namespace tessarine::compute::loop
