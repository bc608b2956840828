// Readable test failures for style values.
#pragma once

#include <ostream>

#include "tessarine_compute/style/style_color.hpp"

namespace tessarine::compute::style {

// Shows a colour as its five components when an expectation fails.
inline void PrintTo(const StyleColor& color, std::ostream* out) {
  *out << "(" << color.red << ", " << color.green << ", " << color.blue << ", " << color.alpha
       << ", noise " << color.noise_factor << ")";
}

}  // namespace tessarine::compute::style
