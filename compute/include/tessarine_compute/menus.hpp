// The menus' record: the open screen, the settings the menus show and change, and every menu
// screen's entries. Compute thread owns the live record; snapshots carry copies to the views.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "tessarine_compute/progress/saved_choices.hpp"
#include "tessarine_compute/screens_in_front.hpp"
#include "tessarine_compute_common/button.hpp"

namespace tessarine::compute::progress {
struct Profiles;
}  // namespace tessarine::compute::progress

namespace tessarine::translation {
enum class Language : std::uint8_t;  // tessarine_translation/languages.hpp
}  // namespace tessarine::translation

namespace tessarine::compute {

// The open screen and the settings the menus show and change.
struct Menus {
  double switched_at = 0.0;  // seconds since the start instant when a menu last opened or closed
  MenuScreen screen = MenuScreen::World;
  MenuScreen back_screen = MenuScreen::World;  // where Back returns to
  // Window, volumes, UI scale, effects, snowfall and vsync, as the settings file keeps them.
  progress::Settings settings;
  progress::ProfileChoices choices;  // the current profile's
  translation::Language language{};  // the interface language; English, the table's first row
  // The seven screens' entries, in screen order.
  std::array<common::MenuPage, common::k_menu_screen_count> pages = make_pages();
  // While the UI Scale slider is held: when the hold was first seen.
  std::optional<double> ui_scale_drag_started{};
  // While muted: the sound and music volumes from before the mute.
  std::optional<progress::Volumes> muted_volumes{};

  // Takes the saved settings over, the volumes clamped to 0 to 1 with their sliders.
  void take_settings(const progress::Profiles& saved);

  // Lays the screens out for a window of `width` x `height` pixels at `ui_scale`, sets the UI
  // Scale slider from the scale and writes where each row lies ("tessarine_compute::menu" at
  // debug level). A window without area keeps the last layout.
  void layout(const common::MenuSizes& sizes, std::uint32_t width, std::uint32_t height,
              float ui_scale);

  // The screens as created from the menu table, in screen order.
  [[nodiscard]] static std::array<common::MenuPage, common::k_menu_screen_count> make_pages();
  // The record of a menu screen; the world screen is a broken invariant.
  [[nodiscard]] common::MenuPage& page(MenuScreen screen);
  [[nodiscard]] const common::MenuPage& page(MenuScreen screen) const;
};

}  // namespace tessarine::compute
