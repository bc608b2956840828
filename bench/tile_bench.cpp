// The floor of the first level: the CPU part of the tile view's frame (stage plans, decal
// choices, sorts and upload copies) on a recording device, and the same frame drawn on Mesa's
// software rasterizer at 1920 x 1080 on a private Xvfb display.
#include <benchmark/benchmark.h>

#include <memory>

#include "draw/gfx_context.hpp"
#include "gl_bench_session.hpp"
#include "gl_harness.hpp"
#include "recording_device.hpp"
#include "scene_screenshot.hpp"
#include "views/frame.hpp"
#include "views/world/tile_view.hpp"

namespace {

using tessarine::views::FrameContext;

constexpr std::uint16_t k_width = 1920;
constexpr std::uint16_t k_height = 1080;

tessarine::compute::State first_level() {
  tessarine::views::test_support::SceneOptions options;
  options.level = "9ea0";
  return tessarine::views::test_support::scene_state(options).snapshot();
}

// The tile view and the snapshot of the benchmark frame.
struct FloorScene {
  explicit FloorScene(tessarine::draw::GfxContext& graphics)
      : tiles(graphics), game(first_level()), frame{game, 10.0, {}, {}, {}, {}, {}, 256} {
    frame.proj = tessarine::views::world_projection(game.camera_x, game.camera_y, game.zoom,
                                                    k_width, k_height);
    frame.view = tessarine::compute::common::k_mat4_identity;
    frame.window_size = {k_width, k_height};
  }

  void draw(tessarine::draw::GfxContext& graphics) {
    frame.time += 1.0 / 256.0;
    tiles.draw(graphics, frame);
  }

  tessarine::views::world::TileView tiles;
  const tessarine::compute::State game;
  FrameContext frame;
};

void BM_FloorCpu(benchmark::State& state) {
  auto device = std::make_shared<tessarine::gpu::test_support::RecordingDevice>();
  device->keep_bytes = false;
  const auto targets = device->window_targets(k_width, k_height);
  tessarine::draw::GfxContext graphics(device, targets.color, targets.depth, {});
  FloorScene scene(graphics);
  for (auto _ : state) {
    device->calls.clear();
    scene.draw(graphics);
  }
  state.counters["draws"] = static_cast<double>(
      device->of_kind(tessarine::gpu::test_support::RecordedCall::Kind::Draw).size());
}
BENCHMARK(BM_FloorCpu)->Unit(benchmark::kMicrosecond);

void BM_FloorLlvmpipe(benchmark::State& state) {
  tessarine::gpu::GlDevice* const gl_device = tessarine::bench::bench_gl_device(state);
  if (gl_device == nullptr) return;
  auto device = std::shared_ptr<tessarine::gpu::Device>(gl_device, [](tessarine::gpu::Device*) {});
  const auto targets =
      tessarine::gpu::test_support::make_offscreen_targets(*device, k_width, k_height);
  tessarine::draw::GfxContext graphics(device, targets.color, targets.depth, {});
  FloorScene scene(graphics);
  const bool with_floor = state.range(0) != 0;
  for (auto _ : state) {
    graphics.clear();
    if (with_floor) scene.draw(graphics);
    device->finish();
  }
  state.SetLabel(with_floor ? "9ea0 floor" : "empty frame");
}
BENCHMARK(BM_FloorLlvmpipe)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
