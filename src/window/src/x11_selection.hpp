// The X11 clipboard read the standard way over its own connection to the display: the text
// asked for as UTF8_STRING into a property of a window of ours, taken whole or in increments
// (INCR), within a size bound. The read never waits for the owner: the window's thread asks, and
// then takes what has come once a frame, so that an owner that is slow or never answers holds
// no frame up. The window system's own clipboard calls read what the game itself holds; this
// reads what other programs hold, whichever way they hand it over. A read belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

#include "tessarine_compute_common/clipboard.hpp"

namespace tessarine::window {

// One read of the text another program holds on the clipboard, under way.
class X11ClipboardRead {
 public:
  // Asks the clipboard's owner for its text, taking at most `limit` bytes. None when the window
  // system's own calls read the clipboard instead: the game's window `own_window` holds it (its
  // connection answers only between frames), or nothing does (the game's own text may not have
  // reached the display yet). No display is Unavailable.
  [[nodiscard]] static std::expected<std::optional<X11ClipboardRead>,
                                     compute::common::ClipboardError>
  start(std::optional<std::uint32_t> own_window, std::size_t limit);

  X11ClipboardRead(X11ClipboardRead&&) noexcept;
  X11ClipboardRead& operator=(X11ClipboardRead&&) noexcept;
  ~X11ClipboardRead();

  // Takes what the owner has handed over since the last call, without waiting, and asks for the
  // next increment of a text that comes in increments: the text once it is whole, or why there
  // is none (an owner that offers no text is NoText, a text past the bound TooLong, a broken
  // connection or run of increments Unavailable); none while more is to come.
  [[nodiscard]] std::optional<compute::common::ClipboardText> advance();

 private:
  struct Conversation;
  explicit X11ClipboardRead(std::unique_ptr<Conversation> conversation);

  std::unique_ptr<Conversation> conversation_;
};

// The X11 window of the SDL window `window_id`, when the window system is X11.
[[nodiscard]] std::optional<std::uint32_t> x11_window_of(std::uint32_t window_id);

}  // namespace tessarine::window
