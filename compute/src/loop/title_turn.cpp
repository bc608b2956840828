// The title screen's actions on the game state. Compute thread.
#include "loop/title_turn.hpp"

#include <type_traits>
#include <utility>
#include <variant>

#include "loop/compute_loop.hpp"
#include "loop/facility_turn.hpp"
#include "loop/screen_facts.hpp"
#include "platform/error_reporter.hpp"
#include "platform/log.hpp"
#include "progress/io.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/menu/menu.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_translation/language.hpp"
#include "world/level_document.hpp"

namespace tessarine::compute::loop {

using title::TitleAction;

void rebuild_world(State& state, double now) {
  auto levels = world::parse_levels(world::embedded_level_document());
  if (levels) {
    state.world->set_levels(std::move(*levels), state.width, state.height);
    state.focus_current_stage(now);
  } else {
    platform::logger(k_compute_log_target)->error("{}", levels.error().message);
  }
  state.apply_style();
}

namespace {

// The current slot's profile is taken over with the saved settings and its own choices: its
// language, when another, lays the language-dependent screens out again.
void take_profile_over(State& state, double now) {
  const translation::Language language_before = state.menus.language;
  menu::load_settings(state, *state.profiles,
                      [](std::string_view tag) { translation::set_language(tag); });
  state.switch_level(now);
  if (state.menus.language == language_before) return;
  state.info_panel->change_language(state.menus.language, state.width, state.height,
                                    state.ui_scale);
  state.facility->layout_labels(state.world->levels);
}

}  // namespace

bool quit_waits_for_held_notice(State& state, double now) {
  const std::uint64_t current = state.profiles->current_profile;
  const bool held = current < progress::k_profile_slots && progress::is_slot_held(current);
  if (!state.title->hold_quit_for_notice(current, held, platform::error_log_place())) return false;
  if (state.menus.screen != MenuScreen::World) state.menus.switched_at = now;
  state.menus.screen = MenuScreen::World;
  return true;
}

void title_turn(State& state, double now) {
  if (!state.title->showing) return;
  progress::Profiles& profiles = *state.profiles;
  const std::uint64_t current = profiles.current_profile;
  // The writer tries a held slot's backup again with its next job: once that worked, the
  // notice has nothing more to say.
  if (state.title->held_notice &&
      (current >= progress::k_profile_slots || !progress::is_slot_held(current))) {
    state.title->held_notice = false;
  }
  const TitleAction action = state.title->update(state.current_profile(), current);
  std::visit(
      [&](const auto& asked) {
        using Asked = std::decay_t<decltype(asked)>;
        if constexpr (std::is_same_v<Asked, TitleAction::SelectSlot>) {
          if (asked.slot == current) return;
          rebuild_world(state, now);
          state.title->held_notice = false;
          profiles.current_profile = asked.slot;
          take_profile_over(state, now);
        } else if constexpr (std::is_same_v<Asked, TitleAction::DeleteSlot>) {
          // Only the current slot offers deletion; a request for another one is no deletion.
          if (asked.slot != current) return;
          progress::Progress& profile = state.current_profile();
          const progress::Uuid id = profile.profile_id;
          const translation::Language language = profile.language;
          profile = progress::Progress::create();
          profile.profile_id = id;
          profile.language = language;
          rebuild_world(state, now);
          state.switch_level(now);
        } else if constexpr (std::is_same_v<Asked, TitleAction::Begin>) {
          // The title closed itself; the player goes on from the map, or from the level behind
          // the title while it owes them notices a run earned: its way out shows them first, and
          // the title, which hid the level, answers none of its hints.
          if (!completion_notices_unread(state.level())) (void)enter_facility(state, now);
        } else {
          static_assert(std::is_same_v<Asked, std::monostate>);
        }
      },
      action.data);
}

}  // namespace tessarine::compute::loop
