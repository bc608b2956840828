// The colour value shared by animations and drawing. Plain value; any thread.
#pragma once

#include <array>

namespace tessarine::compute::common {

// Red, green, blue and alpha as straight (not premultiplied) linear floats.
using Rgba = std::array<float, 4>;

}  // namespace tessarine::compute::common
