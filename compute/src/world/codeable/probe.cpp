// Creation and reset of the probe. Compute thread.
#include "tessarine_compute/world/codeable/probe.hpp"

#include <fmt/format.h>

#include "platform/fatal.hpp"

namespace tessarine::compute::world {

float probe_y_offset(Facing facing) {
  // The facing alone tells which way the tile points, so a caller computing a destination must
  // pass the facing the probe will have there, not the one it leaves with.
  const bool point_down =
      facing == Facing::North || facing == Facing::SouthEast || facing == Facing::SouthWest;
  return point_down ? PROBE_Y_OFFSET.point_down : PROBE_Y_OFFSET.point_up;
}

Probe Probe::create(SharedStage stage) {
  Probe probe;
  probe.level = std::move(stage);
  // The reset reads the stage through the probe's level, so the level must be set before this
  // call.
  probe.reset_to_start();
  return probe;
}

void Probe::reset_to_start() {
  const auto tile = level->tiles->find(level->bot_initial.pos);
  if (tile == level->tiles->end()) {
    platform::fatal(fmt::format("stage start ({}, {}) has no tile for the probe",
                                level->bot_initial.pos.x, level->bot_initial.pos.y));
  }
  const TriangleTile& start = tile->second;
  tile_key = start.pos;
  facing = level->bot_initial.facing;
  pos = {static_cast<float>(start.pos.x) * k_tile_width + start.level_offset.x,
         static_cast<float>(start.pos.y) * k_tile_height + start.level_offset.y +
             (start.point_down ? PROBE_Y_OFFSET.point_down : PROBE_Y_OFFSET.point_up)};
  // A move or call left over from the earlier run would otherwise go on and be answered after the
  // reset.
  moves.reset();
  api_process.reset();
  environmental_delays.clear();
}

}  // namespace tessarine::compute::world
