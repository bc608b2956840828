// The saved forms of a level's completed runs, best scores and named code branches. The code maps
// and branch names are the shared values the live game holds, so building these records copies no
// program text. Compute thread builds and writes them; the loading thread reads them.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessarine_compute/progress/rfc3339.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/code_map.hpp"
#include "tessarine_compute/world/environmental_delay.hpp"
#include "tessarine_compute/world/shared_text.hpp"

namespace tessarine::compute::progress {

// What one unit's program did in a completed run.
struct SavableSourceCompletedInfo {
  // Signature text of each game function called, with its call count; order carries no meaning.
  std::vector<std::pair<std::string, std::uint32_t>> call_stats;
  // The delays the level added to the unit's time, in the order they happened.
  std::vector<world::EnvironmentalDelay> environmental_delays;
  std::uint64_t distinct_node_count = 0;  // the solution size
  std::uint64_t total_node_count = 0;     // the run size

  // The saved form of one unit's live statistics: only what the costs cannot be derived from.
  [[nodiscard]] static SavableSourceCompletedInfo from_source(
      const world::SourceCompletedInfo& source);

  friend bool operator==(const SavableSourceCompletedInfo&,
                         const SavableSourceCompletedInfo&) = default;
};

// One completed run of a level.
struct SavableCompletedInfo {
  UtcDateTime completed;
  std::map<robo_api::CodeableKind, SavableSourceCompletedInfo> stats;

  // The saved form of a live completion: its process-clock time placed on the UTC clock through
  // `now`, to the nanosecond.
  [[nodiscard]] static SavableCompletedInfo from_info(
      const world::CompletedInfo& info, const world::Now& now = world::Now::current());

  // The live completion: its time placed back on the process clock through `now`, to the
  // millisecond, and its costs priced again. Fails with "Unknown Api signature `…`" when a saved
  // call names no game function.
  [[nodiscard]] std::expected<world::CompletedInfo, std::string> restore(
      const world::Now& now = world::Now::current()) const;

  friend bool operator==(const SavableCompletedInfo&, const SavableCompletedInfo&) = default;
};

// A saved branch in its live parts, as the code editor's branch list holds them.
struct RestoredUserBranch {
  world::SharedText name;
  world::SharedCodeMap code;
  std::optional<world::CompletedInfo> info;
};

// One named branch of the player's code for a level.
struct SavableUserBranch {
  world::SharedText name;
  world::SharedCodeMap code;
  std::optional<SavableCompletedInfo> info;  // the run made with this code, when there is one

  // The live parts: the same name and code, and the completion when it restores (one that does
  // not is dropped without a word: the branch's code matters more than its run).
  [[nodiscard]] RestoredUserBranch restore(const world::Now& now = world::Now::current()) const;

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

  // The saved form of a level's live best scores; an entry counts as uploaded only when the
  // score service accepted it.
  [[nodiscard]] static SavableBestScores from_best_scores(
      const world::BestScores& best, const world::Now& now = world::Now::current());

  friend bool operator==(const SavableBestScores&, const SavableBestScores&) = default;
};

}  // namespace tessarine::compute::progress
