// Which full-screen layers the snapshot shows, read once from the records that hold them, so that
// the menu, tooltip and credits views share one reading of the title, facility, credits and the
// information panel's scan. Main thread.
#pragma once

#include "tessarine_compute/state.hpp"

namespace tessarine::views::screens {

// The screen layers the interface views hide or show themselves by.
struct ScreenFlags {
  bool menu_open = false;        // a menu screen is open
  bool title_open = false;       // the title screen with the profile slots shows
  bool facility_open = false;    // the facility map covers the world
  bool cutaway_running = false;  // the facility's intro cutaway runs
  bool credits_running = false;  // the credits roll
  bool scan_complete = true;     // the information panel's unlock scan has ended
};

// The layers of a snapshot.
[[nodiscard]] ScreenFlags screen_flags(const compute::State& state);

// Depth layers of the interface, as fractions of the depth range: smaller is nearer.
inline constexpr float k_tooltip_z = 1.0F / 23.0F;
inline constexpr float k_menu_z = 2.0F / 23.0F;
inline constexpr float k_menu_backdrop_z = 3.0F / 23.0F;
inline constexpr float k_title_z = 4.0F / 23.0F;

}  // namespace tessarine::views::screens
