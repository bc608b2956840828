// The world part of the game state: every level of the level document in document order, the
// level being played, the world speed with its switch, the world screen's own buttons (one per
// normal stage and one shared by the dark stages, the reset button offered after a failed run,
// the exit-level button) and what the world step keeps between turns (extra costs of calls in
// progress, the last barrier's step, the transmission queues). `step` advances it once per
// compute turn and reports what the rest of the game must act on. Compute thread; the render
// side reads published copies, which hold neither the extra costs nor the queues.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kestrel_lang/run_protocol.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/code_map.hpp"
#include "tessarine_compute/world/event_set.hpp"
#include "tessarine_compute/world/external_call.hpp"
#include "tessarine_compute/world/level.hpp"
#include "tessarine_compute/world/run_scores.hpp"
#include "tessarine_compute_common/button.hpp"
#include "tessarine_translation/languages.hpp"

namespace tessarine::compute::style {
class YamlValue;
}  // namespace tessarine::compute::style

namespace tessarine::compute::progress {
struct Progress;
struct LevelProgress;
}  // namespace tessarine::compute::progress

namespace tessarine::compute::world {

// The world speed a new world starts with: real time.
inline constexpr std::uint8_t k_default_world_speed = 1;

// How a list of stages stands as a whole: the last failure when any stage failed, else
// undecided while any stage has no outcome, else success (also for no stages at all).
enum class AggregateOutcome : std::uint8_t { Success, Fell, Stopped, Undecided };

// The aggregate outcome of stages in order.
[[nodiscard]] AggregateOutcome aggregate_outcome(std::span<const SharedStage> stages);

// A level's outcome: its normal stages', and its dark stages' once the normal ones succeeded.
[[nodiscard]] AggregateOutcome level_outcome(const Level& level);

// What the world step reports each turn.
namespace world_event {
// The unit's call was granted `progress` more time units and does not end within them; the
// editor adds them to the call's partial time and hands it in again with the next barrier.
struct CallProgress {
  robo_api::CodeableKind source = robo_api::CodeableKind::Robot;
  std::uint64_t progress = 0;
  friend bool operator==(const CallProgress&, const CallProgress&) = default;
};
// The unit's call has ended; the game answers the program with `answer`.
struct CallFinished {
  robo_api::CodeableKind source = robo_api::CodeableKind::Robot;
  kestrel::ExternalCallAnswer answer{kestrel::ExternalCallAnswer::Number{}};
  CallLabel label;
  friend bool operator==(const CallFinished&, const CallFinished&) = default;
};
// The current stage ended with this outcome.
struct StageOutcome {
  world::StageOutcome outcome = world::StageOutcome::Success;
  friend bool operator==(const StageOutcome&, const StageOutcome&) = default;
};
// A stage succeeded and the units moved on to another stage; `dark` tells whether the solved
// stage was a dark one.
struct StageSolved {
  bool dark = false;
  friend bool operator==(const StageSolved&, const StageSolved&) = default;
};
// The level's last undecided stage succeeded; `first_time` when the level had not before.
struct LevelSolved {
  bool first_time = false;
  friend bool operator==(const LevelSolved&, const LevelSolved&) = default;
};
// A stage failed on a level whose normal stages have all succeeded and which has no pending
// requirement: the information panel shows the scan list.
struct ShowUnlocks {
  friend bool operator==(const ShowUnlocks&, const ShowUnlocks&) = default;
};
// A stage button was pressed: normal stages first, then the dark stages' shared button.
struct FocusStage {
  std::size_t index = 0;
  friend bool operator==(const FocusStage&, const FocusStage&) = default;
};
// The offered reset button was pressed.
struct ResetPressed {
  friend bool operator==(const ResetPressed&, const ResetPressed&) = default;
};
// The offered exit-level button was pressed.
struct ExitPressed {
  friend bool operator==(const ExitPressed&, const ExitPressed&) = default;
};
// One more unlock entry of the current level was revealed.
struct ScanRevealed {
  bool pre_scan = false;
  UnlockList list;
  std::size_t read = 0;   // the new read count
  std::size_t total = 0;  // the list's stored total
  friend bool operator==(const ScanRevealed& a, const ScanRevealed& b) {
    const bool same_list = a.list == b.list || (a.list && b.list && *a.list == *b.list);
    return a.pre_scan == b.pre_scan && same_list && a.read == b.read && a.total == b.total;
  }
};
}  // namespace world_event

// ORDER: the kinds as the rest of the game knows them.
using WorldEvent =
    std::variant<world_event::CallProgress, world_event::CallFinished, world_event::StageOutcome,
                 world_event::StageSolved, world_event::LevelSolved, world_event::ShowUnlocks,
                 world_event::FocusStage, world_event::ResetPressed, world_event::ExitPressed,
                 world_event::ScanRevealed>;

// Events one world turn can report: two progress reports from pricing, each unit's answer and
// extra-cost progress, an outcome with its level result and unlocks, a focus, two presses and a
// scan, with room to spare.
inline constexpr std::size_t k_max_world_events_per_turn = 16;

// The events of one world turn, in order, without repeats.
using WorldEvents = EventSet<WorldEvent, k_max_world_events_per_turn>;

// The stage buttons (stage pips) with the style they are laid out by.
struct VariantSelect {
  std::vector<common::Button> buttons;
  common::ButtonStyle style{0.05F, 0.0F, 0.0F, 1.0F};
};

// One unit's statistics of a solved run, as its code entry keeps them.
struct UnitRunStats {
  robo_api::CodeableKind kind = robo_api::CodeableKind::Robot;
  robo_api::CallCounts call_stats;
  std::uint64_t distinct_node_count = 0;  // distinct code phrases evaluated
  std::uint64_t total_node_count = 0;     // code phrases evaluated, repeats counted
  ProgramLines program;
};

// What a failed dark stage reports to the score service.
struct DarkFailReport {
  std::string profile;
  std::string level_id;
  std::string design_hash;
  SharedCodeMap code;
};

// Where a failed dark stage's report goes; the world expects nothing back.
using DarkFailReporter = std::function<void(DarkFailReport)>;

// Applies a profile's saved record of a level, when it has one, to the level built from the
// document; the game state supplies it, as it turns the saved records into the level's own types.
using LevelRestore = std::function<void(Level&)>;

// Whether a turn ends an undecided stage the robot has not left as stopped.
enum class StopStage : std::uint8_t { No, Yes };

// Whether a turn reveals one more entry of the unlock scan.
enum class ScanTick : std::uint8_t { No, Yes };

// What a profile holds of the world beyond each level's own record.
struct SavedPlace {
  std::optional<std::string> current_level_id;  // the level the player was on
  std::int32_t preferred_speed = 1;             // the world speed the player chose
};

// Has the in-game reference rebuilt from the levels it covers, with the window size, the UI
// scale and the language its pages are laid out for.
using ReferenceRebuild =
    std::function<void(std::span<const Level* const> levels, std::uint32_t width,
                       std::uint32_t height, float ui_scale, translation::Language language)>;

// The part of world space the world view shows behind the current level's stages.
struct ViewBounds {
  float min_x = 0.0F;
  float min_y = 0.0F;
  float max_x = 0.0F;
  float max_y = 0.0F;
  friend bool operator==(const ViewBounds&, const ViewBounds&) = default;
};

// The world part of the game state.
struct World {
  std::vector<Level> levels;      // document order, ids unique; never empty
  std::size_t current_level = 0;  // outside `levels` it means the first level
  std::set<std::string, std::less<>> optional_levels;
  common::SpeedSwitch speed_switch;
  std::uint8_t speed = k_default_world_speed;  // index into k_world_speeds
  VariantSelect variant_select;
  common::Button stopped_reset_button;  // `hidden` is its inactive flag
  common::Button exit_level_button;     // `hidden` is its inactive flag
  float code_panel_complement = 1.0F;   // 1 − the part of the window the code editor covers
  float reset_button_scale = 0.05F;
  float reset_button_y = 0.0F;
  common::ButtonStyle exit_button_style{0.05F, 0.0F, 0.0F, 1.0F};
  ExtraDelays extra_delays;
  std::optional<std::uint64_t> current_next_step;  // the step of the last priced barrier
  TransmissionQueues probe_inbox;                  // sent by the robot, for the probe
  TransmissionQueues robot_inbox;                  // sent by the probe, for the robot
  // The last barrier as priced for the units; refilled in place by every barrier, so that
  // pricing allocates nothing once the units' argument lists have been seen.
  PricedBarrier priced_calls;

  // A world holding the placeholder level only.
  [[nodiscard]] static World create(float code_panel_complement);

  // The level being played; a world without levels is a broken invariant.
  [[nodiscard]] Level& current();
  [[nodiscard]] const Level& current() const;

  // The level with `id`, if the world has one.
  [[nodiscard]] Level* find_level(std::string_view id);

  // Replaces the levels by those of a parsed document (a repeated id keeps the first one's
  // place and the last one's level) and starts on the first; an empty list changes nothing.
  void set_levels(std::vector<Level> new_levels, std::uint32_t width, std::uint32_t height);

  // Takes a saved world speed over, clamped to 0..5.
  void set_preferred_speed(std::int32_t preferred);

  // Takes a profile's saved progress over: each level's saved record (through `restore`), the
  // level the player was on (when the world has it) and the preferred speed, clamped.
  void sync_progress(const LevelRestore& restore, const SavedPlace& place, std::uint32_t width,
                     std::uint32_t height);

  // Makes the level with `id` current, resetting the runs of a level left undone; an unknown id
  // changes nothing.
  void select_level(std::string_view id, std::uint32_t width, std::uint32_t height);

  // One speed step up or down (down never reaches 0); both speed buttons animate on a change.
  void faster();
  void slower();

  // A mouse release at x, y: clicks the buttons under it. The speed buttons act at once (and
  // never pause the world); the others wait for the step.
  void handle_release(float x, float y, std::uint32_t modifiers);

  // Takes the world screen's button styles from the style document (section "world" and the
  // speed switch's), then lays every button out.
  void layout(const style::YamlValue& document, std::uint32_t width, std::uint32_t height,
              float code_panel_fraction, float ui_scale);

  // Lays out the stage buttons for the current level, the speed switch and the reset button.
  void layout_buttons(std::uint32_t width, std::uint32_t height);

  // The current level's outcome as the editor and the input see it: the normal stages'
  // aggregate unless it is success, else the dark stages' unless it is success, else success
  // while a syntax requirement is pending; else nothing (the level is decided). Whether the
  // world screen is in front to play it is the screens' question (`State::level_open`).
  [[nodiscard]] std::optional<AggregateOutcome> current_outcome() const;

  // The world area behind the current level: as wide as its widest stage, from the lowest
  // stage bottom to the highest top, centred where the code panel leaves the world's middle at
  // the camera's `zoom`.
  [[nodiscard]] ViewBounds view_bounds(float code_panel_fraction, float width, float height,
                                       float zoom) const;

  // The scores of the runs in progress (`runs` holds the units with a run, Robot first): sizes
  // from every run, time from the robot's calls so far less what its move or call has not
  // played yet.
  [[nodiscard]] RunScores run_scores(std::span<const UnitRunStats> runs) const;

  // Has the reference rebuilt from `reference_levels`.
  void rebuild_reference(const ReferenceRebuild& rebuild, std::uint32_t width, std::uint32_t height,
                         float ui_scale, translation::Language language) const;

  // Plays one turn: `dt` real seconds, the barrier the editor handed over this turn, whether an
  // undecided stage the robot has not left ends as stopped, and whether the unlock scan reveals
  // one more entry. Broken invariants end the thread.
  [[nodiscard]] WorldEvents step(double dt, const std::optional<ExternalCallBarrier>& barrier,
                                 StopStage stop, ScanTick scan_tick);
  // As above with the barrier, if any, by address (null for none): a caller that refills one
  // barrier every turn hands it over without copying.
  [[nodiscard]] WorldEvents step(double dt, const ExternalCallBarrier* barrier, StopStage stop,
                                 ScanTick scan_tick);

  // Records the solved current level's completion and updates its best scores; a current
  // level outside `levels` is a broken invariant.
  BestScoreUpdate record_completion(std::span<const UnitRunStats> runs, double now);

  // Sets an upload state on a level's best records whose solution fingerprint matches; logs
  // an error when the level is unknown or has no best scores.
  void set_best_score_upload_state(std::string_view level_id, std::uint64_t fingerprint,
                                   UploadState state);

  // A score summary received for a level; dropped when the level is unknown.
  void set_stat_summary(std::string_view level_id, StatSummaryReceived summary);
  // Notes the time of a summary request for a level that has no summary yet.
  void mark_stat_summary_requested(std::string_view level_id, UtcTime now);

  // Reports the current level's failed dark stage with the programs that failed it.
  void spawn_dark_fail_report(std::string profile, SharedCodeMap code,
                              const DarkFailReporter& reporter) const;

  // The levels the in-game reference covers: the succeeded ones, then the open ones (every
  // required level succeeded), each group in world order.
  [[nodiscard]] std::vector<const Level*> reference_levels() const;
};

// The programs of the code entries by kind, shared, not copied.
[[nodiscard]] SharedCodeMap collect_codeable_programs(std::span<const UnitRunStats> runs);

}  // namespace tessarine::compute::world
