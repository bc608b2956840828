// A look at the X display from outside the game, as a person would take a screenshot: finding a
// window by its name, reading its pixels and asking it to close. Kept apart because Xlib's macros
// clash with ordinary C++ names. Test thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tessarine::window::test_support {

// A connection to the display DISPLAY names.
class X11Probe {
 public:
  X11Probe();
  X11Probe(const X11Probe&) = delete;
  X11Probe& operator=(const X11Probe&) = delete;
  ~X11Probe();

  // Whether the display could be opened.
  [[nodiscard]] bool connected() const { return display_ != nullptr; }
  // A viewable window with this name that the process `pid` owns, if there is one. Other test
  // processes share the display and open windows of the same name.
  [[nodiscard]] std::optional<std::uint64_t> find_window(std::string_view name, long pid);
  // The window's width and height in pixels.
  [[nodiscard]] std::array<int, 2> size(std::uint64_t window);
  // The red, green and blue bytes of the window's pixel at (x, y); -1 each when unreadable.
  [[nodiscard]] std::array<int, 3> pixel(std::uint64_t window, int x, int y);
  // The red, green and blue bytes of every pixel of the window's `width` x `height` top-left
  // area, rows from the top; empty when unreadable.
  [[nodiscard]] std::vector<std::array<std::uint8_t, 3>> pixels(std::uint64_t window, int width,
                                                                int height);
  // Asks the window to close, as its title bar's close button does.
  void request_close(std::uint64_t window);

 private:
  void* display_ = nullptr;
};

}  // namespace tessarine::window::test_support
