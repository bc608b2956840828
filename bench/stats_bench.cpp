// The statistics screen: the score graph's axis for a typical thirty-bucket histogram and one far
// to the right that needs regrouping, the outlier filter computing afresh, and a whole frame of
// the results with three graphs on Mesa's software rasterizer (which needs Xvfb).
// Goals: compute_axis at most 20 µs; a statistics frame at most 3 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "draw/gfx_context.hpp"
#include "gl_bench_session.hpp"
#include "gl_harness.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/stats/score_stats.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/world.hpp"
#include "views/frame.hpp"
#include "views/screens/stats_view.hpp"
#include "world/level_document.hpp"

namespace {

using tessarine::compute::stats::AxisStyle;
using tessarine::compute::stats::compute_axis;
using tessarine::compute::stats::OutlierFilter;
using tessarine::compute::world::LevelStatSummary;

LevelStatSummary typical(std::uint32_t buckets, std::uint32_t step, std::uint32_t far) {
  LevelStatSummary summary{.step = step, .more_accurate_first_step = true};
  for (std::uint32_t i = 0; i < buckets; ++i) {
    summary.score_counts.push_back({i * step, 1 + (i * 37) % 50});
  }
  if (far != 0) summary.score_counts.push_back({far, 1});
  return summary;
}

void BM_ComputeAxis(benchmark::State& state) {
  const LevelStatSummary summary = typical(30, 1000, 0);
  const AxisStyle style{.min_first_tick = 1000.0F};
  for (auto _ : state) benchmark::DoNotOptimize(compute_axis(summary, style));
}
BENCHMARK(BM_ComputeAxis);

void BM_ComputeAxisRegrouped(benchmark::State& state) {
  const LevelStatSummary summary = typical(200, 10, 1'000'000);
  const AxisStyle style{};
  for (auto _ : state) benchmark::DoNotOptimize(compute_axis(summary, style));
}
BENCHMARK(BM_ComputeAxisRegrouped);

void BM_OutlierFilterFresh(benchmark::State& state) {
  const LevelStatSummary summary = typical(30, 1000, 500'000);
  for (auto _ : state) {
    OutlierFilter filter;
    benchmark::DoNotOptimize(&filter.filtered(summary, 2.5F));
  }
}
BENCHMARK(BM_OutlierFilterFresh);

}  // namespace

namespace {

namespace cw = tessarine::compute::world;
using tessarine::compute::robo_api::CodeableKind;

constexpr std::uint16_t k_width = 1920;
constexpr std::uint16_t k_height = 1080;

// A completion `when` with `forwards` steps forward and the given phrase counts.
cw::CompletedInfo completion(double when, std::uint32_t forwards, std::uint64_t distinct,
                             std::uint64_t total) {
  const tessarine::compute::robo_api::CallCounts calls{
      {tessarine::compute::robo_api::api_by_signature_text("robo_forward()").value(), forwards}};
  return cw::completed_info(
      when, {{CodeableKind::Robot, cw::source_completed_info_from_counts(CodeableKind::Robot, calls,
                                                                         distinct, total, {})}});
}

// The first level finished with a worse run than the best, three thirty-bucket histograms with an
// outlier each and two friends.
bool finish_first_level(tessarine::compute::State& game) {
  auto levels = cw::parse_levels(cw::embedded_level_document());
  if (!levels) return false;
  game.world->set_levels(std::move(*levels), k_width, k_height);
  game.apply_style();
  game.title->showing = false;
  cw::Level& level = game.world->current();
  level.completed_info = completion(1.0, 9, 7, 24);
  cw::BestScores best;
  best.tu.info = completion(0.5, 7, 6, 20);
  best.solution.info = best.tu.info;
  best.run.info = best.tu.info;
  level.best_scores = best;
  auto summaries = std::make_shared<cw::LevelStatSummaries>();
  summaries->tu = typical(30, 1000, 500'000);
  summaries->solution = typical(30, 1, 400);
  summaries->run = typical(30, 2, 900);
  summaries->friends = {{"76561", 9000, 6, 22}, {"76562", 14000, 9, 31}};
  level.stat_summary = cw::StatSummaryReceived{summaries};
  game.friends = std::make_shared<const tessarine::compute::FriendNames>(
      tessarine::compute::FriendNames{{"76561", "Wren"}, {"76562", "Lamprey"}});
  game.player_name = std::make_shared<const std::string>("Player One");
  return true;
}

// One statistics frame with the score lines, three graphs and the outlier toggle, drawn
// on Mesa's software rasterizer at 1920 x 1080. Goal: at most 3 ms.
void BM_StatsFrameLlvmpipe(benchmark::State& state) {
  const auto canvas = tessarine::bench::BenchCanvas::on_gl(state);
  if (!canvas) return;
  tessarine::views::screens::StatsView view(canvas->graphics());
  auto game =
      tessarine::compute::State::create(k_width, k_height, tessarine::compute::Fullscreen::no);
  if (!finish_first_level(game)) {
    state.SkipWithError("the embedded levels do not parse");
    return;
  }
  double time = 10.0;
  canvas->time_frames(state, [&](tessarine::draw::GfxContext& graphics) {
    time += 1.0 / 256.0;
    const tessarine::views::FrameContext frame{
        game, time, "", "", {}, {}, {static_cast<float>(k_width), static_cast<float>(k_height)},
        60};
    view.draw(graphics, frame);
  });
}
BENCHMARK(BM_StatsFrameLlvmpipe)->Unit(benchmark::kMillisecond);

}  // namespace
