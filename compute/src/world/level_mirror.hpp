// Stages and levels mirrored left to right, for checking that a level's programs reason about
// what they find rather than about which side a layout happens to lean to. Used by the level
// checker and its tests; pure, any thread.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "tessarine_compute/read_error.hpp"
#include "tessarine_compute/world/level.hpp"

namespace tessarine::compute::world {

// A stage text mirrored left to right: comment lines dropped, every row padded with "." to the
// widest row and read backwards, south-east and south-west launchers swapped and the left and
// right arrows of direction stores swapped.
[[nodiscard]] std::string mirror_stage_text(std::string_view text);

// Whether `mirrored` is `original` mirrored left to right: the same rows, every tile in the
// mirrored column with its orientation, unknown mark and label, and its kind mirrored (a start
// that would point up, or a launcher that would point down, can make the parser choose the other
// orientation, and then it is not).
[[nodiscard]] bool mirrors(const LevelStage& original, const LevelStage& mirrored);

// The level `id` of `document` with its stages mirrored left to right. A stage whose mirror is
// not its mirror image (as `mirrors` decides) is left out; the level keeps its functions and
// entries. An error when the document has no such level, or no normal stage is left.
[[nodiscard]] std::expected<Level, ReadError> mirrored_level(std::string_view document,
                                                             std::string_view id);

}  // namespace tessarine::compute::world
