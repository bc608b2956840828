// The camera of a demo scene, the small stage a page or a notice draws inside a block: where the
// stage lands in the window, the one rule the scenes are drawn by and the hints keep off them
// by. Pure values; any thread.
#pragma once

#include <array>
#include <cstdint>

#include "tessarine_compute/markup/markup.hpp"
#include "tessarine_compute/world/level_stage.hpp"
#include "tessarine_compute_common/rect.hpp"

namespace tessarine::views {

// The camera starts this close (half height in world units) and steps back by sqrt(1.5) until
// the stage fits the block.
inline constexpr float k_demo_start_zoom = 2.7F;
inline constexpr float k_demo_zoom_step = 1.2247449F;
// A block too small for any stage stops stepping back here instead of looping on.
inline constexpr int k_demo_max_zoom_steps = 64;

// Whether a block at `rect` (pixels, before scrolling) shows in a window `window_height` tall
// when its page is scrolled by `scroll`.
[[nodiscard]] bool demo_visible(const compute::markup::WholePixelRect& rect, std::int32_t scroll,
                                float window_height);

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
[[nodiscard]] DemoCamera demo_camera(const compute::markup::WholePixelRect& rect,
                                     std::int32_t scroll, const compute::world::StageBounds& bounds,
                                     float w, float h, float tile_thickness, float stage_device_x);

// Where a highlight picture of aspect `aspect` (width over height) goes, in window pixels:
// `size_factor` of the stage's width in pixels wide, its corner nudged from the stage's middle
// column by `nudge` stage widths.
[[nodiscard]] compute::common::PixelRect demo_highlight_rect(
    const DemoCamera& camera, const compute::world::StageBounds& bounds, float w, float h,
    float tile_thickness, float size_factor, std::array<float, 2> nudge, float aspect);

// What a demo scene draws in window pixels: the block's height (scrolled) across the stage's
// width, widened by a tenth of that width on each side for what stands at its edges.
[[nodiscard]] compute::common::PixelRect demo_scene_box(const compute::markup::WholePixelRect& rect,
                                                        std::int32_t scroll,
                                                        const DemoCamera& camera,
                                                        const compute::world::StageBounds& bounds,
                                                        float w);

}  // namespace tessarine::views
