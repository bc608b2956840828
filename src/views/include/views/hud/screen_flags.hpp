// What the heads-up display's views read of the level and the editor panel besides the screens
// in front of the world (which they read from the snapshot's one record, `State::front`): the
// statistics over the level, whether the archive button shows, the dark stages, the completed
// levels, and which step buttons pulse, so that each is read in this one place. Main thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/state.hpp"

namespace tessarine::views::hud {

// Whether the statistics of the level's latest completion stay shown over the level (until its
// runs are reset), also while no code entry holds a run's result.
[[nodiscard]] bool stats_shown(const compute::State& state);

// Whether the step button of `kind` pulses: a step over is under way in that unit's program.
[[nodiscard]] bool step_pulses(const compute::State& state, compute::robo_api::CodeableKind kind);

// Whether the editor's bar shows the archive button: once the archive holds the style's least
// number of messages.
[[nodiscard]] bool archive_button_shown(const compute::State& state);

// Whether the current stage of `level` is one of its dark stages (not one of its normal ones).
[[nodiscard]] bool in_dark_stage(const compute::world::Level& level);

// Whether the level `id` is in the world and completed.
[[nodiscard]] bool level_completed(const compute::world::World& world, std::string_view id);

}  // namespace tessarine::views::hud
