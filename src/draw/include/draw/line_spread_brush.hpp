// The line-spread brush: soft horizontal bars, each a line through the middle of a queued
// rectangle whose colour fades towards the top and bottom edges and towards rounded ends, with a
// faint per-pixel noise. Rectangles are given in normalised device coordinates, so the brush
// needs no transform. All bars of a frame go into one instanced draw. Main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gpu/device.hpp"

namespace tessarine::draw {

// One queued bar exactly as the GPU reads it per instance.
struct LineSpreadInstance {
  std::array<float, 3> left_top{};      // left x, top y and depth, device coordinates
  std::array<float, 2> right_bottom{};  // right x, bottom y
  std::array<float, 4> color{};         // colour on the centre line, straight alpha

  friend bool operator==(const LineSpreadInstance&, const LineSpreadInstance&) = default;
};
static_assert(sizeof(LineSpreadInstance) == 36);
static_assert(offsetof(LineSpreadInstance, left_top) == 0);
static_assert(offsetof(LineSpreadInstance, right_bottom) == 12);
static_assert(offsetof(LineSpreadInstance, color) == 20);

// The pipeline definition of the line-spread pipeline.
[[nodiscard]] gpu::PipelineInit line_spread_pipeline_init();

// The brush and its queue.
class LineSpreadBrush {
 public:
  // Builds the pipeline and a one-bar instance buffer drawing into the given views; the GPU
  // refusing either stops the program ("LineSpreadBrush pso" for the pipeline).
  LineSpreadBrush(gpu::Device& device, gpu::RenderTargetHandle color_target,
                  gpu::DepthTargetHandle depth_target);

  // Draws into new views from now on (after a window resize).
  void update_targets(gpu::RenderTargetHandle color_target, gpu::DepthTargetHandle depth_target);

  // Draws every queued bar in one instanced draw and empties the queue; nothing when it is
  // empty. The instance buffer grows to exactly the batch when it is too small.
  void draw(gpu::Device& device);

  // How many bars the instance buffer holds.
  [[nodiscard]] std::size_t capacity() const;

  // Bars waiting for the next draw; callers append to it directly.
  std::vector<LineSpreadInstance> queue;

 private:
  gpu::PipelineHandle pso_;
  gpu::BufferHandle instances_;
  gpu::RenderTargetHandle color_target_;
  gpu::DepthTargetHandle depth_target_;
};

}  // namespace tessarine::draw
