// The Code Reference: the whole reference and archive laid out for a player who has solved
// every level, cold (a fresh measurer, nothing cached: at most 50 ms) and again with the
// measurer's cache warm (at most 2 ms); and one frame of the reference page opened at the robot's
// left turn, with its demo scenes, drawn on Mesa's software rasterizer at 1920 x 1080 on a
// private Xvfb display (at most 4 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "draw/gfx_context.hpp"
#include "gl_bench_session.hpp"
#include "gl_harness.hpp"
#include "reference/reference_style.hpp"
#include "style/style_document.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "views/screens/info_view.hpp"
#include "views/world/probe_sprites.hpp"
#include "views/world/robot_sprites.hpp"
#include "views/world/tile_view.hpp"
#include "world/level_document.hpp"

namespace {

namespace tc = tessarine::compute;
namespace ref = tessarine::compute::reference;

// Times the reference in two ways: laying out its pages without any graphics, and drawing it as
// whole frames. The two layout benchmarks parse the embedded levels, mark them finished and hand a
// Reference raw pointers into that list; they differ in how much work stays outside the timed
// loop. The frame benchmark moves the same levels into a full State, opens the reference there and
// draws a single snapshot of it again and again, with only the clock moving.
constexpr std::uint16_t k_width = 1920;
constexpr std::uint16_t k_height = 1080;

// Every level solved and its notices read, so every page of the reference shows.
std::vector<tc::world::Level> solved_levels() {
  auto levels = tc::world::parse_levels(tc::world::embedded_level_document());
  // A document that does not parse gives an empty list, which the frame benchmark tests for and
  // reports as an error.
  if (!levels) return {};
  for (tc::world::Level& level : *levels) {
    level.succeeded = true;
    // Both fields are counts, not flags, so each takes the size of its own notice list.
    level.pre_scans_read = level.pre_scan_unlocks->size();
    level.scans_read = level.unlocks->size();
  }
  // The vector sits inside the parse result, so returning it without the move would copy every
  // level.
  return std::move(*levels);
}

// The result points into the caller's vector, so that vector must outlive the list and must not
// grow or be moved into another owner's hands meanwhile.
std::vector<const tc::world::Level*> pointers(const std::vector<tc::world::Level>& levels) {
  std::vector<const tc::world::Level*> out;
  for (const tc::world::Level& level : levels) out.push_back(&level);
  return out;
}

ref::ReferenceStyle panel_style() {
  return ref::read_reference_style(tc::style::style_document(), 1.0F, {});
}

void BM_ReferenceLayoutCold(benchmark::State& state) {
  const std::vector<tc::world::Level> levels = solved_levels();
  const std::vector<const tc::world::Level*> list = pointers(levels);
  const ref::ReferenceStyle style = panel_style();
  for (auto _ : state) {
    // Building and destroying the Reference and its measurer is part of the timed work, as are the
    // style and the rebuild.
    ref::Reference reference(
        std::make_shared<tc::font::GlyphCalculator>(tc::font::reference_fonts()));
    reference.apply_style(style, k_width, k_height, 0.37F, 1.0F);
    reference.rebuild_from_levels(list, k_width, k_height, 1.0F, {});
    benchmark::DoNotOptimize(reference.reference_page().max_scroll);
  }
}
BENCHMARK(BM_ReferenceLayoutCold)->Unit(benchmark::kMillisecond);

void BM_ReferenceLayoutCached(benchmark::State& state) {
  const std::vector<tc::world::Level> levels = solved_levels();
  const std::vector<const tc::world::Level*> list = pointers(levels);
  ref::Reference reference(
      std::make_shared<tc::font::GlyphCalculator>(tc::font::reference_fonts()));
  reference.apply_style(panel_style(), k_width, k_height, 0.37F, 1.0F);
  // This rebuild fills the measurer's cache before timing starts; the loop then times layout_pages
  // alone, so the gap to the cold figure is more than the cache's share.
  reference.rebuild_from_levels(list, k_width, k_height, 1.0F, {});
  for (auto _ : state) {
    reference.layout_pages(k_width, k_height, 1.0F);
    benchmark::DoNotOptimize(reference.reference_page().max_scroll);
  }
}
BENCHMARK(BM_ReferenceLayoutCached)->Unit(benchmark::kMillisecond);

void BM_ReferenceFrameLlvmpipe(benchmark::State& state) {
  const auto canvas = tessarine::bench::BenchCanvas::on_gl(state);
  if (!canvas) return;
  tessarine::draw::GfxContext& graphics = canvas->graphics();
  tessarine::views::world::TileView tiles(graphics);
  tessarine::views::world::RobotSprites robots(graphics);
  tessarine::views::world::ProbeSprites probes(graphics);
  tessarine::views::screens::InfoView view(graphics);
  auto game = tc::State::create(k_width, k_height, tc::Fullscreen::no);
  std::vector<tc::world::Level> levels = solved_levels();
  if (levels.empty()) {
    state.SkipWithError("the embedded levels do not parse");
    return;
  }
  game.world->set_levels(std::move(levels), k_width, k_height);
  game.apply_style();
  game.title->showing = false;
  // The rebuild takes no arguments, so the levels and the style must already be in the state.
  game.rebuild_reference();
  game.reference->toggle(tc::ReferenceTab::CodeReference);
  game.reference->open_at("robo_left()");
  const tc::State snapshot = game.snapshot();
  const tessarine::views::WorldComponents world{tiles, robots, probes};
  double time = 10.0;
  canvas->time_frames(state, [&](tessarine::draw::GfxContext& context) {
    // A fixed step makes the demo scenes depend on the frame count, not on drawing speed: 256
    // calls move the time from 10.0 to exactly 11.0.
    time += 1.0 / 256.0;
    const tessarine::views::FrameContext frame{
        snapshot,
        time,
        "Mesa",
        "llvmpipe",
        snapshot.view,
        tessarine::views::world_projection(snapshot.camera_x, snapshot.camera_y, snapshot.zoom,
                                           k_width, k_height),
        {k_width, k_height},
        256};
    view.draw_info(context, frame, world);
  });
}
BENCHMARK(BM_ReferenceFrameLlvmpipe)->Unit(benchmark::kMillisecond);

}  // namespace
