// The conversion of SDL events into the compute side's window events: keys by their caps,
// modifier changes before the key that made them, typed text, pointer, wheel, touches, focus,
// size changes, close requests and events the game has no use for. Test thread.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "window/window_events.hpp"

namespace tessarine::window {
namespace {

using compute::common::ButtonState;
using compute::common::Modifier;
using compute::common::Modifiers;
using compute::common::VirtualKey;
using compute::common::WindowEvent;

// Zeroes the whole event, then sets what the key tests need. `mod` is the modifier state that
// travels with the event: a Ctrl press carries KMOD_LCTRL already, and its release carries
// KMOD_NONE. The `state` field stays zero even for a press, so only `type` tells a press from a
// release.
SDL_Event key(Uint32 type, SDL_Keycode code, Uint16 mod = KMOD_NONE) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.sym = code;
  event.key.keysym.mod = mod;
  return event;
}

// The kind of window event sits in a nested field under the one type SDL_WINDOWEVENT. `data1` and
// `data2` stay zero, so a size expected from such an event can only come from the client size
// passed to `convert`.
SDL_Event window_event(SDL_WindowEventID id) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = id;
  return event;
}

TEST(VirtualKey, KeysByTheirCaps) {
  const struct {
    SDL_Keycode code;
    // Empty where the key has no virtual key, as for F13, Ctrl itself and the keypad's 1.
    std::optional<VirtualKey> key;
  } cases[] = {
      {SDLK_a, VirtualKey::A},
      {SDLK_z, VirtualKey::Z},
      {SDLK_0, VirtualKey::Key0},
      {SDLK_9, VirtualKey::Key9},
      {SDLK_F1, VirtualKey::F1},
      {SDLK_F12, VirtualKey::F12},
      {SDLK_RETURN, VirtualKey::Return},
      {SDLK_KP_ENTER, VirtualKey::Return},
      {SDLK_BACKSPACE, VirtualKey::Back},
      {SDLK_PAGEDOWN, VirtualKey::PageDown},
      {SDLK_KP_PLUS, VirtualKey::NumpadAdd},
      {SDLK_KP_MINUS, VirtualKey::NumpadSubtract},
      {SDLK_SLASH, VirtualKey::Slash},
      {SDLK_EQUALS, VirtualKey::Equals},
      {SDLK_F13, std::nullopt},
      {SDLK_LCTRL, std::nullopt},
      {SDLK_KP_1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.code));
    EXPECT_EQ(virtual_key(c.code), c.key);
  }
}

// SDL keeps a separate bit for the left and right key of a pair, and either must set the one
// modifier. The Num Lock bit in the last case must leave no trace.
TEST(Modifiers, BothKeysOfAPairCountAsOne) {
  EXPECT_EQ(modifiers_of(KMOD_NONE), Modifiers{});
  EXPECT_EQ(modifiers_of(KMOD_LSHIFT), (Modifiers{Modifier::Shift}));
  EXPECT_EQ(modifiers_of(KMOD_RCTRL | KMOD_LALT), (Modifiers{Modifier::Ctrl, Modifier::Alt}));
  EXPECT_EQ(modifiers_of(KMOD_RGUI | KMOD_NUM), (Modifiers{Modifier::Logo}));
}

// One converter takes all three events in order, because a change is judged against the modifiers
// of the event before. Dropping or reordering a call alters what the later ones report.
TEST(EventConverter, AModifierChangeComesBeforeTheKeyThatMadeIt) {
  EventConverter converter;
  const PixelSize client{800, 600};
  const std::vector<WindowEvent> ctrl_down =
      converter.convert(key(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL), client);
  EXPECT_EQ(ctrl_down, (std::vector<WindowEvent>{
                           compute::common::ModifiersChanged{{Modifier::Ctrl}},
                           compute::common::KeyboardInput{std::nullopt, ButtonState::Pressed}}));
  // Held still: no change to report.
  EXPECT_EQ(converter.convert(key(SDL_KEYDOWN, SDLK_c, KMOD_LCTRL), client),
            (std::vector<WindowEvent>{
                compute::common::KeyboardInput{VirtualKey::C, ButtonState::Pressed}}));
  // The release carries no modifiers, so the held Ctrl gives way to an empty set, reported ahead
  // of the key itself.
  EXPECT_EQ(converter.convert(key(SDL_KEYUP, SDLK_LCTRL), client),
            (std::vector<WindowEvent>{
                compute::common::ModifiersChanged{{}},
                compute::common::KeyboardInput{std::nullopt, ButtonState::Released}}));
}

// The carriage return has to come from the key press alone, as no SDL_TEXTINPUT event is fed in.
// The release must type nothing.
TEST(EventConverter, ReturnAlsoTypesACarriageReturn) {
  EventConverter converter;
  const PixelSize client{800, 600};
  const compute::common::ReceivedCharacter line_break{U'\r'};
  for (const SDL_Keycode code : {SDLK_RETURN, SDLK_KP_ENTER}) {
    EXPECT_EQ(
        converter.convert(key(SDL_KEYDOWN, code), client),
        (std::vector<WindowEvent>{
            compute::common::KeyboardInput{VirtualKey::Return, ButtonState::Pressed}, line_break}));
    EXPECT_EQ(converter.convert(key(SDL_KEYUP, code), client),
              (std::vector<WindowEvent>{
                  compute::common::KeyboardInput{VirtualKey::Return, ButtonState::Released}}));
  }
}

// Each case expects the full list of events, so a surplus one fails as surely as a missing one.
TEST(EventConverter, TextPointerWheelTouchFocusAndSize) {
  EventConverter converter;
  const PixelSize client{800, 600};
  std::vector<std::pair<SDL_Event, std::vector<WindowEvent>>> cases;

  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // One, two and three bytes of UTF-8 in a single event must come out as three characters: C3 A9
  // joins into U+00E9, and E2 82 AC into U+20AC.
  std::strcpy(text.text.text, "a\xC3\xA9\xE2\x82\xAC");  // a, e acute, euro sign
  cases.push_back(
      {text,
       {compute::common::ReceivedCharacter{U'a'}, compute::common::ReceivedCharacter{U'\u00e9'},
        compute::common::ReceivedCharacter{U'\u20ac'}}});

  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 12;
  motion.motion.y = 34;
  cases.push_back({motion, {compute::common::CursorMoved{12.0, 34.0}}});

  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_RIGHT;
  cases.push_back(
      {press,
       {compute::common::MouseInput{compute::common::MouseButton::Right, ButtonState::Pressed}}});
  // A copy of the press with another type and button; a button other than those with names of
  // their own is reported as Other.
  SDL_Event release = press;
  release.type = SDL_MOUSEBUTTONUP;
  release.button.button = 4;
  cases.push_back(
      {release,
       {compute::common::MouseInput{compute::common::MouseButton::Other, ButtonState::Released}}});

  // Only the precise fields are set. The whole-number `x` and `y` stay zero, so the half line
  // expected here can't come from them.
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.preciseX = 0.5F;
  wheel.wheel.preciseY = -2.0F;
  cases.push_back(
      {wheel, {compute::common::MouseWheel{compute::common::WheelUnit::Lines, 0.5, -2.0}}});
  // The case above holds its own copy, so changing `wheel` leaves it alone. A flipped direction
  // negates both axes: 0.5 and -2.0 become -0.5 and 2.0.
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  cases.push_back(
      {wheel, {compute::common::MouseWheel{compute::common::WheelUnit::Lines, -0.5, 2.0}}});

  // SDL gives touch positions as fractions of the window, so they are scaled by the client size:
  // 0.25 x 800 = 200 and 0.5 x 600 = 300.
  SDL_Event finger{};
  finger.type = SDL_FINGERMOTION;
  finger.tfinger.fingerId = 3;
  finger.tfinger.x = 0.25F;
  finger.tfinger.y = 0.5F;
  cases.push_back(
      {finger, {compute::common::Touch{compute::common::TouchPhase::Moved, 3, 200.0, 300.0}}});

  cases.push_back({window_event(SDL_WINDOWEVENT_FOCUS_LOST), {compute::common::Focused{false}}});
  cases.push_back(
      {window_event(SDL_WINDOWEVENT_SIZE_CHANGED), {compute::common::Resized{800, 600}}});
  // A known window event may still convert to nothing, as may the joystick event below.
  cases.push_back({window_event(SDL_WINDOWEVENT_EXPOSED), {}});

  SDL_Event unused{};
  unused.type = SDL_JOYAXISMOTION;
  cases.push_back({unused, {}});

  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Names a failing case by its place in `cases`, counted from 0 for the text.
    SCOPED_TRACE(i);
    EXPECT_EQ(converter.convert(cases[i].first, client), cases[i].second);
  }
  // Minimised, the client size is 0 x 0.
  EXPECT_EQ(converter.convert(window_event(SDL_WINDOWEVENT_MINIMIZED), {}),
            (std::vector<WindowEvent>{compute::common::Resized{0, 0}}));
}

// Either a quit of the whole program or the close of a window counts. Hiding the window doesn't,
// nor does Escape, which is a key press like others here.
TEST(EventConverter, CloseRequests) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_TRUE(is_close_request(quit));
  EXPECT_TRUE(is_close_request(window_event(SDL_WINDOWEVENT_CLOSE)));
  EXPECT_FALSE(is_close_request(window_event(SDL_WINDOWEVENT_HIDDEN)));
  EXPECT_FALSE(is_close_request(key(SDL_KEYDOWN, SDLK_ESCAPE)));
}

}  // namespace
}  // namespace tessarine::window
