// A level of the game as far as its scores go: its id, its syntax requirement, its latest
// completion, best scores and score-summary state. Compute thread; copies of it travel to the
// render thread with the game state.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "compute/src/world/best_scores.hpp"
#include "compute/src/world/code_map.hpp"

namespace tessarine::compute::world {

// A summary has been received from the score service.
struct StatSummaryReceived {
  UtcTime parsed;  // when it was received
};

// No summary yet; the time of the last request, when one was made.
struct StatSummaryPending {
  std::optional<UtcTime> last_request;
};

// Where a level's score summary stands.
using StatSummaryState = std::variant<StatSummaryPending, StatSummaryReceived>;

// How often a held summary is fetched again at the latest.
inline constexpr std::chrono::seconds k_stat_summary_max_age{3600};
// A new best score is fetched for only once it is this old, so its upload has had time to land.
inline constexpr std::chrono::seconds k_stat_summary_best_settle{5};

// One level of the level document.
struct Level {
  std::string id{};
  std::optional<bool> requirement{};  // a syntax requirement still to meet, with its flag
  std::optional<CompletedInfo> completed_info{};  // the latest completion, best or not
  std::optional<BestScores> best_scores{};
  StatSummaryState stat_summary{};

  // Records a solved run with the code that solved it.
  BestScoreUpdate update_best_scores(const CompletedInfo& info, const SharedCodeMap& code);

  // Whether the level's score summary should be fetched now.
  [[nodiscard]] bool stat_summary_due(const Now& now) const;
  [[nodiscard]] bool stat_summary_due() const { return stat_summary_due(Now::current()); }
};

}  // namespace tessarine::compute::world
