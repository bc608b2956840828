// The snow mask. Main thread.
#include "views/screens/snow_mask.hpp"

#include <cmath>
#include <cstddef>
#include <span>
#include <string>

#include "draw/ktx_texture.hpp"
#include "draw/textured_quad.hpp"
#include "embedded/picture_facility_snow_mask.hpp"
#include "embedded/snow_mask_frag.hpp"
#include "embedded/snow_mask_vert.hpp"
#include "gpu/pso_builder.hpp"
#include "tessarine_compute_common/embedded_image.hpp"

namespace tessarine::views::screens {

// Draws a picture over the window as one alpha-blended textured quad. The constructor starts
// loading the picture in the background and creates the buffers, sampler and pipeline, the last
// from the state returned here. draw() does nothing until the texture has arrived, then rewrites
// the vertices for the current placement and issues the quad into the stored targets. Those
// targets are kept as members, so update_targets() has to run whenever the graphics context gets
// new ones.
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
  // Drawn on the facility only, after the title: it loads in the background.
  image_ =
      draw::load_picture(graphics, {picture, draw::Mipmaps::BaseOnly, gpu::Format::Bc1RgbaSrgb},
                         draw::PictureWhen::Background);
  // The picture's size is read once here, while the texture may still be loading; draw() fits the
  // quad with these two values.
  width_ = image_.width();
  height_ = image_.height();
  vertices_ = draw::create_quad_vertices(device);
  indices_ = draw::create_quad_indices(device);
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

// draw() takes both its render targets and the size it fits the quad to from these members, not
// from the context it is given.
void SnowMask::update_targets(const draw::GfxContext& graphics) {
  color_target_ = graphics.color_target;
  depth_target_ = graphics.depth_target;
}

void SnowMask::draw(draw::GfxContext& graphics, const draw::ImageDrawParams& params) {
  const draw::KtxTexture* texture = image_.texture();
  // Returning before the vertex update means nothing reaches the device while image_ has no
  // texture.
  if (texture == nullptr) return;  // still loading: no mask yet
  gpu::Device& device = *graphics.device;
  // The corners depend on params and on the target's size, so they are computed and uploaded again
  // on each drawn frame.
  const auto vertices = draw::fitted_quad_vertices(
      params.rect, params.z, params.fit, static_cast<float>(color_target_->width()),
      static_cast<float>(color_target_->height()), width_, height_);
  gpu::or_fatal(device.update_buffer(*vertices_, 0, std::as_bytes(std::span(vertices))));
  const gpu::TextureBinding textures[] = {{texture->view.get(), sampler_.get()}};
  draw::draw_quad(device, *pso_,
                  {vertices_.get(), nullptr, textures, color_target_.get(), depth_target_.get(),
                   indices_.get()});
}

}  // namespace tessarine::views::screens
