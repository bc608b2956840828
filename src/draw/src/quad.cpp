// Turning a quad description into queued instances. Main thread.
#include "draw/quad.hpp"

#include "draw/quad_brush.hpp"

namespace tessarine::draw {

void Quad::queue(QuadBrush& brush) const {
  const auto [w, h] = brush.target_size();
  const auto* pixels = std::get_if<PixelRect>(&rect);
  const GlRect device = pixels ? compute::common::to_gl(*pixels, w, h) : std::get<GlRect>(rect);
  const auto [left, top, right, bottom] = device;
  const Rgba bottom_rgba = bottom_color.value_or(top_color);
  const std::uint32_t mode = shader_mode;
  if (!cut_corners) {
    brush.push({{left, top, z}, {right, bottom}, top_color, bottom_rgba, noise_factor, mode});
    return;
  }
  // Two quads whose union leaves out the corner pixels: one a pixel narrower on each side, one
  // a pixel shorter at top and bottom.
  const float px = 2.0F / w;
  const float py = 2.0F / h;
  brush.push(
      {{left + px, top, z}, {right - px, bottom}, top_color, bottom_rgba, noise_factor, mode});
  brush.push(
      {{left, top - py, z}, {right, bottom + py}, top_color, bottom_rgba, noise_factor, mode});
}

}  // namespace tessarine::draw
