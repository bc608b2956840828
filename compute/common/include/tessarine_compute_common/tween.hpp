// Several values eased together over one time span, computed from absolute times so that the
// same call gives the same values in whichever frame it is made. Plain value; any thread.
#pragma once

#include <type_traits>
#include <utility>
#include <vector>

#include "tessarine_compute_common/easing.hpp"

namespace tessarine::compute::common {

// The value at time `t` of one value eased from `from` to `to` over [start, start + duration]:
// `from` up to and including the start, `to` from the end on, the curve in between. The
// arithmetic stays in T, so single-precision tweens give single-precision results.
template <class T>
[[nodiscard]] T tween_value_of(T start, T duration, T from, T to, EasingOf<T> easing, T t) {
  const T elapsed = t - start;
  if (elapsed <= T{0}) return from;
  if (elapsed >= duration) return to;
  return easing(elapsed, from, to - from, duration);
}

// tween_value_of in double precision.
[[nodiscard]] double tween_value(double start, double duration, double from, double to,
                                 Easing easing, double t);

// The straight line in precision T, the curve a tween follows unless told otherwise.
template <class T>
[[nodiscard]] constexpr EasingOf<T> linear_easing_of() {
  if constexpr (std::is_same_v<T, float>) {
    return ease_linear_f32;
  } else {
    return ease_linear;
  }
}

// A group of values that move from their `from` to their `to` along one curve, in precision T.
template <class T>
struct BasicMultiTween {
  T start{};                            // seconds, on the time base of the `t` given to values_at
  T duration{};                         // seconds
  std::vector<std::pair<T, T>> values;  // (from, to), one pair per animated value
  EasingOf<T> easing = linear_easing_of<T>();

  // The values at time `t`, one per pair, in the order of `values`.
  [[nodiscard]] std::vector<T> values_at(T t) const {
    std::vector<T> result;
    result.reserve(values.size());
    for (const auto& [from, to] : values) {
      result.push_back(tween_value_of<T>(start, duration, from, to, easing, t));
    }
    return result;
  }
};

// The tween of animations timed in double precision.
using MultiTween = BasicMultiTween<double>;
// The tween of animations whose values and times are single precision throughout.
using MultiTweenF32 = BasicMultiTween<float>;

}  // namespace tessarine::compute::common
