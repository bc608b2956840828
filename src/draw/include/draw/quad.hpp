// Coloured rectangles, the most used primitive of the interface: the description a component
// fills in, and the instance record the GPU reads. Main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "tessarine_compute_common/rect.hpp"
#include "tessarine_compute_common/rgba.hpp"

namespace tessarine::draw {

using compute::common::GlRect;
using compute::common::PixelRect;
using compute::common::Rgba;

// Where a quad lies: in device units, or in window pixels (origin top left, y down).
using QuadRect = std::variant<GlRect, PixelRect>;

class QuadBrush;

// Shader modes of a quad; any other value draws as mode 0 (plain colour with optional noise).
// A glow fades the colour out towards all four edges over `noise_factor` pixels.
inline constexpr std::uint8_t GLOW_MODE = 1;
// A glow that runs straight into the bottom edge without fading there.
inline constexpr std::uint8_t GLOW_NO_BOTTOM_MODE = 2;

// One rectangle with a vertical two-colour gradient.
struct Quad {
  Rgba top_color{};
  std::optional<Rgba> bottom_color;  // absent: the same as top_color
  QuadRect rect{};
  float z = 0.0F;  // depth in device coordinates, and the flush's sort key
  // Mode 0: amplitude of the per-pixel noise on red, green and blue (0 or less: none);
  // glow modes: width of the fade in pixels (0 or less: no fade, drawn plain).
  float noise_factor = 0.0F;
  std::uint8_t shader_mode = 0;
  bool cut_corners = false;  // leave out the four corner pixels

  // Appends the quad (two for cut_corners) to the brush's queue, converting pixel coordinates
  // with the size of the brush's colour target at this moment. Draws nothing.
  void queue(QuadBrush& brush) const;
};

// One queued quad as the quad pipeline reads it per instance.
struct QuadInstance {
  std::array<float, 3> left_top{};  // left, top, z in device coordinates
  std::array<float, 2> right_bottom{};
  Rgba top_color{};
  Rgba bottom_color{};
  float noise_factor = 0.0F;
  std::uint32_t shader_mode = 0;
};

// The layout is the pipeline's instance input: 60 bytes, no padding.
static_assert(sizeof(QuadInstance) == 60);
static_assert(offsetof(QuadInstance, left_top) == 0);
static_assert(offsetof(QuadInstance, right_bottom) == 12);
static_assert(offsetof(QuadInstance, top_color) == 20);
static_assert(offsetof(QuadInstance, bottom_color) == 36);
static_assert(offsetof(QuadInstance, noise_factor) == 52);
static_assert(offsetof(QuadInstance, shader_mode) == 56);

}  // namespace tessarine::draw
