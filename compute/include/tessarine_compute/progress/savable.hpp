// The saved forms of a level's completed runs, best scores and named code branches, with their
// JSON readers and writers. The code maps and branch names are the shared values the live game
// holds, so building these records copies no program text. Compute thread builds and writes
// them; the loading thread reads them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tessarine_compute/progress/json_reader.hpp"
#include "tessarine_compute/progress/json_writer.hpp"
#include "tessarine_compute/progress/rfc3339.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/code_map.hpp"
#include "tessarine_compute/world/environmental_delay.hpp"
#include "tessarine_compute/world/level.hpp"

namespace tessarine::compute::progress {

// Whether two shared code maps hold the same programs; an absent map equals an empty one.
[[nodiscard]] bool same_code(const world::SharedCodeMap& a, const world::SharedCodeMap& b);

// The saved names of the environmental delays. ORDER: as the alternatives of
// world::EnvironmentalDelay.
inline constexpr auto k_environmental_delay_names =
    std::to_array<std::string_view>({"Launch", "Kind2", "Kind3", "Kind4"});
static_assert(k_environmental_delay_names.size() == std::variant_size_v<world::EnvironmentalDelay>);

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

// Writers: one compact JSON object each, members in field order.
void write_json(JsonWriter& out, const world::CodeMap& code);
void write_json(JsonWriter& out, const world::EnvironmentalDelay& delay);
void write_json(JsonWriter& out, const SavableSourceCompletedInfo& source);
void write_json(JsonWriter& out, const SavableCompletedInfo& info);
void write_json(JsonWriter& out, const SavableUserBranch& branch);
void write_json(JsonWriter& out, const SavableUploadAwareCompletedInfo& entry);
void write_json(JsonWriter& out, const SavableBestScores& best);

// Readers: one value at the reader's position; errors are left in the reader.
[[nodiscard]] robo_api::CodeableKind read_codeable_kind_key(JsonReader& in, std::string_view key);
[[nodiscard]] world::CodeMap read_code_map(JsonReader& in);
[[nodiscard]] world::EnvironmentalDelay read_environmental_delay(JsonReader& in);
[[nodiscard]] SavableSourceCompletedInfo read_savable_source_completed_info(JsonReader& in);
[[nodiscard]] SavableCompletedInfo read_savable_completed_info(JsonReader& in);
[[nodiscard]] SavableUserBranch read_savable_user_branch(JsonReader& in);
[[nodiscard]] SavableUploadAwareCompletedInfo read_savable_upload_aware_completed_info(
    JsonReader& in);
[[nodiscard]] SavableBestScores read_savable_best_scores(JsonReader& in);

// Reads null as nothing and anything else with `read`.
template <class Read>
auto read_optional(JsonReader& in, Read&& read) -> std::optional<decltype(read(in))> {
  if (in.take_null()) return std::nullopt;
  auto value = read(in);
  if (in.failed()) return std::nullopt;
  return value;
}

}  // namespace tessarine::compute::progress
