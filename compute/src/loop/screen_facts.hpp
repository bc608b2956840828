// The turn's rules over the screens in front of the world that also read the level: whether play
// time counts, and what the turn reads of the level for them. Compute thread.
#pragma once

#include <cstddef>
#include <string_view>

#include "tessarine_compute/state.hpp"
#include "tessarine_compute/world/level_unlock.hpp"

namespace tessarine::compute::loop {

// Whether the current level's play time counts this turn; an open menu does not stop it, and on
// the hint levels reaching the exit does not either, as their requirement may still stand.
[[nodiscard]] bool play_time_counts(const ScreensInFront& front, bool robot_at_exit,
                                    std::string_view level_id);

// Whether the robot stands on the exit of its stage in the current run: the stage has succeeded.
[[nodiscard]] bool robot_at_exit(const world::Level& level);

// The entries of an unlock list on offer: all once the level's requirement is met, else the
// count the level stores.
[[nodiscard]] std::size_t offered_entries(const world::Level& level, const world::UnlockList& list,
                                          std::size_t stored_total);

// The entries of the level's completion list the player has earned: those on offer once the
// level has succeeded, or once every normal stage succeeded on a level with no requirement (its
// later levels are open then); none otherwise.
[[nodiscard]] std::size_t earned_completion_entries(const world::Level& level);

// The earned entries that are shown now: all on a level that has succeeded; on one that has not,
// only once a stage has failed since, or nothing has been played since the level was loaded or
// reset (what a run saved before a quit earned); none while a run may still score.
[[nodiscard]] std::size_t owed_completion_entries(const world::Level& level);

// Whether the level owes the player completion notices not read yet.
[[nodiscard]] bool completion_notices_owed(const world::Level& level);

// Whether the player has earned completion notices on the level and not read them, shown now or
// once its runs are at rest: every way out of the level shows them first.
[[nodiscard]] bool completion_notices_unread(const world::Level& level);

}  // namespace tessarine::compute::loop
