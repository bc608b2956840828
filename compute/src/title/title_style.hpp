// The title screen's layout from the style document's section "title". Compute thread, at every
// relayout.
#pragma once

#include <cstdint>

#include "style/yaml_value.hpp"
#include "tessarine_compute/title/title.hpp"

namespace tessarine::compute::title {

// Reads the button style (size and horizontal padding scaled by the UI scale, vertical padding
// and aspect not) and the slot values (1.0 when missing), then lays every button out for a
// window of width × height pixels.
void title_style(Title& title, const style::YamlValue& document, std::uint32_t width,
                 std::uint32_t height, float ui_scale);

}  // namespace tessarine::compute::title
