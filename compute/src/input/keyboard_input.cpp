// The keyboard events: the global keys and the Escape ladder, the keys held, and every other key
// and typed character handed to the router. Compute thread.
#include "input/keyboard_input.hpp"

#include <mutex>
#include <variant>

#include "codeinput/code_inputs.hpp"
#include "input/route.hpp"
#include "input/screen_gates.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/menu/menu.hpp"
#include "tessarine_compute/sound/sound.hpp"

namespace tessarine::compute::input {

namespace {

using compute::common::Modifier;
using compute::common::Modifiers;
using compute::common::VirtualKey;

// The cue volume follows the menu's sound volume, unless they differ only by rounding.
void sync_sound_volumes(State& state) {
  sound::Sound& sound = *state.sound;
  sound.effects_volume = sound::next_sound_volume(
      sound.effects_volume, progress::from_thousandths(state.menus.settings.volumes.sound));
  sound.set_volume(progress::from_thousandths(state.menus.settings.volumes.music));
}

// Escape closes the innermost thing open: the credits, a menu, the inbox, the branch list, a
// completion list; else it opens the menu that fits the screen in front.
void escape_key(State& state, double now) {
  const ScreensInFront front = state.screens_in_front();
  if (front.credits) {
    // Ended early, the credits end as when they run out.
    state.credits_left = 0.0;
    credits_ended(state, now);
    return;
  }
  if (front.menu_open()) {
    state.set_screen(MenuScreen::World);
    return;
  }
  if (front.facility && front.inbox_open) {
    state.facility->toggle_inbox(now);
    return;
  }
  codeinput::CodeInputs& panel = state.code_inputs();
  if (panel.branch_select.open) {
    // The selector's next update commits the close with the name typed so far.
    panel.branch_select.open = false;
    return;
  }
  const FrontScreen beneath = front.beneath_menu();
  if (beneath == FrontScreen::World || beneath == FrontScreen::Notices) {
    for (auto& [kind, entry] : panel.entries) {
      if (entry.text.suggestions.empty()) continue;
      entry.text.close_suggestions();
      return;
    }
  }
  state.set_screen(front.menu_target());
}

// The keys every screen shares. Whether the press acted: a press that did is used up, so what
// Escape brought to the front never sees the press that brought it.
bool global_keys(const KeyPress& press, State& state) {
  if (press.once(VirtualKey::M, Modifiers{Modifier::Ctrl})) {
    menu::toggle_mute(state);
    sync_sound_volumes(state);
  } else if (press.once(VirtualKey::Escape)) {
    escape_key(state, press.now);
  } else if (press.once(VirtualKey::F10)) {
    state.show_debug = !state.show_debug;
  } else {
    return false;
  }
  return true;
}

void key_pressed(HeldKeys& held, State& state, compute::common::Clipboard& clipboard,
                 VirtualKey key, Modifiers modifiers, double now) {
  state.last_key_time = now;
  if (state.splash_until && !splash_fading_in(state, now)) {
    // The key only skips the splash; it is not held for the bindings either.
    state.splash_until = now + state.style.splash_fade_s;
    return;
  }
  const KeyPress press{key, modifiers.for_keys(), held.contains(key), now, &clipboard};
  if (!global_keys(press, state)) route(state, press);
  held.insert(key);
}

}  // namespace

void handle_keyboard_input(HeldKeys& held, State& state, compute::common::Clipboard& clipboard,
                           const compute::common::WindowEvent& event, Modifiers modifiers,
                           InputInstant now) {
  const double seconds = std::chrono::duration<double>(now).count();
  if (const auto* typed = std::get_if<compute::common::ReceivedCharacter>(&event)) {
    // A character typed with ctrl or logo held is a shortcut's.
    if (modifiers.has(Modifier::Ctrl) || modifiers.has(Modifier::Logo)) return;
    route(state, TypedChar{typed->character});
  } else if (const auto* key = std::get_if<compute::common::KeyboardInput>(&event)) {
    if (!key->key) return;
    if (key->state == compute::common::ButtonState::Released) {
      held.erase(*key->key);
    } else {
      key_pressed(held, state, clipboard, *key->key, modifiers, seconds);
    }
  } else if (const auto* focus = std::get_if<compute::common::Focused>(&event)) {
    if (!focus->focused) held.clear();
  }
}

}  // namespace tessarine::compute::input
