// Reading the style record and its colours from the value tree of a style document. Compute
// thread (at relayout), or any thread that holds a finished tree.
#pragma once

#include <expected>
#include <span>
#include <string_view>

#include "style/yaml_value.hpp"
#include "tessarine_compute/style/style.hpp"
#include "tessarine_compute/style/style_color.hpp"

namespace tessarine::compute::style {

// The three ways a value fails to be a colour. Callers pick their own fallback and show none.
inline constexpr std::string_view k_color_not_vec = "not vec";
inline constexpr std::string_view k_color_not_floats = "dodgy color vec contents, not floats";
inline constexpr std::string_view k_color_bad_length = "dodgy color vec length";

// Reads [r, g, b], [r, g, b, a] or [r, g, b, a, noise]; every element must be written as a
// float (`1` is refused where `1.0` is meant), and the elements are checked before the length.
[[nodiscard]] std::expected<StyleColor, std::string_view> parse_color(const YamlValue& value);

// The colours of the elements that parse, in order; elements that fail are left out.
[[nodiscard]] StyleColorList parse_color_list(std::span<const YamlValue> elements);

// Rewrites every field of `style` from the `style` section of the document root `root`;
// missing keys and values of the wrong kind give the fallbacks, silently.
void read_style(Style& style, const YamlValue& root);

}  // namespace tessarine::compute::style
