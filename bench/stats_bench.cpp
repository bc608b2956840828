// The statistics screen's numbers: the score graph's axis for a typical thirty-bucket histogram
// and one far to the right that needs regrouping, and the outlier filter computing afresh.
// Goal: compute_axis at most 20 µs.
#include <benchmark/benchmark.h>

#include "tessarine_compute/stats/score_stats.hpp"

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
