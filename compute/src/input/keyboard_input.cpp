// The key map and the hand-over to the code editor. Compute thread.
#include "input/keyboard_input.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>
#include <optional>
#include <variant>

#include "codeinput/code_inputs.hpp"
#include "input/screen_gates.hpp"
#include "tessarine_compute/menu/menu.hpp"
#include "tessarine_compute/sound/sound.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/camera.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::compute::input {

namespace {

using compute::common::Modifier;
using compute::common::Modifiers;
using compute::common::VirtualKey;

constexpr Modifiers k_plain{};
constexpr Modifiers k_ctrl{Modifier::Ctrl};
constexpr Modifiers k_alt{Modifier::Alt};
constexpr Modifiers k_ctrl_alt{Modifier::Ctrl, Modifier::Alt};

// One key press as the bindings read it.
struct KeyPress {
  VirtualKey key = VirtualKey::A;
  Modifiers held;       // shift, ctrl and alt only: a binding needs exactly its own
  bool repeat = false;  // the key was already down: a system repeat
  double now = 0.0;     // seconds since the start instant

  // Whether this is `bound` with exactly `modifiers`; repeats included.
  [[nodiscard]] bool is(VirtualKey bound, Modifiers modifiers = k_plain) const {
    return key == bound && held == modifiers;
  }
  // The same for a binding that acts once per press.
  [[nodiscard]] bool once(VirtualKey bound, Modifiers modifiers = k_plain) const {
    return !repeat && is(bound, modifiers);
  }
  // Return, Space or ctrl+R, each once: the confirming keys of the screens.
  [[nodiscard]] bool confirms_once() const {
    return once(VirtualKey::Return) || once(VirtualKey::Space) || once(VirtualKey::R, k_ctrl);
  }
};

// What every key handler of the world screen reaches.
struct KeyLinks {
  State& state;
  FrontScreens& screens;
  compute::common::Clipboard& clipboard;
};

// Whether an edit of the code made now is locked (and so resets the runs at the next poll).
bool code_locked(State& state) {
  return state.code_inputs().edits_locked(state.start_pending, state.level().succeeded);
}

// Whether the world screen takes the keys: no menu, title, map, notice, ending mail or credits
// in front. Its editor takes them on a solved level too, where an edit is locked.
bool world_takes_keys(const State& state) {
  return state.front.world_in_play() && !credits_running(state);
}

// The code entry that has the keyboard focus, if there is one.
codeinput::CodeEntry* focused_entry(State& state) {
  codeinput::CodeInputs& panel = state.code_inputs();
  if (!panel.focus) return nullptr;
  const auto found = panel.entries.find(*panel.focus);
  return found == panel.entries.end() ? nullptr : &found->second;
}

// Gives the key to the focused entry's editing keys.
void key_to_entry(const KeyPress& press, const KeyLinks& links) {
  codeinput::CodeEntry* entry = focused_entry(links.state);
  if (!entry) return;
  entry->key_pressed_tracked(press.key, press.held, links.clipboard, code_locked(links.state));
  links.state.code_inputs().on_key();
}

// The hand-over of a world-screen key to the editor: the branch name being typed, else the
// focused entry.
void hand_to_editor(const KeyPress& press, const KeyLinks& links) {
  codeinput::CodeInputs& panel = links.state.code_inputs();
  if (panel.branch_select.open) {
    panel.branch_select.erase_char(press.key, press.held);
    return;
  }
  key_to_entry(press, links);
}

// The cue volume follows the menu's sound volume, unless they differ only by rounding.
void sync_sound_volumes(State& state) {
  sound::Sound& sound = *state.sound;
  sound.effects_volume = sound::next_sound_volume(
      sound.effects_volume, progress::from_thousandths(state.menus.settings.volumes.sound));
  sound.set_volume(progress::from_thousandths(state.menus.settings.volumes.music));
}

// The screen Escape opens from the world screen.
void escape_to_menu(State& state) {
  if (state.front.title) {
    state.set_screen(MenuScreen::TitleMenu);
  } else if (state.front.facility) {
    if (!state.front.facility_transition.has_value()) state.set_screen(MenuScreen::FacilityMenu);
  } else if (state.front.unread_notices || state.front.ending) {
    state.set_screen(MenuScreen::UnlockMenu);
  } else {
    state.set_screen(MenuScreen::LevelMenu);
  }
}

// Escape closes the innermost thing open: the credits, a menu, the inbox, the branch list, a
// completion list; else it opens the menu that fits the screen.
void escape_key(State& state, FrontScreens& screens, double now) {
  if (credits_running(state)) {
    state.credits_left = 0.0;
    return;
  }
  if (state.menus.screen != MenuScreen::World) {
    state.set_screen(MenuScreen::World);
    return;
  }
  if (state.front.facility && state.front.inbox_open) {
    screens.facility_request_inbox_toggle(now);
    return;
  }
  codeinput::CodeInputs& panel = state.code_inputs();
  if (panel.branch_select.open) {
    // The selector's next update commits the close with the name typed so far.
    panel.branch_select.open = false;
    return;
  }
  const bool screen_in_front = state.front.ending || state.front.facility || state.front.title;
  if (!screen_in_front) {
    for (auto& [kind, entry] : panel.entries) {
      if (entry.text.suggestions.empty()) continue;
      entry.text.close_suggestions();
      return;
    }
  }
  escape_to_menu(state);
}

void global_keys(const KeyPress& press, State& state, FrontScreens& screens) {
  if (press.once(VirtualKey::M, k_ctrl)) {
    menu::toggle_mute(state);
    sync_sound_volumes(state);
  } else if (press.once(VirtualKey::Escape)) {
    escape_key(state, screens, press.now);
  } else if (press.once(VirtualKey::F10)) {
    state.show_debug = !state.show_debug;
  }
}

void menu_keys(const KeyPress& press, State& state) {
  common::MenuPage& menu = open_menu(state);
  if (press.is(VirtualKey::Up)) {
    menu.focus_previous();
  } else if (press.is(VirtualKey::Down) || press.is(VirtualKey::Tab)) {
    menu.focus_next();
  } else if (press.is(VirtualKey::Left)) {
    menu.decrease();
  } else if (press.is(VirtualKey::Right)) {
    menu.increase();
  } else if (press.once(VirtualKey::Return) || press.once(VirtualKey::Space)) {
    menu.activate();
  }
}

// Left, Up, Right, Down and Tab: the keys that move a focus around.
bool moves_focus(const KeyPress& press) {
  return press.is(VirtualKey::Left) || press.is(VirtualKey::Up) || press.is(VirtualKey::Right) ||
         press.is(VirtualKey::Down) || press.is(VirtualKey::Tab);
}

void vault_keys(const KeyPress& press, FrontScreens& screens) {
  if (press.confirms_once()) {
    screens.vault_key();
  } else if (moves_focus(press)) {
    screens.vault_focus_back();
  }
}

void title_keys(const KeyPress& press, title::Title& title) {
  // Unlike Return and Space, ctrl+R is not held back for the system's repeats here.
  if (press.is(VirtualKey::R, k_ctrl) || press.once(VirtualKey::Return) ||
      press.once(VirtualKey::Space)) {
    title.activate_focused();
  } else if (press.is(VirtualKey::Delete)) {
    title.press_delete();
  } else if (press.is(VirtualKey::Left) || press.is(VirtualKey::Up)) {
    title.focus_previous();
  } else if (press.is(VirtualKey::Right) || press.is(VirtualKey::Down) ||
             press.is(VirtualKey::Tab)) {
    title.focus_next();
  }
}

void facility_keys(const KeyPress& press, const State& state, FrontScreens& screens) {
  const bool message = state.front.company_mail;
  const bool inbox = !message && state.front.inbox_open;
  if (press.confirms_once()) {
    if (message) {
      screens.facility_message_key();
    } else if (!inbox) {
      screens.facility_select_node();
    }
  } else if (press.once(VirtualKey::F1)) {
    if (!message) screens.facility_request_inbox_toggle(press.now);
  } else if (press.is(VirtualKey::PageUp)) {
    if (inbox) screens.facility_scroll_inbox(ScrollStep::PageUp);
  } else if (press.is(VirtualKey::PageDown)) {
    if (inbox) screens.facility_scroll_inbox(ScrollStep::PageDown);
  } else if (press.is(VirtualKey::Up)) {
    if (inbox) {
      screens.facility_scroll_inbox(ScrollStep::LineUp);
    } else {
      screens.facility_focus_previous();
    }
  } else if (press.is(VirtualKey::Down)) {
    if (inbox) {
      screens.facility_scroll_inbox(ScrollStep::LineDown);
    } else {
      screens.facility_focus_next();
    }
  } else if (press.is(VirtualKey::Left)) {
    screens.facility_focus_previous();
  } else if (press.is(VirtualKey::Right) || press.is(VirtualKey::Tab)) {
    screens.facility_focus_next();
  }
}

void unlock_keys(const KeyPress& press, const State& state, FrontScreens& screens) {
  // The notice must have been seen for a moment before a key can dismiss it.
  const bool ready = screens.unlock_scanning() ||
                     press.now - screens.unlock_shown_at() >= state.style.unlock_scanning_duration;
  if (ready && press.confirms_once()) screens.unlock_continue();
}

// The stage button alt+Up (`down` clear) or alt+Down clicks: the one above or below the stage
// the camera is headed for; none past either end.
std::optional<std::size_t> next_stage_button(const State& state, bool down) {
  const std::optional<world::Vec2> target = state.zoomer->target_centre();
  const float y = target ? target->y : state.camera_y;
  const world::Level& level = state.level();
  const std::size_t slots = level.stages.size() + (level.dark_stages.empty() ? 0 : 1);
  std::size_t current = 0;
  if (y < 0.0F && slots > 0) {
    const double slot = std::round(std::fabs(static_cast<double>(y)) / world::k_stage_spacing);
    current = static_cast<std::size_t>(std::min(slot, static_cast<double>(slots - 1)));
  }
  if (down) return current + 1;
  if (current == 0) return std::nullopt;
  return current - 1;
}

void click_stage(State& state, std::optional<std::size_t> index) {
  std::vector<common::Button>& buttons = state.world->variant_select.buttons;
  if (index && *index < buttons.size()) buttons[*index].mark_clicked(0);
}

// The step buttons by key: Right steps, Down steps over. Whether a step button was clicked.
bool step_key(State& state, Modifiers click_modifiers) {
  codeinput::CodeInputs& panel = state.code_inputs();
  common::Button* step = nullptr;
  if (panel.step_button.active) {
    step = &panel.step_button;
  } else if (panel.first_step_button.active) {
    step = &panel.first_step_button;
  }
  if (!step) return false;
  step->mark_clicked(click_modifiers.bits);
  return true;
}

// The number-row digit 1 to 6 of a key, as a stage index 0 to 5.
std::optional<std::size_t> stage_digit(VirtualKey key) {
  constexpr VirtualKey k_digits[] = {VirtualKey::Key1, VirtualKey::Key2, VirtualKey::Key3,
                                     VirtualKey::Key4, VirtualKey::Key5, VirtualKey::Key6};
  for (std::size_t i = 0; i < std::size(k_digits); ++i) {
    if (k_digits[i] == key) return i;
  }
  return std::nullopt;
}

// Opens `tab`, or closes the panel when `tab` is the open one.
void toggle_reference(const State& state, FrontScreens& screens, ReferenceTab tab) {
  screens.set_reference_tab(state.front.reference_tab == tab ? ReferenceTab::Closed : tab);
}

void world_keys(const KeyPress& press, const KeyLinks& links) {
  State& state = links.state;
  FrontScreens& screens = links.screens;
  codeinput::CodeInputs& panel = state.code_inputs();
  const bool open = level_open(state);
  const bool running = panel.any_run();
  bool then_editor = true;

  if (press.held == k_plain) {
    const bool reference_free = !running && !state.start_pending;
    if (press.once(VirtualKey::F1)) {
      if (reference_free) toggle_reference(state, screens, ReferenceTab::CodeReference);
    } else if (press.once(VirtualKey::F2)) {
      if (reference_free) toggle_reference(state, screens, ReferenceTab::MessageArchive);
    } else if (press.is(VirtualKey::Right) || press.is(VirtualKey::Down)) {
      const Modifiers step_modifiers = press.is(VirtualKey::Right) ? k_plain : k_ctrl_alt;
      // A step taken by the arrow does not also move the caret.
      if (open && step_key(state, step_modifiers)) then_editor = panel.branch_select.open;
    }
  } else if (press.held == k_ctrl) {
    if (const std::optional<std::size_t> digit = stage_digit(press.key)) {
      click_stage(state, digit);
    } else if (press.is(VirtualKey::Q, k_ctrl)) {
      state.world->exit_level_button.mark_clicked(press.held.bits);
    } else if (press.once(VirtualKey::R, k_ctrl)) {
      if (open && !panel.run_button.active) panel.run_button.mark_clicked(press.held.bits);
    } else if (press.is(VirtualKey::T, k_ctrl)) {
      if (open) panel.touch();
    } else if (press.is(VirtualKey::Equals, k_ctrl) || press.is(VirtualKey::NumpadAdd, k_ctrl)) {
      state.world->faster();
    } else if (press.is(VirtualKey::Minus, k_ctrl) ||
               press.is(VirtualKey::NumpadSubtract, k_ctrl)) {
      state.world->slower();
    } else if (press.is(VirtualKey::Tab, k_ctrl)) {
      if (open && !running) panel.select_next_entry();
    }
  } else if (press.held == k_alt) {
    const ReferenceTab tab = state.front.reference_tab;
    if (tab != ReferenceTab::Closed) {
      if (press.is(VirtualKey::PageDown, k_alt)) {
        screens.reference_scroll(ScrollStep::PageDown);
      } else if (press.is(VirtualKey::PageUp, k_alt)) {
        screens.reference_scroll(ScrollStep::PageUp);
      } else if (press.is(VirtualKey::Up, k_alt)) {
        screens.reference_scroll(ScrollStep::LineUp);
      } else if (press.is(VirtualKey::Down, k_alt)) {
        screens.reference_scroll(ScrollStep::LineDown);
      }
    } else if (press.is(VirtualKey::Up, k_alt) || press.is(VirtualKey::Down, k_alt)) {
      click_stage(state, next_stage_button(state, press.is(VirtualKey::Down, k_alt)));
    }
  } else if (press.held == k_ctrl_alt) {
    if (press.once(VirtualKey::R, k_ctrl_alt)) {
      if (running) {
        panel.run_button.mark_clicked(press.held.bits);
      } else if (!state.world->stopped_reset_button.hidden) {
        state.world->stopped_reset_button.mark_clicked(press.held.bits);
      } else if (!open) {
        panel.run_button.mark_clicked(press.held.bits);
      }
    }
  }

  if (then_editor) hand_to_editor(press, links);
}

void key_pressed(HeldKeys& held, const KeyLinks& links, VirtualKey key, Modifiers modifiers,
                 double now) {
  State& state = links.state;
  FrontScreens& screens = links.screens;
  state.last_key_time = now;
  if (state.splash_until && !splash_fading_in(state, now)) {
    // The key only skips the splash; it is not held for the bindings either.
    state.splash_until = now + state.style.splash_fade_s;
    return;
  }
  const KeyPress press{key, modifiers.for_keys(), held.contains(key), now};
  global_keys(press, state, screens);
  // Escape may have ended the credits, closed a menu or opened one: the key goes on to what is
  // in front now.
  state.refresh_front();
  if (!credits_running(state)) {
    if (state.menus.screen != MenuScreen::World) {
      menu_keys(press, state);
    } else if (state.front.ending) {
      vault_keys(press, screens);
    } else if (state.front.title) {
      title_keys(press, *state.title);
    } else if (state.front.facility) {
      facility_keys(press, state, screens);
    } else if (state.front.unread_notices) {
      unlock_keys(press, state, screens);
    } else {
      world_keys(press, links);
    }
  }
  held.insert(key);
}

void char_typed(const KeyLinks& links, char32_t c, Modifiers modifiers) {
  if (modifiers.has(Modifier::Ctrl) || modifiers.has(Modifier::Logo)) return;
  State& state = links.state;
  codeinput::CodeInputs& panel = state.code_inputs();
  if (panel.branch_select.open) {
    panel.branch_select.type_char(c);
    return;
  }
  if (!world_takes_keys(state)) return;
  codeinput::CodeEntry* entry = focused_entry(state);
  if (!entry) return;
  entry->char_typed_tracked(
      c, {.locked = code_locked(state),
          .autocomplete = state.menus.autocomplete ? codeinput::Autocomplete::yes
                                                   : codeinput::Autocomplete::no});
  panel.on_key();
}

}  // namespace

void handle_keyboard_input(HeldKeys& held, State& state, FrontScreens& screens,
                           compute::common::Clipboard& clipboard,
                           const compute::common::WindowEvent& event, Modifiers modifiers,
                           InputInstant now) {
  state.refresh_front();
  const KeyLinks links{state, screens, clipboard};
  const double seconds = std::chrono::duration<double>(now).count();
  if (const auto* typed = std::get_if<compute::common::ReceivedCharacter>(&event)) {
    char_typed(links, typed->character, modifiers);
  } else if (const auto* key = std::get_if<compute::common::KeyboardInput>(&event)) {
    if (!key->key) return;
    if (key->state == compute::common::ButtonState::Released) {
      held.erase(*key->key);
    } else {
      key_pressed(held, links, *key->key, modifiers, seconds);
    }
  } else if (const auto* focus = std::get_if<compute::common::Focused>(&event)) {
    if (!focus->focused) held.clear();
  }
}

}  // namespace tessarine::compute::input
