// One textured quad drawn as two triangles through six 16-bit indices: the index buffer, the
// vertex buffer of its four corners, the corners of a picture fitted into a rectangle, and the
// draw that binds one vertex buffer, at most one constant block, the textures and the targets.
// The image brush, the screen blur, the deep background and the snow mask draw through it.
// Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "draw/gfx_context.hpp"
#include "draw/image_fit.hpp"
#include "gpu/device.hpp"
#include "tessarine_compute_common/rect.hpp"

namespace tessarine::draw {

// The indices of a quad whose four corners run around it: 0, 1, 2 and 0, 2, 3.
inline constexpr std::array<std::uint16_t, 6> k_quad_indices{0, 1, 2, 0, 2, 3};

// Uploads k_quad_indices; the GPU refusing them stops the program.
[[nodiscard]] gpu::BufferHandle create_quad_indices(gpu::Device& device);

// A dynamic vertex buffer for four TexturedVertex corners; the GPU refusing it stops the
// program.
[[nodiscard]] gpu::BufferHandle create_quad_vertices(gpu::Device& device);

// The four corners of a picture of image_width × image_height texels drawn over `rect` at depth
// `z` on a window of window_width × window_height pixels, showing the part `fit` chooses for the
// rectangle's size in pixels: left bottom, left top, right top, right bottom.
[[nodiscard]] std::array<TexturedVertex, 4> fitted_quad_vertices(
    const compute::common::GlRect& rect, float z, const ImageFit& fit, float window_width,
    float window_height, std::uint32_t image_width, std::uint32_t image_height);

// What one draw of a quad binds, in the pipeline's declaration order.
struct QuadBindings {
  const gpu::Buffer* vertices = nullptr;
  const gpu::Buffer* constants = nullptr;  // null: the pipeline has no constant block
  std::span<const gpu::TextureBinding> textures;
  const gpu::RenderTarget* color_target = nullptr;
  const gpu::DepthTarget* depth_target = nullptr;  // null: the pipeline has no depth target
  const gpu::Buffer* indices = nullptr;            // k_quad_indices
};

// Draws the quad's six indices with `pipeline`.
void draw_quad(gpu::Device& device, const gpu::Pipeline& pipeline, const QuadBindings& quad);

}  // namespace tessarine::draw
