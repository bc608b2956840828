// The menus' record: its screens as built from the menu table, the take-over of the saved
// settings and the layout, which reach entries by name. Compute thread (the main thread builds
// the first states).
#include "tessarine_compute/menus.hpp"

#include <algorithm>

#include "platform/fatal.hpp"
#include "tessarine_compute/menu/menu_entries.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/ui_scale.hpp"

namespace tessarine::compute {

namespace {

constexpr std::size_t k_sound_entry =
    menu::entry_index(MenuScreen::AudioMenu, menu::MenuEntryId::Sound);
constexpr std::size_t k_music_entry =
    menu::entry_index(MenuScreen::AudioMenu, menu::MenuEntryId::Music);
constexpr std::size_t k_ui_scale_entry =
    menu::entry_index(MenuScreen::VideoMenu, menu::MenuEntryId::UiScale);

}  // namespace

std::array<common::MenuPage, common::k_menu_screen_count> Menus::make_pages() {
  std::array<common::MenuPage, common::k_menu_screen_count> made;
  for (std::size_t i = 0; i < made.size(); ++i) {
    made[i] = menu::make_page(static_cast<MenuScreen>(i));
  }
  return made;
}

common::MenuPage& Menus::page(MenuScreen shown) {
  const auto index = static_cast<std::size_t>(shown);
  if (index >= pages.size()) platform::fatal("no menu is shown");
  return pages[index];
}

const common::MenuPage& Menus::page(MenuScreen shown) const {
  return const_cast<Menus&>(*this).page(shown);
}

void Menus::take_settings(const progress::Profiles& saved) {
  settings = saved.settings;
  // A hand-edited file may hold any number of thousandths; the volumes are fractions.
  progress::Volumes& volumes = settings.volumes;
  volumes.sound = std::min(volumes.sound, progress::k_full_volume);
  volumes.music = std::min(volumes.music, progress::k_full_volume);
  page(MenuScreen::AudioMenu).slider(k_sound_entry).value =
      progress::from_thousandths(volumes.sound);
  page(MenuScreen::AudioMenu).slider(k_music_entry).value =
      progress::from_thousandths(volumes.music);
}

void Menus::layout(const common::MenuSizes& sizes, std::uint32_t width, std::uint32_t height,
                   float ui_scale) {
  if (!common::layout_menu_pages(pages, sizes, width, height, ui_scale)) return;
  page(MenuScreen::VideoMenu).slider(k_ui_scale_entry).value = ui_scale_slider_value(ui_scale);
}

}  // namespace tessarine::compute
