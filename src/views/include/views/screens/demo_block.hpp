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
#include "views/demo_camera.hpp"
#include "views/frame.hpp"
#include "views/world/probe_sprites.hpp"
#include "views/world/robot_sprites.hpp"
#include "views/world/tile_view.hpp"

namespace tessarine::views::screens {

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
