// The scenery of the world: the backdrop of level 9ea0 at the Low effect budget with snow off
// (CPU only on a recording device, and drawn on Mesa's software rasterizer), the same frame with
// both snow layers at the Medium budget, and one screen blur at quality 1, each at 1920 x 1080 on
// a private Xvfb display.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <optional>

#include "draw/screen_gauss.hpp"
#include "gl_bench_session.hpp"
#include "tessarine_compute/state.hpp"
#include "views/frame.hpp"
#include "views/world/background_view.hpp"

namespace {

namespace vw = tessarine::views::world;
using tessarine::views::FrameContext;
namespace draw = tessarine::draw;
namespace bench = tessarine::bench;

// Frames of the background and the foreground pass of 9ea0 with `snowfall`, 1/60 s apart, at
// the effect budget of `canvas` (none: skipped).
void draw_frames(benchmark::State& state, std::unique_ptr<bench::BenchCanvas> canvas,
                 tessarine::compute::progress::Snowfall snowfall) {
  if (!canvas) return;
  const tessarine::compute::State snapshot = bench::bench_snapshot(
      "9ea0",
      [snowfall](tessarine::compute::State& game) { game.menus.settings.snowfall = snowfall; });
  vw::BackgroundView background(canvas->graphics());
  vw::FrontSnow front(canvas->graphics());
  double time = 10.0;
  canvas->time_frames(state, [&](draw::GfxContext& graphics) {
    const FrameContext frame = bench::camera_frame(snapshot, time);
    background.draw(graphics, frame);
    background.draw_foreground(graphics, frame, front);
    time += 1.0 / 60.0;
  });
}

draw::GraphicsSettings budget(std::size_t index) {
  return draw::GraphicsSettings{draw::k_fx_budgets[index], 1.0F};
}

void BM_SurfaceBackdropLowSnowOffCpu(benchmark::State& state) {
  draw_frames(state, std::make_unique<bench::BenchCanvas>(budget(0)),
              tessarine::compute::progress::Snowfall::Off);
}
BENCHMARK(BM_SurfaceBackdropLowSnowOffCpu)->Unit(benchmark::kMicrosecond);

void BM_SurfaceBackdropLowSnowOffGl(benchmark::State& state) {
  draw_frames(state, bench::BenchCanvas::on_gl(state, budget(0)),
              tessarine::compute::progress::Snowfall::Off);
}
BENCHMARK(BM_SurfaceBackdropLowSnowOffGl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SurfaceSnowMediumBothLayersGl(benchmark::State& state) {
  draw_frames(state, bench::BenchCanvas::on_gl(state, budget(1)),
              tessarine::compute::progress::Snowfall::On);
}
BENCHMARK(BM_SurfaceSnowMediumBothLayersGl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlurQuality1Gl(benchmark::State& state) {
  const auto canvas = bench::BenchCanvas::on_gl(state);
  if (!canvas) return;
  draw::ScreenGaussBrush gauss(canvas->graphics());
  draw::GaussProps props;
  props.blur_factor = 1.0F;
  const std::array<float, 2> window{bench::k_bench_width * 1.0F, bench::k_bench_height * 1.0F};
  for (auto _ : state) {
    draw::BlurBackdrop{gauss, props, std::nullopt, 0.0F, 1, nullptr, {}}.draw(canvas->graphics(),
                                                                              window);
    canvas->device().finish();
  }
}
BENCHMARK(BM_BlurQuality1Gl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
