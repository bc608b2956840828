// The operations on one score histogram; they run wherever a summary is read.
#include "tessarine_compute/world/score_summary.hpp"

#include <algorithm>
#include <cmath>

#include "tessarine_compute_common/saturating_cast.hpp"

namespace tessarine::compute::world {

std::optional<LevelStatSummary> LevelStatSummary::below(float limit) const {
  LevelStatSummary kept;
  for (const ScoreCount& entry : score_counts) {
    if (static_cast<float>(entry.score) < limit) kept.score_counts.push_back(entry);
  }
  if (kept.score_counts.empty()) return std::nullopt;
  kept.step = step;
  kept.lowest = lowest;
  kept.more_accurate_first_step = more_accurate_first_step;
  return kept;
}

// All in 32-bit floats, as the statistics screen has always shown it.
std::uint32_t LevelStatSummary::mean() const {
  const float coarse = static_cast<float>(step);
  const std::uint32_t fine =
      common::saturating_cast<std::uint32_t>(std::max(std::round(coarse / 10.0F), 1.0F));
  float sum = 0.0F;
  std::uint32_t total = 0;
  for (const ScoreCount& entry : score_counts) {
    const bool in_first_step = more_accurate_first_step && entry.score < step;
    const float width = in_first_step ? static_cast<float>(fine) : coarse;
    const float centre = width * 0.5F + static_cast<float>(entry.score);
    sum += static_cast<float>(entry.count) * centre;
    total += entry.count;  // wraps, as the count always has
  }
  const float mean = sum / static_cast<float>(total);  // NaN for no players
  const bool fine_rounding =
      more_accurate_first_step && common::saturating_cast<std::uint32_t>(std::round(mean)) < step;
  const float rounding = fine_rounding ? static_cast<float>(fine) : coarse;
  return common::saturating_cast<std::uint32_t>(std::round(mean - std::fmod(mean, rounding)));
}

std::optional<std::uint32_t> LevelStatSummary::highest_score() const {
  if (score_counts.empty()) return std::nullopt;
  return score_counts.back().score;
}

}  // namespace tessarine::compute::world
