// The play-time count. Compute thread.
#include "loop/play_time.hpp"

#include "loop/screen_facts.hpp"
#include "tessarine_compute/world/level.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::compute::loop {

void PlayTimeTracker::update(State& state, const ScreensInFront& front,
                             platform::PacingInstant now) {
  world::Level& level = state.world->current();
  if (!play_time_counts(front, robot_at_exit(level), level.id.view())) {
    // Dropping the start keeps uncounted time out: with turns counted at 10 and 12, not at 15, and
    // again at 20, only 2 is added.
    since_.reset();
    return;
  }
  if (since_ && since_->level_id == level.id.view()) {
    level.add_solve_time(now - since_->instant);
    // Moved up to `now` so the next turn adds only its own interval.
    since_->instant = now;
    return;
  }
  since_ = Since{now, level.id.str()};
}

}  // namespace tessarine::compute::loop
