// The camera's zoom steps: the zooms that frame a stage, from the closest to the widest. Kept
// apart from the camera so that the game state's defaults can name the widest step without the
// camera's operations. Any thread: constants.
#pragma once

#include <array>

namespace tessarine::compute::world {

// The zooms (half the visible height in world units) that frame a stage, closest first, each
// about 1.5 times the one before; the last is also the widest the wheel reaches. The values are
// the single-precision numbers of exactly these digits, one unit in the last place below 2.7
// and 9.1125.
inline constexpr std::array<float, 4> k_zoom_steps = {2.6999998F, 4.0499997F, 6.075F, 9.112499F};
// The closest view the camera gets.
inline constexpr float k_closest_zoom = k_zoom_steps.front();
// The widest view, and the zoom of a stage that no step frames.
inline constexpr float k_widest_zoom_step = k_zoom_steps.back();

}  // namespace tessarine::compute::world
