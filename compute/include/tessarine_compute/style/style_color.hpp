// Colours as the style document writes them: three to five floats, the fifth being the noise
// that the rectangle renderer spreads over a filled area. Plain values, any thread.
#pragma once

#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "tessarine_compute/style/yaml_value.hpp"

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

// The three ways a value fails to be a colour. Callers pick their own fallback and show none.
inline constexpr std::string_view k_color_not_vec = "not vec";
inline constexpr std::string_view k_color_not_floats = "dodgy color vec contents, not floats";
inline constexpr std::string_view k_color_bad_length = "dodgy color vec length";

// Reads [r, g, b], [r, g, b, a] or [r, g, b, a, noise]; every element must be written as a
// float (`1` is refused where `1.0` is meant), and the elements are checked before the length.
[[nodiscard]] std::expected<StyleColor, std::string_view> parse_color(const YamlValue& value);

// The colours of the elements that parse, in order; elements that fail are left out.
[[nodiscard]] StyleColorList parse_color_list(std::span<const YamlValue> elements);

}  // namespace tessarine::compute::style
