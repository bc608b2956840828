// Colours as the style document writes them: three to five floats, the fifth being the noise
// that the rectangle renderer spreads over a filled area. Plain values, any thread.
#pragma once

#include <vector>

namespace tessarine::compute::style {

// Red, green, blue, alpha (opacity) and noise factor, as written: nothing is clamped.
struct StyleColor {
  float red = 0.0F;
  float green = 0.0F;
  float blue = 0.0F;
  float alpha = 1.0F;
  // Each filled pixel's red, green and blue move by a random amount within plus or minus this.
  float noise_factor = 0.0F;

  friend bool operator==(const StyleColor&, const StyleColor&) = default;
};

// An ordered list of colours.
using StyleColorList = std::vector<StyleColor>;

}  // namespace tessarine::compute::style
