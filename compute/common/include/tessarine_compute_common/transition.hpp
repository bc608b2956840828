// Timed fades and pulses of a colour, computed from absolute times (seconds since the
// process-wide start instant, passed in by the caller) so nothing is stepped per frame.
// Plain value; any thread.
#pragma once

#include "tessarine_compute_common/easing.hpp"
#include "tessarine_compute_common/rgba.hpp"

namespace tessarine::compute::common {

// A colour with the noise factor that travels with it, ready to fill a rectangle.
struct NoisyColor {
  Rgba color{};
  float noise_factor = 0.0F;

  friend bool operator==(const NoisyColor&, const NoisyColor&) = default;
};

// A fade or pulse of `color` that begins `delay` seconds after `start` and lasts `duration`.
struct Transition {
  double start = 0.0;     // when the transition was triggered
  double duration = 0.0;  // length of the fade, or of the pulsing window
  double delay = 0.0;     // wait after `start` before anything changes
  Easing easing = ease_linear;
  Rgba color{};  // its alpha is the fully visible alpha
  float noise_factor = 0.0F;

  // The colour at time `now` with its alpha eased from 0 up to the colour's alpha.
  [[nodiscard]] NoisyColor fade_in(double now) const;

  // The colour at time `now` with its alpha eased from the colour's alpha down to 0.
  [[nodiscard]] NoisyColor fade_out(double now) const;

  // The colour at time `now` moving to `target` and back once every `period` seconds while
  // the transition's window lasts (both ends included); outside it, and for a period of 0 or
  // less, the colour itself.
  [[nodiscard]] NoisyColor pulse(double now, double period, const Rgba& target) const;
};

}  // namespace tessarine::compute::common
