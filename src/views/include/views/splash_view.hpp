// The start-up splash: the splash picture, shown centred at its own size over a black cover
// while the compute side asks for it (the snapshot's splash end time), fading in after the
// cover, fading out before the end, the cover lifting over the last moments. Once no splash is
// asked for and its own time is over, it releases its picture. Main thread.
#pragma once

#include <array>
#include <optional>

#include "draw/gfx_context.hpp"
#include "draw/image_brush.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "views/frame.hpp"

namespace tessarine::views {

// The alpha of the black cover at `now` for a splash ending at `end` that fades over `fade`
// seconds: 1 until end - fade, then falling to 0 by end (cubic in).
[[nodiscard]] float splash_cover_alpha(double now, double end, double fade);

// The picture's alpha at `now` for a splash ending at `end`, lasting `length` seconds with fades
// of `fade` seconds: rising over `fade` from 0.15 s after its start (cubic out), falling over
// `fade` from 2 fades before its end (cubic out), the smaller of the two.
[[nodiscard]] float splash_picture_alpha(double now, double end, double fade, double length);

// The picture's rectangle in device units: its own size in pixels, centred in a window of
// `window_width` x `window_height`.
[[nodiscard]] compute::common::GlRect splash_rect(std::uint32_t picture_width,
                                                  std::uint32_t picture_height, float window_width,
                                                  float window_height);

// How long the splash shows when the snapshot asks for no time of its own, from its making.
inline constexpr double k_splash_own_time = 5.0;

// The splash component.
class SplashView {
 public:
  // Loads the splash picture with its mip chain and a random noise seed; it is shown until
  // `now` + 5 s unless the snapshot asks for longer.
  SplashView(draw::GfxContext& graphics, double now);

  // Draws the cover and the picture for the frame, or releases the picture once it is over.
  void draw(draw::GfxContext& graphics, const FrameContext& frame);

  // Draws into the graphics context's current views from now on.
  void update_targets(const draw::GfxContext& graphics);

  // Whether the picture was released.
  [[nodiscard]] bool finished() const { return !image_; }

 private:
  std::optional<draw::ImageBrush> image_;
  double end_time_;
};

}  // namespace tessarine::views
