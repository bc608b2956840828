// Completions of a level and its best scores: the statistics of a solved run, the three scores
// (time, solution size, run size; lower is better), the cost breakdown behind the time, the
// rules that keep the best completion per score, and the upload states of the kept records.
// Compute thread; the statistics and code maps are immutable and shared.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/code_map.hpp"
#include "tessarine_compute/world/environmental_delay.hpp"

namespace tessarine::compute::world {

// The extra time units behind environmental delays; a launch adds its amount on top.
inline constexpr std::uint64_t k_launch_delay_cost = 1000;
inline constexpr std::uint64_t k_use_tile_id_cost = 450;
inline constexpr std::uint64_t k_use_direction_cost = 50;
inline constexpr std::uint64_t k_use_power_switch_cost = 1000;

// Cost entries by text key in the order they were first added: function signatures first,
// then "Launcher interaction" and the bare use-function name for tile use.
using CostBreakdown = std::vector<std::pair<std::string, std::uint64_t>>;

// The statistics of one programmable kind in one completion.
struct SourceCompletedInfo {
  robo_api::CallCounts call_stats;
  CostBreakdown costs;  // derived from the other fields
  std::vector<EnvironmentalDelay> environmental_delays;
  std::uint64_t distinct_node_count = 0;  // distinct code phrases evaluated
  std::uint64_t total_node_count = 0;     // code phrases evaluated, repeats counted

  friend bool operator==(const SourceCompletedInfo&, const SourceCompletedInfo&) = default;
};

// Statistics by kind, Robot before Probe.
using CompletedStats = std::map<robo_api::CodeableKind, SourceCompletedInfo>;

// One solved run.
struct CompletedInfo {
  double completed = 0.0;  // seconds since the process start; earlier sessions are negative
  std::shared_ptr<const CompletedStats> stats;
};

// Where a kept best record stands with the score service.
enum class UploadState : std::uint8_t {
  NotUploaded = 0,  // the service has not received it; the next completion sends it
  Pending = 1,      // an upload carrying it is queued and not yet answered
  Uploaded = 2,     // the service accepted an upload carrying it
};

// A kept best record: the completion, the code that achieved it and its upload state.
struct UploadAwareCompletedInfo {
  SharedCodeMap code;
  CompletedInfo info;
  UploadState uploaded = UploadState::NotUploaded;
};

// How a new completion changed a level's best scores.
enum class BestScoreUpdate : std::uint8_t {
  NewBest = 0,    // some score improved (the new-best cue plays)
  Refreshed = 1,  // a record was replaced without a better score
  Unchanged = 2,
};

// The best completion per score, and the records the latest update displaced.
struct BestScores {
  UploadAwareCompletedInfo tu;
  UploadAwareCompletedInfo solution;
  UploadAwareCompletedInfo run;
  std::optional<CompletedInfo> last_best_time;
  std::optional<CompletedInfo> last_best_solution;
  std::optional<CompletedInfo> last_best_run;

  // Sets `state` on every record whose solution fingerprint on `level_id` equals `fingerprint`,
  // whatever it was; logs a warning when none does.
  void update_upload_states(std::string_view level_id, std::uint64_t fingerprint,
                            UploadState state);
};

// Builds one kind's statistics from its call counts, how many phrases it evaluated (distinct and
// in all) and the delays it met.
[[nodiscard]] SourceCompletedInfo source_completed_info_from_counts(
    robo_api::CodeableKind kind, robo_api::CallCounts call_stats, std::uint64_t distinct_node_count,
    std::uint64_t total_node_count, std::vector<EnvironmentalDelay> delays);

// The cost breakdown of one kind: priced calls, then environmental delays.
[[nodiscard]] CostBreakdown cost_breakdown(robo_api::CodeableKind kind,
                                           const robo_api::CallCounts& call_stats,
                                           const std::vector<EnvironmentalDelay>& delays);

// A completion at `now` with the given statistics.
[[nodiscard]] CompletedInfo completed_info(double now, CompletedStats sources);

// The time score: the robot's costs; probe calls cost the solution nothing.
[[nodiscard]] std::uint64_t tu_score(const CompletedInfo& info);
// The solution size: distinct phrases evaluated, over all kinds.
[[nodiscard]] std::uint64_t solution_score(const CompletedInfo& info);
// The run size: phrases evaluated, over all kinds.
[[nodiscard]] std::uint64_t run_score(const CompletedInfo& info);

// Applies a new completion to a level's best scores (creating them for the first completion).
[[nodiscard]] BestScoreUpdate apply_completion(std::optional<BestScores>& best,
                                               const CompletedInfo& info,
                                               const SharedCodeMap& code);

// UTC date-times, as the score service stamps summaries.
using UtcTime = std::chrono::system_clock::time_point;

// The two clocks a time question needs: the process clock completions are stamped with and
// the wall clock.
struct Now {
  double seconds_since_start = 0.0;
  UtcTime utc;

  // The current instant on both clocks.
  [[nodiscard]] static Now current();
};

// When the most recent of the three best records was completed, as a UTC date-time; records
// from earlier sessions count as the start of this one.
[[nodiscard]] UtcTime latest_best_time(const BestScores& best, const Now& now);

}  // namespace tessarine::compute::world
