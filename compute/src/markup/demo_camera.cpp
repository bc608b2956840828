// The demo scenes' camera and how far their floor reaches below the block. Any thread.
#include "tessarine_compute/markup/demo_camera.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "tessarine_compute_common/rect.hpp"

namespace tessarine::compute::markup {
namespace {

// The lowest the floor's art reaches under a tile's origin on the sheets a demo draws from
// (world units): the stone tiles, the unknown tiles and the launcher plates of the shallow area.
// The picture tests hold the art to these.
constexpr float k_stone_reach_up = 0.42F;
constexpr float k_stone_reach_down = 0.135F;
constexpr float k_unknown_reach_up = 0.057F;
constexpr float k_unknown_reach_down = 0.037F;
constexpr float k_plate_reach = 0.077F;

}  // namespace

DemoCamera demo_camera(const WholePixelRect& rect, std::int32_t scroll,
                       const world::StageBounds& bounds, float w, float h, float tile_thickness,
                       float stage_device_x) {
  DemoCamera camera;
  camera.stage_device_x = stage_device_x;
  const float aspect = w / h;
  const float dx = bounds.max.x - bounds.min.x;
  const float dy = bounds.max.y - bounds.min.y;
  const float device_w = 2.0F * static_cast<float>(rect.x1 - rect.x0) / w;
  const float device_h = 2.0F * static_cast<float>(rect.y1 - rect.y0) / h;
  float z = k_demo_start_zoom;
  for (int step = 0; step < k_demo_max_zoom_steps; ++step) {
    const bool wide_enough = dx <= aspect * z * device_w;
    const bool tall_enough = dy <= z * device_h * (1.0F - tile_thickness);
    if (wide_enough && tall_enough) break;
    z *= k_demo_zoom_step;
  }
  camera.zoom = z;
  camera.half_width = aspect * z;
  const float middle = (static_cast<float>(rect.y0) + static_cast<float>(rect.y1)) / 2.0F -
                       static_cast<float>(scroll);
  camera.centre_y = common::gl_y(middle, h) * z;
  camera.centre_x = -stage_device_x * camera.half_width;
  const float stage_middle_y = (bounds.min.y + bounds.max.y) / 2.0F;
  camera.eye_y = stage_middle_y - camera.centre_y - world::k_tile_height * tile_thickness;
  return camera;
}

std::optional<float> demo_tile_reach(const world::TriangleTile& tile) {
  namespace tk = world::tile_kind;
  // A launcher shows its plate in place of the tile, known or not.
  if (std::holds_alternative<tk::Launcher>(tile.variant)) return k_plate_reach;
  if (tile.unknown) return tile.point_down ? k_unknown_reach_down : k_unknown_reach_up;
  if (std::holds_alternative<tk::Absent>(tile.variant)) return std::nullopt;
  return tile.point_down ? k_stone_reach_down : k_stone_reach_up;
}

std::optional<float> demo_floor_below(const WholePixelRect& rect, const world::LevelStage& stage,
                                      const DemoSight& sight) {
  if (!stage.tiles || !(sight.width > 0.0F) || !(sight.height > 0.0F)) return std::nullopt;
  std::optional<float> lowest;
  for (const auto& [pos, tile] : *stage.tiles) {
    const std::optional<float> reach = demo_tile_reach(tile);
    if (!reach) continue;
    const float y = static_cast<float>(pos.y) * world::k_tile_height + tile.level_offset.y - *reach;
    lowest = lowest ? std::min(*lowest, y) : y;
  }
  if (!lowest) return std::nullopt;
  const DemoCamera camera = demo_camera(rect, 0, world::stage_bounds(stage), sight.width,
                                        sight.height, sight.tile_thickness, 0.0F);
  const float device_y = (*lowest - camera.eye_y) / camera.zoom;
  const float below = common::pixel_y(device_y, sight.height) - static_cast<float>(rect.y1);
  if (!std::isfinite(below)) return std::nullopt;
  return below;
}

}  // namespace tessarine::compute::markup
