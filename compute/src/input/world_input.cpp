// The world screen's input: the pointer over the code panel, the reference panel and the world's
// buttons, the world screen's shortcuts by modifier class, and the hand-over of keys and typed
// characters to the code editor. Compute thread.
#include "input/world_input.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include "codeinput/code_inputs.hpp"
#include "input/screen_gates.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/world/camera.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::compute::input {

namespace {

using compute::common::Modifier;
using compute::common::Modifiers;
using compute::common::VirtualKey;
using Kind = PointerCall::Kind;

constexpr Modifiers k_plain{};
constexpr Modifiers k_ctrl{Modifier::Ctrl};
constexpr Modifiers k_alt{Modifier::Alt};
constexpr Modifiers k_ctrl_alt{Modifier::Ctrl, Modifier::Alt};

// The world screen's buttons: every stage button, the two speed buttons, the stopped-reset
// button and the exit-level button.
void hover_world_buttons(world::World& world, float x, float y, std::uint32_t modifiers) {
  for (common::Button& stage : world.variant_select.buttons) stage.on_hover(x, y, modifiers);
  world.speed_switch.slower.on_hover(x, y, modifiers);
  world.speed_switch.faster.on_hover(x, y, modifiers);
  world.stopped_reset_button.on_hover(x, y, modifiers);
  world.exit_level_button.on_hover(x, y, modifiers);
}

// Whether a change to the code now counts as made during a run: a run goes, a start waits for
// the world, or the level is already solved. Such an edit is made and marked, and the editor's
// next turn resets the runs, so a solved level's results give way to the changed code.
bool code_locked(State& state) {
  return state.code_inputs().edits_locked(state.start_pending, state.level().succeeded);
}

// The code entry that has the keyboard focus, if there is one.
codeinput::CodeEntry* focused_entry(State& state) {
  codeinput::CodeInputs& panel = state.code_inputs();
  if (!panel.focus) return nullptr;
  const auto found = panel.entries.find(*panel.focus);
  return found == panel.entries.end() ? nullptr : &found->second;
}

// Gives the key to the focused entry's editing keys.
void key_to_entry(const KeyPress& press, State& state) {
  codeinput::CodeEntry* entry = focused_entry(state);
  if (!entry || !press.clipboard) return;
  entry->key_pressed_tracked(press.key, press.held, *press.clipboard, code_locked(state));
  state.code_inputs().on_key();
}

// The hand-over of a world-screen key to the editor: the branch name being typed, else the
// focused entry.
void hand_to_editor(const KeyPress& press, State& state) {
  codeinput::CodeInputs& panel = state.code_inputs();
  if (panel.branch_select.open) {
    panel.branch_select.erase_char(press.key, press.held);
    return;
  }
  key_to_entry(press, state);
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
void toggle_reference(State& state, ReferenceTab tab) {
  state.reference->show(state.screens_in_front().reference_tab == tab ? ReferenceTab::Closed : tab);
}

// The text entry the panel's focus names, if there is one.
codeinput::TextEntry* focused_text(State& state) {
  codeinput::CodeEntry* entry = focused_entry(state);
  return entry ? &entry->text : nullptr;
}

// The wheel over the world screen: the code entry under the pointer scrolls, else the open
// reference, else the camera zooms while the level is open to play.
void world_wheel(State& state, const PointerCall& call) {
  switch (world_part(state, call.x)) {
    case WorldPart::CodePanel: {
      codeinput::CodeInputs& panel = state.code_inputs();
      if (call.down) {
        panel.scroll_down(call.x, call.y);
      } else {
        panel.scroll_up(call.x, call.y);
      }
      return;
    }
    case WorldPart::Reference:
      return state.reference->scroll(call.down ? ScrollStep::LineDown : ScrollStep::LineUp);
    case WorldPart::Buttons:
      if (state.level_open()) {
        state.zoomer->wheel_zoom(state.camera_view(), state.level(), call.down, {call.x, call.y},
                                 call.now);
      }
      return;
  }
}

}  // namespace

WorldPart world_part(const State& state, float x) {
  if (over_code_panel(state, x)) return WorldPart::CodePanel;
  if (state.screens_in_front().reference_tab != ReferenceTab::Closed) return WorldPart::Reference;
  return WorldPart::Buttons;
}

void WorldInput::operator()(const PointerCall& call) const {
  const float x = call.x;
  const float y = call.y;
  switch (call.kind) {
    case Kind::Hover:
      switch (world_part(state, x)) {
        case WorldPart::CodePanel:
          return state.code_inputs().hover(x, y, call.modifiers);
        case WorldPart::Reference:
          return state.reference->hover(x, y);
        case WorldPart::Buttons:
          return hover_world_buttons(*state.world, x, y, call.modifiers.bits);
      }
      return;
    case Kind::Press:
      state.code_inputs().press(x, y, call.width, call.height, call.modifiers);
      return state.reference->press(x, y);
    case Kind::Drag:
      if (codeinput::TextEntry* text = focused_text(state)) {
        text->pointer_moved(x, y, call.width, call.height);
      }
      return state.reference->mouse_move(x, y, call.width, call.height);
    case Kind::Release:
      if (codeinput::TextEntry* text = focused_text(state)) {
        text->drag_anchor.reset();
        text->scrollbar_drag.reset();
      }
      return state.reference->release();
    case Kind::DoubleClick:
      return state.code_inputs().double_click(x, y, call.width, call.height, call.modifiers);
    case Kind::Click:
      switch (world_part(state, x)) {
        case WorldPart::CodePanel:
          return state.code_inputs().click(x, y, call.width, call.height, call.modifiers);
        case WorldPart::Reference:
          return;  // the panel's close button acts on the release, where the press began
        case WorldPart::Buttons:
          return state.world->handle_release(x, y, call.modifiers.bits);
      }
      return;
    case Kind::Wheel:
      return world_wheel(state, call);
    case Kind::Leave:
      // Every part lets go: the one under the pointer now takes it with the next hover. Nothing
      // of the reference panel lights under the pointer.
      state.code_inputs().hover(k_off_window, k_off_window, {});
      return hover_world_buttons(*state.world, k_off_window, k_off_window, 0);
  }
}

void WorldInput::operator()(const KeyPress& press) const {
  codeinput::CodeInputs& panel = state.code_inputs();
  const bool open = state.level_open();
  const bool running = panel.any_run();
  bool then_editor = true;

  if (press.held == k_plain) {
    const bool reference_free = !running && !state.start_pending;
    if (press.once(VirtualKey::F1)) {
      if (reference_free) toggle_reference(state, ReferenceTab::CodeReference);
    } else if (press.once(VirtualKey::F2)) {
      if (reference_free) toggle_reference(state, ReferenceTab::MessageArchive);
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
    const ReferenceTab tab = state.screens_in_front().reference_tab;
    if (tab != ReferenceTab::Closed) {
      if (press.is(VirtualKey::PageDown, k_alt)) {
        state.reference->scroll(ScrollStep::PageDown);
      } else if (press.is(VirtualKey::PageUp, k_alt)) {
        state.reference->scroll(ScrollStep::PageUp);
      } else if (press.is(VirtualKey::Up, k_alt)) {
        state.reference->scroll(ScrollStep::LineUp);
      } else if (press.is(VirtualKey::Down, k_alt)) {
        state.reference->scroll(ScrollStep::LineDown);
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

  // The code takes its keys on every level in play, a solved one too: an edit there is locked
  // and resets the runs, so the results give way to the changed code.
  if (then_editor) hand_to_editor(press, state);
}

void WorldInput::operator()(const TypedChar& typed) const {
  codeinput::CodeInputs& panel = state.code_inputs();
  if (panel.branch_select.open) {
    panel.branch_select.type_char(typed.character);
    return;
  }
  codeinput::CodeEntry* entry = focused_entry(state);
  if (!entry) return;
  entry->char_typed_tracked(typed.character,
                            {.locked = code_locked(state),
                             .autocomplete = state.menus.choices.autocomplete_while_typing
                                                 ? codeinput::Autocomplete::yes
                                                 : codeinput::Autocomplete::no});
  panel.on_key();
}

}  // namespace tessarine::compute::input
