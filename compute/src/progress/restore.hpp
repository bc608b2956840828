// Applying a profile's saved record of a level to the level freshly built from the level
// document. Compute thread, when a profile is loaded or taken over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tessarine_compute/progress/level_progress.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/level.hpp"

namespace tessarine::compute::progress {

// The parts of a saved level record already turned into the level's own types.
struct RestoredRecords {
  std::optional<world::CompletedInfo> completed_info{};
  std::optional<world::BestScores> best_scores{};
  std::optional<world::StatSummaryReceived> stat_summary{};
};

// The saved record's completion, best scores and score summaries as the level's own types; a
// completion or best scores that do not restore are logged and left out.
[[nodiscard]] RestoredRecords restored_records(const LevelProgress& saved,
                                               const world::Now& now = world::Now::current());

// Applies a player's saved record to a freshly built level; a record saved for another design
// keeps only its read counts.
void restore_progress(world::Level& level, const LevelProgress& saved, RestoredRecords records);

// The same with the record's parts restored at the current instant.
void restore_progress(world::Level& level, const LevelProgress& saved);

// Applies the profile's saved record of `level`, if it has one: the last record saved under the
// level's id.
void restore_saved_level(world::Level& level, const Progress& profile);

// The read count a restored list keeps: the saved one when the saved total still fits the list
// (an unknown total only when the saved count equals the list), else 0.
[[nodiscard]] std::size_t restored_read_count(std::uint64_t saved_read, std::uint64_t saved_total,
                                              std::size_t entries);

}  // namespace tessarine::compute::progress
