// The menus' record: its screens as built from the menu table, the take-over of the saved
// settings and the layout, which reach entries by name and write where each row lies to the log
// at debug level. Compute thread (the main thread builds the first states).
#include "tessarine_compute/menus.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/fatal.hpp"
#include "platform/log.hpp"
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

constexpr std::string_view k_menu_log_target = "tessarine_compute::menu";

// A menu screen's name in the layout's log lines.
constexpr std::string_view screen_name(MenuScreen screen) {
  switch (screen) {
    case MenuScreen::LevelMenu:
      return "LevelMenu";
    case MenuScreen::FacilityMenu:
      return "FacilityMenu";
    case MenuScreen::UnlockMenu:
      return "UnlockMenu";
    case MenuScreen::AudioMenu:
      return "AudioMenu";
    case MenuScreen::VideoMenu:
      return "VideoMenu";
    case MenuScreen::TitleMenu:
      return "TitleMenu";
    case MenuScreen::GameMenu:
      return "GameMenu";
    case MenuScreen::World:
      break;
  }
  return "World";
}

// One debug line a screen: each row's English label and the GL rectangle that takes the pointer
// (left, top, right, bottom; a slider's track), so that a test driving the game through its
// window finds a row by what it shows rather than by where it stood.
void log_layout(std::span<const common::MenuPage> pages, std::uint32_t width,
                std::uint32_t height) {
  const auto log = platform::logger(k_menu_log_target);
  if (!log->should_log(spdlog::level::debug)) return;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto screen = static_cast<MenuScreen>(i);
    const std::span<const menu::MenuEntry> shown = menu::entries(screen);
    std::string rows;
    for (std::size_t k = 0; k < shown.size(); ++k) {
      const common::GlRect rect =
          std::visit([](const auto& item) { return item.rect; }, pages[i].items()[k]);
      rows += fmt::format("{}{:?} {} {} {} {}", k == 0 ? "" : ", ", shown[k].label, rect.left,
                          rect.top, rect.right, rect.bottom);
    }
    log->debug("{} rows in {} x {}: {}", screen_name(screen), width, height, rows);
  }
}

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
  log_layout(pages, width, height);
  page(MenuScreen::VideoMenu).slider(k_ui_scale_entry).value = ui_scale_slider_value(ui_scale);
}

}  // namespace tessarine::compute
