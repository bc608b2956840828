// The facility screen: one whole frame of the map, lid or fog, mask, snow and twelve nodes with a
// hovered label, drawn on Mesa's software rasterizer at 1920 x 1080 on a private Xvfb display
// (target: at most 25 ms a frame).
#include <benchmark/benchmark.h>

#include <memory>

#include "gl_bench_session.hpp"
#include "style/style_document.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "views/screens/facility_view.hpp"
#include "views/world/snow_brush.hpp"

namespace {

namespace bench = tessarine::bench;
namespace cf = tessarine::compute::facility;
namespace vs = tessarine::views::screens;

cf::Facility facility_of(const tessarine::compute::State& game, std::uint64_t revealed) {
  const auto& levels = game.world->levels;
  cf::Facility facility = cf::Facility::create(levels, 0.0);
  facility.apply_style(tessarine::compute::style::style_document(), bench::k_bench_width,
                       bench::k_bench_height, 1.0F, game.menu_button_style, levels);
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
  const auto canvas = bench::BenchCanvas::on_gl(state);
  if (!canvas) return;
  vs::FacilityView view(canvas->graphics());
  tessarine::views::world::SnowBrush snow(canvas->graphics());
  view.set_snow(
      [&snow](tessarine::draw::GfxContext& g, const tessarine::views::FrameContext& f,
              const vs::FacilitySnowParams& p) { snow.draw(g, f, vs::facility_snow_layer(p)); });
  const tessarine::compute::State game =
      bench::bench_snapshot("", [](tessarine::compute::State& s) {
        s.apply_style();
        s.title->showing = false;
      });
  const cf::Facility facility = facility_of(game, static_cast<std::uint64_t>(state.range(0)));
  double time = 10.0;
  canvas->time_frames(state, [&](tessarine::draw::GfxContext& graphics) {
    time += 1.0 / 256.0;
    view.draw(graphics, vs::facility_scene(game, facility),
              bench::bench_frame(game, time, tessarine::compute::common::k_mat4_identity));
  });
  state.SetLabel(state.range(0) < 11 ? "lid over the underground" : "fog and snow mask");
}
BENCHMARK(BM_FacilityFrameLlvmpipe)->Arg(5)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
