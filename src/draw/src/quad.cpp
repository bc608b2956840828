// Turning a quad description into queued instances. Main thread.
#include "draw/quad.hpp"

#include "draw/quad_brush.hpp"

namespace tessarine::draw {

void Quad::queue(QuadBrush& brush) const {
  const auto [w, h] = brush.target_size();
  float left = rect[0];
  float top = rect[1];
  float right = rect[2];
  float bottom = rect[3];
  if (pixel_coords) {
    left = 2.0F * left / w - 1.0F;
    top = 1.0F - 2.0F * top / h;
    right = 2.0F * right / w - 1.0F;
    bottom = 1.0F - 2.0F * bottom / h;
  }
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
