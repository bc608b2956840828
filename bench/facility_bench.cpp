// The facility screen: one whole frame of the map, lid or fog, mask, snow and twelve nodes with a
// hovered label, drawn on Mesa's software rasterizer at 1920 x 1080 on a private Xvfb display
// (target: at most 25 ms a frame).
#include <benchmark/benchmark.h>

#include <memory>

#include "draw/gfx_context.hpp"
#include "gl_bench_session.hpp"
#include "gl_harness.hpp"
#include "style/style_document.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "views/screens/facility_view.hpp"
#include "views/world/snow_brush.hpp"
#include "world/level_document.hpp"

namespace {

namespace cf = tessarine::compute::facility;
namespace vs = tessarine::views::screens;

constexpr std::uint16_t k_width = 1920;
constexpr std::uint16_t k_height = 1080;

cf::Facility facility_of(const tessarine::compute::State& game, std::uint64_t revealed) {
  const auto& levels = game.world.levels;
  cf::Facility facility = cf::Facility::create(levels, 0.0);
  facility.apply_style(tessarine::compute::style::style_document(), k_width, k_height, 1.0F,
                       game.menu_button_style, levels);
  facility.unveiled = revealed;
  facility.unveil = cf::Tween::fixed(static_cast<float>(revealed));
  for (std::size_t i = 0; i < facility.nodes.size(); ++i) {
    facility.nodes[i].hidden = i >= revealed;
    facility.nodes[i].done = i + 1 < revealed;
  }
  facility.nodes[2].hover = tessarine::compute::common::PointerRest{0.0, 0, 0, 0};
  return facility;
}

void BM_FacilityFrameLlvmpipe(benchmark::State& state) {
  tessarine::gpu::GlDevice* const gl_device = tessarine::bench::bench_gl_device(state);
  if (gl_device == nullptr) return;
  auto device = std::shared_ptr<tessarine::gpu::Device>(gl_device, [](tessarine::gpu::Device*) {});
  const auto targets =
      tessarine::gpu::test_support::make_offscreen_targets(*device, k_width, k_height);
  tessarine::draw::GfxContext graphics(device, targets.color, targets.depth, {});
  vs::FacilityView view(graphics);
  tessarine::views::world::SnowBrush snow(graphics);
  view.set_snow(
      [&snow](tessarine::draw::GfxContext& g, const tessarine::views::FrameContext& f,
              const vs::FacilitySnowParams& p) { snow.draw(g, f, vs::facility_snow_layer(p)); });
  auto game = tessarine::compute::State::create(k_width, k_height, false);
  auto levels =
      tessarine::compute::world::parse_levels(tessarine::compute::world::embedded_level_document());
  if (!levels) {
    state.SkipWithError("the embedded levels do not parse");
    return;
  }
  game.world.set_levels(std::move(*levels), k_width, k_height);
  game.apply_style();
  game.title->showing = false;
  const cf::Facility facility = facility_of(game, static_cast<std::uint64_t>(state.range(0)));
  double time = 10.0;
  for (auto _ : state) {
    time += 1.0 / 256.0;
    graphics.clear();
    const tessarine::views::FrameContext frame{
        game, time, {}, {}, {}, {}, {float{k_width}, float{k_height}}, 256};
    view.draw(graphics, vs::facility_scene(game, facility), frame);
    device->finish();
  }
  state.SetLabel(state.range(0) < 11 ? "lid over the underground" : "fog and snow mask");
}
BENCHMARK(BM_FacilityFrameLlvmpipe)->Arg(5)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace
