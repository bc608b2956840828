// Style documents from test text, and readable test failures for style values.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>
#include <utility>

#include "style/yaml_value.hpp"
#include "tessarine_compute/style/style_color.hpp"

namespace tessarine::compute::style {

// The document of `text`; a text that does not parse fails the test and gives an empty value.
inline YamlValue parse(std::string_view text) {
  auto parsed = parse_yaml(text);
  if (!parsed) {
    ADD_FAILURE() << text << ": " << parsed.error().message;
    return YamlValue();
  }
  return std::move(*parsed);
}

// Shows a colour as its five components when an expectation fails.
inline void PrintTo(const StyleColor& color, std::ostream* out) {
  *out << "(" << color.red << ", " << color.green << ", " << color.blue << ", " << color.alpha
       << ", noise " << color.noise_factor << ")";
}

}  // namespace tessarine::compute::style
