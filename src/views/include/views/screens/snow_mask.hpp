// The snow mask: writes depth, and no colour, where its mask picture is dark, so that snow drawn
// after it stays off the facility building near the ground line. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "draw/gfx_context.hpp"
#include "draw/image_brush.hpp"
#include "gpu/device.hpp"

namespace tessarine::views::screens {

// The pipeline definition of the snow mask.
[[nodiscard]] gpu::PipelineInit snow_mask_pipeline_init();

// The mask picture with its pipeline and buffers.
class SnowMask {
 public:
  // Uploads the facility's embedded mask picture; the GPU refusing anything stops the program.
  explicit SnowMask(draw::GfxContext& graphics);

  // A mask over any one-level DXT1 picture (an LZ4-framed KTX file), for tests.
  SnowMask(draw::GfxContext& graphics, std::span<const std::byte> picture);

  // Writes depth at the params' z over its rectangle where the mask is dark; only `rect`, `z`
  // and `fit` are read.
  void draw(draw::GfxContext& graphics, const draw::ImageDrawParams& params);

  // Draws into the graphics context's current window views from now on.
  void update_targets(const draw::GfxContext& graphics);

  [[nodiscard]] std::uint32_t width() const { return width_; }
  [[nodiscard]] std::uint32_t height() const { return height_; }

 private:
  gpu::PipelineHandle pso_;
  gpu::BufferHandle vertices_;
  gpu::BufferHandle indices_;
  draw::Picture image_;
  gpu::SamplerHandle sampler_;
  gpu::RenderTargetHandle color_target_;
  gpu::DepthTargetHandle depth_target_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

}  // namespace tessarine::views::screens
