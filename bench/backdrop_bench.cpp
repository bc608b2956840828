// The scenery of the world: the backdrop of level 9ea0 at the Low effect budget with snow off
// (CPU only on a recording device, and drawn on Mesa's software rasterizer), the same frame with
// both snow layers at the Medium budget, and one screen blur at quality 1, each at 1920 x 1080 on
// a private Xvfb display.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "draw/gfx_context.hpp"
#include "draw/screen_gauss.hpp"
#include "gl_bench_session.hpp"
#include "gl_harness.hpp"
#include "recording_device.hpp"
#include "scene_screenshot.hpp"
#include "tessarine_compute/state.hpp"
#include "views/frame.hpp"
#include "views/world/background_view.hpp"

namespace {

namespace vw = tessarine::views::world;
using tessarine::views::FrameContext;
namespace draw = tessarine::draw;
namespace gpu = tessarine::gpu;

constexpr std::uint16_t k_width = 1920;
constexpr std::uint16_t k_height = 1080;

tessarine::compute::State surface_state(tessarine::compute::progress::Snowfall snowfall) {
  tessarine::views::test_support::SceneOptions options;
  options.level = "9ea0";
  options.adjust = [snowfall](tessarine::compute::State& state) {
    state.menus.snowfall = snowfall;
  };
  return tessarine::views::test_support::scene_state(options).snapshot();
}

// Frames of the background and the foreground pass of one snapshot, `dt` seconds apart.
void draw_frames(benchmark::State& state, gpu::Device& device, std::size_t budget_index,
                 tessarine::compute::progress::Snowfall snowfall, bool finish) {
  const std::shared_ptr<gpu::Device> handle(&device, [](gpu::Device*) {});
  const auto targets = gpu::test_support::make_offscreen_targets(device, k_width, k_height);
  draw::GfxContext graphics(handle, targets.color, targets.depth,
                            draw::GraphicsSettings{draw::k_fx_budgets[budget_index], 1.0F});
  const tessarine::compute::State snapshot = surface_state(snowfall);
  vw::BackgroundView background(graphics);
  vw::FrontSnow front(graphics);
  double time = 10.0;
  for (auto _ : state) {
    const FrameContext frame{snapshot, time, "", "", {}, {}, {k_width * 1.0F, k_height * 1.0F},
                             256};
    graphics.clear();
    background.draw(graphics, frame);
    background.draw_foreground(graphics, frame, front);
    graphics.quad_brush.flush(device);
    if (finish) device.finish();
    time += 1.0 / 60.0;
  }
}

void BM_SurfaceBackdropLowSnowOffCpu(benchmark::State& state) {
  gpu::test_support::RecordingDevice device;
  draw_frames(state, device, 0, tessarine::compute::progress::Snowfall::Off, false);
}
BENCHMARK(BM_SurfaceBackdropLowSnowOffCpu)->Unit(benchmark::kMicrosecond);

void BM_SurfaceBackdropLowSnowOffGl(benchmark::State& state) {
  gpu::GlDevice* device = tessarine::bench::bench_gl_device(state);
  if (device == nullptr) return;
  draw_frames(state, *device, 0, tessarine::compute::progress::Snowfall::Off, true);
}
BENCHMARK(BM_SurfaceBackdropLowSnowOffGl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SurfaceSnowMediumBothLayersGl(benchmark::State& state) {
  gpu::GlDevice* device = tessarine::bench::bench_gl_device(state);
  if (device == nullptr) return;
  draw_frames(state, *device, 1, tessarine::compute::progress::Snowfall::On, true);
}
BENCHMARK(BM_SurfaceSnowMediumBothLayersGl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlurQuality1Gl(benchmark::State& state) {
  gpu::GlDevice* device = tessarine::bench::bench_gl_device(state);
  if (device == nullptr) return;
  const std::shared_ptr<gpu::Device> handle(device, [](gpu::Device*) {});
  const auto targets = gpu::test_support::make_offscreen_targets(*device, k_width, k_height);
  draw::GfxContext graphics(handle, targets.color, targets.depth, draw::GraphicsSettings{});
  draw::ScreenGaussBrush gauss(graphics);
  draw::GaussProps props;
  props.blur_factor = 1.0F;
  for (auto _ : state) {
    draw::BlurBackdrop{gauss, props, std::nullopt, 0.0F, 1}.draw(graphics,
                                                                 {k_width * 1.0F, k_height * 1.0F});
    device->finish();
  }
}
BENCHMARK(BM_BlurQuality1Gl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
