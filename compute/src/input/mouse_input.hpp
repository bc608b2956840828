// The pointer: window pointer events become hover, press, drag, release, click and double click,
// the wheel and the camera pan, each routed to the one screen that owns it (the credits over
// everything; else the menu button first, then the open menu, the vault cutaway, the title, the
// facility, the unlock screen, the code panel, the reference panel and the world's buttons).
// Compute thread, called by the compute loop for every window event after the keyboard handler.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "input/route.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute_common/input_event.hpp"

namespace tessarine::compute::input {

// A time on the monotonic clock, counted from the process start instant.
using InputInstant = std::chrono::nanoseconds;

// Two clicks closer in time than this make a double click.
inline constexpr InputInstant k_double_click_time = std::chrono::milliseconds(400);

// A pointer position in pixels from the client area's top left.
struct WindowPixel {
  double x = 0.0;
  double y = 0.0;

  friend bool operator==(const WindowPixel&, const WindowPixel&) = default;
};

// The pointer as the compute loop keeps it between events; not part of the game state.
struct MouseState {
  std::optional<WindowPixel> pressed;  // where the left button went down; empty while it is up
  WindowPixel pointer;                 // the last known position
  WindowPixel last_click_position;     // the press position of the last click
  // When the last click happened; far enough back that the first click is never a double one.
  InputInstant last_click = -std::chrono::seconds(2);
  // Where the pointer's hovers went last; what it leaves loses them.
  std::optional<PointerTarget> hovered;
};

// Takes one window event with the modifiers the loop last received; `now` is the current time.
// Events other than pointer moves, the wheel and pointer buttons change nothing.
void handle_mouse_input(MouseState& mouse, State& state, const compute::common::WindowEvent& event,
                        compute::common::Modifiers modifiers, InputInstant now);

// Once a turn, after the screens may have changed under a resting pointer: when the part of the
// window it is routed to is no longer the one it hovered last, that part loses its hovers, so no
// button, tooltip or map node stays lit for a pointer that has gone. The new part takes the
// pointer with its next move.
void follow_front_screen(MouseState& mouse, State& state, double now);

// Where a pointer at window GL x goes: the screen in front, and on the world screen the part of it
// under the pointer.
[[nodiscard]] PointerTarget pointer_target(const State& state, float x);

// How far a release may lie from its press, in pixels on either axis, and still be a click:
// a share of the shorter window side, never less than one pixel.
[[nodiscard]] double click_distance(const State& state);

// Whether the start-up splash is still fading in at `now` (seconds since the start instant);
// false when no splash shows.
[[nodiscard]] bool splash_fading_in(const State& state, double now);

// Window GL coordinates of a pixel position in the state's window.
[[nodiscard]] world::Vec2 to_gl(const State& state, WindowPixel pixel);

// --- The semantic pointer calls; x, y are window GL coordinates. Each does what every screen
// shares (the menu button's hover and click, on every screen but the credits) and goes through the
// one router to the screen in front (route.hpp); `now` is seconds since the start instant
// ----------------------------------------------------------

// The pointer moved.
void hover(State& state, float x, float y, compute::common::Modifiers modifiers, double now);
// The left button went down.
void press(State& state, float x, float y, std::uint32_t width, std::uint32_t height,
           compute::common::Modifiers modifiers, double now);
// The pointer moved, for whatever is being dragged.
void drag(State& state, float x, float y, std::uint32_t width, std::uint32_t height,
          compute::common::Modifiers modifiers, double now);
// The left button came up.
void release(State& state);
// A click that followed the previous one closely.
void double_click(State& state, float x, float y, std::uint32_t width, std::uint32_t height,
                  compute::common::Modifiers modifiers, double now);
// A release near its press.
void click(State& state, float x, float y, std::uint32_t width, std::uint32_t height,
           compute::common::Modifiers modifiers, double now);

}  // namespace tessarine::compute::input
