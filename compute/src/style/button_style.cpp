// Button sizes from the style document. Compute thread.
#include "style/button_style.hpp"

#include <string_view>

namespace tessarine::compute::style {

namespace {

void read_number(float& field, const YamlValue& section, std::string_view key, float scale) {
  if (const auto value = section[key].number()) {
    field = static_cast<float>(*value) * scale;
  }
}

}  // namespace

void read_button_style(common::ButtonStyle& style, const YamlValue& section, float ui_scale) {
  if (section.mapping() == nullptr) {
    return;
  }
  read_number(style.size, section, "size", ui_scale);
  read_number(style.size_hpad, section, "size_hpad", ui_scale);
  read_number(style.size_vpad, section, "size_vpad", ui_scale);
  read_number(style.aspect, section, "aspect", 1.0F);
}

void read_speed_switch(common::SpeedSwitch& speed_switch, const YamlValue& document,
                       float ui_scale) {
  const YamlValue& section = document["speed_switch"];
  read_button_style(speed_switch.style, section["button"], ui_scale);
  read_number(speed_switch.size_hpad, section, "size_hpad", 1.0F);
  read_number(speed_switch.icon_width_factor, section, "icon_width_factor", 1.0F);
}

double overlay_style(const YamlValue& document) {
  const std::optional<double> seconds = document["credits"]["duration_s"].number();
  // A length that is not positive (or not a number) would stop the credits at once or divide
  // their progress by zero.
  return seconds && *seconds > 0.0 ? *seconds : k_default_credits_seconds;
}

}  // namespace tessarine::compute::style
