// What the drawing benchmarks share: the GL session of the program (one private Xvfb display and
// Mesa's own choice of rasterizer threads, opened on first use and shared by every benchmark of
// the program), a graphics context at the window size over that session or over a recording
// device (the CPU part of a frame alone), the scene snapshots of the scene tests, frames of a
// snapshot and a timed loop of cleared, drawn and finished frames. Benchmark thread.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "draw/gfx_context.hpp"
#include "gl_harness.hpp"
#include "recording_device.hpp"
#include "scene_screenshot.hpp"
#include "tessarine_compute/state.hpp"
#include "views/frame.hpp"
#include "views/renderer.hpp"

namespace tessarine::bench {

inline constexpr std::uint16_t k_bench_width = 1920;
inline constexpr std::uint16_t k_bench_height = 1080;

// The program's GL device, or null after marking `state` skipped when no session could open.
inline gpu::GlDevice* bench_gl_device(benchmark::State& state) {
  static const std::expected<std::unique_ptr<gpu::test_support::GlSession>, std::string> session =
      gpu::test_support::GlSession::open("", 0);
  if (!session) {
    state.SkipWithError(session.error().c_str());
    return nullptr;
  }
  return &(*session)->device();
}

// A graphics context over a window of k_bench_width x k_bench_height: offscreen targets on the
// GL session, or the window targets of a recording device that keeps no bytes.
class BenchCanvas {
 public:
  // On a recording device: only the CPU side of each frame is timed.
  explicit BenchCanvas(const draw::GraphicsSettings& settings = {})
      : recording_(std::make_shared<gpu::test_support::RecordingDevice>()),
        graphics_(recording_graphics(recording_, settings)) {}

  // On the program's GL session; null after marking `state` skipped when none opens.
  static std::unique_ptr<BenchCanvas> on_gl(benchmark::State& state,
                                            const draw::GraphicsSettings& settings = {}) {
    gpu::GlDevice* const device = bench_gl_device(state);
    if (device == nullptr) return nullptr;
    return std::unique_ptr<BenchCanvas>(new BenchCanvas(*device, settings));
  }

  BenchCanvas(const BenchCanvas&) = delete;
  BenchCanvas& operator=(const BenchCanvas&) = delete;
  ~BenchCanvas() = default;

  [[nodiscard]] draw::GfxContext& graphics() { return *graphics_; }
  [[nodiscard]] gpu::Device& device() { return *graphics_->device; }
  // The recording device, or null on GL.
  [[nodiscard]] gpu::test_support::RecordingDevice* recording() { return recording_.get(); }

  // The start of a frame: the calls recorded so far are dropped and the targets cleared.
  void begin_frame() {
    if (recording_) recording_->calls.clear();
    graphics_->clear();
  }

  // The end of a frame: what waits in the quad brush is drawn and the GPU finishes.
  void end_frame() {
    graphics_->quad_brush.flush(device());
    device().finish();
  }

  // Times one frame per iteration: `draw` between begin_frame and end_frame, after one untimed
  // frame that compiles the shaders and uploads the pictures, which drivers do on first use. On a
  // recording device the draws of the last frame are counted.
  void time_frames(benchmark::State& state, const std::function<void(draw::GfxContext&)>& draw) {
    begin_frame();
    draw(graphics());
    end_frame();
    for (auto _ : state) {
      begin_frame();
      draw(graphics());
      end_frame();
    }
    if (recording_) {
      state.counters["draws"] = static_cast<double>(
          recording_->of_kind(gpu::test_support::RecordedCall::Kind::Draw).size());
    }
  }

 private:
  BenchCanvas(gpu::GlDevice& device, const draw::GraphicsSettings& settings)
      : graphics_(gl_graphics(device, settings)) {}

  static std::unique_ptr<draw::GfxContext> recording_graphics(
      const std::shared_ptr<gpu::test_support::RecordingDevice>& device,
      const draw::GraphicsSettings& settings) {
    device->keep_bytes = false;
    const gpu::WindowTargets targets = device->window_targets(k_bench_width, k_bench_height);
    return std::make_unique<draw::GfxContext>(device, targets.color, targets.depth, settings);
  }

  static std::unique_ptr<draw::GfxContext> gl_graphics(gpu::GlDevice& device,
                                                       const draw::GraphicsSettings& settings) {
    // The session outlives every benchmark: the context only borrows its device.
    const std::shared_ptr<gpu::Device> handle(&device, [](gpu::Device*) {});
    const gpu::test_support::OffscreenTargets targets =
        gpu::test_support::make_offscreen_targets(device, k_bench_width, k_bench_height);
    return std::make_unique<draw::GfxContext>(handle, targets.color, targets.depth, settings);
  }

  std::shared_ptr<gpu::test_support::RecordingDevice> recording_;
  std::unique_ptr<draw::GfxContext> graphics_;
};

// The state the scene tests draw from: the embedded levels laid out for the bench window, `level`
// current (empty: the first), `adjust` applied.
inline compute::State bench_state(const std::string& level,
                                  std::function<void(compute::State&)> adjust = {}) {
  views::test_support::SceneOptions options;
  options.width = k_bench_width;
  options.height = k_bench_height;
  options.level = level;
  options.adjust = std::move(adjust);
  return views::test_support::scene_state(options);
}

// The snapshot of bench_state: what drawing reads.
inline compute::State bench_snapshot(const std::string& level,
                                     std::function<void(compute::State&)> adjust = {}) {
  return bench_state(level, std::move(adjust)).snapshot();
}

// The settings the game takes when it finds a software rasterizer: effects at Low, no snow.
inline void software_rasterizer_settings(compute::State& state) {
  state.menus.settings.effects = compute::progress::FxResolution::Low;
  state.menus.settings.snowfall = compute::progress::Snowfall::Off;
}

// A frame of `snapshot` at `time` seen through `proj`, 256 frames a second.
inline views::FrameContext bench_frame(const compute::State& snapshot, double time,
                                       const compute::common::Mat4& proj) {
  return views::FrameContext{
      snapshot,
      time,
      "Mesa",
      "llvmpipe",
      compute::common::k_mat4_identity,
      proj,
      {static_cast<float>(k_bench_width), static_cast<float>(k_bench_height)},
      256};
}

// A frame of `snapshot` at `time` seen through the projection of its own camera and view.
inline views::FrameContext camera_frame(const compute::State& snapshot, double time) {
  views::FrameContext frame =
      bench_frame(snapshot, time,
                  views::world_projection(snapshot.camera_x, snapshot.camera_y, snapshot.zoom,
                                          static_cast<float>(k_bench_width),
                                          static_cast<float>(k_bench_height)));
  frame.view = snapshot.view;
  return frame;
}

}  // namespace tessarine::bench
