// Finding the global outputs of fragment sources: qualifiers, several declarators, comments,
// preprocessor lines, blocks and function parameters. Test thread.
#include <gtest/gtest.h>

#include "gpu/glsl_scan.hpp"

namespace tessarine::gpu {
namespace {

// The views point at string literals, which stay valid for the whole run. Outputs are compared as
// a whole vector, so their order counts, and an empty list means that nothing may be reported.
struct ScanCase {
  std::string_view name;
  std::string_view source;
  std::vector<std::string> outputs;
};

TEST(GlslScan, FindsGlobalOutputsOnly) {
  // In "several" one qualifier serves both declarators and b loses its array suffix, giving a, b,
  // c. In "preprocessor" the backslash joins the second line to the directive, so z is no output
  // either.
  const ScanCase cases[] = {
      {"plain",
       "#version 330 core\nout vec4 out_color;\nvoid main() { out_color = vec4(1); }",
       {"out_color"}},
      {"layout", "layout(location = 0) out vec4 color;", {"color"}},
      {"several", "out vec4 a, b[2];\nout float c;", {"a", "b", "c"}},
      {"qualified", "layout(location=1) flat out highp uint mode;", {"mode"}},
      {"comments", "// out vec4 fake;\n/* out vec4 also_fake; */ out vec4 real;", {"real"}},
      {"preprocessor", "#define X out vec4 y;\\\n  out vec4 z;\nin vec2 uv;", {}},
      {"block", "uniform props { vec2 resolution; };\nout vec4 o;", {"o"}},
      {"inputs", "in vec4 f_color;\nflat in uint f_mode;\ninout_thing x;", {}},
      {"function parameter", "void f(out vec4 x);\nvoid g(out float y) { y = 1.0; }", {}},
      {"local", "void main() { vec4 out_color; }", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(declared_outputs(c.source), c.outputs);
  }
}

}  // namespace
}  // namespace tessarine::gpu
