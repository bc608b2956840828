// What the heads-up display's views read of the other screens to decide whether they show: the
// title screen, the facility, the reference panel and the information panel (each through the
// one record of the screens in front, views/screens/screen_flags.hpp), the statistics over the
// level, and of the editor panel which step buttons pulse, so that each is read in this one place.
// Main thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/state.hpp"
#include "views/screens/screen_flags.hpp"

namespace tessarine::views::hud {

// Whether the title screen with the profile slots covers the world screen.
[[nodiscard]] bool title_shown(const compute::State& state);

// Whether the facility overview is open.
[[nodiscard]] bool facility_open(const compute::State& state);

// Whether the statistics of the level's latest completion stay shown over the level (until its
// runs are reset), also while no code entry holds a run's result.
[[nodiscard]] bool stats_shown(const compute::State& state);

// Whether the step button of `kind` pulses: a step over is under way in that unit's program.
[[nodiscard]] bool step_pulses(const compute::State& state, compute::robo_api::CodeableKind kind);

// The open tab of the in-game reference (0 closed, 1 code reference, 2 message archive).
[[nodiscard]] std::uint8_t reference_tab(const compute::State& state);

// How many messages the archive holds.
[[nodiscard]] std::uint64_t archive_messages(const compute::State& state);

// Whether the information panel's unlock scan is running (notices left unread).
[[nodiscard]] bool unlock_scan_running(const compute::State& state);

// Whether the current stage of `level` is one of its dark stages (not one of its normal ones).
[[nodiscard]] bool in_dark_stage(const compute::world::Level& level);

// Whether the level `id` is in the world and completed.
[[nodiscard]] bool level_completed(const compute::world::World& world, std::string_view id);

// Whether the world screen's editor and buttons are hidden by a full screen (title, facility).
[[nodiscard]] inline bool world_screen_hidden(const compute::State& state) {
  return screens::world_screen_hidden(screens::screen_flags(state));
}

}  // namespace tessarine::views::hud
