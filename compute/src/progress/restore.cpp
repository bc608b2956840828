// Applying saved level records to built levels. Compute thread.
#include "progress/restore.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "tessarine_compute/progress/completions.hpp"
#include "tessarine_compute/progress/progress.hpp"

namespace tessarine::compute::progress {

std::size_t restored_read_count(std::uint64_t saved_read, std::uint64_t saved_total,
                                std::size_t entries) {
  if (saved_total == k_unknown_unlock_total) {
    return saved_read == entries && saved_read <= k_unknown_unlock_total
               ? static_cast<std::size_t>(saved_read)
               : 0;
  }
  // A list that grew since the save is shown again from its start. A count past the list's end
  // (a save from a longer list, or an edited file) is cut to the list: no entry beyond it exists.
  if (entries > saved_total) return 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(saved_read, entries));
}

RestoredRecords restored_records(const LevelProgress& saved, const world::Now& now) {
  RestoredRecords records;
  records.completed_info = restored_completed_info(saved, now);
  records.best_scores = restored_best_scores(saved, now);
  if (saved.stat_summary) records.stat_summary = world::StatSummaryReceived{saved.stat_summary};
  return records;
}

void restore_progress(world::Level& level, const LevelProgress& saved) {
  restore_progress(level, saved, restored_records(saved));
}

void restore_saved_level(world::Level& level, const Progress& profile) {
  const LevelProgress* saved = nullptr;
  for (const LevelProgress& record : profile.levels) {
    if (record.id && *record.id == level.id.view()) saved = &record;
  }
  if (saved != nullptr) restore_progress(level, *saved);
}

void restore_progress(world::Level& level, const LevelProgress& saved, RestoredRecords records) {
  const bool same_design = !saved.design_hash || *saved.design_hash == level.design_hash.view();
  if (same_design) {
    if (saved.succeeded) {
      level.mark_succeeded();
    } else {
      level.succeeded = false;
      level.cheesed = saved.cheesed;
    }
    level.completed_info = std::move(records.completed_info);
    level.best_scores = std::move(records.best_scores);
    level.solve = saved.solve;

    if (saved.satisfied_requirements) {
      level.requirement.reset();
    } else if (level.requirement) {
      const auto robot = saved.solutions.find(robo_api::CodeableKind::Robot);
      if (robot != saved.solutions.end() && robot->second &&
          world::syntax_requirement_met(*level.requirement, *robot->second)) {
        level.requirement.reset();
      }
    }

    if (records.stat_summary) {
      const auto* own = std::get_if<world::StatSummaryReceived>(&level.stat_summary);
      if (own == nullptr || own->parsed() < records.stat_summary->parsed()) {
        level.stat_summary = *records.stat_summary;
      }
    }
    if (saved.company_message_read && level.company) {
      level.company->read = true;
    }
  } else {
    // The layout changed since the save: its completions and scores no longer describe it.
    level.completed_info.reset();
    level.best_scores.reset();
  }

  level.pre_scans_read = restored_read_count(saved.pre_scans_read, saved.total_pre_scans,
                                             level.pre_scan_unlocks->size());
  level.scans_read =
      restored_read_count(saved.scans_read, saved.total_scans, level.unlocks->size());
}

}  // namespace tessarine::compute::progress
