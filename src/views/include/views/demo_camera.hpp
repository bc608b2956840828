// Where a demo scene, the small stage a page or a notice draws inside a block, lands in the
// window: the camera the scenes are drawn by (the layout's, which keeps room under a notice's
// demo for the floor it shows), the highlight's place and the box the hints keep off. Pure
// values; any thread.
#pragma once

#include <array>
#include <cstdint>

#include "tessarine_compute/markup/demo_camera.hpp"
#include "tessarine_compute/markup/markup.hpp"
#include "tessarine_compute/world/level_stage.hpp"
#include "tessarine_compute_common/rect.hpp"

namespace tessarine::views {

// The camera and its zoom steps are the layout's too, which keeps room under a notice's demo for
// the floor the camera shows.
using compute::markup::demo_camera;
using compute::markup::DemoCamera;
using compute::markup::k_demo_max_zoom_steps;
using compute::markup::k_demo_start_zoom;
using compute::markup::k_demo_zoom_step;

// Whether a block at `rect` (pixels, before scrolling) shows in a window `window_height` tall
// when its page is scrolled by `scroll`.
[[nodiscard]] bool demo_visible(const compute::markup::WholePixelRect& rect, std::int32_t scroll,
                                float window_height);

// Where a highlight picture of aspect `aspect` (width over height) goes, in window pixels:
// `size_factor` of the stage's width in pixels wide, its corner nudged from the stage's middle
// column by `nudge` stage widths.
[[nodiscard]] compute::common::PixelRect demo_highlight_rect(
    const DemoCamera& camera, const compute::world::StageBounds& bounds, float w, float h,
    float tile_thickness, float size_factor, std::array<float, 2> nudge, float aspect);

// The window pixel column where world x `world_x` lands in a scene drawn by `camera` in a window
// `w` wide.
[[nodiscard]] float demo_window_x(const DemoCamera& camera, float world_x, float w);

// What a demo scene draws in window pixels: the block's height (scrolled) across the stage's
// width, widened by a tenth of that width on each side for what stands at its edges.
[[nodiscard]] compute::common::PixelRect demo_scene_box(const compute::markup::WholePixelRect& rect,
                                                        std::int32_t scroll,
                                                        const DemoCamera& camera,
                                                        const compute::world::StageBounds& bounds,
                                                        float w);

}  // namespace tessarine::views
