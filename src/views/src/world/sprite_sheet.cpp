// Sprite sheets: the instanced cell pipeline, its constant blocks and the sorted flush. Main
// thread.
#include "views/world/sprite_sheet.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "draw/ktx_texture.hpp"
#include "embedded/sprite_frag.hpp"
#include "embedded/sprite_vert.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute/world/zoom_steps.hpp"
#include "tessarine_compute_common/embedded_image.hpp"

namespace tessarine::views::world {
namespace {

// Draws cells of a sprite sheet as instanced quads. Callers push instances into the sheet's queue,
// and flush sorts them, uploads them and issues a single draw call. The free functions turn a
// picture's geometry into the pipeline, sampler and constant data that the constructor builds
// once. The atlas loads in the background, so a flush before it is ready discards the queue. The
// instance size here is both the vertex stride and the unit by which the buffer grows.
constexpr std::uint32_t k_instance_size = sizeof(SpriteInstance);

}  // namespace

// Front and back faces get the same stencil state and reference, so a quad mirrored by its model
// matrix is tested in the same way.
SheetParams sheet_params(pictures::PictureId id, gpu::Filter filter, const StencilPreset& stencil) {
  const pictures::SheetGeometry& g = pictures::picture_info(id).geometry;
  SheetParams params;
  params.width = g.width;
  params.height = g.height;
  params.x_offset = g.x_offset;
  params.y_offset = g.y_offset;
  params.row_count = g.rows;
  params.col_count = g.cols;
  params.filter = filter;
  params.stencil_front = stencil.face;
  params.stencil_back = stencil.face;
  params.stencil_ref = {stencil.ref, stencil.ref};
  return params;
}

// The 16 floats are split by position: elements 0 to 3 become model_c1, 4 to 7 model_c2, and so
// on.
SpriteInstance sprite_instance(const Mat4& model, std::uint8_t row, std::uint8_t col, float alpha) {
  SpriteInstance instance;
  std::copy_n(model.begin(), 4, instance.model_c1.begin());
  std::copy_n(model.begin() + 4, 4, instance.model_c2.begin());
  std::copy_n(model.begin() + 8, 4, instance.model_c3.begin());
  std::copy_n(model.begin() + 12, 4, instance.model_c4.begin());
  instance.alpha = alpha;
  instance.row = row;
  instance.col = col;
  return instance;
}

// The key is the sum of the four floats of model_c3, so a column of (0, 0, 1, -0.5) gives 0.5.
// Float addition rounds at each step, so regrouping the terms could reorder sprites whose keys
// nearly tie.
float sprite_sort_key(const SpriteInstance& instance) {
  const auto& c = instance.model_c3;
  return ((c[0] + c[1]) + c[2]) + c[3];
}

// Sprites with equal keys keep the order in which they were queued. Keys 2, NaN, 1 come out as 1,
// 2, NaN.
void sort_sprites(std::vector<SpriteInstance>& queue) {
  std::stable_sort(queue.begin(), queue.end(),
                   [](const SpriteInstance& a, const SpriteInstance& b) {
                     const float ka = sprite_sort_key(a);
                     const float kb = sprite_sort_key(b);
                     // NaN needs its own rule because a plain less-than would make it equivalent
                     // to every number, which breaks the strict weak ordering std::stable_sort
                     // requires. Here NaN sorts last, and two NaNs count as equal.
                     if (std::isnan(ka)) return false;
                     if (std::isnan(kb)) return true;
                     return ka < kb;
                   });
}

SheetInfo sheet_info(const SheetParams& params) {
  SheetInfo info;
  info.row_count = params.row_count;
  info.col_count = params.col_count;
  // The quad is centred on x_offset but stands on y_offset. Width 2, height 3 and offsets 0.5 and
  // -1 give (-0.5, 2, 1.5, -1), with the larger y first.
  info.corners = {params.x_offset - params.width * 0.5F, params.height + params.y_offset,
                  params.width * 0.5F + params.x_offset, params.y_offset};
  // This is the size of one cell in texture coordinates: 4 columns and 2 rows give 0.25 by 0.5.
  // Both counts must be nonzero.
  info.tex_corners = {0.0F, 0.0F, 1.0F / static_cast<float>(params.col_count),
                      1.0F / static_cast<float>(params.row_count)};
  return info;
}

gpu::PipelineInit sprite_pipeline_init(const SheetParams& params) {
  using gpu::ScalarType;
  gpu::PipelineInit init;
  // These offsets must follow the layout of SpriteInstance, since flush uploads the structs as raw
  // bytes. Stepping per instance gives all four vertices of a quad the same matrix, alpha and
  // cell.
  init.vertex_buffers.push_back({k_instance_size,
                                 gpu::StepRate::Instance,
                                 {{"model_c1", {ScalarType::F32, 4}, 0},
                                  {"model_c2", {ScalarType::F32, 4}, 16},
                                  {"model_c3", {ScalarType::F32, 4}, 32},
                                  {"model_c4", {ScalarType::F32, 4}, 48},
                                  {"alpha", {ScalarType::F32, 1}, 64},
                                  {"row", {ScalarType::U8, 1}, 68},
                                  {"col", {ScalarType::U8, 1}, 69}}});
  init.constant_blocks.push_back(
      {"global_transform",
       sizeof(GlobalTransform),
       {{"view", gpu::GlslType::Mat4, 0}, {"proj", gpu::GlslType::Mat4, 64}}});
  // The first vec4 starts at 16, not 8, so bytes 8 to 15 are padding that SheetInfo must have too.
  // The blocks are listed in the order in which flush binds their buffers.
  init.constant_blocks.push_back({"sheet_info",
                                  sizeof(SheetInfo),
                                  {{"row_count", gpu::GlslType::Int, 0},
                                   {"col_count", gpu::GlslType::Int, 4},
                                   {"corners", gpu::GlslType::Vec4, 16},
                                   {"tex_corners", gpu::GlslType::Vec4, 32}}});
  init.textures.push_back({"sprite_sheet"});
  init.color_target = gpu::ColorTarget{"out_color", gpu::Format::Rgba8Srgb, {}, gpu::k_alpha_blend};
  init.depth_stencil = gpu::DepthStencilTarget{
      gpu::Format::Depth24Stencil8, gpu::DepthTest{gpu::Compare::LessEqual, true},
      gpu::StencilTest{params.stencil_front, params.stencil_back}};
  return init;
}

gpu::SamplerDesc sprite_sampler(const SheetParams& params) {
  gpu::SamplerDesc sampler;
  sampler.filter = params.filter;
  sampler.anisotropy = params.anisotropy;
  sampler.wrap = {gpu::Wrap::Clamp, gpu::Wrap::Clamp, gpu::Wrap::Clamp};
  sampler.lod_bias = 0.0F;
  sampler.lod_min = -1000.0F;
  sampler.lod_max = 1000.0F;
  sampler.border = {0.0F, 0.0F, 0.0F, 0.0F};
  return sampler;
}

// Estimates how many pixels the whole sheet would cover with every cell shown at the closest zoom.
// The window height spans twice the zoom in world units: if the zoom were 5, a 1000-pixel window
// would give 100 pixels per unit, and 4 columns of width 1.5 would need 600. Rounding up avoids
// asking for too little.
draw::ShownExtent sheet_shown(const SheetParams& params, std::uint32_t window_height) {
  const double pixels_per_unit = static_cast<double>(window_height) /
                                 (2.0 * static_cast<double>(compute::world::k_closest_zoom));
  return {static_cast<std::uint32_t>(
              std::ceil(params.col_count * static_cast<double>(params.width) * pixels_per_unit)),
          static_cast<std::uint32_t>(
              std::ceil(params.row_count * static_cast<double>(params.height) * pixels_per_unit))};
}

bool samples_mip_levels(gpu::Filter filter) {
  return filter == gpu::Filter::Mipmap || filter == gpu::Filter::Trilinear ||
         filter == gpu::Filter::Anisotropic;
}

SpriteSheet::SpriteSheet(draw::GfxContext& graphics, std::span<const std::byte> atlas,
                         SheetParams params)
    : params_(params), color_target_(graphics.color_target), depth_target_(graphics.depth_target) {
  gpu::Device& device = *graphics.device;
  // The sheets are drawn in the levels, well after the title: they load in the background.
  const bool chain = samples_mip_levels(params_.filter);
  // Only filters that read mip levels ask for the chain and pass a shown extent. The picture may
  // not be there when this returns, which is why flush checks for a null texture.
  atlas_ = draw::load_picture(
      graphics,
      {atlas, chain ? draw::Mipmaps::Chain : draw::Mipmaps::BaseOnly, gpu::Format::Bc3RgbaSrgb,
       chain ? sheet_shown(params_, graphics.color_target->height()) : draw::ShownExtent{}},
      draw::PictureWhen::Background);
  // It starts with room for one instance; flush replaces it when a longer queue arrives.
  instances_ = gpu::or_fatal(device.create_buffer(
      {gpu::BufferRole::Vertex, gpu::BufferUsage::Dynamic, k_instance_size, k_instance_size}, {}));
  sampler_ = gpu::or_fatal(device.create_sampler(sprite_sampler(params_)));
  global_transform_ =
      gpu::or_fatal(device.create_buffer({gpu::BufferRole::Constant, gpu::BufferUsage::Dynamic,
                                          sizeof(GlobalTransform), sizeof(GlobalTransform)},
                                         {}));
  sheet_info_ = gpu::or_fatal(device.create_buffer(
      {gpu::BufferRole::Constant, gpu::BufferUsage::Dynamic, sizeof(SheetInfo), sizeof(SheetInfo)},
      {}));
  // The block is filled once, because it depends only on params_ and flush does not write it
  // again.
  const SheetInfo info = sheet_info(params_);
  gpu::or_fatal(device.update_buffer(*sheet_info_, 0, std::as_bytes(std::span(&info, 1))));
  const gpu::ProgramHandle program =
      gpu::or_fatal(device.link_program(assets::sprite_vert_text(), assets::sprite_frag_text()),
                    "sprite shaders");
  // The sole vertex buffer steps per instance, so the vertex shader has to work out the strip's
  // four corners itself.
  pso_ = gpu::or_fatal(device.create_pipeline(program, gpu::Primitive::TriangleStrip,
                                              gpu::Rasterizer{}, sprite_pipeline_init(params_)),
                       "spritepipe");
}

// flush draws to the targets stored here, not to those in the context it is given, so call this
// whenever the context's targets are replaced.
void SpriteSheet::update_targets(const draw::GfxContext& graphics) {
  color_target_ = graphics.color_target;
  depth_target_ = graphics.depth_target;
}

// The queue is empty on return, whether the sprites were drawn or dropped.
void SpriteSheet::flush(draw::GfxContext& graphics, const Mat4& view, const Mat4& proj) {
  if (queue.empty()) return;
  const draw::KtxTexture* atlas = atlas_.texture();
  if (atlas == nullptr) {
    queue.clear();  // the sheet is still loading: nothing of it shows yet
    return;
  }
  gpu::Device& device = *graphics.device;
  // Instances are drawn in buffer order, so sorting has to come before the upload for blending to
  // follow the keys.
  sort_sprites(queue);
  const std::size_t bytes = queue.size() * k_instance_size;
  // The buffer grows to the exact size needed and is not shrunk: after 25 sprites, a flush of 8
  // reuses it.
  if (instances_->desc().size < bytes) {
    instances_ =
        gpu::or_fatal(device.create_buffer({gpu::BufferRole::Vertex, gpu::BufferUsage::Dynamic,
                                            static_cast<std::uint32_t>(bytes), k_instance_size},
                                           {}));
  }
  gpu::or_fatal(device.update_buffer(*instances_, 0, std::as_bytes(std::span(queue))));
  const GlobalTransform transform{view, proj};
  gpu::or_fatal(
      device.update_buffer(*global_transform_, 0, std::as_bytes(std::span(&transform, 1))));

  // The pointers are taken only now, because growing the buffer above replaces instances_.
  const gpu::Buffer* vertex_buffers[] = {instances_.get()};
  const gpu::Buffer* constant_buffers[] = {global_transform_.get(), sheet_info_.get()};
  const gpu::TextureBinding textures[] = {{atlas->view.get(), sampler_.get()}};
  gpu::DrawBindings bindings;
  bindings.vertex_buffers = vertex_buffers;
  bindings.constant_buffers = constant_buffers;
  bindings.textures = textures;
  bindings.color_target = color_target_.get();
  bindings.depth_target = depth_target_.get();
  bindings.stencil_ref = params_.stencil_ref;
  gpu::DrawSlice slice;
  slice.start = 0;
  slice.count = 4;
  slice.base_vertex = 0;
  slice.instance_start = 0;
  slice.instances = static_cast<std::uint32_t>(queue.size());
  device.draw(*pso_, bindings, slice);
  queue.clear();
}

// Anything already queued is sorted and drawn along with this instance. While the atlas is
// loading, the instance is dropped like the rest.
void SpriteSheet::draw_now(draw::GfxContext& graphics, const Mat4& view, const Mat4& proj,
                           const SpriteInstance& instance) {
  queue.push_back(instance);
  flush(graphics, view, proj);
}

}  // namespace tessarine::views::world
