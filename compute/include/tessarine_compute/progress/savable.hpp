// The saved forms of a level's completed runs, best scores and named code branches. The code maps
// and branch names are the shared values the live game holds, so building these records copies no
// program text. Compute thread builds and writes them; the loading thread reads them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessarine_compute/progress/rfc3339.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/code_map.hpp"
#include "tessarine_compute/world/environmental_delay.hpp"
#include "tessarine_compute/world/shared_text.hpp"

namespace tessarine::compute::progress {

// Whether two shared code maps hold the same programs; an absent map equals an empty one.
[[nodiscard]] bool same_code(const world::SharedCodeMap& a, const world::SharedCodeMap& b);

// What one unit's program did in a completed run.
struct SavableSourceCompletedInfo {
  // Signature text of each game function called, with its call count; order carries no meaning.
  std::vector<std::pair<std::string, std::uint32_t>> call_stats;
  // The delays the level added to the unit's time, in the order they happened.
  std::vector<world::EnvironmentalDelay> environmental_delays;
  std::uint64_t distinct_node_count = 0;  // the solution size
  std::uint64_t total_node_count = 0;     // the run size

  friend bool operator==(const SavableSourceCompletedInfo&,
                         const SavableSourceCompletedInfo&) = default;
};

// One completed run of a level.
struct SavableCompletedInfo {
  UtcDateTime completed;
  std::map<robo_api::CodeableKind, SavableSourceCompletedInfo> stats;

  friend bool operator==(const SavableCompletedInfo&, const SavableCompletedInfo&) = default;
};

// One named branch of the player's code for a level.
struct SavableUserBranch {
  world::SharedText name;
  world::SharedCodeMap code;
  std::optional<SavableCompletedInfo> info;  // the run made with this code, when there is one

  // Equal by content: names, programs and runs.
  friend bool operator==(const SavableUserBranch& a, const SavableUserBranch& b);
};

// One best-score entry: the run, whether the score service accepted it, and its code.
struct SavableUploadAwareCompletedInfo {
  SavableCompletedInfo info;
  bool uploaded = false;
  world::SharedCodeMap code;

  // Equal by content.
  friend bool operator==(const SavableUploadAwareCompletedInfo& a,
                         const SavableUploadAwareCompletedInfo& b);
};

// A level's best run per score, and the runs the latest recorded run displaced.
struct SavableBestScores {
  SavableUploadAwareCompletedInfo tu;
  SavableUploadAwareCompletedInfo solution;
  SavableUploadAwareCompletedInfo run;
  std::optional<SavableCompletedInfo> last_best_time;
  std::optional<SavableCompletedInfo> last_best_solution;
  std::optional<SavableCompletedInfo> last_best_run;

  friend bool operator==(const SavableBestScores&, const SavableBestScores&) = default;
};

}  // namespace tessarine::compute::progress
