// Colour parsing for the style readers. Compute thread (at relayout), or any thread.
#include <array>

#include "style/style_reader.hpp"

namespace tessarine::compute::style {

// Turns YAML sequences into colours, one at a time or as a list. parse_color reports why a value
// is not a colour, and parse_color_list drops such elements, so its result can be shorter than its
// input.
std::expected<StyleColor, std::string_view> parse_color(const YamlValue& value) {
  if (value.kind() != YamlValue::Kind::Sequence) return std::unexpected(k_color_not_vec);
  const auto elements = value.elements();
  // The largest colour has five components.
  std::array<float, 5> components{};
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const auto component = elements[i].float_number();
    if (!component) return std::unexpected(k_color_not_floats);
    // Components past the fifth are still checked but not stored, so six elements with a bad one
    // report the contents, not the length.
    if (i < components.size()) components[i] = static_cast<float>(*component);
  }
  if (elements.size() < 3 || elements.size() > 5) return std::unexpected(k_color_bad_length);
  return StyleColor{
      .red = components[0],
      .green = components[1],
      .blue = components[2],
      .alpha = elements.size() >= 4 ? components[3] : 1.0F,
      .noise_factor = elements.size() == 5 ? components[4] : 0.0F,
  };
}

StyleColorList parse_color_list(std::span<const YamlValue> elements) {
  StyleColorList colors;
  colors.reserve(elements.size());
  for (const auto& element : elements) {
    if (auto color = parse_color(element)) colors.push_back(*color);
  }
  return colors;
}

}  // namespace tessarine::compute::style
