// The depths of the interface screens that stand in front of everything else, as fractions of
// the depth range: smaller is nearer. Main thread.
#pragma once

namespace tessarine::views::screens {

inline constexpr float k_tooltip_z = 1.0F / 23.0F;
inline constexpr float k_menu_z = 2.0F / 23.0F;
inline constexpr float k_menu_backdrop_z = 3.0F / 23.0F;
inline constexpr float k_title_z = 4.0F / 23.0F;

}  // namespace tessarine::views::screens
