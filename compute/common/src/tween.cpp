// Several values eased together. Any thread.
#include "tessarine_compute_common/tween.hpp"

namespace tessarine::compute::common {

double tween_value(double start, double duration, double from, double to, Easing easing, double t) {
  const double elapsed = t - start;
  if (elapsed <= 0.0) return from;
  if (elapsed >= duration) return to;
  return easing(elapsed, from, to - from, duration);
}

std::vector<double> MultiTween::values_at(double t) const {
  std::vector<double> result;
  result.reserve(values.size());
  for (const auto& [from, to] : values) {
    result.push_back(tween_value(start, duration, from, to, easing, t));
  }
  return result;
}

}  // namespace tessarine::compute::common
