// The style numbers a snow layer is drawn with. The world's back and front layers and the
// facility's keep the same kinds of number under `style` keys of their own (snow_back_size,
// snow_front_size, snow_facility_size, ...); they are gathered here, so every layer is read
// alike. Plain values; any thread.
#pragma once

#include <cstdint>

#include "tessarine_compute/style/style.hpp"

namespace tessarine::views::world {

// The snow layers with style numbers of their own.
enum class SnowLayer : std::uint8_t { Back, Front, Facility };

// One layer's style numbers (the snow brush's parameters of the same names).
struct SnowLayerStyle {
  float speed_factor = 1.0F;  // times the world speed's step, or the speed itself on the facility
  float adjust_factor = 0.0F;
  float size = 0.0F;
  float spacing = 0.0F;
  float layers = 0.0F;
  float smoothness = 0.0F;
  float blur_samples = 0.0F;

  friend bool operator==(const SnowLayerStyle&, const SnowLayerStyle&) = default;
};

// The style numbers of `layer`.
[[nodiscard]] inline SnowLayerStyle snow_layer_style(const compute::style::Style& style,
                                                     SnowLayer layer) {
#define TESSARINE_SNOW_LAYER_STYLE(name)                                                           \
  SnowLayerStyle {                                                                                 \
    .speed_factor = style.snow_##name##_speed_factor,                                              \
    .adjust_factor = style.snow_##name##_adjust_factor, .size = style.snow_##name##_size,          \
    .spacing = style.snow_##name##_spacing, .layers = style.snow_##name##_layers,                  \
    .smoothness = style.snow_##name##_smoothness, .blur_samples = style.snow_##name##_blur_samples \
  }
  switch (layer) {
    case SnowLayer::Back:
      return TESSARINE_SNOW_LAYER_STYLE(back);
    case SnowLayer::Front:
      return TESSARINE_SNOW_LAYER_STYLE(front);
    case SnowLayer::Facility:
      return TESSARINE_SNOW_LAYER_STYLE(facility);
  }
#undef TESSARINE_SNOW_LAYER_STYLE
  return {};
}

}  // namespace tessarine::views::world
