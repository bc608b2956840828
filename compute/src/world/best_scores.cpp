// Scores, cost breakdowns and best-score updates. Compute thread.
#include "tessarine_compute/world/best_scores.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "platform/clock.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "tessarine_compute/world/code_map.hpp"

namespace tessarine::compute::world {

namespace {

using robo_api::CodeableKind;

// Turns finished runs into cost breakdowns and three scores, lower being better, and keeps one
// best record per score. Call counts and environmental delays pass through cost_breakdown into the
// statistics of one codeable kind, completed_info puts these behind a shared pointer to const, and
// the score functions sum over them. apply_completion then compares a completion with the three
// kept records and may put it into several of them at once. Costs are a list of key and amount
// pairs in which equal keys are merged, so each key appears once.
void add_cost(CostBreakdown& costs, std::string_view key, std::uint64_t amount) {
  for (auto& [name, value] : costs) {
    if (name == key) {
      value += amount;
      return;
    }
  }
  costs.emplace_back(std::string(key), amount);
}

// The three scores of one completion, compared as a whole when records are dominated.
struct Scores {
  std::uint64_t time = 0;
  std::uint64_t solution = 0;
  std::uint64_t run = 0;
};

// The time score comes from the robot's costs alone, while the two node scores sum over every kind
// in the statistics.
Scores scores_of(const CompletedInfo& info) {
  return {tu_score(info), solution_score(info), run_score(info)};
}

// Each score reads its statistics through this check, so a null pointer ends in a fatal error and
// not in a null dereference.
const CompletedStats& stats_of(const CompletedInfo& info) {
  if (!info.stats) {
    platform::fatal("completion without statistics");
  }
  return *info.stats;
}

// Puts the new completion into `record`, keeping what it displaced.
void replace_record(UploadAwareCompletedInfo& record, std::optional<CompletedInfo>& last_best,
                    const CompletedInfo& info, const SharedCodeMap& code) {
  // The old info must be saved before the next line overwrites it. The upload state starts again
  // at NotUploaded, whatever the displaced record had reached.
  last_best = record.info;
  record = {code, info, UploadState::NotUploaded};
}

// Whether `fresh` is at least as good as `kept` in every score and better in one, or equal in
// all and newer.
bool dominates(const Scores& fresh, double fresh_completed, const Scores& kept,
               double kept_completed) {
  // One worse score is enough to refuse: fresh (90, 10, 41) does not dominate kept (100, 10, 40),
  // but (100, 9, 40) does.
  if (fresh.time > kept.time || fresh.solution > kept.solution || fresh.run > kept.run) {
    return false;
  }
  const bool all_equal =
      fresh.time == kept.time && fresh.solution == kept.solution && fresh.run == kept.run;
  // With all scores equal only a strictly later completion wins, so equal times leave the kept
  // record in place.
  return !all_equal || fresh_completed > kept_completed;
}

}  // namespace

// Works in two passes, priced calls first and environmental delays second. Amounts under one key
// add up: two UseDirection delays of a robot give a single robo_use entry of twice
// k_use_direction_cost.
CostBreakdown cost_breakdown(CodeableKind kind, const robo_api::CallCounts& call_stats,
                             const std::vector<EnvironmentalDelay>& delays) {
  CostBreakdown costs;
  for (const auto& [api, price] : robo_api::price_calls(call_stats, kind)) {
    add_cost(costs, api.signature, price);
  }
  // Tile use is booked under the bare function name, apart from the call's own price.
  const std::string_view use_key = kind == CodeableKind::Robot ? "robo_use" : "probo_use";
  for (const EnvironmentalDelay& delay : delays) {
    std::visit(
        [&](const auto& entry) {
          using Entry = std::decay_t<decltype(entry)>;
          if constexpr (std::is_same_v<Entry, delay::Launch>) {
            // The stored amount is the overcharge alone. Adding the fixed part gives the same sum
            // that launch() in launcher.cpp returns as the extra cost.
            add_cost(costs, "Launcher interaction", entry.amount + k_launch_delay_cost);
          } else if constexpr (std::is_same_v<Entry, delay::UseTileId>) {
            add_cost(costs, use_key, k_use_tile_id_cost);
          } else if constexpr (std::is_same_v<Entry, delay::UseDirection>) {
            add_cost(costs, use_key, k_use_direction_cost);
          } else {
            // This branch takes every remaining alternative, so a new kind of delay is charged as
            // a power switch unless it gets a branch of its own.
            add_cost(costs, use_key, k_use_power_switch_cost);
          }
        },
        delay);
  }
  return costs;
}

SourceCompletedInfo source_completed_info_from_counts(CodeableKind kind,
                                                      robo_api::CallCounts call_stats,
                                                      std::uint64_t distinct_node_count,
                                                      std::uint64_t total_node_count,
                                                      std::vector<EnvironmentalDelay> delays) {
  SourceCompletedInfo info;
  // The breakdown reads both the counts and the delays, so it has to come before the moves that
  // empty them.
  info.costs = cost_breakdown(kind, call_stats, delays);
  info.call_stats = std::move(call_stats);
  info.environmental_delays = std::move(delays);
  info.distinct_node_count = distinct_node_count;
  info.total_node_count = total_node_count;
  return info;
}

CompletedInfo completed_info(double now, CompletedStats sources) {
  return {now, std::make_shared<const CompletedStats>(std::move(sources))};
}

// Costs of other kinds do not change this score. A robot entry is required, but one with no costs
// is valid and scores 0.
std::uint64_t tu_score(const CompletedInfo& info) {
  const auto robot = stats_of(info).find(CodeableKind::Robot);
  if (robot == stats_of(info).end()) {
    platform::fatal("completion without robot statistics");
  }
  std::uint64_t total = 0;
  for (const auto& entry : robot->second.costs) {
    total += entry.second;
  }
  return total;
}

// Kinds are added without comparing their nodes: 7 distinct nodes in one kind and 5 in another
// give 12.
std::uint64_t solution_score(const CompletedInfo& info) {
  std::uint64_t total = 0;
  for (const auto& entry : stats_of(info)) {
    total += entry.second.distinct_node_count;
  }
  return total;
}

std::uint64_t run_score(const CompletedInfo& info) {
  std::uint64_t total = 0;
  for (const auto& entry : stats_of(info)) {
    total += entry.second.total_node_count;
  }
  return total;
}

// Strict improvements are tried first, then ties, and dominance only if nothing improved.
// Refreshed therefore means that a record changed hands although no best score got lower.
BestScoreUpdate apply_completion(std::optional<BestScores>& best, const CompletedInfo& info,
                                 const SharedCodeMap& code) {
  if (!best) {
    best = BestScores{{code, info, UploadState::NotUploaded},
                      {code, info, UploadState::NotUploaded},
                      {code, info, UploadState::NotUploaded},
                      {},
                      {},
                      {}};
    return BestScoreUpdate::NewBest;
  }
  BestScores& kept = *best;
  // These fields describe the present update only. Without the reset, an info displaced by an
  // earlier completion would still be there after an update that replaces nothing.
  kept.last_best_time.reset();
  kept.last_best_solution.reset();
  kept.last_best_run.reset();

  const Scores fresh = scores_of(info);
  // Read before the record can be replaced, because the tie check further down needs the time that
  // stood before this completion.
  const std::uint64_t old_time = tu_score(kept.tu.info);

  bool improved = false;
  if (fresh.time < old_time) {
    replace_record(kept.tu, kept.last_best_time, info, code);
    improved = true;
  }
  if (fresh.solution < solution_score(kept.solution.info)) {
    replace_record(kept.solution, kept.last_best_solution, info, code);
    improved = true;
  }
  if (fresh.run < run_score(kept.run.info)) {
    replace_record(kept.run, kept.last_best_run, info, code);
    improved = true;
  }

  if (improved) {
    // Ties follow the newest solution once it has set a best of its own.
    if (!same_code(kept.tu.code, code) && fresh.time == old_time) {
      replace_record(kept.tu, kept.last_best_time, info, code);
    }
    if (!same_code(kept.solution.code, code) &&
        fresh.solution == solution_score(kept.solution.info)) {
      replace_record(kept.solution, kept.last_best_solution, info, code);
    }
    if (!same_code(kept.run.code, code) && fresh.run == run_score(kept.run.info)) {
      replace_record(kept.run, kept.last_best_run, info, code);
    }
    return BestScoreUpdate::NewBest;
  }

  // Without a better score, a record is refreshed only by a solution that dominates it.
  const auto dominated = [&](const UploadAwareCompletedInfo& record) {
    // Running the same code again never refreshes a record here, so its upload state is kept.
    return !same_code(record.code, code) &&
           dominates(fresh, info.completed, scores_of(record.info), record.info.completed);
  };
  const bool replace_tu = dominated(kept.tu);
  const bool replace_solution = dominated(kept.solution);
  const bool replace_run = dominated(kept.run);
  if (replace_tu) {
    replace_record(kept.tu, kept.last_best_time, info, code);
  }
  if (replace_solution) {
    replace_record(kept.solution, kept.last_best_solution, info, code);
  }
  if (replace_run) {
    replace_record(kept.run, kept.last_best_run, info, code);
  }
  return replace_tu || replace_solution || replace_run ? BestScoreUpdate::Refreshed
                                                       : BestScoreUpdate::Unchanged;
}

// Records are matched by the fingerprint of their code and level, so one call marks all records
// that hold the same solution, and a record with other code keeps its state.
void BestScores::update_upload_states(std::string_view level_id, std::uint64_t fingerprint,
                                      UploadState state) {
  bool updated = false;
  for (UploadAwareCompletedInfo* record : {&tu, &solution, &run}) {
    const CodeMap empty;
    if (solution_fingerprint(record->code ? *record->code : empty, level_id) == fingerprint) {
      record->uploaded = state;
      updated = true;
    }
  }
  if (!updated) {
    platform::logger("tessarine_compute::world::best_scores")
        ->warn("No best score upload-states were updated");
  }
}

Now Now::current() {
  return {platform::seconds_since_start(), std::chrono::system_clock::now()};
}

UtcTime latest_best_time(const BestScores& best, const Now& now) {
  const double latest = std::max(
      {0.0, best.tu.info.completed, best.solution.info.completed, best.run.info.completed});
  // Whole seconds are subtracted: a best at 40.2 s seen at 100.7 s gives 60 s. Rounding down also
  // turns a completion even 0.3 s after now into -1, which is fatal below.
  const double elapsed = std::floor(now.seconds_since_start - latest);
  if (elapsed < 0.0) {
    platform::fatal(
        fmt::format("best score completed {} s after now ({} s)", latest, now.seconds_since_start));
  }
  return now.utc - std::chrono::seconds(static_cast<std::int64_t>(elapsed));
}

}  // namespace tessarine::compute::world
