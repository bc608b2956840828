// The demo scenes' camera and what they draw, in window pixels. Any thread.
#include "views/demo_camera.hpp"

#include <cstdint>

namespace tessarine::views {

namespace markup = compute::markup;
namespace cw = compute::world;

// Both ends are inclusive: a rect whose top sits exactly at window_height, or whose bottom row
// equals scroll, still counts as visible.
bool demo_visible(const markup::WholePixelRect& rect, std::int32_t scroll, float window_height) {
  // Widened to 64 bits before subtracting, so a large y0 with a negative scroll cannot overflow.
  const auto top = static_cast<float>(std::int64_t{rect.y0} - scroll);
  return top <= window_height && rect.y1 >= scroll;
}

compute::common::PixelRect demo_highlight_rect(const DemoCamera& camera,
                                               const cw::StageBounds& bounds, float w, float h,
                                               float tile_thickness, float size_factor,
                                               std::array<float, 2> nudge, float aspect) {
  // The stage's width in window pixels, the unit for the size and both nudges. A stage 10 wide
  // seen with half_width 10 in an 800 pixel window gives 10 * 800 / 20 = 400.
  const float o = (bounds.max.x - bounds.min.x) * w / (2.0F * camera.half_width);
  const float px = compute::common::pixel_x(camera.stage_device_x, w);
  const float py = compute::common::pixel_y(
      (camera.centre_y + cw::k_tile_height * tile_thickness) / camera.zoom, h);
  const float width = size_factor * o;
  // An aspect of zero or less gives a rect without height instead of a division by zero.
  const float height = aspect > 0.0F ? width / aspect : 0.0F;
  const float left = px + nudge[0] * o;
  const float top = py + nudge[1] * o;
  return {left, top, left + width, top + height};
}

// World x equal to centre_x maps to device 0, and half_width to either side maps to -1 and 1.
float demo_window_x(const DemoCamera& camera, float world_x, float w) {
  return compute::common::pixel_x((world_x - camera.centre_x) / camera.half_width, w);
}

compute::common::PixelRect demo_scene_box(const markup::WholePixelRect& rect, std::int32_t scroll,
                                          const DemoCamera& camera, const cw::StageBounds& bounds,
                                          float w) {
  // Window pixels per world unit across, and where world x 0 lands.
  const float unit = w / (2.0F * camera.half_width);
  const float origin = compute::common::pixel_x(camera.stage_device_x, w);
  // A tenth of the stage's width on either side, so the box is 1.2 stage widths across.
  const float margin = 0.1F * (bounds.max.x - bounds.min.x) * unit;
  const auto top = static_cast<float>(std::int64_t{rect.y0} - scroll);
  const auto bottom = static_cast<float>(std::int64_t{rect.y1} - scroll);
  return {origin + bounds.min.x * unit - margin, top, origin + bounds.max.x * unit + margin,
          bottom};
}

}  // namespace tessarine::views
