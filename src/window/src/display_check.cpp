// The display check of the game's start. Any thread.
#include "window/display_check.hpp"

namespace tessarine::window {

#if defined(__linux__) || defined(__FreeBSD__)

namespace {

// An unset variable arrives as null and an empty one as "", so the null test has to come before
// the first character is read. DISPLAY="" counts as not named, DISPLAY=":0" as named.
bool named(const char* value) {
  return value != nullptr && *value != '\0';
}

}  // namespace

std::optional<std::string> missing_display_message(const char* display, const char* wayland_display,
                                                   const char* video_driver) {
  // One named value is enough for no message. A chosen video driver counts even with no display at
  // all, so a run started with only SDL_VIDEODRIVER set goes ahead.
  if (named(display) || named(wayland_display) || named(video_driver)) return std::nullopt;
  return std::string(
      "No display found: neither DISPLAY nor WAYLAND_DISPLAY is set, so the game's window "
      "could not be shown. Start the game from a desktop session, or give it a display: "
      "DISPLAY=:0 for the desktop of this machine, `ssh -X` to show it on yours, or "
      "`xvfb-run` for a virtual one. SDL_VIDEODRIVER names a video driver to use regardless.");
}

#else

std::optional<std::string> missing_display_message(const char* /*display*/,
                                                   const char* /*wayland_display*/,
                                                   const char* /*video_driver*/) {
  return std::nullopt;
}

#endif

}  // namespace tessarine::window
