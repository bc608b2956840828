// The one router of the pointer and the keys: every semantic pointer call, every key press past
// the global keys and every typed character goes to the screen in front, found by its row in one
// table from the state's answer to what is in front (`ScreensInFront::screen`). Each screen's
// handler takes all three kinds of event, so what a screen does with the pointer and the keys
// stands together, and a new screen is one handler and one row. Compute thread.
#pragma once

#include <cstdint>
#include <variant>

#include "tessarine_compute/screens_in_front.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute_common/clipboard.hpp"
#include "tessarine_compute_common/input_event.hpp"

namespace tessarine::compute::input {

// One keyboard step through a scrolled text: a line or a page, up or down.
using common::ScrollStep;

// The part of the world screen under the pointer: the code panel, the open reference panel over
// the world, or the world with its buttons.
enum class WorldPart : std::uint8_t { CodePanel, Reference, Buttons };

// Where the pointer's events go: the screen in front and, on the world screen, the part of it
// under the pointer (`Buttons` on every other screen).
struct PointerTarget {
  FrontScreen screen = FrontScreen::World;
  WorldPart part = WorldPart::Buttons;

  friend bool operator==(const PointerTarget&, const PointerTarget&) = default;
};

// A point off the window, where every hover test misses: what lets go of the pointer hovers it.
inline constexpr float k_off_window = -2.0F;

// A semantic pointer call; x, y are window GL coordinates, the size the window's pixels. `Leave`
// tells a screen that the pointer went elsewhere: whatever it lit under the pointer goes dark.
struct PointerCall {
  enum class Kind : std::uint8_t { Hover, Press, Drag, Release, DoubleClick, Click, Wheel, Leave };
  Kind kind = Kind::Hover;
  float x = 0.0F;
  float y = 0.0F;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  compute::common::Modifiers modifiers{};
  double now = 0.0;   // seconds since the start instant
  bool down = false;  // a wheel step towards the player (zooming out, scrolling down)
};

// One key press past the global keys, as the bindings read it.
struct KeyPress {
  compute::common::VirtualKey key = compute::common::VirtualKey::A;
  compute::common::Modifiers held{};  // shift, ctrl and alt only: a binding needs exactly its own
  bool repeat = false;                // the key was already down: a system repeat
  double now = 0.0;                   // seconds since the start instant
  compute::common::Clipboard* clipboard = nullptr;  // where the editor cuts, copies and pastes

  // Whether this is `bound` with exactly `modifiers`; repeats included.
  [[nodiscard]] bool is(compute::common::VirtualKey bound,
                        compute::common::Modifiers modifiers = {}) const {
    return key == bound && held == modifiers;
  }
  // The same for a binding that acts once per press.
  [[nodiscard]] bool once(compute::common::VirtualKey bound,
                          compute::common::Modifiers modifiers = {}) const {
    return !repeat && is(bound, modifiers);
  }
  // Return, Space or ctrl+R, each once: the confirming keys of the screens.
  [[nodiscard]] bool confirms_once() const;
};

// A character typed, with ctrl and logo not held.
struct TypedChar {
  char32_t character = 0;
};

// Any event the router hands to a screen.
using InputEvent = std::variant<PointerCall, KeyPress, TypedChar>;

// Hands `event` to the handler of `screen`.
void route_to(FrontScreen screen, State& state, const InputEvent& event);

// Hands `event` to the screen in front now.
void route(State& state, const InputEvent& event);

// The credits have ended, run out or cut short: with nothing else in front of the level (the
// title, the ending mails, the map) the map opens at `now`, brought up to date as on every other
// way in.
void credits_ended(State& state, double now);

}  // namespace tessarine::compute::input
