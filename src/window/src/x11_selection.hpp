// The X11 clipboard read the standard way over its own connection to the display: the text
// asked for as UTF8_STRING into a property of a window of ours, taken whole or in increments
// (INCR), within a deadline and a size bound. The window system's own clipboard calls read what
// the game itself holds; this reads what other programs hold, whichever way they hand it over.
// Any thread: each read makes and ends its own connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "tessarine_compute_common/clipboard.hpp"

namespace tessarine::window {

// What one read of the clipboard asks for.
struct X11ClipboardRead {
  // A window of the game's own connection to the display, if it has one: a clipboard one of its
  // windows holds is not read here (that connection answers only between frames).
  std::optional<std::uint32_t> own_window;
  // How long the whole read may take, from the request to the last increment.
  std::chrono::milliseconds patience{};
  // The longest text taken, in bytes.
  std::size_t limit = 0;
};

// The clipboard's text as its owner hands it over; none when the game's own connection holds
// it. No owner, or one that offers no text, is NoText; a text past the bound is TooLong; no
// display, or an owner that does not finish within the patience, is Unavailable.
[[nodiscard]] std::expected<std::optional<std::string>, compute::common::ClipboardError>
read_x11_clipboard(const X11ClipboardRead& read);

// The X11 window of the SDL window `window_id`, when the window system is X11.
[[nodiscard]] std::optional<std::uint32_t> x11_window_of(std::uint32_t window_id);

}  // namespace tessarine::window
