// The probe of a probe level: a second programmable unit that flies over the robot's current
// stage, never falls, scans and uses the tile under itself and passes data to the robot.
// Compute thread; copies travel to the render thread (which draws the probe from `pos`,
// `moves`, `facing` and `api_process`) and share the stage.
#pragma once

#include <optional>
#include <vector>

#include "tessarine_compute/world/codeable/robot.hpp"

namespace tessarine::compute::world {

// How high the probe hovers over a tile's world point, on a point-down and a point-up tile.
struct ProbeYOffset {
  float point_down = 0.0F;
  float point_up = 0.0F;
};
inline constexpr ProbeYOffset PROBE_Y_OFFSET{0.415F, 0.2905F};

// The probe's height over a tile it faces a side of: facings North, SouthEast and SouthWest
// are the sides of point-down tiles.
[[nodiscard]] float probe_y_offset(Facing facing);

// The probe of a level.
struct Probe {
  Vec2 pos;  // where it is drawn
  std::optional<MoveChain> moves;
  std::optional<ApiProcess> api_process;
  GridPos tile_key;               // changed at the start of a move
  Facing facing = Facing::North;  // changed at the start of a move
  SharedStage level;              // always the robot's current stage
  std::vector<EnvironmentalDelay> environmental_delays;

  // A probe on the start of `stage`; a start without a tile is a broken invariant.
  [[nodiscard]] static Probe create(SharedStage stage);

  // Puts the probe back on the start of the stage it holds, with nothing in progress.
  void reset_to_start();
};

}  // namespace tessarine::compute::world
