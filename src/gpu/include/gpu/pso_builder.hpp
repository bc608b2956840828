// The one way drawing brushes build their pipelines: the two GLSL sources, the primitive, the
// rasterizer state and the pipeline definition, turned into a pipeline in a single call.
// Main thread.
#pragma once

#include <optional>
#include <string>

#include "gpu/device.hpp"

namespace tessarine::gpu {

// What a brush gathers for one pipeline; consumed by build.
struct PsoBuilder {
  std::optional<std::string> vertex_shader;
  std::optional<std::string> fragment_shader;
  Primitive primitive = Primitive::TriangleList;
  Rasterizer rasterizer{};
  PipelineInit init;

  // The pipeline, or the first failure: a missing vertex source, then a missing fragment
  // source (both settled before anything is compiled), a compile or link failure of the
  // program, or a disagreement between the program and `init`. Never stops the program
  // itself; callers decide (every brush treats a failure as fatal).
  [[nodiscard]] Result<PipelineHandle> build(Device& device) &&;
};

}  // namespace tessarine::gpu
