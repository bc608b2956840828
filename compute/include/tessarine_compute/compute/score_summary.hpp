// A level's score summaries: the score service's histograms of how many players reached which
// time, solution size and run size, and the best scores of the player's friends. Built from the
// service's answer on the score-summary thread, then immutable: the level holds it behind a
// shared pointer that published game states share, and the statistics screen reads it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tessarine_compute/world/shared_text.hpp"

namespace tessarine::compute::progress {
class JsonValue;
}  // namespace tessarine::compute::progress

namespace tessarine::compute::compute {

// The time score of the service is a decimal number of time units; summaries hold thousandths.
inline constexpr double k_time_score_scale = 1000.0;

// How the service writes one kind of score as text.
enum class ScoreMode : std::uint8_t {
  Decimal,  // a decimal floating-point number, scaled, rounded and saturated to 32 bits
  Whole,    // an unsigned whole number ("+" allowed), refused beyond 32 bits
};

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

  // One metric object of the service's answer; none when it is unusable. Decimal scores are
  // multiplied by `scale`.
  [[nodiscard]] static std::optional<LevelStatSummary> from_json(const progress::JsonValue& value,
                                                                 ScoreMode mode,
                                                                 double scale = 1.0);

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

  // One friend object of the service's answer; none when it is unusable.
  [[nodiscard]] static std::optional<FriendScore> from_json(const progress::JsonValue& value);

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

  // The service's answer to a level-summaries request, stamped `parsed`; none when a required
  // part is missing or malformed.
  [[nodiscard]] static std::optional<LevelStatSummaries> from_json(
      const progress::JsonValue& value, std::chrono::system_clock::time_point parsed);
  // The same, stamped with the system clock's current time.
  [[nodiscard]] static std::optional<LevelStatSummaries> from_json(
      const progress::JsonValue& value);

  friend bool operator==(const LevelStatSummaries&, const LevelStatSummaries&) = default;
};

// The texts of scores as the service writes them: each gives none for a text it refuses.
// A decimal floating-point number: optional sign, digits with an optional fraction and exponent,
// nothing else; out-of-range magnitudes become infinities or zero.
[[nodiscard]] std::optional<double> read_decimal_text(std::string_view text);
// An optional "+" and one or more digits, at most `max`.
[[nodiscard]] std::optional<std::uint64_t> read_whole_text(std::string_view text,
                                                           std::uint64_t max);
// A score text in `mode`; decimal scores are multiplied by `scale`.
[[nodiscard]] std::optional<std::uint32_t> read_score_text(std::string_view text, ScoreMode mode,
                                                           double scale);

}  // namespace tessarine::compute::compute
