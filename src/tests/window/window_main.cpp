// Entry of the window tests: they draw on the Xvfb display one ctest run shares, or, run by
// hand, on one started for this process alone. Every run opens and closes the window system's
// video session itself. Test thread.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "gl_harness.hpp"
#include "tessarine_compute_font/candidate_list.hpp"
#include "window/window.hpp"

// No leak check in this program: with Mesa's driver loaded, the sanitizer runtime of GCC 12
// records a bogus dynamic-TLS range for the main thread (seen as "DTLS 18 at
// 0x000000002003-0x001800003105") and its leak scan then crashes ("Tracer caught signal 11"),
// at random, after every test passed. The programs without the driver keep the check;
// the game program these tests start keeps it too, with the driver's leak suppressions.
extern "C" const char* __lsan_default_options() {
  return "detect_leaks=0";
}

namespace {

// Mesa's rasterizer threads for this process; other test processes draw at the same time.
constexpr int k_rasterizer_threads = 2;

// Keeps Mesa's software driver loaded for the whole process, as it was while this program
// checked leaks (a leak report needed the driver's module name): a test that closes its first
// window's display would otherwise unload it and the next load it anew. No driver found:
// nothing to keep.
void keep_software_driver_loaded() {
  void* glx = ::dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (glx == nullptr) glx = ::dlopen("libGLX_mesa.so.0", RTLD_NOW);
  if (glx == nullptr) return;
  const link_map* map = nullptr;
  if (::dlinfo(glx, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) return;
  const std::filesystem::path driver =
      std::filesystem::path(map->l_name).parent_path() / "dri" / "swrast_dri.so";
  // Both handles are kept on purpose: the libraries must stay until the process ends.
  (void)::dlopen(driver.c_str(), RTLD_NOW | RTLD_NODELETE);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tessarine::gpu::test_support;
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  keep_software_driver_loaded();
  std::optional<std::filesystem::path> own_display;
  if (!use_shared_display(TESSARINE_GL_DISPLAY_STATE, k_rasterizer_threads)) {
    own_display = std::filesystem::temp_directory_path() /
                  ("tessarine-window-tests-" + std::to_string(::getpid()) + ".display");
    const auto started = start_shared_display(*own_display);
    if (!started || !use_shared_display(*own_display, k_rasterizer_threads)) {
      std::fprintf(stderr, "No display for the window tests: %s\n",
                   started ? "it did not start" : started.error().c_str());
      return 1;
    }
  }
  // The window system's video session stays open for the whole process: the tests open and
  // close their own sessions inside it, and an X11 connection made anew for every test is now
  // and then refused while the shared display is busy.
  std::optional<const tessarine::window::VideoSession> video;
  video.emplace();
  const int result = RUN_ALL_TESTS();
  video.reset();
  if (own_display) stop_shared_display(*own_display);
  tessarine::compute::font::wait_for_font_samples_prefetch();
  return result;
}
