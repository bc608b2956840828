// The world's sprites: choosing the decals of 300 tiles, and the CPU part of a world frame with
// the robot, three probes and two call animations (choosers, sorts and upload copies) on a
// recording device, and the same frame drawn on Mesa's software rasterizer at 1920 x 1080 on a
// private Xvfb display.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gl_bench_session.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/world/world.hpp"
#include "views/depth_layers.hpp"
#include "views/frame.hpp"
#include "views/world/decals.hpp"
#include "views/world/probe_sprites.hpp"
#include "views/world/robot_sprites.hpp"

namespace {

namespace bench = tessarine::bench;
namespace cw = tessarine::compute::world;
namespace vw = tessarine::views::world;
using tessarine::views::FrameContext;

void BM_PickDecals300Tiles(benchmark::State& state) {
  vw::DecalThresholds thresholds{0.1F,  0.1F,  0.07F, 0.15F, 0.1F, 0.1F,
                                 0.05F, 0.22F, 0.22F, 0.35F, 0.24F};
  std::vector<cw::TriangleTile> tiles;
  for (int x = 0; x < 20; ++x) {
    for (int y = 0; y < 15; ++y) {
      cw::TriangleTile tile;
      tile.pos = {x, y};
      tile.point_down = (x + y) % 2 == 0;
      tile.level_offset = {3.0F, -7.5F};
      tiles.push_back(tile);
    }
  }
  for (auto _ : state) {
    for (const cw::TriangleTile& tile : tiles) {
      benchmark::DoNotOptimize(
          vw::pick_decals(thresholds, "24ee", vw::LevelArea::Shallow, tile, false));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tiles.size()));
}
BENCHMARK(BM_PickDecals300Tiles);

// A state whose current level has a walking robot in a detect-three call and a probe using
// its tile.
tessarine::compute::State world_state() {
  auto state = tessarine::compute::State::create(bench::k_bench_width, bench::k_bench_height,
                                                 tessarine::compute::Fullscreen::no);
  cw::Level& level = state.world->current();
  cw::Bot& bot = level.bot;
  bot.moves.reset();
  bot.teleport.reset();
  bot.api_process = cw::ApiProcess{};
  bot.api_process->api =
      tessarine::compute::robo_api::api_by_signature_text("robo_detect_3()").value();
  bot.api_process->delay = 750;
  bot.api_process->done = 375;
  return state;
}

cw::Probe using_probe(const cw::Bot& bot) {
  cw::Probe probe;
  probe.pos = bot.pos;
  probe.level = bot.level;
  probe.api_process = cw::ApiProcess{};
  probe.api_process->api =
      tessarine::compute::robo_api::api_by_signature_text("probo_use()").value();
  probe.api_process->delay = 400;
  probe.api_process->done = 100;
  return probe;
}

// The components and the snapshot of one benchmark world frame: the robot detecting, three
// probes and one probe using a tile.
struct WorldScene {
  explicit WorldScene(tessarine::draw::GfxContext& graphics)
      : robot(graphics),
        probes(graphics),
        calls(graphics),
        game(world_state()),
        probe(using_probe(game.world->current().bot)) {}

  // Advances the clock by one frame and draws the scene.
  void draw(tessarine::draw::GfxContext& graphics) {
    time += 1.0 / 256.0;
    const FrameContext frame = bench::bench_frame(
        game, time,
        tessarine::views::world_projection(0, 0, 3, bench::k_bench_width, bench::k_bench_height));
    robot.draw(graphics, frame);
    calls.draw_robot_call(graphics, frame, game.world->current().bot,
                          tessarine::views::k_world_overlay_depth);
    for (int i = 0; i < 3; ++i) {
      cw::Probe moved = probe;
      moved.pos.x += 0.635F * static_cast<float>(i);
      probes.draw_probe(graphics, frame, moved, tessarine::views::k_probe_depth,
                        tessarine::views::k_probe_shadow_depth, false, std::nullopt);
    }
    vw::ProbeSprites::draw_api_call(calls, graphics, frame, probe,
                                    tessarine::views::k_world_overlay_depth);
  }

  vw::RobotSprites robot;
  vw::ProbeSprites probes;
  vw::CallSprites calls;
  const tessarine::compute::State game;
  const cw::Probe probe;
  double time = 0.0;
};

void BM_WorldSpritesCpu(benchmark::State& state) {
  bench::BenchCanvas canvas;
  WorldScene scene(canvas.graphics());
  canvas.time_frames(state, [&](tessarine::draw::GfxContext& graphics) { scene.draw(graphics); });
}
BENCHMARK(BM_WorldSpritesCpu)->Unit(benchmark::kMicrosecond);

void BM_WorldSpritesLlvmpipe(benchmark::State& state) {
  const auto canvas = bench::BenchCanvas::on_gl(state);
  if (!canvas) return;
  WorldScene scene(canvas->graphics());
  const bool with_sprites = state.range(0) != 0;
  canvas->time_frames(state, [&](tessarine::draw::GfxContext& graphics) {
    if (with_sprites) scene.draw(graphics);
  });
  state.SetLabel(with_sprites ? "robot, 3 probes, 2 calls" : "empty frame");
}
BENCHMARK(BM_WorldSpritesLlvmpipe)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
