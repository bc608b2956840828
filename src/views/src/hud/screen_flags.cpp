// What the heads-up display reads of the level and the editor panel. Main thread.
#include "views/hud/screen_flags.hpp"

#include <algorithm>

#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::views::hud {

// Answers yes-or-no questions about the level, the editor panel and the archive, reading the state
// without changing it.
bool stats_shown(const compute::State& state) {
  return state.level().completed_info.has_value();
}

bool step_pulses(const compute::State& state, compute::robo_api::CodeableKind kind) {
  const auto& origin = state.code_input->step_over_origin;
  return origin && origin->contains(kind);
}

bool archive_button_shown(const compute::State& state) {
  return state.reference->archive_count() >=
         static_cast<std::uint64_t>(std::max(0.0F, state.style.min_messages_show_message_archive));
}

bool in_dark_stage(const compute::world::Level& level) {
  // Dark means that the bot's level is not among the listed stages, so an empty list counts as
  // dark.
  return std::ranges::find(level.stages, level.bot.level) == level.stages.end();
}

bool level_completed(const compute::world::World& world, std::string_view id) {
  // An id that no level carries gives false.
  return std::ranges::any_of(world.levels, [id](const compute::world::Level& level) {
    return level.id == id && level.succeeded;
  });
}

}  // namespace tessarine::views::hud
