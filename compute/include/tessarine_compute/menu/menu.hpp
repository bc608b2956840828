// The menus' turn: the shown screen's presses and slider moves become screen changes, changed
// settings and at most one action for the caller to apply, each as the menu table's row for the
// entry says; also the loading of the saved settings and the mute toggle. Compute thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "tessarine_compute/menu/menu_entries.hpp"
#include "tessarine_compute/state.hpp"

namespace tessarine::compute::menu {

// One action of the menu update.
struct MenuAction {
  MenuActionKind kind = MenuActionKind::Close;
  double value = 0.0;   // SoundVolume, MusicVolume (32-bit values), UiScale
  bool forward = true;  // a toggle's or choice's action: false for Left
  friend bool operator==(const MenuAction&, const MenuAction&) = default;
};

// How the menu update replaces the process-wide language (a tag such as "de").
using LanguageSetter = std::function<void(std::string_view)>;

// The window area above which Effects offers its highest level (a 1920 x 1080 window does not).
inline constexpr double k_maximum_effects_area = 1920.0 * 1080.0;

// One turn of the shown menu screen in a window of `width` x `height` pixels; nothing while no
// menu is shown. Language changes go through `set_language`.
std::optional<MenuAction> update(State& state, std::uint32_t width, std::uint32_t height,
                                 const LanguageSetter& set_language);

// The same, changing the process-wide language.
std::optional<MenuAction> update(State& state, std::uint32_t width, std::uint32_t height);

// Takes the saved settings and the current profile's choices into the menus and their sliders;
// the language only when it differs, through `set_language`.
void load_settings(State& state, const progress::Profiles& settings,
                   const LanguageSetter& set_language);

// Mutes both volumes, or gives back the ones from before the mute.
void toggle_mute(State& state);

}  // namespace tessarine::compute::menu
