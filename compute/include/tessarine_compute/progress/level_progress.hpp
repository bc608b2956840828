// What a profile remembers about one level: its programs, branches, completed run, best scores,
// score summaries, notices read, flags and play time.
// Compute thread builds and writes it; the loading thread reads it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tessarine_compute/progress/savable.hpp"
#include "tessarine_compute/world/code_map.hpp"
#include "tessarine_compute/world/level.hpp"
#include "tessarine_compute/world/score_summary.hpp"

namespace tessarine::compute::progress {

// A saved total of this value stands for a total the save does not hold.
inline constexpr std::uint64_t k_unknown_unlock_total = 999;

// A level's score summaries, shared with the level that shows them; null for none.
using SharedStatSummaries = std::shared_ptr<const world::LevelStatSummaries>;

// A level's named branches by name.
using UserBranches = std::map<world::SharedText, SavableUserBranch>;

// One level's record in a profile.
struct LevelProgress {
  world::CodeMap solutions;  // the program kept for each kind
  std::optional<SavableCompletedInfo> completed_info;
  std::optional<SavableBestScores> best_scores;
  SharedStatSummaries stat_summary;  // the score summaries as last fetched
  std::uint64_t info_pages_read = 0;
  UserBranches user_branches;
  std::optional<world::SharedText> current_user_branch;  // the branch selected, if any
  std::uint64_t pre_scans_read = 0;
  std::uint64_t total_pre_scans = 0;  // k_unknown_unlock_total: not recorded
  std::uint64_t scans_read = 0;
  std::uint64_t total_scans = 0;
  std::optional<std::string> id;
  std::optional<std::string> design_hash;
  bool satisfied_requirements = false;
  bool succeeded = false;
  bool cheesed = false;
  world::SolveDuration solve;
  bool company_message_read = false;

  // Equal by content; shared parts compare by what they hold.
  friend bool operator==(const LevelProgress& a, const LevelProgress& b);
};

}  // namespace tessarine::compute::progress
