// The screens' part of a turn and the rules over it. Compute thread.
#include "loop/screen_facts.hpp"

#include "loop/state_update.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/facility/vault_screen.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/title/title.hpp"

namespace tessarine::compute::loop {

ScreenFacts screen_facts(const State& state) {
  ScreenFacts facts;
  facts.title_showing = state.title->showing;
  const facility::Facility& map = *state.facility;
  facts.facility_open = map.viewing;
  if (map.viewing && map.intro_started_at) {
    facts.facility_transition = FacilityTransition{*map.intro_started_at, map.intro_s};
  }
  facts.vault_showing = state.vault->showing;
  facts.credits_left = state.credits_left;
  facts.unread_scans = state.info_panel->reading();
  facts.music_slider_dragged =
      state.menus.page(MenuScreen::AudioMenu).slider(common::k_audio_music_entry).grab.has_value();
  return facts;
}

MenuScreen menu_button_target(MenuScreen screen, const ScreenFacts& facts) {
  if (screen != MenuScreen::World) return MenuScreen::World;
  if (facts.credits_left > 0.0) return MenuScreen::World;
  if (facts.title_showing) return MenuScreen::TitleMenu;
  if (facts.facility_open) {
    return facts.facility_transition ? MenuScreen::World : MenuScreen::FacilityMenu;
  }
  if (facts.vault_showing || facts.unread_scans) return MenuScreen::UnlockMenu;
  return MenuScreen::LevelMenu;
}

bool in_active_play(MenuScreen screen, const ScreenFacts& facts) {
  return !facts.vault_showing && !(facts.credits_left > 0.0) && !facts.title_showing &&
         screen == MenuScreen::World && !facts.facility_open;
}

bool play_time_counts(const ScreenFacts& facts, bool at_exit, std::string_view level_id) {
  const bool hint_level =
      level_id == k_hint_level_without_flag || level_id == k_hint_level_with_flag;
  return !facts.unread_scans && (!at_exit || hint_level) && !facts.title_showing &&
         !facts.vault_showing && !facts.facility_open && !(facts.credits_left > 0.0);
}

bool robot_at_exit(const world::Level& level) {
  return level.bot.level && level.bot.level->outcome == world::StageOutcome::Success;
}

std::size_t offered_entries(const world::Level& level, const world::UnlockList& list,
                            std::size_t stored_total) {
  if (level.requirement || !list) return stored_total;
  return list->size();
}

}  // namespace tessarine::compute::loop
