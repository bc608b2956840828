// The window events the compute thread receives from the main thread, in a form of our own: keys,
// modifier bits, typed characters, pointer buttons, motion and wheel, touches, focus and size.
// The window layer converts the window library's events into these and sends owned copies; the
// compute loop and its input handlers read them. Plain values; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <variant>

namespace tessarine::compute::common {

// The keys the game binds, named by their caps. `Slash` is the key that types "/" on the current
// keyboard layout; the digits are the number row, `NumpadAdd` and `NumpadSubtract` the keypad's
// plus and minus. Keys the game never binds reach the compute side without a key (see
// KeyboardInput).
// clang-format off
#define TESSARINE_VIRTUAL_KEYS(KEY)                                                              \
  KEY(A) KEY(B) KEY(C) KEY(D) KEY(E) KEY(F) KEY(G) KEY(H) KEY(I) KEY(J) KEY(K) KEY(L) KEY(M)     \
  KEY(N) KEY(O) KEY(P) KEY(Q) KEY(R) KEY(S) KEY(T) KEY(U) KEY(V) KEY(W) KEY(X) KEY(Y) KEY(Z)     \
  KEY(Key0) KEY(Key1) KEY(Key2) KEY(Key3) KEY(Key4)                                              \
  KEY(Key5) KEY(Key6) KEY(Key7) KEY(Key8) KEY(Key9)                                              \
  KEY(F1) KEY(F2) KEY(F3) KEY(F4) KEY(F5) KEY(F6) KEY(F7) KEY(F8) KEY(F9) KEY(F10) KEY(F11)      \
  KEY(F12)                                                                                       \
  KEY(Escape) KEY(Return) KEY(Back) KEY(Tab) KEY(Space) KEY(Insert) KEY(Delete)                  \
  KEY(Home) KEY(End) KEY(PageUp) KEY(PageDown) KEY(Left) KEY(Right) KEY(Up) KEY(Down)            \
  KEY(Minus) KEY(Equals) KEY(NumpadAdd) KEY(NumpadSubtract) KEY(Slash)
// clang-format on

// A key by its cap.
enum class VirtualKey : std::uint8_t {
#define TESSARINE_VIRTUAL_KEY_ENUMERATOR(name) name,
  TESSARINE_VIRTUAL_KEYS(TESSARINE_VIRTUAL_KEY_ENUMERATOR)
#undef TESSARINE_VIRTUAL_KEY_ENUMERATOR
};

// How many virtual keys there are; the enumerators run from 0 to one less.
inline constexpr std::size_t k_virtual_key_count = 0
#define TESSARINE_VIRTUAL_KEY_COUNT(name) +1
    TESSARINE_VIRTUAL_KEYS(TESSARINE_VIRTUAL_KEY_COUNT)
#undef TESSARINE_VIRTUAL_KEY_COUNT
    ;

// The key's name as written above ("PageUp", "Key1"), for logs and test messages.
[[nodiscard]] std::string_view key_name(VirtualKey key);

// One held modifier key; both keys of a pair (left and right Shift) count as the same modifier.
enum class Modifier : std::uint32_t {
  Shift = 1U << 0U,
  Ctrl = 1U << 1U,
  Alt = 1U << 2U,
  Logo = 1U << 3U,  // the Windows or Command key
};

// The modifier keys held, as bits. Key maps look at Shift, Ctrl and Alt only (see for_keys).
struct Modifiers {
  std::uint32_t bits = 0;

  constexpr Modifiers() = default;
  constexpr explicit Modifiers(std::uint32_t held) : bits(held) {}
  constexpr Modifiers(std::initializer_list<Modifier> held) {
    for (const auto modifier : held) bits |= static_cast<std::uint32_t>(modifier);
  }

  // Whether `modifier` is held.
  [[nodiscard]] constexpr bool has(Modifier modifier) const {
    return (bits & static_cast<std::uint32_t>(modifier)) != 0;
  }

  // Only Shift, Ctrl and Alt: the combination a key binding names, which the logo key neither
  // blocks nor selects.
  [[nodiscard]] constexpr Modifiers for_keys() const {
    constexpr auto k_key_bits = static_cast<std::uint32_t>(Modifier::Shift) |
                                static_cast<std::uint32_t>(Modifier::Ctrl) |
                                static_cast<std::uint32_t>(Modifier::Alt);
    return Modifiers(bits & k_key_bits);
  }

  friend constexpr bool operator==(Modifiers, Modifiers) = default;
};

// Whether a key or button went down or came up.
enum class ButtonState : std::uint8_t { Pressed, Released };

// A key went down (repeats included) or came up. `key` is none for a key the game never binds;
// the handlers ignore such events.
struct KeyboardInput {
  std::optional<VirtualKey> key;
  ButtonState state = ButtonState::Pressed;

  friend bool operator==(const KeyboardInput&, const KeyboardInput&) = default;
};

// A character typed, after the keyboard layout and any input method: one Unicode scalar value.
struct ReceivedCharacter {
  char32_t character = 0;

  friend bool operator==(const ReceivedCharacter&, const ReceivedCharacter&) = default;
};

// The held modifiers changed; the compute loop keeps the latest and hands it to every handler.
struct ModifiersChanged {
  Modifiers modifiers;

  friend bool operator==(const ModifiersChanged&, const ModifiersChanged&) = default;
};

// The pointer moved to (x, y): pixels from the client area's top left, fractions allowed.
struct CursorMoved {
  double x = 0.0;
  double y = 0.0;

  friend bool operator==(const CursorMoved&, const CursorMoved&) = default;
};

// A pointer button.
enum class MouseButton : std::uint8_t { Left, Right, Middle, Other };

// A pointer button went down or came up, at the pointer's last known position.
struct MouseInput {
  MouseButton button = MouseButton::Left;
  ButtonState state = ButtonState::Pressed;

  friend bool operator==(const MouseInput&, const MouseInput&) = default;
};

// How a wheel movement is measured: in lines (a wheel with notches) or in pixels (a touchpad).
// One keyboard scroll of a list: a line or a page, up or down.
enum class ScrollStep : std::uint8_t { LineUp, LineDown, PageUp, PageDown };

enum class WheelUnit : std::uint8_t { Lines, Pixels };

// The wheel turned: `x` to the right and `y` away from the player (up) are positive.
struct MouseWheel {
  WheelUnit unit = WheelUnit::Lines;
  double x = 0.0;
  double y = 0.0;

  friend bool operator==(const MouseWheel&, const MouseWheel&) = default;
};

// Where a touch is in its life.
enum class TouchPhase : std::uint8_t { Started, Moved, Ended, Cancelled };

// A finger touched, moved on or left the screen, at (x, y) in pixels from the client area's top
// left. `finger` tells apart the fingers of one gesture.
struct Touch {
  TouchPhase phase = TouchPhase::Started;
  std::uint64_t finger = 0;
  double x = 0.0;
  double y = 0.0;

  friend bool operator==(const Touch&, const Touch&) = default;
};

// The window gained or lost the keyboard focus.
struct Focused {
  bool focused = false;

  friend bool operator==(const Focused&, const Focused&) = default;
};

// The client area's size in pixels changed; 0 x 0 while minimised.
struct Resized {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const Resized&, const Resized&) = default;
};

// One window event as the compute thread receives it.
using WindowEvent = std::variant<KeyboardInput, ReceivedCharacter, ModifiersChanged, CursorMoved,
                                 MouseInput, MouseWheel, Touch, Focused, Resized>;

}  // namespace tessarine::compute::common
