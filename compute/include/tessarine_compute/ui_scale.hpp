// The UI scale a player may choose and the UI Scale slider over it: the one home of the scale's
// range and step, from which the settings' bounds and the slider's step and value both follow.
// Any thread.
#pragma once

namespace tessarine::compute {

// The interface scale a player may choose: below it text becomes unreadable, above it the
// panels no longer fit the window.
inline constexpr double k_min_ui_scale = 0.8;
inline constexpr double k_max_ui_scale = 1.5;
// The UI scale one step of the slider moves it by: a step the eye can tell, and few enough
// steps that Left and Right cross the range in a few presses.
inline constexpr double k_ui_scale_increment = 0.025;

// The slider's step along its track (0 to 1).
inline constexpr double k_ui_scale_step = k_ui_scale_increment / (k_max_ui_scale - k_min_ui_scale);

// Where `scale` lies along the UI Scale slider, 0 at its left end.
[[nodiscard]] constexpr double ui_scale_slider_value(double scale) {
  return (scale - k_min_ui_scale) / (k_max_ui_scale - k_min_ui_scale);
}

// The UI scale at `value` along the UI Scale slider.
[[nodiscard]] constexpr double slider_ui_scale(double value) {
  return k_min_ui_scale + value * (k_max_ui_scale - k_min_ui_scale);
}

}  // namespace tessarine::compute
