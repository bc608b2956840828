// Sprite sheets: many copies of the cells of one picture drawn in a single instanced draw. A
// sheet owns its picture, its pipeline and a queue of instances; drawing code appends to the
// queue and flushes, which sorts the queue by a depth key, uploads it and draws it with the
// frame's view and projection. The sort, the constant blocks and the pipeline definition are
// plain functions beside it so they can be checked without a GPU. Main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "draw/gfx_context.hpp"
#include "draw/picture_loader.hpp"
#include "gpu/device.hpp"
#include "picture_catalog.hpp"
#include "tessarine_compute_common/matrix.hpp"

namespace tessarine::views::world {

using compute::common::Mat4;

// How a sheet's cells are laid out in its picture and drawn in the world, with its sampling
// and stencil state.
struct SheetParams {
  float width = 0.0F;     // one drawn cell, world units
  float height = 0.0F;    // one drawn cell, world units
  float x_offset = 0.0F;  // the quad's horizontal centre from the instance origin
  float y_offset = 0.0F;  // the quad's bottom edge from the instance origin
  std::uint8_t row_count = 1;
  std::uint8_t col_count = 1;
  gpu::Filter filter = gpu::Filter::Bilinear;
  std::uint8_t anisotropy = 1;  // samples, with Filter::Anisotropic only
  gpu::StencilFace stencil_front{};
  gpu::StencilFace stencil_back{};
  std::array<std::uint8_t, 2> stencil_ref{0, 0};  // front, back
};

// The stencil states of the game's sheets: both faces alike, with their reference.
struct StencilPreset {
  gpu::StencilFace face;
  std::uint8_t ref = 0;
};

// Draws without looking at or touching the stencil: most sheets.
inline constexpr StencilPreset k_stencil_none{
    {gpu::Compare::Always, 0xFF, 0xFF, gpu::StencilOp::Keep, gpu::StencilOp::Keep,
     gpu::StencilOp::Keep},
    0};
// Marks every drawn pixel as floor (1): the floor tiles and the launcher plates.
inline constexpr StencilPreset k_stencil_write_floor{
    {gpu::Compare::GreaterEqual, 0xFF, 0xFF, gpu::StencilOp::Keep, gpu::StencilOp::Keep,
     gpu::StencilOp::Replace},
    1};
// Draws only where floor was drawn this frame: the shadows, which never hang over the void.
inline constexpr StencilPreset k_stencil_on_floor{
    {gpu::Compare::Equal, 0xFF, 0xFF, gpu::StencilOp::Keep, gpu::StencilOp::Keep,
     gpu::StencilOp::Keep},
    1};

// The parameters of a sheet of the catalog's picture `id`, read from the shared geometry table.
[[nodiscard]] SheetParams sheet_params(pictures::PictureId id, gpu::Filter filter,
                                       const StencilPreset& stencil);

// One queued copy of a cell, exactly as the GPU reads it per instance.
struct SpriteInstance {
  std::array<float, 4> model_c1{1, 0, 0, 0};
  std::array<float, 4> model_c2{0, 1, 0, 0};
  std::array<float, 4> model_c3{0, 0, 1, 0};
  std::array<float, 4> model_c4{0, 0, 0, 1};
  float alpha = 1.0F;
  std::uint8_t row = 0;
  std::uint8_t col = 0;
  std::array<std::uint8_t, 2> padding{};
};
static_assert(sizeof(SpriteInstance) == 72);
static_assert(offsetof(SpriteInstance, model_c1) == 0);
static_assert(offsetof(SpriteInstance, model_c2) == 16);
static_assert(offsetof(SpriteInstance, model_c3) == 32);
static_assert(offsetof(SpriteInstance, model_c4) == 48);
static_assert(offsetof(SpriteInstance, alpha) == 64);
static_assert(offsetof(SpriteInstance, row) == 68);
static_assert(offsetof(SpriteInstance, col) == 69);

// An instance of cell (`row`, `col`) with `model` and `alpha`.
[[nodiscard]] SpriteInstance sprite_instance(const Mat4& model, std::uint8_t row, std::uint8_t col,
                                             float alpha = 1.0F);

// The key a flush sorts by: the sum of the third column's four floats, in order. A pure
// translation has 1, a scale by s has s, a half turn about the x or y axis has -1.
[[nodiscard]] float sprite_sort_key(const SpriteInstance& instance);

// Sorts `queue` stably by ascending key, keys that are not numbers after every number.
void sort_sprites(std::vector<SpriteInstance>& queue);

// The std140 constant block `sheet_info`, written once when a sheet is built.
struct SheetInfo {
  std::int32_t row_count = 0;
  std::int32_t col_count = 0;
  std::array<std::int32_t, 2> dummy{};
  std::array<float, 4> corners{};      // left, top, right, bottom of the cell quad
  std::array<float, 4> tex_corners{};  // 0, 0, one column's and one row's texture span
};
static_assert(sizeof(SheetInfo) == 48);
static_assert(offsetof(SheetInfo, corners) == 16);
static_assert(offsetof(SheetInfo, tex_corners) == 32);

// The std140 constant block `global_transform`, written by every flush.
struct GlobalTransform {
  Mat4 view{};
  Mat4 proj{};
};
static_assert(sizeof(GlobalTransform) == 128);
static_assert(offsetof(GlobalTransform, proj) == 64);

// The `sheet_info` block of a sheet built with `params`.
[[nodiscard]] SheetInfo sheet_info(const SheetParams& params);

// The pipeline definition of the sprite pipeline for a sheet's stencil state.
[[nodiscard]] gpu::PipelineInit sprite_pipeline_init(const SheetParams& params);

// The sampler a sheet samples its picture with.
[[nodiscard]] gpu::SamplerDesc sprite_sampler(const SheetParams& params);

// Whether a filter samples mip levels, so the picture is uploaded with its chain.
[[nodiscard]] bool samples_mip_levels(gpu::Filter filter);

// The most of a window `window_height` pixels high that a sheet's whole picture covers: all its
// cells side by side at the camera's closest zoom. A sheet sampled through its mip levels needs
// no level larger than that.
[[nodiscard]] draw::ShownExtent sheet_shown(const SheetParams& params, std::uint32_t window_height);

// A sprite sheet.
class SpriteSheet {
 public:
  // Builds the sheet from an embedded LZ4-framed KTX picture, which loads in the background
  // where the graphics context has a picture loader. Every failure stops the program:
  // the picture as its loader says, "sprite shaders" and "spritepipe" for the pipeline.
  SpriteSheet(draw::GfxContext& graphics, std::span<const std::byte> atlas, SheetParams params);

  // Draws every queued instance in one draw and empties the queue; nothing at all when it is
  // empty or the picture is still loading. The instance buffer grows to exactly the batch when
  // it is too small.
  void flush(draw::GfxContext& graphics, const Mat4& view, const Mat4& proj);

  // Queues one instance and flushes at once.
  void draw_now(draw::GfxContext& graphics, const Mat4& view, const Mat4& proj,
                const SpriteInstance& instance);

  // Draws into the graphics context's current views from now on.
  void update_targets(const draw::GfxContext& graphics);

  [[nodiscard]] const SheetParams& params() const { return params_; }

  // Instances waiting for the next flush; callers append to it directly.
  std::vector<SpriteInstance> queue;

 private:
  SheetParams params_;
  gpu::PipelineHandle pso_;
  gpu::BufferHandle instances_;
  gpu::BufferHandle sheet_info_;
  gpu::BufferHandle global_transform_;
  draw::Picture atlas_;
  gpu::SamplerHandle sampler_;
  gpu::RenderTargetHandle color_target_;
  gpu::DepthTargetHandle depth_target_;
};

}  // namespace tessarine::views::world
