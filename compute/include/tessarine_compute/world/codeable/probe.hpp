// The probe of a probe level: a second programmable unit that flies over the robot's current
// stage. Compute thread; copies travel to the render thread and share the stage.
#pragma once

#include <optional>
#include <vector>

#include "tessarine_compute/world/codeable/bot.hpp"

namespace tessarine::compute::world {

// How high the probe hovers over a tile's world point, on a point-down and a point-up tile.
inline constexpr float k_probe_y_offset_down = 0.415F;
inline constexpr float k_probe_y_offset_up = 0.2905F;

// The probe of a level.
struct Probe {
  Vec2 pos;  // where it is drawn
  std::optional<MoveChain> moves;
  std::optional<ApiProcess> api_process;
  GridPos tile_key;
  Facing facing = Facing::North;
  SharedStage level;  // always the robot's current stage
  std::vector<EnvironmentalDelay> environmental_delays;

  // A probe on the start of `stage`; a start without a tile is a broken invariant.
  [[nodiscard]] static Probe create(SharedStage stage);

  // Puts the probe back on the start of the stage it holds, with nothing in progress.
  void reset_to_start();
};

}  // namespace tessarine::compute::world
