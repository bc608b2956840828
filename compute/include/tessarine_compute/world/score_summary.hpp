// A level's score summaries: the score service's histograms of how many players reached which
// time, solution size and run size, and the best scores of the player's friends. Built from the
// service's answer on the score-summary thread (see the online folder), then immutable: the level
// holds it behind a shared pointer that published game states share, the save files keep it and
// the statistics screen reads it. Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "tessarine_compute/world/shared_text.hpp"

namespace tessarine::compute::world {

// One histogram bucket: its lower score and how many players it holds.
struct ScoreCount {
  std::uint32_t score = 0;
  std::uint32_t count = 0;

  friend bool operator==(const ScoreCount&, const ScoreCount&) = default;
};

// One score's histogram.
struct LevelStatSummary {
  std::uint32_t step = 0;  // bucket width, in the score's unit (thousandths for the time)
  std::vector<ScoreCount> score_counts{};  // unique scores; from the service in ascending order
  bool more_accurate_first_step = false;   // buckets below `step` are max(round(step/10), 1) wide
  std::optional<std::uint32_t> lowest{};   // the service's lowest score, when it sent one

  // The buckets whose score, as a 32-bit float, lies below `limit`; none when no bucket does.
  [[nodiscard]] std::optional<LevelStatSummary> below(float limit) const;
  // The mean score, rounded down to a bucket boundary; 0 for an empty histogram.
  [[nodiscard]] std::uint32_t mean() const;
  // The score of the last bucket, the highest one; none for an empty histogram (only a stored
  // record can be empty).
  [[nodiscard]] std::optional<std::uint32_t> highest_score() const;

  friend bool operator==(const LevelStatSummary&, const LevelStatSummary&) = default;
};

// One friend's best scores.
struct FriendScore {
  world::SharedText id{};
  std::uint64_t time = 0;  // thousandths of a time unit
  std::uint64_t solution = 0;
  std::uint64_t run = 0;

  friend bool operator==(const FriendScore&, const FriendScore&) = default;
};

// One level's statistics from the score service.
struct LevelStatSummaries {
  std::chrono::system_clock::time_point parsed{};  // when the answer was converted, UTC
  world::SharedText level_id{};                    // as the service sent it
  LevelStatSummary tu{};                           // time, in thousandths
  LevelStatSummary solution{};
  LevelStatSummary run{};
  std::vector<FriendScore> friends{};  // in the service's order

  friend bool operator==(const LevelStatSummaries&, const LevelStatSummaries&) = default;
};

}  // namespace tessarine::compute::world
