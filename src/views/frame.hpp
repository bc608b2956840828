// What the drawing components see of one frame, and the interface of whatever draws a frame's
// components. The render loop fills the frame and calls the drawer; the renderer implements it.
// Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "gfx_context.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute_common/matrix.hpp"

namespace tessarine::views {

// What each component's draw receives besides the graphics context.
struct FrameContext {
  const compute::State& state;  // the newest snapshot
  double time = 0.0;            // seconds since the start instant: every animation's clock
  std::string_view gl_vendor;
  std::string_view gl_renderer;
  compute::common::Mat4 view{};
  compute::common::Mat4 proj{};  // the world projection
  std::array<float, 2> window_size{};
  std::uint32_t fps = 0;
};

// What draws the screen's components into a frame; a frame without one is only cleared.
class FrameDrawer {
 public:
  FrameDrawer() = default;
  FrameDrawer(const FrameDrawer&) = delete;
  FrameDrawer& operator=(const FrameDrawer&) = delete;
  virtual ~FrameDrawer() = default;

  // Takes fresh views of the graphics context's targets after they were made anew.
  virtual void update_targets(GfxContext& graphics) = 0;
  // Draws the frame's components.
  virtual void draw(GfxContext& graphics, const FrameContext& frame) = 0;
};

}  // namespace tessarine::views
