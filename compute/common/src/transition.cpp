// Timed fades and pulses of a colour. Any thread.
#include "tessarine_compute_common/transition.hpp"

#include <cmath>
#include <cstddef>

#include "tessarine_compute_common/tween.hpp"

namespace tessarine::compute::common {

// Computes a colour at a given time from a start, a delay, a duration and an easing curve, without
// changing the transition. The fades vary only alpha and hold their end values outside the timed
// span, so the easing function sees only times strictly inside it. The pulse moves all channels to
// a target and back.
NoisyColor Transition::fade_in(double now) const {
  const double elapsed = now - (start + delay);
  const double full = color[3];
  double alpha = 0.0;
  if (elapsed <= 0.0) {
    alpha = 0.0;
  } else if (duration <= elapsed) {
    alpha = full;
  } else {
    alpha = easing(elapsed, 0.0, full, duration);
  }
  Rgba faded = color;
  faded[3] = static_cast<float>(alpha);
  return {faded, noise_factor};
}

NoisyColor Transition::fade_out(double now) const {
  const double elapsed = now - (start + delay);
  const double full = color[3];
  double alpha = 0.0;
  if (elapsed <= 0.0) {
    alpha = full;
  } else if (duration <= elapsed) {
    alpha = 0.0;
  } else {
    // The easing takes a difference, so -full leads from full down to 0.
    alpha = easing(elapsed, full, -full, duration);
  }
  Rgba faded = color;
  faded[3] = static_cast<float>(alpha);
  return {faded, noise_factor};
}

NoisyColor Transition::pulse(double now, double period, const Rgba& target) const {
  const double begin = start + delay;
  // A period of 0 or less has no phase to be in; it stays at the colour instead of dividing.
  if (now < begin || now > begin + duration || period <= 0.0) return {color, noise_factor};
  // Time within the current cycle: 2.5 seconds in with a period of 2 gives 0.5, in the outward
  // half.
  const double phase = std::fmod(now - begin, period);
  const double half = period * 0.5;
  Rgba result{};
  for (std::size_t i = 0; i < result.size(); ++i) {
    // The second half swaps the two colours and restarts its clock at half, so the value returns
    // to the start colour and cycles join smoothly.
    const double value = phase < half
                             ? tween_value(0.0, half, color[i], target[i], easing, phase)
                             : tween_value(0.0, half, target[i], color[i], easing, phase - half);
    result[i] = static_cast<float>(value);
  }
  return {result, noise_factor};
}

}  // namespace tessarine::compute::common
