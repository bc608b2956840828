// Whether the game has a display to show its window on. Without one (started over a remote
// shell, say) the window library falls back to a driver that shows nothing, and the game would
// run unseen until killed; so the entry asks first and tells the player how to get a display.
// Any thread: a pure function over the environment's values.
#pragma once

#include <optional>
#include <string>

namespace tessarine::window {

// The line the player reads when neither an X display (`display`, the value of DISPLAY) nor a
// Wayland one (`wayland_display`, WAYLAND_DISPLAY) is named and no video driver was chosen on
// purpose (`video_driver`, SDL_VIDEODRIVER); none otherwise. Unset and empty values are alike.
// Only systems that name their displays this way ask; elsewhere there is always an answer of
// none.
[[nodiscard]] std::optional<std::string> missing_display_message(const char* display,
                                                                 const char* wayland_display,
                                                                 const char* video_driver);

}  // namespace tessarine::window
