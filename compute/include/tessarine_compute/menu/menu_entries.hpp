// The menu screens' entries as one table: each row names an entry, its English label (the key
// the views translate it by), how it is drawn and pressed, and what using it does. The menus'
// model, the menu update and the rows the views draw all read this table, so an entry is added
// with one row here and its label in the interface texts. Constant data; any thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/fatal.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/ui_scale.hpp"

namespace tessarine::compute::menu {

// What the caller of the menu update has to do. ORDER: the codes are the values' positions.
enum class MenuActionKind : std::uint8_t {
  SaveAndQuit,      // "Save & Quit" chosen; the menu stays shown
  Fullscreen,       // `fullscreen` was toggled
  Close,            // "Continue" chosen; the menu is already closed
  ExitLevel,        // "Exit Level" chosen; the menu is already closed
  SoundVolume,      // the Sound slider moved: `value` is the volume
  MusicVolume,      // the Music slider moved: `value` is the volume
  UiScale,          // the UI Scale slider moved: `value` is the scale, for the caller to store
  OpenScreen,       // within the update only: shows the entry's `opens` screen
  Back,             // within the update only: returns to the screen shown before
  TitleScreen,      // "Title Screen" chosen; the menu is already closed
  Effects,          // `effects` was stepped
  Snowfall,         // `snowfall` was stepped
  Autocomplete,     // `autocomplete` was toggled
  LanguageChanged,  // the language entry was used
  Credits,          // "Credits" chosen; the menu is already closed
  Vsync,            // `vsync` was toggled
};

// Which entry a row is; an id appears at most once on a screen.
enum class MenuEntryId : std::uint8_t {
  Continue,
  ExitLevel,
  TitleScreen,
  Credits,
  Settings,
  Video,
  Audio,
  SaveAndQuit,
  Sound,
  Music,
  Fullscreen,
  Vsync,
  Snowfall,
  Effects,
  UiScale,
  Language,
  Autocomplete,
  Back,
};

// How an entry is drawn and which presses it takes.
enum class MenuEntryKind : std::uint8_t {
  Button,  // a centred label; a press acts, Left does nothing
  Toggle,  // a label and On or Off; Left and Right both flip the entry's `setting`
  Choice,  // a label and the current value; Right steps forward, Left back
  Slider,  // a label and a track; a move of the handle acts
};

// Whether the layout leaves extra room below an entry, closing a group of entries.
enum class GapAfter : std::uint8_t { no, yes };

// The On / Off value a toggle flips: one of the saved settings, or one the menus hold for the
// current profile.
struct Switch {
  bool progress::Settings::*saved = nullptr;
  bool progress::ProfileChoices::*own = nullptr;
};

// One entry of one menu screen.
struct MenuEntry {
  MenuScreen screen = MenuScreen::World;  // the screen the entry is on
  MenuEntryId id = MenuEntryId::Back;
  std::string_view label;  // the English text: the interface text's key
  MenuEntryKind kind = MenuEntryKind::Button;
  MenuActionKind action = MenuActionKind::Close;
  GapAfter gap_after = GapAfter::no;
  MenuScreen opens = MenuScreen::World;  // OpenScreen: the screen shown next
  Switch setting{};                      // Toggle: the setting flipped and shown
  double step = 0.0;                     // Slider: values snap to multiples of it
};

// The makers of the table's rows, one per kind of entry.
namespace entry_rows {

// A button that does `action`.
constexpr MenuEntry button(MenuScreen on, MenuEntryId id, std::string_view label,
                           MenuActionKind action, GapAfter gap = GapAfter::no) {
  return {.screen = on, .id = id, .label = label, .action = action, .gap_after = gap};
}

// A button that shows the screen `target`.
constexpr MenuEntry opener(MenuScreen on, MenuEntryId id, std::string_view label, MenuScreen target,
                           GapAfter gap = GapAfter::no) {
  return {.screen = on,
          .id = id,
          .label = label,
          .action = MenuActionKind::OpenScreen,
          .gap_after = gap,
          .opens = target};
}

// An On / Off entry over the setting `setting`.
constexpr MenuEntry toggle(MenuScreen on, MenuEntryId id, std::string_view label,
                           MenuActionKind action, Switch setting, GapAfter gap = GapAfter::no) {
  return {.screen = on,
          .id = id,
          .label = label,
          .kind = MenuEntryKind::Toggle,
          .action = action,
          .gap_after = gap,
          .setting = setting};
}

// The same over a saved setting.
constexpr MenuEntry toggle(MenuScreen on, MenuEntryId id, std::string_view label,
                           MenuActionKind action, bool progress::Settings::*saved,
                           GapAfter gap = GapAfter::no) {
  return toggle(on, id, label, action, Switch{.saved = saved}, gap);
}

// The same over one of the current profile's choices.
constexpr MenuEntry toggle(MenuScreen on, MenuEntryId id, std::string_view label,
                           MenuActionKind action, bool progress::ProfileChoices::*own,
                           GapAfter gap = GapAfter::no) {
  return toggle(on, id, label, action, Switch{.own = own}, gap);
}

// An entry that steps through the values of the setting `action` names.
constexpr MenuEntry choice(MenuScreen on, MenuEntryId id, std::string_view label,
                           MenuActionKind action, GapAfter gap = GapAfter::no) {
  return {.screen = on,
          .id = id,
          .label = label,
          .kind = MenuEntryKind::Choice,
          .action = action,
          .gap_after = gap};
}

// A slider snapping to multiples of `step`.
constexpr MenuEntry slider(MenuScreen on, MenuEntryId id, std::string_view label,
                           MenuActionKind action, double step, GapAfter gap = GapAfter::no) {
  return {.screen = on,
          .id = id,
          .label = label,
          .kind = MenuEntryKind::Slider,
          .action = action,
          .gap_after = gap,
          .step = step};
}

}  // namespace entry_rows

// Every menu entry. A screen's rows stand together, in drawing and keyboard-focus order.
inline constexpr auto k_menu_entries = [] {
  using namespace entry_rows;
  using A = MenuActionKind;
  using E = MenuEntryId;
  using S = MenuScreen;
  constexpr GapAfter gap = GapAfter::yes;
  return std::to_array<MenuEntry>({
      button(S::LevelMenu, E::Continue, "Continue", A::Close),
      button(S::LevelMenu, E::ExitLevel, "Exit Level", A::ExitLevel, gap),
      opener(S::LevelMenu, E::Settings, "Settings", S::GameMenu),
      opener(S::LevelMenu, E::Video, "Video", S::VideoMenu),
      opener(S::LevelMenu, E::Audio, "Audio", S::AudioMenu, gap),
      button(S::LevelMenu, E::SaveAndQuit, "Save & Quit", A::SaveAndQuit),

      button(S::FacilityMenu, E::Continue, "Continue", A::Close),
      button(S::FacilityMenu, E::TitleScreen, "Title Screen", A::TitleScreen, gap),
      opener(S::FacilityMenu, E::Settings, "Settings", S::GameMenu),
      opener(S::FacilityMenu, E::Video, "Video", S::VideoMenu),
      opener(S::FacilityMenu, E::Audio, "Audio", S::AudioMenu, gap),
      button(S::FacilityMenu, E::SaveAndQuit, "Save & Quit", A::SaveAndQuit),

      button(S::UnlockMenu, E::Continue, "Continue", A::Close, gap),
      opener(S::UnlockMenu, E::Settings, "Settings", S::GameMenu),
      opener(S::UnlockMenu, E::Video, "Video", S::VideoMenu),
      opener(S::UnlockMenu, E::Audio, "Audio", S::AudioMenu, gap),
      button(S::UnlockMenu, E::SaveAndQuit, "Save & Quit", A::SaveAndQuit),

      slider(S::AudioMenu, E::Sound, "Sound", A::SoundVolume, common::k_volume_step),
      slider(S::AudioMenu, E::Music, "Music", A::MusicVolume, common::k_volume_step, gap),
      button(S::AudioMenu, E::Back, "Back", A::Back),

      toggle(S::VideoMenu, E::Fullscreen, "Fullscreen", A::Fullscreen,
             &progress::Settings::fullscreen),
      toggle(S::VideoMenu, E::Vsync, "Vsync", A::Vsync, &progress::Settings::vsync),
      choice(S::VideoMenu, E::Snowfall, "Snowfall", A::Snowfall),
      choice(S::VideoMenu, E::Effects, "Effects", A::Effects),
      slider(S::VideoMenu, E::UiScale, "UI Scale", A::UiScale, k_ui_scale_step, gap),
      button(S::VideoMenu, E::Back, "Back", A::Back),

      button(S::TitleMenu, E::Continue, "Continue", A::Close),
      button(S::TitleMenu, E::Credits, "Credits", A::Credits, gap),
      opener(S::TitleMenu, E::Settings, "Settings", S::GameMenu),
      opener(S::TitleMenu, E::Video, "Video", S::VideoMenu),
      opener(S::TitleMenu, E::Audio, "Audio", S::AudioMenu, gap),
      button(S::TitleMenu, E::SaveAndQuit, "Save & Quit", A::SaveAndQuit),

      choice(S::GameMenu, E::Language, "Language", A::LanguageChanged),
      toggle(S::GameMenu, E::Autocomplete, "Autocomplete", A::Autocomplete,
             &progress::ProfileChoices::autocomplete_while_typing, gap),
      button(S::GameMenu, E::Back, "Back", A::Back),
  });
}();

// The entries of `screen` in order; none for the world screen.
[[nodiscard]] constexpr std::span<const MenuEntry> entries(MenuScreen screen) {
  const auto on_screen = [screen](const MenuEntry& entry) { return entry.screen == screen; };
  const auto first = std::ranges::find_if(k_menu_entries, on_screen);
  const auto last = std::find_if_not(first, k_menu_entries.end(), on_screen);
  return {first, last};
}

// Where the entry `id` stands among the entries of `screen`; an entry the screen lacks is a
// broken invariant (and a compile error where the place is a constant).
[[nodiscard]] constexpr std::size_t entry_index(MenuScreen screen, MenuEntryId id) {
  const std::span<const MenuEntry> shown = entries(screen);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i].id == id) return i;
  }
  platform::fatal("the menu screen has no such entry");
}

// Every screen has rows, no more than its page holds, and they stand together: `entries` takes
// the first run of a screen's rows only.
static_assert([] {
  std::size_t rows = 0;
  for (std::size_t screen = 0; screen < common::k_menu_screen_count; ++screen) {
    const std::size_t count = entries(static_cast<MenuScreen>(screen)).size();
    if (count == 0 || count > common::k_max_menu_entries) return false;
    rows += count;
  }
  return rows == k_menu_entries.size();
}());

// The value a toggle's `setting` names.
[[nodiscard]] constexpr bool switch_value(const Menus& menus, const Switch& setting) {
  return setting.saved != nullptr ? menus.settings.*setting.saved : menus.choices.*setting.own;
}

// Flips the value a toggle's `setting` names.
constexpr void flip_switch(Menus& menus, const Switch& setting) {
  bool& value =
      setting.saved != nullptr ? menus.settings.*setting.saved : menus.choices.*setting.own;
  value = !value;
}

// A screen as created from its rows: buttons enabled, sliders at 1.0, nothing highlighted,
// rects zero.
[[nodiscard]] common::MenuPage make_page(MenuScreen screen);

}  // namespace tessarine::compute::menu
