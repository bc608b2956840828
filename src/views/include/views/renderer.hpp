// The renderer: owns one drawing component per element of the screen and draws them every frame
// in their fixed order from the newest snapshot, after giving them fresh targets when the window
// changed size. For now the start-up splash is its only component. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "draw/gfx_context.hpp"
#include "views/frame.hpp"
#include "views/splash_view.hpp"

namespace tessarine::views {

// The frame drawer of the game.
class Renderer final : public FrameDrawer {
 public:
  // Builds every component; a resource the GPU refuses stops the program.
  explicit Renderer(draw::GfxContext& graphics);

  void update_targets(draw::GfxContext& graphics) override;
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;

  // The start-up splash, for checks.
  [[nodiscard]] const SplashView& splash() const { return splash_; }

 private:
  SplashView splash_;
  std::array<std::uint16_t, 2> last_window_size_;
};

// The game's renderer for a run, as the window's run builds it after the graphics context.
[[nodiscard]] std::unique_ptr<FrameDrawer> make_renderer(draw::GfxContext& graphics);

}  // namespace tessarine::views
