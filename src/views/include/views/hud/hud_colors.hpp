// Colour helpers the heads-up display's views share: a style colour as the brushes take it, and
// the brightening of a hovered or highlighted colour. Pure; main thread.
#pragma once

#include <algorithm>

#include "tessarine_compute/style/style_color.hpp"
#include "tessarine_compute_font/text_section.hpp"

namespace tessarine::views::hud {

// The red, green, blue and alpha of a style colour; its noise factor is the quads' to take.
[[nodiscard]] constexpr compute::font::Rgba rgba(const compute::style::StyleColor& c) {
  return {c.red, c.green, c.blue, c.alpha};
}

// The colour of a style colour as drawn, with its alpha multiplied by `alpha`.
[[nodiscard]] constexpr compute::font::Rgba faded(const compute::style::StyleColor& c,
                                                  float alpha) {
  return {c.red, c.green, c.blue, c.alpha * alpha};
}

// `c` with red, green and blue multiplied by `factor` and kept within 0 ... 1; alpha unchanged.
[[nodiscard]] constexpr compute::font::Rgba scaled_rgb(const compute::font::Rgba& c, float factor) {
  return {std::clamp(c[0] * factor, 0.0F, 1.0F), std::clamp(c[1] * factor, 0.0F, 1.0F),
          std::clamp(c[2] * factor, 0.0F, 1.0F), c[3]};
}

}  // namespace tessarine::views::hud
