// The readers that turn sections of the style document into button sizes: a button's style,
// the speed switch's and the credits' duration. Compute thread, at every relayout.
#pragma once

#include "style/yaml_value.hpp"
#include "tessarine_compute_common/button.hpp"

namespace tessarine::compute::style {

// The credits' duration when the document gives none, or none that is positive.
inline constexpr double k_default_credits_seconds = 2.0;

// Fills `style` from a button section: "size", "size_hpad" and "size_vpad" scaled by the UI
// scale, "aspect" as it is. A key that is missing or not a number, or a section that is not a
// mapping, leaves its field as it was, so the caller's start values are the defaults.
void read_button_style(common::ButtonStyle& style, const YamlValue& section, float ui_scale);

// Fills the speed switch from the document's section "speed_switch": its "button" section
// (scaled), its own "size_hpad" and its "icon_width_factor" (both unscaled).
void read_speed_switch(common::SpeedSwitch& speed_switch, const YamlValue& document,
                       float ui_scale);

// The credits' duration in seconds ("credits" → "duration_s"); k_default_credits_seconds
// when the document gives none, or none that is positive.
[[nodiscard]] double overlay_style(const YamlValue& document);

}  // namespace tessarine::compute::style
