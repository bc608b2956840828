// Float-to-integer conversion for layout and pointer geometry, where a window size of zero, a
// pointer outside the window or a division by zero may produce values an integer cannot hold.
// Pure functions; any thread.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace tessarine::compute::common {

// `value` truncated toward zero into T: negative values and NaN give 0, values too large give
// T's maximum.
template <std::unsigned_integral T, std::floating_point F>
[[nodiscard]] constexpr T saturating_cast(F value) {
  if (!(value > F{0})) return T{0};  // also NaN
  // The largest value as F rounds up to 2^bits for wide types, which no T can hold.
  constexpr F k_limit = static_cast<F>(std::numeric_limits<T>::max());
  if (value >= k_limit) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

}  // namespace tessarine::compute::common
