// The quad queue and the pipelines that draw it: components queue quads during a frame and
// flush them, sorted, in instanced draws before whatever must appear above them. Main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "draw/quad.hpp"
#include "gpu/device.hpp"

namespace tessarine::draw {

// The std140 constant block `props` of the quad pipeline. Drivers size a block in whole vec4s,
// so the buffer behind it holds 16 bytes, not only the 8 of `resolution`.
struct QuadProps {
  std::array<float, 2> resolution{};  // width and height of the colour target in pixels
  std::array<float, 2> unused{};
};
static_assert(sizeof(QuadProps) == 16);
static_assert(offsetof(QuadProps, resolution) == 0);

// The fragment programs of the quad pipeline. Each draws what one group of quads needs and
// nothing more: a software rasteriser runs every branch of a shader for every pixel, so a
// plain quad drawn by a program that can also glow pays for the glow.
enum class QuadVariant : std::uint8_t {
  Plain,  // the interpolated colour
  Noise,  // mode 0 with a noise factor above 0
  Glow,   // a glow mode with a width above 0
};
inline constexpr std::size_t k_quad_variants = 3;

// The program that draws `instance` as its mode and noise factor say.
[[nodiscard]] QuadVariant quad_variant(const QuadInstance& instance);

// The quad pipelines, their buffers and the queue of quads waiting for the next flush.
class QuadBrush {
 public:
  // Builds the pipeline and the buffers (an instance buffer for one quad to start with);
  // stops the program when the GPU refuses any of them.
  QuadBrush(gpu::Device& device, gpu::RenderTargetHandle color_target,
            gpu::DepthTargetHandle depth_target);

  // Draws into new views from now on (after a window resize) and uploads their size at the
  // next flush.
  void update_targets(gpu::RenderTargetHandle color_target, gpu::DepthTargetHandle depth_target);

  // Draws every queued quad, nearest last (ascending z, NaN after every number, equal z in
  // queueing order), in one instanced draw per run of quads of one variant, and empties the
  // queue. Does nothing for an empty queue.
  void flush(gpu::Device& device);

  // Appends one instance to the queue.
  void push(const QuadInstance& instance) { queue_.push_back(instance); }

  // The quads waiting for the next flush, in queueing order.
  [[nodiscard]] std::span<const QuadInstance> queued() const { return queue_; }

  // The size in pixels of the colour target, which pixel coordinates are converted with.
  [[nodiscard]] std::array<float, 2> target_size() const;

  // How many quads the instance buffer holds.
  [[nodiscard]] std::size_t capacity() const;

 private:
  std::array<gpu::PipelineHandle, k_quad_variants> psos_;
  gpu::BufferHandle instances_;
  gpu::BufferHandle props_;
  gpu::RenderTargetHandle color_target_;
  gpu::DepthTargetHandle depth_target_;
  std::vector<QuadInstance> queue_;
  // Kept between frames so a steady frame allocates nothing.
  std::vector<QuadInstance> sorted_;
  std::vector<std::uint64_t> keys_;
  std::vector<std::uint64_t> scratch_;
  bool dirty_ = true;
};

// The pipeline definition of the quad pipelines (every variant has the same).
[[nodiscard]] gpu::PipelineInit quad_pipeline_init();

}  // namespace tessarine::draw
