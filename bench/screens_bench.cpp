// The interface screens: the facility's nodes and labels brought up to date with the profile
// (goal: at most 1 ms), and whole frames of the game's renderer on Mesa's software rasterizer at
// 1920 x 1080 on a private Xvfb display with the settings the game takes on a software rasterizer
// (effects Low, snowfall off): the plain world frame for reference (at most 25 ms; with snow, and
// without each of its components in turn with snow, to show where its time goes), the level menu
// while it opens with the live backdrop (goal: at most 30 ms; and with snow, for reference), fully
// open over its frozen copy (at most 10 ms), the title screen with three slots (at most 10 ms), a
// tooltip over the run button, and the first level's opening notice with its demos, whole and the
// panel alone (at most 6 ms).
#include <benchmark/benchmark.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "codeinput/code_inputs.hpp"
#include "gl_bench_session.hpp"
#include "style/style_document.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "views/renderer.hpp"

namespace {

namespace bench = tessarine::bench;
namespace compute = tessarine::compute;
namespace views = tessarine::views;
using compute::MenuScreen;

constexpr double k_now = 10.0;

void BM_FacilityNodesAndLabels(benchmark::State& state) {
  compute::State game = bench::bench_state("", [](compute::State& s) { s.apply_style(); });
  // A profile halfway through the levels.
  compute::progress::Progress progress = compute::progress::Progress::create();
  for (std::size_t i = 0; i < game.world->levels.size() / 2; ++i) {
    auto& record = progress.levels.emplace_back();
    record.id = std::string(game.world->levels[i].id.view());
    record.succeeded = true;
    record.satisfied_requirements = true;
  }
  compute::facility::Facility facility =
      compute::facility::Facility::create(game.world->levels, k_now);
  facility.apply_style(compute::style::style_document(), bench::k_bench_width,
                       bench::k_bench_height, 1.0F, game.menu_button_style, game.world->levels);
  double now = k_now;
  for (auto _ : state) {
    now += 0.25;
    benchmark::DoNotOptimize(facility.update_nodes(progress, game.world->levels, now));
    facility.layout_labels(game.world->levels);
  }
  state.counters["nodes"] = static_cast<double>(facility.nodes.size());
}
BENCHMARK(BM_FacilityNodesAndLabels)->Unit(benchmark::kMicrosecond);

// Frames of the game's renderer (or of `parts`) over the snapshot of `level` with `adjust`
// applied after the style and the software rasterizer's settings (the Low effect budget, snowfall
// off); the clock advances 1/256 s a frame unless `frozen_clock`.
void renderer_frames(benchmark::State& state, const std::string& level,
                     const std::function<void(compute::State&)>& adjust, bool frozen_clock = false,
                     const views::RendererParts& parts = views::game_renderer_parts()) {
  const auto canvas = bench::BenchCanvas::on_gl(
      state, tessarine::draw::GraphicsSettings{tessarine::draw::k_fx_budgets[0], 1.0F});
  if (!canvas) return;
  const compute::State snapshot = bench::bench_snapshot(level, [&](compute::State& s) {
    s.apply_style();
    bench::software_rasterizer_settings(s);
    if (adjust) adjust(s);
  });
  views::Renderer renderer(canvas->graphics(), parts);
  double time = k_now;
  canvas->time_frames(state, [&](tessarine::draw::GfxContext& graphics) {
    renderer.draw(graphics, bench::camera_frame(snapshot, time));
    if (!frozen_clock) time += 1.0 / 256.0;
  });
}

// A screen of the menu switched to at `at`.
std::function<void(compute::State&)> menu_at(MenuScreen screen, double at) {
  return [screen, at](compute::State& s) {
    s.set_screen(screen);
    s.menus.switched_at = at;
  };
}

void snow_on(compute::State& s) {
  s.menus.settings.snowfall = compute::progress::Snowfall::On;
}

// The world frame with snow at the Low budget, for reference.
void BM_WorldFrame(benchmark::State& state) {
  renderer_frames(state, "9ea0", snow_on);
}
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame with snowfall off (goal: at most 25 ms).
void BM_WorldFrameSnowOff(benchmark::State& state) {
  renderer_frames(state, "9ea0", {});
}
BENCHMARK(BM_WorldFrameSnowOff)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where the world frame's time goes: the same frame without one of its components.
struct DroppedPart {
  const char* name;
  void (*drop)(views::RendererParts& parts);
};
constexpr DroppedPart k_dropped_parts[] = {
    {"without background", [](views::RendererParts& p) { p[views::Slot::Background] = {}; }},
    {"without foreground", [](views::RendererParts& p) { p[views::Slot::Foreground] = {}; }},
    {"without tiles", [](views::RendererParts& p) { p[views::Slot::Tiles] = {}; }},
    {"without robots", [](views::RendererParts& p) { p[views::Slot::Robots] = {}; }},
    {"without code input", [](views::RendererParts& p) { p[views::Slot::CodeInput] = {}; }},
    {"without buttons", [](views::RendererParts& p) { p[views::Slot::Buttons] = {}; }},
    {"without overlay", [](views::RendererParts& p) { p[views::Slot::Overlay] = {}; }},
};

void BM_WorldFrameWithout(benchmark::State& state) {
  const DroppedPart& dropped = k_dropped_parts[static_cast<std::size_t>(state.range(0))];
  views::RendererParts parts = views::game_renderer_parts();
  dropped.drop(parts);
  renderer_frames(state, "9ea0", snow_on, false, parts);
  state.SetLabel(dropped.name);
}
BENCHMARK(BM_WorldFrameWithout)
    ->DenseRange(0, static_cast<int>(std::size(k_dropped_parts)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_MenuOpeningLiveBackdrop(benchmark::State& state) {
  // Every frame halfway through the opening: the backdrop follows the live scene.
  renderer_frames(state, "9ea0", menu_at(MenuScreen::LevelMenu, k_now - 0.15), true);
}
BENCHMARK(BM_MenuOpeningLiveBackdrop)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same opening over a snowing scene, for reference.
void BM_MenuOpeningLiveBackdropSnow(benchmark::State& state) {
  renderer_frames(
      state, "9ea0",
      [](compute::State& s) {
        menu_at(MenuScreen::LevelMenu, k_now - 0.15)(s);
        snow_on(s);
      },
      true);
}
BENCHMARK(BM_MenuOpeningLiveBackdropSnow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MenuOpenFrozenBackdrop(benchmark::State& state) {
  renderer_frames(state, "9ea0", menu_at(MenuScreen::LevelMenu, k_now - 1.0));
}
BENCHMARK(BM_MenuOpenFrozenBackdrop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TitleScreen(benchmark::State& state) {
  renderer_frames(state, "", [](compute::State& s) {
    compute::title::Title& title = *s.title;
    title.showing = true;
    title.label = "Continue";
    for (auto& slot : title.slots) slot.select.active = true;
  });
}
BENCHMARK(BM_TitleScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TooltipOverRunButton(benchmark::State& state) {
  renderer_frames(state, "9ea0", [](compute::State& s) {
    auto& run = s.code_inputs().run_button;
    run.hover = compute::common::PointerRest{k_now - 1.0, (run.rect.left + run.rect.right) / 2.0F,
                                             (run.rect.top + run.rect.bottom) / 2.0F, 0};
  });
}
BENCHMARK(BM_TooltipOverRunButton)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first level's opening notice, fully revealed, with its demos built and advanced.
void opening_notice(compute::State& s) {
  const compute::world::Level& level = s.world->current();
  const double shown_at = k_now - 60.0;
  s.info_panel->set_scan_progress(level.pre_scan_unlocks, 0, false, level.pre_scan_unlocks->size(),
                                  s.width, s.height, s.ui_scale,
                                  tessarine::translation::Language::En, shown_at);
  static_cast<void>(s.info_panel->update_demo(k_now - 1.0));
  static_cast<void>(s.info_panel->update_demo(k_now));
}

void BM_UnlockNoticeFrame(benchmark::State& state) {
  views::RendererParts parts = views::game_renderer_parts();
  if (state.range(0) == 0) {
    parts = views::RendererParts{};
    parts[views::Slot::Info] = views::game_renderer_parts()[views::Slot::Info];
  }
  renderer_frames(state, "9ea0", opening_notice, false, parts);
  state.SetLabel(state.range(0) == 0 ? "the panel alone" : "whole frame");
}
BENCHMARK(BM_UnlockNoticeFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
