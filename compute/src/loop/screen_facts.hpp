// What the turn, the music and the play time ask of the screens in front of the world (title,
// credits, facility, vault cutaway, information panel, audio menu), read once per turn into
// plain values, and the rules that depend only on them: the menu button's target, the gate of
// active play and whether play time counts. Compute thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "tessarine_compute/state.hpp"
#include "tessarine_compute/world/level_unlock.hpp"

namespace tessarine::compute::loop {

// A cutaway of the facility view in progress: when it began and how long it lasts, seconds.
struct FacilityTransition {
  double start = 0.0;
  double duration = 0.0;
};

// The screens' part of one turn.
struct ScreenFacts {
  bool title_showing = false;
  bool facility_open = false;
  std::optional<FacilityTransition> facility_transition;  // only while the facility is open
  double credits_left = 0.0;                              // seconds; the credits run while > 0
  bool vault_showing = false;
  bool unread_scans = false;          // the information panel has unlock notices not yet read
  bool music_slider_dragged = false;  // the audio menu's music slider is held
};

// The screens as the state holds them this turn.
[[nodiscard]] ScreenFacts screen_facts(const State& state);

// The screen a click of the menu button switches to from `screen`.
[[nodiscard]] MenuScreen menu_button_target(MenuScreen screen, const ScreenFacts& facts);

// Whether the level is in play: no menu, title, facility, vault cutaway or credits in front.
[[nodiscard]] bool in_active_play(MenuScreen screen, const ScreenFacts& facts);

// Whether the current level's play time counts this turn; an open menu does not stop it, and on
// the hint levels reaching the exit does not either, as their requirement may still stand.
[[nodiscard]] bool play_time_counts(const ScreenFacts& facts, bool robot_at_exit,
                                    std::string_view level_id);

// Whether the robot stands on the exit of its stage in the current run: the stage has succeeded.
[[nodiscard]] bool robot_at_exit(const world::Level& level);

// The entries of an unlock list on offer: all once the level's requirement is met, else the
// count the level stores.
[[nodiscard]] std::size_t offered_entries(const world::Level& level, const world::UnlockList& list,
                                          std::size_t stored_total);

}  // namespace tessarine::compute::loop
