// The textured quad's buffers, corners and draw. Main thread.
#include "draw/textured_quad.hpp"

#include <cmath>

#include "draw/image_brush.hpp"

namespace tessarine::draw {

// The indices never change, so they are uploaded at creation, and the stride of 2 makes draws read
// them as 16-bit. A refused buffer stops the program.
gpu::BufferHandle create_quad_indices(gpu::Device& device) {
  return gpu::or_fatal(device.create_buffer(
      {gpu::BufferRole::Index, gpu::BufferUsage::Immutable, sizeof(k_quad_indices), 2},
      std::as_bytes(std::span(k_quad_indices))));
}

// Room for four corners, created without data: fill it through update_buffer before the first
// draw.
gpu::BufferHandle create_quad_vertices(gpu::Device& device) {
  return gpu::or_fatal(device.create_buffer({gpu::BufferRole::Vertex, gpu::BufferUsage::Dynamic,
                                             4 * sizeof(TexturedVertex), sizeof(TexturedVertex)},
                                            {}));
}

std::array<TexturedVertex, 4> fitted_quad_vertices(const compute::common::GlRect& rect, float z,
                                                   const ImageFit& fit, float window_width,
                                                   float window_height, std::uint32_t image_width,
                                                   std::uint32_t image_height) {
  const auto [left, top, right, bottom] = rect;
  // GlRect edges span 2 units across the window, hence the half: edges -0.5 and 0.5 in an
  // 800-pixel window give 1.0 * 800 * 0.5 = 400 pixels. The absolute value keeps the size positive
  // for a mirrored rect.
  const float target_width = std::abs(right - left) * window_width * 0.5F;
  const float target_height = std::abs(bottom - top) * window_height * 0.5F;
  return image_vertices(rect, z,
                        fit.tex_rect(target_width, target_height, image_width, image_height));
}

void draw_quad(gpu::Device& device, const gpu::Pipeline& pipeline, const QuadBindings& quad) {
  // The bindings only hold spans over these arrays, so both must live until the draw call returns.
  const gpu::Buffer* const vertex_buffers[] = {quad.vertices};
  const gpu::Buffer* const constant_buffers[] = {quad.constants};
  gpu::DrawBindings bindings;
  bindings.vertex_buffers = vertex_buffers;
  // Without constants the span stays empty instead of holding one null buffer.
  if (quad.constants != nullptr) bindings.constant_buffers = constant_buffers;
  bindings.textures = quad.textures;
  bindings.color_target = quad.color_target;
  bindings.depth_target = quad.depth_target;
  gpu::DrawSlice slice;
  slice.count = static_cast<std::uint32_t>(k_quad_indices.size());
  slice.index_buffer = quad.indices;
  device.draw(pipeline, bindings, slice);
}

}  // namespace tessarine::draw
