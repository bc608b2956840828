// Entry of the GL tests: starts or stops the Xvfb display that one ctest run shares
// (--start-display, --stop-display), or runs the tests on a GL context opened on that display
// (or on a private one when run by hand). Test thread.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string_view>

#include "gl_harness.hpp"
#include "gl_session.hpp"
#include "scene_screenshot.hpp"
#include "tessarine_compute_font/candidate_list.hpp"

// No leak check in this program: with Mesa's driver loaded, the sanitizer runtime of GCC 12
// records a bogus dynamic-TLS range for the main thread (seen as "DTLS 18 at
// 0x000000002003-0x001800003105") and its leak scan then crashes ("Tracer caught signal 11"),
// at random, after every test passed. The programs without the driver keep the check.
extern "C" const char* __lsan_default_options() {
  return "detect_leaks=0";
}

namespace tessarine::gpu::test_support {
namespace {

// Mesa's rasterizer threads per test process; several test processes run at once.
constexpr int k_rasterizer_threads = 2;

std::unique_ptr<GlSession> g_session;

class GlEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    auto session = GlSession::open(TESSARINE_GL_DISPLAY_STATE, k_rasterizer_threads);
    if (!session) {
      std::fprintf(stderr, "No GL context for the GL tests: %s\n", session.error().c_str());
      std::exit(1);
    }
    g_session = std::move(*session);
  }
  void TearDown() override {
    tessarine::views::test_support::release_scene_renderer();
    g_session.reset();
  }
};

}  // namespace

GlDevice& gl_device() {
  return g_session->device();
}

}  // namespace tessarine::gpu::test_support

int main(int argc, char** argv) {
  using namespace tessarine::gpu::test_support;
  if (argc == 2 && std::string_view(argv[1]) == "--start-display") {
    const auto started = start_shared_display(TESSARINE_GL_DISPLAY_STATE);
    if (!started) std::fprintf(stderr, "%s\n", started.error().c_str());
    return started ? 0 : 1;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--stop-display") {
    stop_shared_display(TESSARINE_GL_DISPLAY_STATE);
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new GlEnvironment);
  const int result = RUN_ALL_TESTS();
  tessarine::compute::font::wait_for_font_samples_prefetch();
  return result;
}
