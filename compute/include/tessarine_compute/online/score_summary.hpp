// Reading a level's score summaries from the score service's answer, on the score-summary thread:
// the three histograms, the friends' best scores and the score texts.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tessarine_compute/world/score_summary.hpp"

namespace tessarine::compute::progress {
class JsonValue;
}  // namespace tessarine::compute::progress

namespace tessarine::compute::online {

// The time score of the service is a decimal number of time units; summaries hold thousandths.
inline constexpr double k_time_score_scale = 1000.0;

// How the service writes one kind of score as text.
enum class ScoreMode : std::uint8_t {
  Decimal,  // a decimal floating-point number, scaled, rounded and saturated to 32 bits
  Whole,    // an unsigned whole number ("+" allowed), refused beyond 32 bits
};

// The records the service's answer is read into.
using world::FriendScore;
using world::LevelStatSummaries;
using world::LevelStatSummary;
using world::ScoreCount;

// One metric object of the service's answer; none when it is unusable. Decimal scores are
// multiplied by `scale`.
[[nodiscard]] std::optional<LevelStatSummary> stat_summary_from_json(
    const progress::JsonValue& value, ScoreMode mode, double scale = 1.0);

// One friend object of the service's answer; none when it is unusable.
[[nodiscard]] std::optional<FriendScore> friend_score_from_json(const progress::JsonValue& value);

// The service's answer to a level-summaries request, stamped `parsed`; none when a required part
// is missing or malformed.
[[nodiscard]] std::optional<LevelStatSummaries> summaries_from_json(
    const progress::JsonValue& value, std::chrono::system_clock::time_point parsed);

// The same, stamped with the system clock's current time.
[[nodiscard]] std::optional<LevelStatSummaries> summaries_from_json(
    const progress::JsonValue& value);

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

}  // namespace tessarine::compute::online
