// Converting SDL events into the compute side's window events. Main thread.
#include "window/window_events.hpp"

#include "platform/unicode_text.hpp"

namespace tessarine::window {

using compute::common::ButtonState;
using compute::common::Modifier;
using compute::common::Modifiers;
using compute::common::VirtualKey;
using compute::common::WindowEvent;

// Maps by keycode, which follows the keyboard layout, not the key's place. The letter, digit and
// function key ranges are mapped by offset, so VirtualKey must list each of them without gaps and
// in SDL's order: SDLK_c is SDLK_a + 2 and becomes A + 2. A key with no counterpart gives none,
// and convert() still reports its press and release.
std::optional<VirtualKey> virtual_key(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) {
    return static_cast<VirtualKey>(static_cast<int>(VirtualKey::A) + (key - SDLK_a));
  }
  // Digits count from zero on both sides, so Key0 has to come directly before Key1: SDLK_7 becomes
  // Key0 + 7.
  if (key >= SDLK_0 && key <= SDLK_9) {
    return static_cast<VirtualKey>(static_cast<int>(VirtualKey::Key0) + (key - SDLK_0));
  }
  if (key >= SDLK_F1 && key <= SDLK_F12) {
    return static_cast<VirtualKey>(static_cast<int>(VirtualKey::F1) + (key - SDLK_F1));
  }
  switch (key) {
    case SDLK_ESCAPE:
      return VirtualKey::Escape;
    case SDLK_RETURN:
    // The keypad's Enter counts as Return, so convert() adds the carriage return for it too.
    case SDLK_KP_ENTER:
      return VirtualKey::Return;
    case SDLK_BACKSPACE:
      return VirtualKey::Back;
    case SDLK_TAB:
      return VirtualKey::Tab;
    case SDLK_SPACE:
      return VirtualKey::Space;
    case SDLK_INSERT:
      return VirtualKey::Insert;
    case SDLK_DELETE:
      return VirtualKey::Delete;
    case SDLK_HOME:
      return VirtualKey::Home;
    case SDLK_END:
      return VirtualKey::End;
    case SDLK_PAGEUP:
      return VirtualKey::PageUp;
    case SDLK_PAGEDOWN:
      return VirtualKey::PageDown;
    case SDLK_LEFT:
      return VirtualKey::Left;
    case SDLK_RIGHT:
      return VirtualKey::Right;
    case SDLK_UP:
      return VirtualKey::Up;
    case SDLK_DOWN:
      return VirtualKey::Down;
    case SDLK_MINUS:
      return VirtualKey::Minus;
    case SDLK_EQUALS:
      return VirtualKey::Equals;
    // Unlike Enter, the keypad's plus and minus keep codes of their own, apart from Equals and
    // Minus.
    case SDLK_KP_PLUS:
      return VirtualKey::NumpadAdd;
    case SDLK_KP_MINUS:
      return VirtualKey::NumpadSubtract;
    case SDLK_SLASH:
      return VirtualKey::Slash;
    default:
      return std::nullopt;
  }
}

// Each KMOD mask covers the left and the right key, so either one sets the same bit. Caps Lock and
// Num Lock are left out, so toggling them does not count as a change of modifiers.
Modifiers modifiers_of(Uint16 state) {
  Modifiers held;
  if ((state & KMOD_SHIFT) != 0) held.bits |= static_cast<std::uint32_t>(Modifier::Shift);
  if ((state & KMOD_CTRL) != 0) held.bits |= static_cast<std::uint32_t>(Modifier::Ctrl);
  if ((state & KMOD_ALT) != 0) held.bits |= static_cast<std::uint32_t>(Modifier::Alt);
  if ((state & KMOD_GUI) != 0) held.bits |= static_cast<std::uint32_t>(Modifier::Logo);
  return held;
}

namespace {

compute::common::MouseButton mouse_button(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return compute::common::MouseButton::Left;
    case SDL_BUTTON_RIGHT:
      return compute::common::MouseButton::Right;
    case SDL_BUTTON_MIDDLE:
      return compute::common::MouseButton::Middle;
    // The side buttons all become Other and cannot be told apart afterwards.
    default:
      return compute::common::MouseButton::Other;
  }
}

compute::common::TouchPhase touch_phase(Uint32 type) {
  switch (type) {
    case SDL_FINGERDOWN:
      return compute::common::TouchPhase::Started;
    case SDL_FINGERUP:
      return compute::common::TouchPhase::Ended;
    // convert() passes in just the three finger types, so what arrives here is SDL_FINGERMOTION.
    default:
      return compute::common::TouchPhase::Moved;
  }
}

}  // namespace

// Turns one SDL event into none, one or several window events, to be handled in the order
// returned. `client` is the current client size, which touches and resizes are measured by. The
// modifiers last reported stay in held_ between calls, so one converter has to see the whole
// stream of key events.
std::vector<WindowEvent> EventConverter::convert(const SDL_Event& event, PixelSize client) {
  std::vector<WindowEvent> events;
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const Modifiers held = modifiers_of(event.key.keysym.mod);
      // A change of modifiers goes out ahead of the key, so the receiver knows them when the key
      // arrives. Pressing Ctrl and then C gives ModifiersChanged, a KeyboardInput without a key
      // for Ctrl, and then just the KeyboardInput for C. A modifier released while another window
      // had the focus is noticed at the next key event.
      if (held != held_) {
        held_ = held;
        events.emplace_back(compute::common::ModifiersChanged{held});
      }
      events.emplace_back(compute::common::KeyboardInput{
          virtual_key(event.key.keysym.sym),
          event.type == SDL_KEYDOWN ? ButtonState::Pressed : ButtonState::Released});
      // SDL sends no text for Return; the entries take a line break as a typed carriage return,
      // held repeats included (the compute side drops it while Ctrl is held, as any character).
      if (event.type == SDL_KEYDOWN && virtual_key(event.key.keysym.sym) == VirtualKey::Return) {
        events.emplace_back(compute::common::ReceivedCharacter{U'\r'});
      }
      break;
    }
    case SDL_TEXTINPUT:
      // One event can carry several characters, and each code point is sent by itself: a two-byte
      // é arrives as one ReceivedCharacter.
      for (const char32_t character : platform::decode_utf8(event.text.text)) {
        events.emplace_back(compute::common::ReceivedCharacter{character});
      }
      break;
    case SDL_MOUSEMOTION:
      events.emplace_back(compute::common::CursorMoved{static_cast<double>(event.motion.x),
                                                       static_cast<double>(event.motion.y)});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      events.emplace_back(compute::common::MouseInput{
          mouse_button(event.button.button),
          event.type == SDL_MOUSEBUTTONDOWN ? ButtonState::Pressed : ButtonState::Released});
      break;
    case SDL_MOUSEWHEEL: {
      // SDL marks the wheel as flipped when the system reverses scrolling; the sign undoes that,
      // so a flipped preciseY of 1.5 is sent as -1.5.
      const double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
      events.emplace_back(compute::common::MouseWheel{compute::common::WheelUnit::Lines,
                                                      flip * event.wheel.preciseX,
                                                      flip * event.wheel.preciseY});
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      // SDL gives finger positions as fractions of the window, unlike the mouse's coordinates, so
      // they are scaled here: x = 0.25 in a client 1280 wide becomes 320. With an empty client
      // every touch lands at 0, 0.
      events.emplace_back(compute::common::Touch{
          touch_phase(event.type), static_cast<std::uint64_t>(event.tfinger.fingerId),
          static_cast<double>(event.tfinger.x) * client.width,
          static_cast<double>(event.tfinger.y) * client.height});
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          events.emplace_back(compute::common::Focused{true});
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          events.emplace_back(compute::common::Focused{false});
          break;
        // All four send the size in `client` and ignore the numbers in the event. One change of
        // the window may raise more than one of them, so the receiver has to accept the same size
        // twice.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          events.emplace_back(compute::common::Resized{client.width, client.height});
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return events;
}

// Closing the last window makes SDL send SDL_QUIT after the window's own close event, so one click
// can answer true twice.
bool is_close_request(const SDL_Event& event) {
  return event.type == SDL_QUIT ||
         (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
}

}  // namespace tessarine::window
