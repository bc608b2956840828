// The pipeline builder's order of checks: missing sources are settled before anything is
// compiled, the vertex source first; program and pipeline failures come back unchanged; defines
// are put after a source's version line.
// Test thread.
#include <gtest/gtest.h>

#include <string_view>

#include "gpu/pso_builder.hpp"
#include "recording_device.hpp"

namespace tessarine::gpu {
namespace {

using test_support::RecordedCall;
using test_support::RecordingDevice;

TEST(PsoBuilder, MissingSourcesFailBeforeAnythingIsCompiled) {
  // An empty optional means the source was never set, which is different from a source that is an
  // empty string.
  struct Case {
    std::string_view name;
    std::optional<std::string> vertex;
    std::optional<std::string> fragment;
    ErrorKind kind;
    std::string_view message;
  };
  // With both sources missing, the vertex shader must be the one reported.
  const Case cases[] = {
      {"neither", std::nullopt, std::nullopt, ErrorKind::MissingVertexShader,
       "missing vertex shader"},
      {"fragment only", std::nullopt, "f", ErrorKind::MissingVertexShader, "missing vertex shader"},
      {"vertex only", "v", std::nullopt, ErrorKind::MissingFragmentShader,
       "missing fragment shader"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDevice device;
    PsoBuilder builder;
    builder.vertex_shader = c.vertex;
    builder.fragment_shader = c.fragment;
    // build is called on a moved builder, so each round makes its own and doesn't use it again.
    const auto built = std::move(builder).build(device);
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error().kind, c.kind);
    EXPECT_EQ(built.error().message, c.message);
    // Not one recorded call of any kind: the sources are checked before the device is touched.
    EXPECT_TRUE(device.calls.empty());
  }
}

TEST(PsoBuilder, PassesProgramAndPipelineFailuresOn) {
  RecordingDevice device;
  // The same device serves the second build below, which must get past linking, so this failure
  // has to be used up by the first build.
  device.link_failure = Error{ErrorKind::FragmentCompile, "fragment shader compile error: 0:3"};
  PsoBuilder builder{"v", "f", Primitive::TriangleStrip, {}, {}};
  const auto built = std::move(builder).build(device);
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error().kind, ErrorKind::FragmentCompile);
  // A failed link must end the build before a pipeline is asked for.
  EXPECT_TRUE(device.of_kind(RecordedCall::Kind::CreatePipeline).empty());

  // The program now links but writes an output that the builder doesn't declare, so the failure
  // comes from matching the interface.
  device.program_interface.outputs = {{"stray", 0}};
  const auto mismatched = PsoBuilder{"v", "f", Primitive::TriangleList, {}, {}}.build(device);
  ASSERT_FALSE(mismatched.has_value());
  EXPECT_EQ(mismatched.error().kind, ErrorKind::Pipeline);
}

TEST(PsoBuilder, DefinesGoRightAfterTheVersionLine) {
  // GLSL wants the version line ahead of the defines, so they can't simply go in front. A version
  // line without a line break gets one, or the define would run on in the same line. By the same
  // rule an empty source gains a leading line break.
  const struct {
    std::string_view source;
    std::string_view expected;
  } cases[] = {
      {"#version 330 core\nvoid main() {}\n", "#version 330 core\n#define A 1\nvoid main() {}\n"},
      {"#version 330 core", "#version 330 core\n#define A 1\n"},
      {"", "\n#define A 1\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_defines(c.source, "#define A 1\n"), c.expected) << c.source;
  }
}

TEST(PsoBuilder, BuildsWithTheBuildersPrimitive) {
  RecordingDevice device;
  const auto built = PsoBuilder{"v", "f", Primitive::TriangleStrip, {}, {}}.build(device);
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ((*built)->primitive(), Primitive::TriangleStrip);
  // One build links exactly one program.
  EXPECT_EQ(device.of_kind(RecordedCall::Kind::LinkProgram).size(), 1U);
}

}  // namespace
}  // namespace tessarine::gpu
