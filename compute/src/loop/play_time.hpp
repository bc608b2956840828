// The play time of the level being played: counted turn by turn while the level is in front of
// the player, added to the level, which keeps it only while the level is unsolved. Compute
// thread.
#pragma once

#include <optional>
#include <string>

#include "platform/pacing.hpp"
#include "tessarine_compute/state.hpp"

namespace tessarine::compute::loop {

// Counts the current level's play time from one turn to the next.
class PlayTimeTracker {
 public:
  // One turn at `now` with the screens `front` in front: while the time counts, the time since
  // the last counted turn on the same level is added to it; a turn on another level, or the
  // first one, only starts the count.
  void update(State& state, const ScreensInFront& front, platform::PacingInstant now);

  // Whether a count runs (the last turn counted).
  [[nodiscard]] bool counting() const { return since_.has_value(); }

 private:
  struct Since {
    platform::PacingInstant instant;
    std::string level_id;
  };
  std::optional<Since> since_;
};

}  // namespace tessarine::compute::loop
