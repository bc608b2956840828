// The camera of a demo scene, the small stage a page or a notice draws inside a block, and how
// far the scene's floor reaches below the block: the drawing fits the stage with this camera, and
// a notice's layout keeps under the block the room the floor really takes. Pure values; any
// thread.
#pragma once

#include <cstdint>
#include <optional>

#include "tessarine_compute/markup/markup.hpp"
#include "tessarine_compute/world/level_stage.hpp"

namespace tessarine::compute::markup {

// The camera starts this close (half height in world units) and steps back by sqrt(1.5) until
// the stage fits the block.
inline constexpr float k_demo_start_zoom = 2.7F;
inline constexpr float k_demo_zoom_step = 1.2247449F;
// A block too small for any stage stops stepping back here instead of looping on.
inline constexpr int k_demo_max_zoom_steps = 64;

// The orthographic camera of one demo block: device x = (world x − centre_x) / half_width,
// device y = (world y − eye_y) / zoom.
struct DemoCamera {
  float zoom = k_demo_start_zoom;
  float half_width = 0.0F;      // zoom × window width / window height
  float centre_x = 0.0F;        // world x at the device centre
  float centre_y = 0.0F;        // device y of the block's middle times the zoom
  float eye_y = 0.0F;           // world y at the device centre
  float stage_device_x = 0.0F;  // where world x 0, the stage's middle column, lands

  friend bool operator==(const DemoCamera&, const DemoCamera&) = default;
};

// The camera for a block at `rect` scrolled by `scroll` in a w × h window, for a stage with
// `bounds` and tiles `tile_thickness` (of their height) thick: the stage's middle column at
// device x `stage_device_x` (the block's middle in a notice, the pane's middle on a reference
// page) and the stage's middle height at the block's middle, zoomed out until the stage fits.
[[nodiscard]] DemoCamera demo_camera(const WholePixelRect& rect, std::int32_t scroll,
                                     const world::StageBounds& bounds, float w, float h,
                                     float tile_thickness, float stage_device_x);

// How far below a tile's origin (the base of its row) a demo draws the tile's floor, in world
// units: the rock a stone tile hangs, deepest under the base of a point-up tile and shallower
// under the slanted edges of a point-down one; the thin slab of an unknown tile or of a launcher
// plate; nothing for an absent tile, which a demo does not draw. Demos draw the shallow area's
// look whatever level is being played.
[[nodiscard]] std::optional<float> demo_tile_reach(const world::TriangleTile& tile);

// How far below the bottom of its rectangle `rect` a demo scene of `stage` draws its floor, in
// window pixels: positive where the floor's rock hangs under the rectangle, negative where a
// small scene ends above its bottom; none for a stage that draws no floor.
[[nodiscard]] std::optional<float> demo_floor_below(const WholePixelRect& rect,
                                                    const world::LevelStage& stage,
                                                    const DemoSight& sight);

}  // namespace tessarine::compute::markup
