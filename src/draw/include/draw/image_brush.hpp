// The image brush: draws one picture (or render-target texture) into a rectangle of the screen
// at once, one draw call per draw, with a choice of which part shows (ImageFit), an overall
// alpha, a multiply colour or a flat replacement colour, and a blocky noise that replaces whole
// cells of the picture with scrambled texels. Nothing is queued: quads that must lie below a
// picture are flushed before it is drawn. Main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "draw/gfx_context.hpp"
#include "draw/image_fit.hpp"
#include "draw/ktx_texture.hpp"
#include "draw/picture_loader.hpp"
#include "gpu/device.hpp"
#include "tessarine_compute_common/rect.hpp"

namespace tessarine::draw {

// What a caller asks of one draw.
struct ImageDrawParams {
  compute::common::GlRect rect{-1.0F, 1.0F, 1.0F, -1.0F};
  float z = 0.0F;
  float alpha = 1.0F;
  float noise = 0.0F;  // 0 or less: none; towards 1 more cells are noisy
  ImageFit fit{};
  // Present: every visible texel takes this colour, its alpha times the texel's.
  std::optional<std::array<float, 4>> new_color;
  std::optional<float> noise_alpha;               // absent: `alpha`
  std::optional<float> noise_brightness;          // absent: 1
  std::array<float, 2> noise_grid{80.0F, 18.0F};  // noise cells across and down the picture
  std::array<float, 4> multiply_color{1.0F, 1.0F, 1.0F, 1.0F};
};

// The std140 constant block `props` of the image pipeline.
struct ImageProps {
  float alpha = 0.0F;
  float noise = 0.0F;
  float noise_alpha = 0.0F;
  float noise_brightness = 0.0F;
  float noise_seed = 0.0F;
  float change_color = 0.0F;
  std::array<float, 2> noise_grid{};
  std::array<float, 4> new_color{};
  std::array<float, 4> multiply_color{};
};
static_assert(sizeof(ImageProps) == 64);
static_assert(offsetof(ImageProps, alpha) == 0);
static_assert(offsetof(ImageProps, noise) == 4);
static_assert(offsetof(ImageProps, noise_alpha) == 8);
static_assert(offsetof(ImageProps, noise_brightness) == 12);
static_assert(offsetof(ImageProps, noise_seed) == 16);
static_assert(offsetof(ImageProps, change_color) == 20);
static_assert(offsetof(ImageProps, noise_grid) == 24);
static_assert(offsetof(ImageProps, new_color) == 32);
static_assert(offsetof(ImageProps, multiply_color) == 48);

// Whether a draw shows nothing: its rectangle lies wholly off the screen, or neither the plain
// nor the noisy texels can be seen (alpha and the resolved noise alpha both 0 or less).
[[nodiscard]] bool image_culled(const ImageDrawParams& params);

// The constant block a draw uploads for a brush of seed `noise_seed`.
[[nodiscard]] ImageProps image_props(const ImageDrawParams& params, float noise_seed);

// The four vertices of a draw: left bottom, left top, right top, right bottom, each with the
// corner of the texture rectangle `tex` (x0, y0, x1, y1) it shows.
[[nodiscard]] std::array<TexturedVertex, 4> image_vertices(const compute::common::GlRect& rect,
                                                           float z,
                                                           const std::array<float, 4>& tex);

// What a brush draws: a texture's view, or a picture that may still be loading, and its size in
// pixels.
struct BrushImage {
  gpu::ShaderViewHandle view;  // none: the picture's, once it is there
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Picture picture;
};

// The brush image of an uploaded picture (its full size).
[[nodiscard]] BrushImage brush_image(const KtxTexture& texture);
// The brush image of a picture that may still be loading (its full size); until it is there
// the brush draws nothing.
[[nodiscard]] BrushImage brush_image(const Picture& picture);
// The brush image of an effect target.
[[nodiscard]] BrushImage brush_image(const EffectTarget& target);

// A brush's noise seed: uniform in [1, 10) from the thread's generator, seeded by the system.
[[nodiscard]] float random_noise_seed();

// The pipeline definition of the image pipeline.
[[nodiscard]] gpu::PipelineInit image_pipeline_init();

// One picture bound to its own pipeline, buffers and sampler.
class ImageBrush {
 public:
  // Builds everything for `image`; the GPU refusing any of it stops the program.
  ImageBrush(GfxContext& graphics, BrushImage image, float noise_seed, gpu::Filter filter,
             gpu::Wrap wrap);

  // Draws now, unless culled or the picture is still loading (which asks for it to load
  // next); nothing is allocated after the first draw with noise.
  void draw(GfxContext& graphics, const ImageDrawParams& params);

  // Draws into the graphics context's current window views from now on.
  void update_targets(const GfxContext& graphics);

  // Lets a picture that waits for its first draw load in the background already.
  void prefetch() const { image_.picture.prefetch(); }

  [[nodiscard]] std::uint32_t width() const { return image_.width; }
  [[nodiscard]] std::uint32_t height() const { return image_.height; }

 private:
  BrushImage image_;
  float noise_seed_;
  gpu::PipelineHandle pso_;        // images drawn without noise
  gpu::PipelineHandle noisy_pso_;  // with noise; made on first use
  gpu::BufferHandle vertices_;
  gpu::BufferHandle indices_;
  gpu::BufferHandle props_;
  gpu::SamplerHandle sampler_;
  gpu::RenderTargetHandle color_target_;
  gpu::DepthTargetHandle depth_target_;
};

}  // namespace tessarine::draw
