// Building a pipeline from sources and a definition. Main thread.
#include "gpu/pso_builder.hpp"

#include <utility>

namespace tessarine::gpu {

Result<PipelineHandle> PsoBuilder::build(Device& device) && {
  // The sources are released when the builder goes, whatever the outcome.
  const PsoBuilder consumed = std::move(*this);
  if (!consumed.vertex_shader) return fail(ErrorKind::MissingVertexShader, "missing vertex shader");
  if (!consumed.fragment_shader) {
    return fail(ErrorKind::MissingFragmentShader, "missing fragment shader");
  }
  auto program = device.link_program(*consumed.vertex_shader, *consumed.fragment_shader);
  if (!program) return std::unexpected(program.error());
  return device.create_pipeline(*program, consumed.primitive, consumed.rasterizer, consumed.init);
}

std::string with_defines(std::string_view source, std::string_view defines) {
  const std::size_t newline = source.find('\n');
  const std::size_t line_end = newline == std::string_view::npos ? source.size() : newline + 1;
  std::string text(source.substr(0, line_end));
  if (newline == std::string_view::npos) text += '\n';
  text += defines;
  text += source.substr(line_end);
  return text;
}

}  // namespace tessarine::gpu
