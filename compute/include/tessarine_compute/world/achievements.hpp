// Achievements: which of them the player's progress has earned, in the order the online side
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

// The achievements: member name and the id the online service knows it by.
// ORDER: the value is the position in this table and is fixed; add a row only at the end.
#define TESSARINE_ACHIEVEMENTS(X)           \
  X(DoTestingGrounds, "DO_TESTING_GROUNDS") \
  X(DoArc1, "DO_ARC1")                      \
  X(DoArc2, "DO_ARC2")                      \
  X(DoMeltingPot, "DO_MELTING_POT")         \
  X(DoArc3, "DO_ARC3")                      \
  X(DoTheMaze, "DO_THE_MAZE")               \
  X(Optimizer, "OPTIMIZER")                 \
  X(SerialOptimizer, "SERIAL_OPTIMIZER")    \
  X(Fin, "FIN")                             \
  X(DoRoboPinball, "DO_ROBO_PINBALL")

#define TESSARINE_ACHIEVEMENT_ENUMERATOR(member, id) member,
// One achievement.
enum class Achievement : std::uint8_t { TESSARINE_ACHIEVEMENTS(TESSARINE_ACHIEVEMENT_ENUMERATOR) };
#undef TESSARINE_ACHIEVEMENT_ENUMERATOR

#define TESSARINE_ACHIEVEMENT_ID(member, id) std::string_view(id),
// The service's id of each achievement, indexed by its value.
inline constexpr std::array k_achievement_ids = {TESSARINE_ACHIEVEMENTS(TESSARINE_ACHIEVEMENT_ID)};
#undef TESSARINE_ACHIEVEMENT_ID

// The id the online service knows `achievement` by.
[[nodiscard]] std::string_view achievement_id(Achievement achievement);

// Whether a level counts as done for achievements: it has succeeded and no syntax requirement
// is left to meet.
[[nodiscard]] bool is_finished(const Level& level);

// Whether a level's best records hold three different solutions, each strictly best at its own
// score (time, solution size, run size); a tie or shared code does not count.
[[nodiscard]] bool is_optimized(const Level& level);

// The achievements the world's levels have earned: those of finished levels in table order, then
// Optimizer and SerialOptimizer (the list is compared byte for byte with the one delivered last,
// so the order is part of the contract). While the unlock scan of the current level runs, that
// level counts as unfinished, so its achievement waits for the scan's reveal. A world without
// levels is a broken invariant.
[[nodiscard]] std::vector<Achievement> earned_achievements(std::span<const Level> levels,
                                                           std::size_t current_level,
                                                           bool unlock_scan_running);

}  // namespace tessarine::compute::world
