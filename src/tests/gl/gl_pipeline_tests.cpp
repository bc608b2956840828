// Building pipelines from GLSL on a real driver: missing sources, compile and link failures
// with the driver's log, and fragment outputs, blocks and attributes that the definition does
// not declare. Test thread.
#include <gtest/gtest.h>

#include "draw/quad_brush.hpp"
#include "embedded/quad_frag.hpp"
#include "embedded/quad_vert.hpp"
#include "gl_session.hpp"
#include "gpu/pso_builder.hpp"

namespace tessarine::gpu::test_support {
namespace {

// These tests build pipelines through PsoBuilder on the shared GL device and judge the result it
// returns, without drawing anything. A minimal pair of shaders and a definition that matches them
// form the baseline. The failure tests each change one side of that agreement, the source or the
// definition, and check the kind of error or a part of its text. The last test takes the embedded
// quad shaders with their real definition and expects success.
constexpr std::string_view k_vertex = R"(#version 330 core
layout(std140) uniform;
in vec2 position;
void main() {
  gl_Position = vec4(position, 0.0, 1.0);
}
)";

// Writes the one output that plain_init() declares and reads no block, texture or input, so a
// failure of a case that uses it comes from the other stage.
constexpr std::string_view k_fragment = R"(#version 330 core
layout(std140) uniform;
out vec4 out_color;
void main() {
  out_color = vec4(1.0);
}
)";

// The definition k_vertex and k_fragment agree with.
PipelineInit plain_init() {
  // Returned by value, so a test can add declarations to its own copy without touching the
  // baseline of the others.
  PipelineInit init;
  // One buffer with a stride of 8 bytes: two 4-byte floats for `position`, starting at offset 0.
  // The attribute name must match the `in` variable of k_vertex, as the builder refuses attributes
  // it finds undeclared.
  init.vertex_buffers = {{8, StepRate::Vertex, {{"position", {ScalarType::F32, 2}, 0}}}};
  init.color_target = ColorTarget{"out_color", Format::Rgba8Srgb, {}, std::nullopt};
  return init;
}

// One row of the fault table. An empty optional means that the stage's source was never given,
// which is a different fault from a source that does not compile.
struct BuildCase {
  std::string_view name;
  std::optional<std::string> vertex;
  std::optional<std::string> fragment;
  ErrorKind kind;
  std::string_view message;  // a part of the error's description
};

TEST(GlPipeline, BuildFailsOnEachKindOfFault) {
  const std::string vertex(k_vertex);
  const std::string fragment(k_fragment);
  // Where both sources are missing, the vertex stage is the one reported. The undeclared names are
  // all used by their shaders, since a GLSL linker may drop unused variables and leave nothing to
  // detect. The link case declares `helper` without a body: that compiles, and fails only when the
  // program is linked.
  const BuildCase cases[] = {
      {"no sources", std::nullopt, std::nullopt, ErrorKind::MissingVertexShader,
       "missing vertex shader"},
      {"no vertex shader", std::nullopt, fragment, ErrorKind::MissingVertexShader,
       "missing vertex shader"},
      {"no fragment shader", vertex, std::nullopt, ErrorKind::MissingFragmentShader,
       "missing fragment shader"},
      {"undeclared fragment output", vertex,
       R"(#version 330 core
out vec4 out_color;
out vec4 glow;
void main() {
  out_color = vec4(1.0);
  glow = vec4(0.5);
}
)",
       ErrorKind::Pipeline, "fragment output `glow` is not declared"},
      {"undeclared constant block", vertex,
       R"(#version 330 core
layout(std140) uniform;
uniform tint {
  vec4 color;
};
out vec4 out_color;
void main() {
  out_color = color;
}
)",
       ErrorKind::Pipeline, "constant block `tint` is not declared"},
      {"undeclared attribute",
       R"(#version 330 core
in vec2 position;
in float scale;
void main() {
  gl_Position = vec4(position * scale, 0.0, 1.0);
}
)",
       fragment, ErrorKind::Pipeline, "vertex attribute `scale` is not declared"},
      {"undeclared texture", vertex,
       R"(#version 330 core
uniform sampler2D image;
out vec4 out_color;
void main() {
  out_color = texture(image, vec2(0.5));
}
)",
       ErrorKind::Pipeline, "uniform `image` is not declared"},
      {"vertex stage does not compile", "#version 330 core\nvoid main() { nonsense; }\n", fragment,
       ErrorKind::VertexCompile, "vertex shader compile error: "},
      {"fragment stage does not compile", vertex,
       "#version 330 core\nout vec4 out_color;\nvoid main() { out_color = 1; }\n",
       ErrorKind::FragmentCompile, "fragment shader compile error: "},
      {"stages do not link", vertex,
       R"(#version 330 core
out vec4 out_color;
float helper();
void main() {
  out_color = vec4(helper());
}
)",
       ErrorKind::Link, "program link error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row is built against a fresh plain_init(), so only the row's sources differ from a
    // working pipeline.
    const auto built =
        PsoBuilder{c.vertex, c.fragment, Primitive::TriangleList, {}, plain_init()}.build(
            gl_device());
    // Must come before the reads of error() below. It leaves the whole test, so the rows after one
    // that unexpectedly builds are not run.
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error().kind, c.kind) << built.error().message;
    // A substring search, because the compile and link messages go on with log text that depends
    // on the driver. The rows for those faults name only the fixed prefix.
    EXPECT_NE(built.error().message.find(c.message), std::string::npos) << built.error().message;
  }
}

// The table above checks only the prefix of a compile error. The word `nonsense` occurs in the
// shader and not in that prefix, so finding it shows that the driver's own log was appended.
TEST(GlPipeline, CompileErrorsCarryTheDriversLog) {
  const auto built = PsoBuilder{"#version 330 core\nvoid main() { nonsense; }\n",
                                std::string(k_fragment),
                                Primitive::TriangleList,
                                {},
                                plain_init()}
                         .build(gl_device());
  ASSERT_FALSE(built.has_value());
  EXPECT_NE(built.error().message.find("nonsense"), std::string::npos) << built.error().message;
}

TEST(GlPipeline, BlockMembersMustSitAtTheirDeclaredOffsets) {
  // Starts from the matching definition, so the block added below is the only thing that can be
  // refused.
  PipelineInit init = plain_init();
  // std140 puts the float after a vec3 at offset 12; a declaration of 16 is refused.
  init.constant_blocks = {
      {"tint", 32, {{"color", GlslType::Vec3, 0}, {"strength", GlslType::Float, 16}}}};
  // The shader's std140 line matters: without it the block would have the default layout, whose
  // offsets the driver may choose, and the 12 expected below would not be fixed. A vec3 fills
  // bytes 0 to 11 and a float aligns to 4, hence 12.
  const auto built = PsoBuilder{std::string(k_vertex),
                                R"(#version 330 core
layout(std140) uniform;
uniform tint {
  vec3 color;
  float strength;
};
out vec4 out_color;
void main() {
  out_color = vec4(color * strength, 1.0);
}
)",
                                Primitive::TriangleList,
                                {},
                                init}
                         .build(gl_device());
  ASSERT_FALSE(built.has_value());
  // The message gives the offset found in the linked program, 12, and not the declared 16.
  EXPECT_NE(
      built.error().message.find("member `strength` of constant block `tint` is at offset 12"),
      std::string::npos)
      << built.error().message;
}

// Shader text and quad_pipeline_init() have to change together: a block, attribute or output
// renamed on one side only makes this build fail.
TEST(GlPipeline, TheQuadPipelineBuildsFromItsSources) {
  const auto built = PsoBuilder{std::string(assets::quad_vert_text()),
                                std::string(assets::quad_frag_text()),
                                Primitive::TriangleStrip,
                                {},
                                draw::quad_pipeline_init()}
                         .build(gl_device());
  // The streamed error() is evaluated only when the expectation fails, so it is not read from a
  // successful result.
  EXPECT_TRUE(built.has_value()) << built.error().message;
}

}  // namespace
}  // namespace tessarine::gpu::test_support
