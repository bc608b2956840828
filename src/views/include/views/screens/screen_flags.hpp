// Which screens stand in front of the world, read once from the records that hold them: the
// menus, the title screen, the facility with its intro cutaway, the credits, the reference panel
// and the information panel's unlock scan. Every view that hides or shows itself by another
// screen reads this one record, so that the world, the heads-up display, the interface screens
// and the draw order agree on what covers what. Main thread.
#pragma once

#include <cstdint>

#include "tessarine_compute/state.hpp"

namespace tessarine::views::screens {

// The screen layers the views hide or show themselves by.
struct ScreenFlags {
  bool menu_open = false;          // a menu screen is open
  bool title_open = false;         // the title screen with the profile slots shows
  bool facility_open = false;      // the facility map covers the world
  bool cutaway_running = false;    // the facility's intro cutaway runs
  bool company_mail = false;       // the open facility's company screen holds a mail
  bool credits_running = false;    // the credits roll
  bool scan_complete = true;       // the information panel's unlock scan has ended
  std::uint8_t reference_tab = 0;  // the reference panel's open tab: 0 closed, 1 code, 2 archive
};

// The layers of a snapshot.
[[nodiscard]] ScreenFlags screen_flags(const compute::State& state);

// Whether a full screen (the title or the facility) covers the world screen: its backdrop, snow,
// editor and buttons are not drawn.
[[nodiscard]] constexpr bool world_screen_hidden(const ScreenFlags& flags) {
  return flags.title_open || flags.facility_open;
}

// Whether the level itself (floor, robot, probe) is hidden: a full screen covers the world, or
// the reference panel is open over it.
[[nodiscard]] constexpr bool level_hidden(const ScreenFlags& flags) {
  return world_screen_hidden(flags) || flags.reference_tab != 0;
}

// Depth layers of the interface, as fractions of the depth range: smaller is nearer.
inline constexpr float k_tooltip_z = 1.0F / 23.0F;
inline constexpr float k_menu_z = 2.0F / 23.0F;
inline constexpr float k_menu_backdrop_z = 3.0F / 23.0F;
inline constexpr float k_title_z = 4.0F / 23.0F;

}  // namespace tessarine::views::screens
