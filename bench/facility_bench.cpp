// The facility screen: one whole frame of the map, lid or fog, mask and twelve nodes with a
// hovered label, drawn on Mesa's software rasterizer at 1920 x 1080 on a private Xvfb display
// (target: at most 25 ms a frame). The game lowers the effects to Low and turns the snow off on a
// software rasterizer, so the frame is timed with those settings; the same frame with snow at the
// Medium budget is reported beside it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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

// range(0): nodes revealed; range(1): 0 for the software rasterizer's settings (Low, snow off),
// 1 for snow at the Medium budget.
void BM_FacilityFrameLlvmpipe(benchmark::State& state) {
  const bool snow_on = state.range(1) != 0;
  const auto canvas = bench::BenchCanvas::on_gl(
      state,
      tessarine::draw::GraphicsSettings{tessarine::draw::k_fx_budgets[snow_on ? 1 : 0], 1.0F});
  if (!canvas) return;
  vs::FacilityView view(canvas->graphics());
  tessarine::views::world::SnowBrush snow(canvas->graphics());
  view.set_snow(
      [&snow](tessarine::draw::GfxContext& g, const tessarine::views::FrameContext& f,
              const vs::FacilitySnowParams& p) { snow.draw(g, f, vs::facility_snow_layer(p)); });
  const tessarine::compute::State game =
      bench::bench_snapshot("", [snow_on](tessarine::compute::State& s) {
        s.apply_style();
        s.title->showing = false;
        if (!snow_on) bench::software_rasterizer_settings(s);
      });
  const cf::Facility facility = facility_of(game, static_cast<std::uint64_t>(state.range(0)));
  double time = 10.0;
  canvas->time_frames(state, [&](tessarine::draw::GfxContext& graphics) {
    time += 1.0 / 256.0;
    view.draw(graphics, vs::facility_scene(game, facility),
              bench::bench_frame(game, time, tessarine::compute::common::k_mat4_identity));
  });
  state.SetLabel(
      std::string(state.range(0) < 11 ? "lid over the underground" : "fog and snow mask") +
      (snow_on ? ", snow at Medium" : ", Low without snow"));
}
BENCHMARK(BM_FacilityFrameLlvmpipe)
    ->Args({5, 0})
    ->Args({12, 0})
    ->Args({5, 1})
    ->Args({12, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
