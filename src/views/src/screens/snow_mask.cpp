// The snow mask. Main thread.
#include "views/screens/snow_mask.hpp"

#include <cmath>
#include <cstddef>
#include <span>
#include <string>

#include "draw/ktx_texture.hpp"
#include "embedded/picture_facility_snow_mask.hpp"
#include "embedded/snow_mask_frag.hpp"
#include "embedded/snow_mask_vert.hpp"
#include "gpu/pso_builder.hpp"
#include "tessarine_compute_common/embedded_image.hpp"

namespace tessarine::views::screens {
namespace {

constexpr std::uint16_t k_indices[] = {0, 1, 2, 0, 2, 3};

}  // namespace

gpu::PipelineInit snow_mask_pipeline_init() {
  using gpu::ScalarType;
  gpu::PipelineInit init;
  init.vertex_buffers.push_back(
      {sizeof(draw::TexturedVertex),
       gpu::StepRate::Vertex,
       {{"position", {ScalarType::F32, 3}, offsetof(draw::TexturedVertex, position)},
        {"tex_coords", {ScalarType::F32, 2}, offsetof(draw::TexturedVertex, uv)}}});
  init.textures.push_back({"image"});
  init.color_target = gpu::ColorTarget{"out_color", gpu::Format::Rgba8Srgb, {}, gpu::k_alpha_blend};
  init.depth_stencil = gpu::DepthStencilTarget{
      gpu::Format::Depth24Stencil8, gpu::DepthTest{gpu::Compare::LessEqual, true}, std::nullopt};
  return init;
}

SnowMask::SnowMask(draw::GfxContext& graphics)
    : SnowMask(graphics, pictures::picture_facility_snow_mask_bytes()) {}

SnowMask::SnowMask(draw::GfxContext& graphics, std::span<const std::byte> picture)
    : color_target_(graphics.color_target), depth_target_(graphics.depth_target) {
  gpu::Device& device = *graphics.device;
  const draw::KtxTexture texture =
      draw::load_ktx_texture(device, compute::common::decode_embedded_image(picture),
                             draw::Mipmaps::BaseOnly, gpu::Format::Bc1RgbaSrgb);
  const draw::BrushImage image = draw::brush_image(texture);
  image_ = image.view;
  width_ = image.width;
  height_ = image.height;
  vertices_ = gpu::or_fatal(
      device.create_buffer({gpu::BufferRole::Vertex, gpu::BufferUsage::Dynamic,
                            4 * sizeof(draw::TexturedVertex), sizeof(draw::TexturedVertex)},
                           {}));
  indices_ = gpu::or_fatal(device.create_buffer(
      {gpu::BufferRole::Index, gpu::BufferUsage::Immutable, sizeof(k_indices), 2},
      std::as_bytes(std::span(k_indices))));
  gpu::SamplerDesc sampler;
  sampler.filter = gpu::Filter::Nearest;
  sampler.wrap = {gpu::Wrap::Clamp, gpu::Wrap::Clamp, gpu::Wrap::Clamp};
  sampler.lod_min = -1000.0F;
  sampler.lod_max = 1000.0F;
  sampler_ = gpu::or_fatal(device.create_sampler(sampler));
  gpu::PsoBuilder builder;
  builder.vertex_shader = std::string(assets::snow_mask_vert_text());
  builder.fragment_shader = std::string(assets::snow_mask_frag_text());
  builder.primitive = gpu::Primitive::TriangleList;
  builder.init = snow_mask_pipeline_init();
  pso_ = gpu::or_fatal(std::move(builder).build(device));
}

void SnowMask::update_targets(const draw::GfxContext& graphics) {
  color_target_ = graphics.color_target;
  depth_target_ = graphics.depth_target;
}

void SnowMask::draw(draw::GfxContext& graphics, const draw::ImageDrawParams& params) {
  gpu::Device& device = *graphics.device;
  const auto [left, top, right, bottom] = params.rect;
  const float window_width = static_cast<float>(color_target_->width());
  const float window_height = static_cast<float>(color_target_->height());
  const float target_width = std::abs(right - left) * window_width * 0.5F;
  const float target_height = std::abs(bottom - top) * window_height * 0.5F;
  const auto tex = params.fit.tex_rect(target_width, target_height, width_, height_);
  const auto vertices = draw::image_vertices(params.rect, params.z, tex);
  gpu::or_fatal(device.update_buffer(*vertices_, 0, std::as_bytes(std::span(vertices))));

  const gpu::Buffer* vertex_buffers[] = {vertices_.get()};
  const gpu::TextureBinding textures[] = {{image_.get(), sampler_.get()}};
  gpu::DrawBindings bindings;
  bindings.vertex_buffers = vertex_buffers;
  bindings.textures = textures;
  bindings.color_target = color_target_.get();
  bindings.depth_target = depth_target_.get();
  gpu::DrawSlice slice;
  slice.count = 6;
  slice.index_buffer = indices_.get();
  device.draw(*pso_, bindings, slice);
}

}  // namespace tessarine::views::screens
