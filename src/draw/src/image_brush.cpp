// Drawing pictures with the image pipeline. Main thread.
#include "draw/image_brush.hpp"

#include <cmath>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "draw/textured_quad.hpp"
#include "embedded/image_frag.hpp"
#include "embedded/image_vert.hpp"
#include "gpu/pso_builder.hpp"

namespace tessarine::draw {

// The rectangle is in device units from -1 to 1 with y pointing up, so top is the larger y. One
// that only touches an edge, such as left at exactly 1.0, is kept.
bool image_culled(const ImageDrawParams& params) {
  const auto [left, top, right, bottom] = params.rect;
  if (left > 1.0F || right < -1.0F || top < -1.0F || bottom > 1.0F) return true;
  // An unset noise alpha follows the picture's alpha, so alpha 0 alone culls. With alpha 0 and a
  // noise alpha of 0.5 the draw still goes ahead.
  return params.alpha <= 0.0F && params.noise_alpha.value_or(params.alpha) <= 0.0F;
}

// Flattens the optional parameters into plain values for the constant block. change_color tells a
// missing new_color apart from one that really is all zeros, since both upload the same four
// numbers.
ImageProps image_props(const ImageDrawParams& params, float noise_seed) {
  ImageProps props;
  props.alpha = params.alpha;
  props.noise = params.noise;
  props.noise_alpha = params.noise_alpha.value_or(params.alpha);
  props.noise_brightness = params.noise_brightness.value_or(1.0F);
  props.noise_seed = noise_seed;
  props.change_color = params.new_color ? 1.0F : 0.0F;
  props.noise_grid = params.noise_grid;
  props.new_color = params.new_color.value_or(std::array<float, 4>{0, 0, 0, 0});
  props.multiply_color = params.multiply_color;
  return props;
}

// The corners run left bottom, left top, right top, right bottom, the order k_quad_indices
// expects. Texture rows count downwards while y points up, so the top edge takes y0: with tex 0,
// 0, 1, 1 the left bottom corner gets (0, 1) and the left top one (0, 0).
std::array<TexturedVertex, 4> image_vertices(const compute::common::GlRect& rect, float z,
                                             const std::array<float, 4>& tex) {
  const auto [left, top, right, bottom] = rect;
  const auto [x0, y0, x1, y1] = tex;
  return {TexturedVertex{{left, bottom, z}, {x0, y1}}, TexturedVertex{{left, top, z}, {x0, y0}},
          TexturedVertex{{right, top, z}, {x1, y0}}, TexturedVertex{{right, bottom, z}, {x1, y1}}};
}

// Each thread seeds its own generator on its first call, so no lock is needed. Results lie from 1
// up to, but not including, 10.
float random_noise_seed() {
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_real_distribution<float> seed(1.0F, 10.0F);
  return seed(generator);
}

BrushImage brush_image(const KtxTexture& texture) {
  return {texture.view, texture.width, texture.height, {}};
}

// The view stays null on purpose: draw takes that as the sign to ask the picture for its texture
// each time.
BrushImage brush_image(const Picture& picture) {
  return {nullptr, picture.width(), picture.height(), picture};
}

// Captures the view and size the target has now. Once the graphics context re-creates its targets,
// a brush needs a fresh image made from the new one.
BrushImage brush_image(const EffectTarget& target) {
  return {target.shader_view, target.target_view->width(), target.target_view->height(), {}};
}

gpu::PipelineInit image_pipeline_init() {
  using gpu::ScalarType;
  gpu::PipelineInit init;
  init.vertex_buffers.push_back(
      {sizeof(TexturedVertex),
       gpu::StepRate::Vertex,
       {{"position", {ScalarType::F32, 3}, offsetof(TexturedVertex, position)},
        {"tex_coords", {ScalarType::F32, 2}, offsetof(TexturedVertex, uv)}}});
  // Offsets come from offsetof, so reordering ImageProps keeps this table right, but a new field
  // needs its own entry here.
  init.constant_blocks.push_back(
      {"props",
       sizeof(ImageProps),
       {{"alpha", gpu::GlslType::Float, offsetof(ImageProps, alpha)},
        {"noise", gpu::GlslType::Float, offsetof(ImageProps, noise)},
        {"noise_alpha", gpu::GlslType::Float, offsetof(ImageProps, noise_alpha)},
        {"noise_brightness", gpu::GlslType::Float, offsetof(ImageProps, noise_brightness)},
        {"noise_seed", gpu::GlslType::Float, offsetof(ImageProps, noise_seed)},
        {"change_color", gpu::GlslType::Float, offsetof(ImageProps, change_color)},
        {"noise_grid", gpu::GlslType::Vec2, offsetof(ImageProps, noise_grid)},
        {"new_color", gpu::GlslType::Vec4, offsetof(ImageProps, new_color)},
        {"multiply_color", gpu::GlslType::Vec4, offsetof(ImageProps, multiply_color)}}});
  init.textures.push_back({"image"});
  init.color_target = gpu::ColorTarget{"out_color", gpu::Format::Rgba8Srgb, {}, gpu::k_alpha_blend};
  // LessEqual lets a picture at the same z as an earlier one draw over it.
  init.depth_stencil = gpu::DepthStencilTarget{
      gpu::Format::Depth24Stencil8, gpu::DepthTest{gpu::Compare::LessEqual, true}, std::nullopt};
  return init;
}

namespace {

// Whether an image program carries the noise.
enum class Noise : bool { without, with };

// The image pipeline with or without the noise: a software rasteriser runs every branch of a
// shader for every pixel, so images drawn without noise get a program that has none.
gpu::PipelineHandle build_image_pipeline(gpu::Device& device, Noise noise) {
  gpu::PsoBuilder builder;
  builder.vertex_shader = std::string(assets::image_vert_text());
  builder.fragment_shader = gpu::with_defines(
      assets::image_frag_text(),
      noise == Noise::with ? "#define IMAGE_NOISE 1\n" : "#define IMAGE_NOISE 0\n");
  builder.primitive = gpu::Primitive::TriangleList;
  // Both programs share one layout, so draw can pass identical bindings to either.
  builder.init = image_pipeline_init();
  return gpu::or_fatal(std::move(builder).build(device));
}

}  // namespace

// The brush copies the target handles, so it goes on drawing into these until update_targets is
// called. Only the program without noise is built here.
ImageBrush::ImageBrush(GfxContext& graphics, BrushImage image, float noise_seed, gpu::Filter filter,
                       gpu::Wrap wrap)
    : image_(std::move(image)),
      noise_seed_(noise_seed),
      color_target_(graphics.color_target),
      depth_target_(graphics.depth_target) {
  gpu::Device& device = *graphics.device;
  vertices_ = create_quad_vertices(device);
  indices_ = create_quad_indices(device);
  gpu::SamplerDesc sampler;
  sampler.filter = filter;
  sampler.wrap = {wrap, wrap, wrap};
  sampler_ = gpu::or_fatal(device.create_sampler(sampler));
  props_ = gpu::or_fatal(device.create_buffer({gpu::BufferRole::Constant, gpu::BufferUsage::Dynamic,
                                               sizeof(ImageProps), sizeof(ImageProps)},
                                              {}));
  pso_ = build_image_pipeline(device, Noise::without);
}

// Call this after the context's targets change: draw takes the window size from the context but
// binds the handles kept here, and the two must belong together.
void ImageBrush::update_targets(const GfxContext& graphics) {
  color_target_ = graphics.color_target;
  depth_target_ = graphics.depth_target;
}

// Uploads the constants and corners anew for every draw that is not culled, because the parameters
// and the window size may differ each time. One pair of buffers therefore serves all draws of this
// brush.
void ImageBrush::draw(GfxContext& graphics, const ImageDrawParams& params) {
  if (image_culled(params)) return;
  const gpu::ShaderView* view = image_.view.get();
  if (view == nullptr) {
    const KtxTexture* texture = image_.picture.texture();
    // A picture without a texture draws nothing this time; the next call asks again, so the brush
    // needs no rebuilding once there is one.
    if (texture == nullptr) return;
    view = texture->view.get();
  }
  gpu::Device& device = *graphics.device;
  const ImageProps props = image_props(params, noise_seed_);
  gpu::or_fatal(device.update_buffer(*props_, 0, std::as_bytes(std::span(&props, 1))));
  // The window size turns the device-unit rectangle into pixels, which the fit needs to choose the
  // visible part of the image.
  const auto vertices = fitted_quad_vertices(
      params.rect, params.z, params.fit, static_cast<float>(graphics.color_target->width()),
      static_cast<float>(graphics.color_target->height()), image_.width, image_.height);
  gpu::or_fatal(device.update_buffer(*vertices_, 0, std::as_bytes(std::span(vertices))));
  const gpu::TextureBinding textures[] = {{view, sampler_.get()}};
  // Not a number counts as noise, as in the shader's own test.
  const bool noisy = !(props.noise <= 0.0F);
  // Most brushes never draw noise: their noisy program is built the first time one does.
  if (noisy && !noisy_pso_) noisy_pso_ = build_image_pipeline(device, Noise::with);
  draw_quad(device, noisy ? *noisy_pso_ : *pso_,
            {vertices_.get(), props_.get(), textures, color_target_.get(), depth_target_.get(),
             indices_.get()});
}

}  // namespace tessarine::draw
