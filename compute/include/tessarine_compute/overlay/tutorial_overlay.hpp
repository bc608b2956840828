// The tutorial overlays of the first levels: which overlay is due, when the player has done what
// it asks, and the per-turn bookkeeping of the one on screen. Pure functions of what the game
// shows this turn, gathered by the game state into `OverlayInputs`. Compute thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/codeinput/code_entry_view.hpp"
#include "tessarine_compute/overlay/current_overlay.hpp"
#include "tessarine_compute/progress/overlay.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/screens_in_front.hpp"
#include "tessarine_compute/world/code_map.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::compute::overlay {

// Levels the tutorial walks through besides those the world names.
inline constexpr std::string_view k_level_hello_ziro = "9ea0";            // the first program
inline constexpr std::string_view k_level_look_before_you_leap = "c434";  // the code reference
inline constexpr std::string_view k_level_use_your_powers = "psw1";       // pausing, stepping
inline constexpr std::string_view k_level_satnav_to_safety = "key1";      // the hidden exit

// The variable of key1's starting program that holds the hidden exit's location.
inline constexpr std::string_view k_exit_location_name = "exit_location";

// What an entry of the branch selector offers.
// ORDER: the values are the selector's own entry kinds.
enum class BranchKind : std::uint8_t {
  BestSolution = 0,  // a saved best solution with score badges
  UserBranch = 1,    // a branch the player named
  StartingCode = 2,  // "initial code" or "last level code"
};

// One programmable unit's code entry as the tutorial reads it.
struct EntryFacts {
  robo_api::CodeableKind kind = robo_api::CodeableKind::Robot;
  std::optional<std::uint64_t> phase_id{};  // the current run's phase; none without one
  world::ProgramLines lines{};              // the entry's text; null reads as no lines
  codeinput::SharedLocationNames identifiers = codeinput::no_location_names();  // last analysis
};

// The code editor's branch selector.
struct BranchSelectorFacts {
  bool shown = false;  // false also while it is suppressed
  std::vector<BranchKind> entries{};
  std::array<double, 2> button_clicks{};  // last click times of its two buttons
};

// What the code editor shows this turn. Times are seconds since the process start instant.
struct EditorFacts {
  std::vector<EntryFacts> entries{};  // in kind order
  std::uint8_t rate = 5;              // execution-rate step; 0 is paused
  bool running_unpaused = false;      // a run goes on without pausing
  double last_run_action = 0.0;       // the run button's last action
  double last_pause_click = 0.0;      // the pause button's last click
  BranchSelectorFacts branch_selector;
};

// What the rest of the screen shows this turn.
struct ScreenFacts {
  // The screens in front of the world: the reference's open tab, the facility, the title, the
  // information panel's unread notices and the ending mails' reveal among them.
  ScreensInFront front{};
  double last_key_press = 0.0;  // seconds since the process start instant
  bool run_start_held = false;  // a started run waits for the camera to come to rest
};

// Everything the overlay rules read, as the game state gathers it each turn. The world's
// levels, stages, stage buttons, speed switch and exit-level button are read in place.
struct OverlayInputs {
  const world::World& world;
  const std::set<TutorialOverlay>& shown;  // the kinds already done
  EditorFacts editor;
  ScreenFacts screen;
};

// The overlay due now: the first kind, in priority order, that is not done and whose condition
// holds; none when no kind qualifies.
[[nodiscard]] std::optional<TutorialOverlay> tutorial_overlay(const OverlayInputs& in);

// Whether the player has done what `kind`, on screen since `since`, asks. A missing robot entry
// is a broken invariant where the rule must read it.
[[nodiscard]] bool overlay_done(TutorialOverlay kind, double since, const OverlayInputs& in);

// Whether a run is going and has solved two normal stages of the current level.
[[nodiscard]] bool two_stages_solved(const OverlayInputs& in);

// Whether the unlock notices wait for a hint that must be read before them: one is on screen in
// `slot`, or is the hint due next once the one on screen (if any) is done.
[[nodiscard]] bool notices_wait(const std::optional<CurrentOverlay>& slot, const OverlayInputs& in);

// One turn of the overlay slot at time `now`: with no overlay on screen the due one (if any)
// comes up; an overlay whose level is no longer current is dropped; one that is done is dropped
// and returned, for the caller to add to the done set.
[[nodiscard]] std::optional<TutorialOverlay> advance_overlay(std::optional<CurrentOverlay>& slot,
                                                             const OverlayInputs& in, double now);

}  // namespace tessarine::compute::overlay
