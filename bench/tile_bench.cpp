// The floor of the first level: the CPU part of the tile view's frame (stage plans, decal
// choices, sorts and upload copies) on a recording device, and the same frame drawn on Mesa's
// software rasterizer at 1920 x 1080 on a private Xvfb display, beside the empty frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "gl_bench_session.hpp"
#include "views/world/tile_view.hpp"

namespace {

namespace bench = tessarine::bench;

// The tile view and the snapshot of the benchmark frame.
struct FloorScene {
  explicit FloorScene(tessarine::draw::GfxContext& graphics)
      : tiles(graphics), game(bench::bench_snapshot("9ea0")) {}

  void draw(tessarine::draw::GfxContext& graphics) {
    time += 1.0 / 256.0;
    tiles.draw(graphics, bench::camera_frame(game, time));
  }

  tessarine::views::world::TileView tiles;
  const tessarine::compute::State game;
  double time = 10.0;
};

void BM_FloorCpu(benchmark::State& state) {
  bench::BenchCanvas canvas;
  FloorScene scene(canvas.graphics());
  canvas.time_frames(state, [&](tessarine::draw::GfxContext& graphics) { scene.draw(graphics); });
}
BENCHMARK(BM_FloorCpu)->Unit(benchmark::kMicrosecond);

void BM_FloorLlvmpipe(benchmark::State& state) {
  const auto canvas = bench::BenchCanvas::on_gl(state);
  if (!canvas) return;
  FloorScene scene(canvas->graphics());
  const bool with_floor = state.range(0) != 0;
  canvas->time_frames(state, [&](tessarine::draw::GfxContext& graphics) {
    if (with_floor) scene.draw(graphics);
  });
  state.SetLabel(with_floor ? "9ea0 floor" : "empty frame");
}
BENCHMARK(BM_FloorLlvmpipe)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
