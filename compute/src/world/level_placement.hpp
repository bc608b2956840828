// Where a level's stages lie: each stage a fixed spacing below the one before, normal stages
// first, then the dark ones. Used by the level builder and by the level document reader, which
// places the tiles it has just read before they are shared. Compute thread.
#pragma once

#include <cstddef>

#include "tessarine_compute/world/level.hpp"

namespace tessarine::compute::world {

// Moves the tiles of the stage at `index` (normal stages first, then dark) to its place below
// the first stage.
void place_stage_tiles(TileMap& tiles, std::size_t index);

// Level::create for a definition whose stages already lie at their places.
[[nodiscard]] Level create_placed_level(LevelDefinition definition);

}  // namespace tessarine::compute::world
