// The one way drawing brushes build their pipelines: the two GLSL sources, the primitive, the
// rasterizer state and the pipeline definition, turned into a pipeline in a single call.
// Main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// `source` with `defines` (whole lines, each ending in a newline) put after its first line, the
// `#version` line that must come before everything else: one GLSL source, several programs.
[[nodiscard]] std::string with_defines(std::string_view source, std::string_view defines);

}  // namespace tessarine::gpu
