// Several values eased together over one time span, computed from absolute times so that the
// same call gives the same values in whichever frame it is made. Plain value; any thread.
#pragma once

#include <utility>
#include <vector>

#include "tessarine_compute_common/easing.hpp"

namespace tessarine::compute::common {

// The value at time `t` of one value eased from `from` to `to` over [start, start + duration]:
// `from` up to and including the start, `to` from the end on, the curve in between.
[[nodiscard]] double tween_value(double start, double duration, double from, double to,
                                 Easing easing, double t);

// A group of values that move from their `from` to their `to` along one curve.
struct MultiTween {
  double start = 0.0;     // seconds, on the time base of the `t` given to values_at
  double duration = 0.0;  // seconds
  std::vector<std::pair<double, double>> values;  // (from, to), one pair per animated value
  Easing easing = ease_linear;

  // The values at time `t`, one per pair, in the order of `values`.
  [[nodiscard]] std::vector<double> values_at(double t) const;
};

}  // namespace tessarine::compute::common
