// Score bookkeeping of a level. Compute thread.
#include "compute/src/world/level.hpp"

namespace tessarine::compute::world {

BestScoreUpdate Level::update_best_scores(const CompletedInfo& info, const SharedCodeMap& code) {
  const BestScoreUpdate status = apply_completion(best_scores, info, code);
  completed_info = info;
  return status;
}

bool Level::stat_summary_due(const Now& now) const {
  UtcTime reference;
  if (const auto* received = std::get_if<StatSummaryReceived>(&stat_summary)) {
    reference = received->parsed;
  } else {
    const auto& pending = std::get<StatSummaryPending>(stat_summary);
    if (!pending.last_request) {
      return true;
    }
    reference = *pending.last_request;
  }
  if (reference < now.utc - k_stat_summary_max_age) {
    return true;
  }
  if (!best_scores) {
    return false;
  }
  // A best score that came after the last fetch changes the summary once it has settled.
  const UtcTime best = latest_best_time(*best_scores, now);
  return reference < best && best < now.utc - k_stat_summary_best_settle;
}

}  // namespace tessarine::compute::world
