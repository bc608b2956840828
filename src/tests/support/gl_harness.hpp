// A real OpenGL context for tests and benchmarks: an Xvfb display (shared by the test processes
// of one ctest run, or private to one process), a hidden SDL window with a 3.3 core context on
// Mesa's software rasterizer, the GL device over it, offscreen targets and sRGB helpers.
// Test thread (the thread that opened the session).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "gpu/device.hpp"
#include "gpu/gl_device.hpp"

namespace tessarine::gpu::test_support {

// Starts an Xvfb that outlives the calling process and writes its display and process id to
// `state_file`, so that later processes can draw on it.
std::expected<void, std::string> start_shared_display(const std::filesystem::path& state_file);

// Ends the Xvfb that `state_file` names, if it still runs, and removes the file.
void stop_shared_display(const std::filesystem::path& state_file);

// Points this process at the shared display of `state_file` (DISPLAY, the X11 video driver and
// Mesa's software rasterizer, `rasterizer_threads` of them unless the environment says); false
// when that display is not running.
bool use_shared_display(const std::filesystem::path& state_file, int rasterizer_threads);

// An X display with a GL context and the device over it, for as long as the session lives.
class GlSession {
 public:
  // Uses the shared display of `state_file` when it is alive, else starts a private Xvfb that
  // ends with the process. `rasterizer_threads` caps Mesa's rasterizer threads (0: Mesa's
  // choice), unless the environment already sets it.
  static std::expected<std::unique_ptr<GlSession>, std::string> open(
      const std::filesystem::path& state_file, int rasterizer_threads);

  GlSession(const GlSession&) = delete;
  GlSession& operator=(const GlSession&) = delete;
  ~GlSession();

  [[nodiscard]] GlDevice& device() { return *device_; }

 private:
  GlSession() = default;

  void* window_ = nullptr;   // SDL_Window
  void* context_ = nullptr;  // SDL_GLContext
  std::shared_ptr<GlDevice> device_;
};

// An offscreen RGBA8 sRGB colour target with a depth-stencil target of the same size.
struct OffscreenTargets {
  TextureHandle color_texture;
  TextureHandle depth_texture;
  RenderTargetHandle color;
  DepthTargetHandle depth;
};

// Offscreen targets of `width` x `height`; the colour texture can also be sampled and copied
// into.
OffscreenTargets make_offscreen_targets(Device& device, std::uint16_t width, std::uint16_t height);

// The stored byte of a linear value in an sRGB target.
[[nodiscard]] std::uint8_t srgb_byte(float linear);

// The linear value of a stored sRGB byte.
[[nodiscard]] float srgb_to_linear(std::uint8_t stored);

}  // namespace tessarine::gpu::test_support
