// Demo scenes of markup pages and unlock notices: a small stage drawn inside the page with its
// own camera, the robot or a probe standing where the scene's start steps leave it, caught in a
// call, and a highlight picture that points at what a function does. The camera and highlight
// numbers are free functions; the drawing goes through the renderer's world components. Main
// thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "draw/gfx_context.hpp"
#include "draw/image_brush.hpp"
#include "tessarine_compute/markup/markup.hpp"
#include "tessarine_compute/world/level_stage.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "views/frame.hpp"
#include "views/world/probe_sprites.hpp"
#include "views/world/robot_sprites.hpp"
#include "views/world/tile_view.hpp"

namespace tessarine::views::screens {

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

// Where a demo scene is drawn: inside an unlock notice or on a reference page.
enum class DemoPlace : std::uint8_t { Notice, ReferencePage };

// The highlight pictures of the three decorated functions and the world components a demo
// draws through; the panel owns the pictures, the renderer the components.
class DemoScenes {
 public:
  // Uploads the three highlight pictures; a picture the GPU refuses stops the program.
  explicit DemoScenes(draw::GfxContext& graphics);
  DemoScenes(const DemoScenes&) = delete;
  DemoScenes& operator=(const DemoScenes&) = delete;
  ~DemoScenes();

  // Draws into the graphics context's current views from now on.
  void update_targets(draw::GfxContext& graphics);

  // The renderer's world components for this frame; without them no scene is drawn.
  void use_world(world::TileView* tiles, world::RobotSprites* robots, world::ProbeSprites* probes);

  // Draws one demo block for the frame, scrolled by `scroll`; nothing when it is off screen or
  // the world components are missing.
  void draw(draw::GfxContext& graphics, const FrameContext& frame,
            const compute::markup::MarkupElement::Parts::Demo& demo, std::int32_t scroll,
            DemoPlace place);

  // Draws one demo block into the context's window-sized copy target, cleared first, and puts
  // every drawing part back on the window's views; the copy then holds the scene alone.
  void draw_offscreen(draw::GfxContext& graphics, const FrameContext& frame,
                      const compute::markup::MarkupElement::Parts::Demo& demo, std::int32_t scroll,
                      DemoPlace place);

 private:
  draw::ImageBrush& highlight(compute::markup::DemoDecoration decoration);
  // The world components and the highlights draw into the context's current views.
  void retarget(draw::GfxContext& graphics);

  draw::ImageBrush left_;
  draw::ImageBrush forward_;
  draw::ImageBrush location_;
  // The depth buffer of off-screen drawing: the window's own cannot serve a texture target. Made
  // with the first off-screen scene and again when the copy target's size changes.
  gpu::DepthTargetHandle offscreen_depth_;
  world::TileView* tiles_ = nullptr;
  world::RobotSprites* robots_ = nullptr;
  world::ProbeSprites* probes_ = nullptr;
};

}  // namespace tessarine::views::screens
