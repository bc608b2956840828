// Achievements: which of the ten the player's progress has earned, in the order the online side
// compares its lists in, and the test for a level whose three best records are three different
// specialised solutions. Compute thread; computed afresh every turn, nothing kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tessarine_compute/world/level.hpp"

namespace tessarine::compute::world {

// The achievements, each known to the online service by its id (`achievement_id`).
// ORDER: the values are fixed; k_achievement_ids lists their ids in the same order.
enum class Achievement : std::uint8_t {
  DoTestingGrounds = 0,
  DoArc1 = 1,
  DoArc2 = 2,
  DoMeltingPot = 3,
  DoArc3 = 4,
  DoTheMaze = 5,
  Optimizer = 6,
  SerialOptimizer = 7,
  Fin = 8,
  DoRoboPinball = 9,
};

// The service's id of each achievement, indexed by its value.
inline constexpr std::array<std::string_view, 10> k_achievement_ids = {
    "DO_TESTING_GROUNDS", "DO_ARC1",          "DO_ARC2",
    "DO_MELTING_POT",     "DO_ARC3",          "DO_THE_MAZE",
    "OPTIMIZER",          "SERIAL_OPTIMIZER", "FIN",
    "DO_ROBO_PINBALL",
};

// The id the online service knows `achievement` by.
[[nodiscard]] std::string_view achievement_id(Achievement achievement);

// Whether a level counts as done for achievements: it has succeeded and no syntax requirement
// is left to meet.
[[nodiscard]] bool is_finished(const Level& level);

// Whether a level's best records hold three different solutions, each strictly best at its own
// score (time, solution size, run size); a tie or shared code does not count.
[[nodiscard]] bool is_optimized(const Level& level);

// The achievements the world's levels have earned, in the order 0, 1, 2, 3, 4, 5, 8, 9, 6, 7
// (the list is compared byte for byte with the one delivered last, so the order is part of the
// contract). While the unlock scan of the current level runs, that level counts as unfinished,
// so its achievement waits for the scan's reveal. A world without levels is a broken invariant.
[[nodiscard]] std::vector<Achievement> earned_achievements(std::span<const Level> levels,
                                                           std::size_t current_level,
                                                           bool unlock_scan_running);

}  // namespace tessarine::compute::world
