// What the renderer and its components receive for one frame: the snapshot to draw, the
// frame's clock and sizes and the world projection, and the interface the frame loop draws the
// screen's components through. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "draw/gfx_context.hpp"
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

// What a frame would change on screen against the frame drawn last.
enum class FrameChange : std::uint8_t {
  Changed,    // it draws another picture, or nothing is known of it
  SlowClock,  // only a slow pulse moved: drawing now and then keeps it smooth enough
  None,       // it draws the same picture
};

// What draws the screen's components into a frame; a frame without one is only cleared.
class FrameDrawer {
 public:
  FrameDrawer() = default;
  FrameDrawer(const FrameDrawer&) = delete;
  FrameDrawer& operator=(const FrameDrawer&) = delete;
  virtual ~FrameDrawer() = default;

  // Takes fresh views of the graphics context's targets after they were made anew.
  virtual void update_targets(draw::GfxContext& graphics) = 0;
  // Draws the frame's components.
  virtual void draw(draw::GfxContext& graphics, const FrameContext& frame) = 0;
  // What drawing `frame` would change against the frame drawn last; a drawer that cannot tell
  // has it drawn.
  [[nodiscard]] virtual FrameChange change_since_drawn(const draw::GfxContext& /*graphics*/,
                                                       const FrameContext& /*frame*/) {
    return FrameChange::Changed;
  }
  // Whether the pictures the start shows are still loading, so a frame drawn now shows a black
  // cover (with the splash's picture once that has come) instead of the splash and what follows.
  [[nodiscard]] virtual bool loading() const { return false; }
};

// The orthographic world projection: centred on (x, y), half height `zoom`, half width `zoom`
// times width over height, y upwards, z passing through unchanged.
[[nodiscard]] compute::common::Mat4 world_projection(float x, float y, float zoom, float width,
                                                     float height);

}  // namespace tessarine::views
