// Several values eased together. Any thread.
#include "tessarine_compute_common/tween.hpp"

namespace tessarine::compute::common {

double tween_value(double start, double duration, double from, double to, Easing easing, double t) {
  return tween_value_of<double>(start, duration, from, to, easing, t);
}

}  // namespace tessarine::compute::common
