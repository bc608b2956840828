// The menus' turn, read from the menu table; the saved settings and the mute toggle. Compute
// thread.
#include "tessarine_compute/menu/menu.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <span>
#include <utility>

#include "platform/clock.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/sound/sound.hpp"
#include "tessarine_compute/ui_scale.hpp"
#include "tessarine_translation/language.hpp"
#include "tessarine_translation/languages.hpp"

namespace tessarine::compute::menu {

using common::MenuPage;

namespace {

using progress::FxResolution;
using progress::Snowfall;

// Entries the update reaches by name besides the shown screen's presses.
constexpr std::size_t k_sound_entry = entry_index(MenuScreen::AudioMenu, MenuEntryId::Sound);
constexpr std::size_t k_music_entry = entry_index(MenuScreen::AudioMenu, MenuEntryId::Music);
constexpr std::size_t k_ui_scale_entry = entry_index(MenuScreen::VideoMenu, MenuEntryId::UiScale);

void close_menu(Menus& menus) {
  if (menus.screen != MenuScreen::World) menus.switched_at = platform::seconds_since_start();
  menus.screen = MenuScreen::World;
}

void open_screen(Menus& menus, MenuScreen screen) {
  menus.back_screen = menus.screen;
  menus.screen = screen;
}

void go_back(Menus& menus) {
  std::swap(menus.screen, menus.back_screen);
}

std::optional<MenuAction> action(MenuActionKind kind, bool forward = true) {
  return MenuAction{.kind = kind, .forward = forward};
}

// A button moves between the screens, or closes the menu for the caller's action.
std::optional<MenuAction> press_button(Menus& menus, const MenuEntry& entry) {
  switch (entry.action) {
    case MenuActionKind::OpenScreen:
      open_screen(menus, entry.opens);
      return std::nullopt;
    case MenuActionKind::Back:
      go_back(menus);
      return std::nullopt;
    case MenuActionKind::SaveAndQuit:
      // The quit may wait for a notice the player holds open, so the menu stays.
      return action(entry.action);
    case MenuActionKind::Close:
    case MenuActionKind::ExitLevel:
    case MenuActionKind::TitleScreen:
    case MenuActionKind::Credits:
      close_menu(menus);
      return action(entry.action);
    default:
      platform::fatal("a menu button has an action no button takes");
  }
}

FxResolution step_effects(FxResolution from, bool forward, bool maximum_allowed) {
  constexpr int k_levels = static_cast<int>(progress::k_fx_resolution_names.size());
  const int at = static_cast<int>(from);
  int next = (at + (forward ? 1 : k_levels - 1)) % k_levels;
  if (next == static_cast<int>(FxResolution::Max) && !maximum_allowed) {
    next = (next + (forward ? 1 : k_levels - 1)) % k_levels;
  }
  return static_cast<FxResolution>(next);
}

Snowfall step_snowfall(Snowfall from, bool forward) {
  constexpr int k_settings = static_cast<int>(progress::k_snowfall_names.size());
  return static_cast<Snowfall>((static_cast<int>(from) + (forward ? 1 : k_settings - 1)) %
                               k_settings);
}

void step_language(Menus& menus, bool forward, const LanguageSetter& set_language) {
  const translation::Language now = forward ? translation::next_language(menus.language)
                                            : translation::previous_language(menus.language);
  if (now != menus.language) {
    menus.language = now;
    if (set_language) set_language(translation::language_tag(now));
  }
}

// A choice steps its setting one value on, or back for Left, in a window of `area` pixels.
std::optional<MenuAction> step_choice(Menus& menus, const MenuEntry& entry, bool forward,
                                      double area, const LanguageSetter& set_language) {
  switch (entry.action) {
    case MenuActionKind::Snowfall:
      menus.settings.snowfall = step_snowfall(menus.settings.snowfall, forward);
      break;
    case MenuActionKind::Effects:
      menus.settings.effects =
          step_effects(menus.settings.effects, forward, area > k_maximum_effects_area);
      break;
    case MenuActionKind::LanguageChanged:
      step_language(menus, forward, set_language);
      break;
    default:
      platform::fatal("a menu choice has an action no choice takes");
  }
  return action(entry.action, forward);
}

// The sample of the sound volume, which only the compute thread's state holds; none without
// sound.
std::optional<audio::SinkHandle>* sound_preview(State& state) {
  return state.sound.has_value() ? &state.sound->preview : nullptr;
}

// The sample plays for as long as the Sound slider is held.
void preview_sound(State& state) {
  std::optional<audio::SinkHandle>* preview = sound_preview(state);
  if (preview == nullptr) return;
  const bool held = state.menus.page(MenuScreen::AudioMenu).slider(k_sound_entry).grab.has_value();
  if (held && !preview->has_value()) {
    *preview = state.sound->play(sound::Cue::Preview);
  } else if (!held) {
    preview->reset();  // dropping the sink stops the sample
  }
}

// A slider's move, taken from `slider`: the new volume or scale.
MenuAction move_slider(State& state, const MenuEntry& entry, const common::Slider& slider) {
  Menus& menus = state.menus;
  switch (entry.action) {
    case MenuActionKind::SoundVolume: {
      const auto volume = static_cast<float>(slider.position());
      std::optional<audio::SinkHandle>* preview = sound_preview(state);
      if (preview != nullptr && preview->has_value()) (*preview)->set_volume(volume);
      menus.settings.volumes.sound = progress::to_thousandths(volume);
      menus.muted_volumes.reset();
      return MenuAction{.kind = entry.action, .value = volume};
    }
    case MenuActionKind::MusicVolume: {
      const auto volume = static_cast<float>(slider.position());
      menus.settings.volumes.music = progress::to_thousandths(volume);
      menus.muted_volumes.reset();
      return MenuAction{.kind = entry.action, .value = volume};
    }
    case MenuActionKind::UiScale:
      return MenuAction{.kind = entry.action, .value = slider_ui_scale(slider.position())};
    default:
      platform::fatal("a menu slider has an action no slider takes");
  }
}

// A press of the shown screen: the entry and whether it came backwards (Left).
struct Press {
  std::size_t entry = 0;
  bool forward = true;
};

// A forward press wins; a backward one waits for a turn without one.
std::optional<Press> take_press(MenuPage& page) {
  if (const std::optional<std::size_t> entry = page.take_activated()) return Press{*entry, true};
  if (const std::optional<std::size_t> entry = page.take_back_activated()) {
    return Press{*entry, false};
  }
  return std::nullopt;
}

}  // namespace

std::optional<MenuAction> update(State& state, std::uint32_t width, std::uint32_t height,
                                 const LanguageSetter& set_language) {
  Menus& menus = state.menus;
  const bool held = menus.page(MenuScreen::VideoMenu).slider(k_ui_scale_entry).grab.has_value();
  if (menus.ui_scale_drag_started && !held) {
    menus.ui_scale_drag_started.reset();
    menus.switched_at = platform::seconds_since_start();
  } else if (!menus.ui_scale_drag_started && held) {
    menus.ui_scale_drag_started = platform::seconds_since_start();
  }
  if (menus.screen == MenuScreen::World) return std::nullopt;
  if (menus.screen == MenuScreen::AudioMenu) preview_sound(state);
  MenuPage& page = menus.page(menus.screen);
  const std::span<const MenuEntry> shown = entries(menus.screen);
  if (const std::optional<Press> press = take_press(page)) {
    const MenuEntry& entry = shown[press->entry];
    switch (entry.kind) {
      case MenuEntryKind::Button:
        if (press->forward) return press_button(menus, entry);
        break;  // Left on a button changes nothing; a slider may still have moved
      case MenuEntryKind::Toggle:
        flip_switch(menus, entry.setting);
        return action(entry.action, press->forward);
      case MenuEntryKind::Choice: {
        const double area = static_cast<double>(width) * static_cast<double>(height);
        return step_choice(menus, entry, press->forward, area, set_language);
      }
      case MenuEntryKind::Slider:
        platform::fatal("a menu slider was pressed like a button");
    }
  }
  // A slider that moved in a turn whose press acted is taken on the next turn.
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i].kind != MenuEntryKind::Slider) continue;
    common::Slider& slider = page.slider(i);
    if (std::exchange(slider.changed, false)) return move_slider(state, shown[i], slider);
  }
  return std::nullopt;
}

std::optional<MenuAction> update(State& state, std::uint32_t width, std::uint32_t height) {
  return update(state, width, height, [](std::string_view tag) { translation::set_language(tag); });
}

void load_settings(State& state, const progress::Profiles& settings,
                   const LanguageSetter& set_language) {
  Menus& menus = state.menus;
  menus.take_settings(settings);
  state.follow_ui_scale();
  if (settings.current_profile < settings.profiles.size()) {
    const progress::Progress& profile = settings.profiles[settings.current_profile];
    menus.choices = profile.choices;
    if (profile.language != menus.language) {
      menus.language = profile.language;
      if (set_language) set_language(translation::language_tag(profile.language));
    }
  }
}

void toggle_mute(State& state) {
  Menus& menus = state.menus;
  MenuPage& audio = menus.page(MenuScreen::AudioMenu);
  progress::Volumes& volumes = menus.settings.volumes;
  if (const auto before = std::exchange(menus.muted_volumes, std::nullopt)) {
    volumes = *before;
  } else {
    menus.muted_volumes = volumes;
    volumes = {.sound = 0, .music = 0};
  }
  audio.slider(k_sound_entry).value = progress::from_thousandths(volumes.sound);
  audio.slider(k_music_entry).value = progress::from_thousandths(volumes.music);
}

}  // namespace tessarine::compute::menu
