// The screens' part of a turn and the rules over it. Compute thread.
#include "loop/screen_facts.hpp"

#include "loop/state_update.hpp"

namespace tessarine::compute::loop {

MenuScreen menu_button_target(MenuScreen screen, const ScreensInFront& front) {
  if (screen != MenuScreen::World) return MenuScreen::World;
  if (front.credits) return MenuScreen::World;
  if (front.title) return MenuScreen::TitleMenu;
  if (front.facility) {
    return front.facility_transition ? MenuScreen::World : MenuScreen::FacilityMenu;
  }
  if (front.ending || front.unread_notices) return MenuScreen::UnlockMenu;
  return MenuScreen::LevelMenu;
}

bool play_time_counts(const ScreensInFront& front, bool at_exit, std::string_view level_id) {
  const bool hint_level =
      level_id == k_hint_level_without_flag || level_id == k_hint_level_with_flag;
  return !front.unread_notices && (!at_exit || hint_level) && !front.title && !front.ending &&
         !front.facility && !front.credits;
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
