// The menus' turn, the saved settings and the mute toggle. Compute thread.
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
#include "tessarine_translation/language.hpp"
#include "tessarine_translation/languages.hpp"

namespace tessarine::compute::menu {

using common::MenuPage;

namespace {

using progress::FxResolution;
using progress::Snowfall;

// Entry numbers the update relies on. ORDER: k_page_shapes.
constexpr std::size_t k_audio_sound = 0;
constexpr std::size_t k_audio_music = common::k_audio_music_entry;
constexpr std::size_t k_audio_back = 2;
constexpr std::size_t k_video_ui_scale = common::k_video_ui_scale_entry;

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

// The main screens (level, facility, unlock, title): which entry does what.
std::optional<MenuAction> main_screen(Menus& menus, std::size_t entry) {
  struct Row {
    std::optional<MenuScreen> open;
    std::optional<MenuActionKind> result;
    bool close = false;
  };
  using K = MenuActionKind;
  using S = MenuScreen;
  // ORDER: k_page_shapes' main screens.
  static constexpr Row k_level[] = {{{}, K::Close, true}, {{}, K::ExitLevel, true},
                                    {S::GameMenu, {}},    {S::VideoMenu, {}},
                                    {S::AudioMenu, {}},   {{}, K::SaveAndQuit}};
  static constexpr Row k_facility[] = {{{}, K::Close, true}, {{}, K::TitleScreen, true},
                                       {S::GameMenu, {}},    {S::VideoMenu, {}},
                                       {S::AudioMenu, {}},   {{}, K::SaveAndQuit}};
  static constexpr Row k_unlock[] = {{{}, K::Close, true},
                                     {S::GameMenu, {}},
                                     {S::VideoMenu, {}},
                                     {S::AudioMenu, {}},
                                     {{}, K::SaveAndQuit}};
  static constexpr Row k_title[] = {{{}, K::Close, true}, {{}, K::Credits, true},
                                    {S::GameMenu, {}},    {S::VideoMenu, {}},
                                    {S::AudioMenu, {}},   {{}, K::SaveAndQuit}};
  std::span<const Row> rows;
  switch (menus.screen) {
    case S::LevelMenu:
      rows = k_level;
      break;
    case S::FacilityMenu:
      rows = k_facility;
      break;
    case S::UnlockMenu:
      rows = k_unlock;
      break;
    default:
      rows = k_title;
      break;
  }
  if (entry >= rows.size()) platform::fatal("menu entry out of range");
  const Row& row = rows[entry];
  if (row.close) close_menu(menus);
  if (row.open) open_screen(menus, *row.open);
  if (row.result) return action(*row.result);
  return std::nullopt;
}

FxResolution step_effects(FxResolution from, bool forward, bool maximum_allowed) {
  constexpr int k_levels = 4;
  const int at = static_cast<int>(from);
  int next = (at + (forward ? 1 : k_levels - 1)) % k_levels;
  if (next == static_cast<int>(FxResolution::Max) && !maximum_allowed) {
    next = (next + (forward ? 1 : k_levels - 1)) % k_levels;
  }
  return static_cast<FxResolution>(next);
}

Snowfall step_snowfall(Snowfall from, bool forward) {
  constexpr int k_settings = 3;
  return static_cast<Snowfall>((static_cast<int>(from) + (forward ? 1 : k_settings - 1)) %
                               k_settings);
}

std::optional<MenuAction> ui_scale_change(Menus& menus) {
  common::Slider& slider = menus.page(MenuScreen::VideoMenu).slider(k_video_ui_scale);
  if (!std::exchange(slider.changed, false)) return std::nullopt;
  return MenuAction{
      .kind = MenuActionKind::UiScale,
      .value = slider.position() * common::k_slider_ui_scale_span + common::k_slider_min_ui_scale};
}

std::optional<MenuAction> video_screen(Menus& menus, std::uint32_t width, std::uint32_t height) {
  MenuPage& page = menus.page(MenuScreen::VideoMenu);
  bool forward = true;
  std::optional<std::size_t> entry = page.take_activated();
  if (!entry) {
    entry = page.take_back_activated();
    forward = false;
  }
  if (!entry) return ui_scale_change(menus);
  switch (*entry) {
    case 0:
      menus.fullscreen = !menus.fullscreen;
      return action(MenuActionKind::Fullscreen);
    case 1:
      menus.vsync = !menus.vsync;
      return action(MenuActionKind::Vsync);
    case 2:
      menus.snowfall = step_snowfall(menus.snowfall, forward);
      return action(MenuActionKind::Snowfall, forward);
    case 3: {
      const double area = static_cast<double>(width) * static_cast<double>(height);
      menus.effects = step_effects(menus.effects, forward, area > k_maximum_effects_area);
      return action(MenuActionKind::Effects, forward);
    }
    default:
      if (forward) {
        go_back(menus);
        return std::nullopt;
      }
      // Left on Back changes nothing; the slider may still have moved.
      return ui_scale_change(menus);
  }
}

std::optional<MenuAction> audio_screen(State& state) {
  Menus& menus = state.menus;
  MenuPage& page = menus.page(MenuScreen::AudioMenu);
  const common::Slider& sound_slider = page.slider(k_audio_sound);
  const bool held = sound_slider.grab.has_value();
  // The sample plays from the sound record, which only the compute thread's state holds.
  std::optional<audio::SinkHandle>* preview =
      state.sound.has_value() ? &state.sound->preview : nullptr;
  if (preview != nullptr && held && !preview->has_value()) {
    *preview = state.sound->play(sound::Cue::Preview);
  } else if (preview != nullptr && !held) {
    preview->reset();  // dropping the sink stops the sample
  }
  if (page.button(k_audio_back).take_click()) {
    go_back(menus);
    return std::nullopt;
  }
  if (common::Slider& slider = page.slider(k_audio_sound); std::exchange(slider.changed, false)) {
    const auto volume = static_cast<float>(slider.position());
    if (preview != nullptr && preview->has_value()) (*preview)->set_volume(volume);
    menus.sound_volume = volume;
    menus.muted_volumes.reset();
    return MenuAction{.kind = MenuActionKind::SoundVolume, .value = volume};
  }
  if (common::Slider& slider = page.slider(k_audio_music); std::exchange(slider.changed, false)) {
    const auto volume = static_cast<float>(slider.position());
    menus.music_volume = volume;
    menus.muted_volumes.reset();
    return MenuAction{.kind = MenuActionKind::MusicVolume, .value = volume};
  }
  return std::nullopt;
}

std::optional<MenuAction> game_screen(Menus& menus, const LanguageSetter& set_language) {
  MenuPage& page = menus.page(MenuScreen::GameMenu);
  bool forward = true;
  std::optional<std::size_t> entry = page.take_activated();
  if (!entry) {
    entry = page.take_back_activated();
    forward = false;
  }
  if (!entry) return std::nullopt;
  switch (*entry) {
    case 0: {
      const auto old =
          static_cast<translation::Language>(menus.language % translation::k_language_count);
      const translation::Language now =
          forward ? translation::next_language(old) : translation::previous_language(old);
      if (static_cast<std::uint8_t>(now) != menus.language) {
        menus.language = static_cast<std::uint8_t>(now);
        if (set_language) set_language(translation::language_tag(now));
      }
      return action(MenuActionKind::LanguageChanged, forward);
    }
    case 1:
      menus.autocomplete = !menus.autocomplete;
      return action(MenuActionKind::Autocomplete, forward);
    default:
      if (forward) go_back(menus);
      return std::nullopt;
  }
}

}  // namespace

std::optional<MenuAction> update(State& state, std::uint32_t width, std::uint32_t height,
                                 const LanguageSetter& set_language) {
  Menus& menus = state.menus;
  const bool held = menus.page(MenuScreen::VideoMenu).slider(k_video_ui_scale).grab.has_value();
  if (menus.ui_scale_drag_started && !held) {
    menus.ui_scale_drag_started.reset();
    menus.switched_at = platform::seconds_since_start();
  } else if (!menus.ui_scale_drag_started && held) {
    menus.ui_scale_drag_started = platform::seconds_since_start();
  }
  switch (menus.screen) {
    case MenuScreen::World:
      return std::nullopt;
    case MenuScreen::LevelMenu:
    case MenuScreen::FacilityMenu:
    case MenuScreen::UnlockMenu:
    case MenuScreen::TitleMenu: {
      const auto entry = menus.page(menus.screen).take_activated();
      if (!entry) return std::nullopt;
      return main_screen(menus, *entry);
    }
    case MenuScreen::VideoMenu:
      return video_screen(menus, width, height);
    case MenuScreen::AudioMenu:
      return audio_screen(state);
    case MenuScreen::GameMenu:
      return game_screen(menus, set_language);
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
  if (settings.current_profile < settings.profiles.size()) {
    const progress::Progress& profile = settings.profiles[settings.current_profile];
    menus.autocomplete = profile.autocomplete_while_typing;
    const auto language = static_cast<std::uint8_t>(profile.language);
    if (language != menus.language) {
      menus.language = language;
      if (set_language) set_language(translation::language_tag(profile.language));
    }
  }
}

void toggle_mute(State& state) {
  Menus& menus = state.menus;
  MenuPage& audio = menus.page(MenuScreen::AudioMenu);
  if (const auto before = std::exchange(menus.muted_volumes, std::nullopt)) {
    menus.sound_volume = before->first;
    menus.music_volume = before->second;
  } else {
    menus.muted_volumes = std::pair{menus.sound_volume, menus.music_volume};
    menus.sound_volume = 0.0F;
    menus.music_volume = 0.0F;
  }
  audio.slider(k_audio_sound).value = menus.sound_volume;
  audio.slider(k_audio_music).value = menus.music_volume;
}

}  // namespace tessarine::compute::menu
