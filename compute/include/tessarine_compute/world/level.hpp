// One level of the level document: its layout (normal and dark stages), the game functions its
// programs may call, the robot and probe on its current stage, the unlock entries it reveals and
// what the player has achieved on it (the progress module applies saved records). Compute thread;
// copies travel to the render thread with the game state and share every part that does not
// change during play.
#pragma once

#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/duration.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/code_map.hpp"
#include "tessarine_compute/world/codeable/probe.hpp"
#include "tessarine_compute/world/codeable/robot.hpp"
#include "tessarine_compute/world/level_stage.hpp"
#include "tessarine_compute/world/level_unlock.hpp"
#include "tessarine_compute/world/score_summary.hpp"
#include "tessarine_compute/world/shared_text.hpp"
#include "tessarine_translation/document_ids.hpp"

namespace tessarine::compute::world {

// Level ids that parts of the game single out, with the level each names.
inline constexpr std::string_view k_level_keep_going = "24ee";        // Keep Going!
inline constexpr std::string_view k_level_into_the_unknown = "5f54";  // Into The Unknown
inline constexpr std::string_view k_level_testing_grounds = "8017";   // Testing Grounds
inline constexpr std::string_view k_level_gatehouse = "4b98";         // Gatehouse
inline constexpr std::string_view k_level_deductive_dance = "6292";   // The Deductive Dance
inline constexpr std::string_view k_level_melting_pot = "1a47";       // Melting Pot
inline constexpr std::string_view k_level_leap_of_faith = "cab9";     // Leap Of Faith
inline constexpr std::string_view k_level_launch_safety = "4c99";     // Launch Safety
inline constexpr std::string_view k_level_the_maze = "a299";          // The Maze
inline constexpr std::string_view k_level_way_to_the_vault = "8234";  // The Way To The Vault
inline constexpr std::string_view k_level_pinball = "19eb";           // Ziro Pinball
// The syntax requirement a level starts with, by its id: the flag of the syntax its coding hint
// asks for (false a loop, on Keep Going!; true a comparison with `else`, on Testing Grounds), which
// `Level::requirement` holds until it is met; none on every other level.
[[nodiscard]] std::optional<bool> starting_requirement(std::string_view id);
// The id of the level the world holds before the document is read.
inline constexpr std::string_view k_placeholder_level_id = "0000";
// The name of a level whose document line gives none.
inline constexpr std::string_view k_unnamed_level = "No Name";

// Each further stage lies this far below the previous one in the world, more than any stage is
// tall, so stages never overlap and the highest undecided stage is the first in order.
inline constexpr float k_stage_spacing = 30.0F;

// The ids of the levels to solve before a level; ordered, looked up by plain text.
using LevelIdSet = std::set<std::string, std::less<>>;
using SharedLevelIdSet = std::shared_ptr<const LevelIdSet>;

// The game functions each programmable kind may call, Robot before Probe; a kind without
// functions has no entry.
using ApiMap = std::map<robo_api::CodeableKind, std::vector<robo_api::Api>>;

// A summary has been received from the score service.
struct StatSummaryReceived {
  std::shared_ptr<const world::LevelStatSummaries> summaries;  // never null

  // When the summary was received.
  [[nodiscard]] UtcTime parsed() const;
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

// Time a level has been played while unsolved: whole seconds and the nanoseconds beyond them.
using SolveDuration = platform::Duration;

// The company message a level delivers and whether the player has read it.
struct CompanyMessage {
  translation::CompanyId id;
  bool read = false;

  friend bool operator==(const CompanyMessage&, const CompanyMessage&) = default;
};

// Where the robot went after reaching an open exit.
enum class StageExit : std::uint8_t {
  NextStage,      // on to another normal stage
  NextDarkStage,  // on to a dark stage
  LevelDone,      // every stage has an outcome: the level has succeeded
};

// What the level document says about one level, as the level is built from it.
struct LevelDefinition {
  SharedText id{};
  std::vector<LevelStage> stages{};  // must not be empty
  std::vector<LevelStage> dark_stages{};
  std::vector<robo_api::Api> apis{};  // in document order, for all kinds
  std::vector<LevelUnlock> unlocks{};
  std::size_t total_scans = 0;  // scan entries revealed before the requirement is met
  std::vector<LevelUnlock> pre_scan_unlocks{};
  std::vector<translation::CompanyId> companies{};  // only the first is kept
  SharedLevelIdSet required_ids{};                  // null for none
  std::uint8_t area = 1;
  bool optional = false;
  SharedText name = k_unnamed_level;
};

// One level of the level document. Levels are built by `create` (or `placeholder`); a
// default-constructed level has no stages and serves only its score bookkeeping.
struct Level {
  SharedText id{};
  SharedText name = k_unnamed_level;
  std::vector<SharedStage> stages{};  // normal stages in document order
  std::vector<SharedStage> dark_stages{};
  Bot bot{};                     // its `level` is the current stage
  std::optional<Probe> probe{};  // present exactly when `apis` has a Probe entry
  std::shared_ptr<const ApiMap> apis = std::make_shared<const ApiMap>();
  SharedLevelIdSet required_ids = std::make_shared<const LevelIdSet>();
  bool optional = false;
  std::uint8_t area = 1;              // chooses music and looks, 0 to 3
  std::optional<bool> requirement{};  // a syntax requirement still to meet, with its flag
  SharedText design_hash{};           // 64 lower-case hexadecimal digits
  UnlockList unlocks = std::make_shared<const std::vector<LevelUnlock>>();  // revealed by scans
  std::size_t scans_read = 0;
  std::size_t total_scans = 0;
  UnlockList pre_scan_unlocks =
      std::make_shared<const std::vector<LevelUnlock>>();  // shown before scans
  std::size_t pre_scans_read = 0;
  std::size_t total_pre_scans = 0;
  std::optional<CompletedInfo> completed_info{};  // the latest completion, best or not
  std::optional<BestScores> best_scores{};
  StatSummaryState stat_summary{};
  SolveDuration solve{};
  bool succeeded = false;  // every stage, normal and dark, ended in success
  bool cheesed = false;    // every normal stage ended in success; stays true
  std::optional<CompanyMessage> company{};

  // Builds a level from its definition: sorts the functions into kinds, hashes the design, lays
  // the stages out one below the other and puts the robot (and probe) on the first stage. A
  // definition without normal stages is a broken invariant.
  [[nodiscard]] static Level create(LevelDefinition definition);

  // The level the world holds before the level document is read, or when reading it fails.
  [[nodiscard]] static Level placeholder();

  // Marks every stage solved and the level succeeded; the units stay where they are.
  void mark_succeeded();

  // Starts the level afresh on its first stage.
  void reset_stage_runs();

  // Puts the units on stage `index`, normal stages first, then dark ones; an index beyond both
  // is a broken invariant.
  void stage_run(std::size_t index);

  // Moves the robot, standing on an open exit, on to the next undecided stage (normal stages
  // first) or finishes the level. Calling it elsewhere is a broken invariant.
  StageExit check_stage_exit();

  // Stage events of the world step, applied to the current stage.
  void set_stage_outcome(StageOutcome outcome);
  void count_direction_use(std::int32_t x, std::int32_t y);
  void toggle_power_switch(char32_t label);

  // Adds a turn's time to the play time while the level is unsolved (not succeeded, or with its
  // requirement still standing).
  void add_solve_time(std::chrono::nanoseconds elapsed);

  // The scan and pre-scan lists as the reference and the information panel see them.
  [[nodiscard]] UnlockListView scan_view() const;
  [[nodiscard]] UnlockListView pre_scan_view() const;
  // The entries of each list available now: all once the requirement is met, else the first
  // `total_scans` (`total_pre_scans`).
  [[nodiscard]] std::span<const LevelUnlock> visible_unlocks() const;
  [[nodiscard]] std::span<const LevelUnlock> visible_pre_scan_unlocks() const;

  // Records a solved run with the code that solved it.
  BestScoreUpdate update_best_scores(const CompletedInfo& info, const SharedCodeMap& code);

  // Whether the level's score summary should be fetched now.
  [[nodiscard]] bool stat_summary_due(const Now& now) const;
  [[nodiscard]] bool stat_summary_due() const { return stat_summary_due(Now::current()); }
  // Whether a summary received or asked for at `reference` should be fetched again now: once it
  // is an hour old, or once a best score newer than it has settled.
  [[nodiscard]] bool stat_summary_due_since(UtcTime reference, const Now& now) const;

 private:
  // The slot of the current stage among the normal, then the dark stages; null when in neither.
  SharedStage* current_stage_slot();
  // Changes the current stage on a private copy of its record (published copies of the level
  // may share it), then points the units at the changed record.
  void change_current_stage(const std::function<void(LevelStage&)>& change);
  // Puts both units on `stage` and back on its start.
  void move_units_to(const SharedStage& stage);
};

// Sets `state` on the best-score records of the level `level_id` whose solution fingerprint is
// `fingerprint`; logs a warning when there is no such level or it has no best scores.
void set_best_score_upload_state(std::span<Level> levels, std::string_view level_id,
                                 std::uint64_t fingerprint, UploadState state);

// The level design hash of a definition's stages and functions, as `create` computes it.
[[nodiscard]] std::string level_design_hash(std::span<const LevelStage> stages,
                                            std::span<const LevelStage> dark_stages,
                                            const ApiMap& apis);

// The functions of a level sorted into kinds: "robo" functions to the robot, "probo" functions to
// the probe, the others to both.
[[nodiscard]] ApiMap sort_apis_by_kind(std::span<const robo_api::Api> apis);

}  // namespace tessarine::compute::world
