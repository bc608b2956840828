// The start-up splash: the splash picture, shown centred at its own size over a black cover
// while the compute side asks for it (the snapshot's splash end time), fading in, held for the
// splash's whole time and then fading out as the cover lifts. Its time is counted from the first
// frame that draws it, however late that frame comes after the compute side began counting, so
// the picture is on screen for all of it; once it is over and no splash is asked for, the view
// releases its picture. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "draw/gfx_context.hpp"
#include "draw/image_brush.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "views/frame.hpp"

namespace tessarine::views {

// When one splash shows, in seconds since the start instant: its picture begins to fade in at
// `start` and is held until `end` less a fade, when it fades out while the cover lifts.
struct SplashTimes {
  double start = 0.0;
  double end = 0.0;  // the cover is gone

  friend bool operator==(const SplashTimes&, const SplashTimes&) = default;
};

// Whether the splash runs on at a frame or holds (while the start's pictures still load, the
// picture stays up instead of fading out, and fades out once they are there).
enum class SplashHold : std::uint8_t { no, yes };

// The splash's own clock. The compute side counts the splash's `length` from when it began it;
// the first frame that draws it comes later by a turn and a frame or more, so the splash begins
// with that frame and runs its whole length from there, plus a `fade` for the cover to lift. A
// snapshot that asks for an earlier end (a press that skips the splash) ends it then.
class SplashClock {
 public:
  // The splash's times for a frame at `now` whose snapshot asks for a splash ending at `asked`
  // (none when it asks for none); none when no splash shows at `now`. A held frame puts the
  // fade-out off until it can begin after `now`.
  [[nodiscard]] std::optional<SplashTimes> at(double now, std::optional<double> asked,
                                              double length, double fade,
                                              SplashHold hold = SplashHold::no);

  // Whether a splash this clock began still shows at `now`.
  [[nodiscard]] bool showing(double now) const { return times_ && now < times_->end; }

  // The splash's times once a frame has drawn it.
  [[nodiscard]] const std::optional<SplashTimes>& times() const { return times_; }

 private:
  std::optional<double> asked_;  // the end the snapshots asked for when last seen
  std::optional<SplashTimes> times_;
};

// The alpha of the black cover at `now` for a splash ending at `end` that fades over `fade`
// seconds: 1 until end - fade, then falling to 0 by end (cubic in).
[[nodiscard]] float splash_cover_alpha(double now, double end, double fade);

// The picture's alpha at `now` for a splash of `times` with fades of `fade` seconds: rising over
// `fade` from its start (cubic out), falling over the last `fade` before its end as the cover
// lifts (cubic out), the smaller of the two; 0 before the start and from the end.
[[nodiscard]] float splash_picture_alpha(double now, const SplashTimes& times, double fade);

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
  void draw(draw::GfxContext& graphics, const FrameContext& frame,
            SplashHold hold = SplashHold::no);

  // Draws into the graphics context's current views from now on.
  void update_targets(const draw::GfxContext& graphics);

  // Whether a splash the view began still shows at `now`: it may run on after the snapshot
  // stopped asking for it.
  [[nodiscard]] bool showing(double now) const { return clock_.showing(now); }

  // Whether the picture was released.
  [[nodiscard]] bool finished() const { return !image_; }

 private:
  std::optional<draw::ImageBrush> image_;
  double end_time_;
  SplashClock clock_;
};

}  // namespace tessarine::views
