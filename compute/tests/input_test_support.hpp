// Helpers of the input tests: a recording fake of the screens in front of the world, a game
// state with a two-stage level loaded into the editor, and window events fed to the handlers at
// times the test chooses. Test thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "input/front_screens.hpp"
#include "input/keyboard_input.hpp"
#include "input/mouse_input.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/clipboard.hpp"
#include "world/level_document.hpp"

namespace tessarine::compute::input::test_support {

using compute::common::Modifier;
using compute::common::Modifiers;
using compute::common::VirtualKey;
using Calls = std::vector<std::string>;

// The screens in front of the world, showing what the test sets and naming every operation the
// handlers call, in order.
class RecordingScreens final : public FrontScreens {
 public:
  bool vault = false;
  bool facility = false;
  bool facility_message = false;
  bool inbox = false;
  bool transition = false;
  bool unlock = false;
  double shown_at = 0.0;
  bool scanning = false;
  ReferenceTab tab = ReferenceTab::Closed;
  Calls calls;

  // The calls so far, forgotten.
  Calls take() { return std::exchange(calls, {}); }

  [[nodiscard]] bool vault_showing() const override { return vault; }
  void vault_hover(float, float, Modifiers) override { calls.emplace_back("vault_hover"); }
  void vault_click(float, float, Modifiers) override { calls.emplace_back("vault_click"); }
  void vault_key() override { calls.emplace_back("vault_key"); }
  void vault_focus_back() override { calls.emplace_back("vault_focus_back"); }

  [[nodiscard]] bool facility_open() const override { return facility; }
  [[nodiscard]] bool facility_message_showing() const override { return facility_message; }
  [[nodiscard]] bool facility_inbox_flag() const override { return inbox; }
  [[nodiscard]] bool facility_transition_pending() const override { return transition; }
  void facility_hover(float, float, Modifiers) override { calls.emplace_back("facility_hover"); }
  void facility_begin_drag(float, float, std::uint32_t, std::uint32_t) override {
    calls.emplace_back("facility_begin_drag");
  }
  void facility_drag(float, float, std::uint32_t, std::uint32_t) override {
    calls.emplace_back("facility_drag");
  }
  void facility_end_drag() override { calls.emplace_back("facility_end_drag"); }
  void facility_click(float, float, Modifiers) override { calls.emplace_back("facility_click"); }
  void facility_wheel(bool down) override {
    calls.emplace_back(down ? "facility_wheel_down" : "facility_wheel_up");
  }
  void facility_request_inbox_toggle(double) override { calls.emplace_back("inbox_toggle"); }
  void facility_message_key() override { calls.emplace_back("facility_message_key"); }
  void facility_select_node() override { calls.emplace_back("facility_select_node"); }
  void facility_scroll_inbox(ScrollStep step) override {
    calls.emplace_back("inbox_" + step_name(step));
  }
  void facility_focus_next() override { calls.emplace_back("facility_focus_next"); }
  void facility_focus_previous() override { calls.emplace_back("facility_focus_previous"); }

  [[nodiscard]] bool unlock_showing() const override { return unlock; }
  [[nodiscard]] double unlock_shown_at() const override { return shown_at; }
  [[nodiscard]] bool unlock_scanning() const override { return scanning; }
  void unlock_hover(float, float, Modifiers) override { calls.emplace_back("unlock_hover"); }
  void unlock_click(float, float, Modifiers) override { calls.emplace_back("unlock_click"); }
  void unlock_pointer(float, float) override { calls.emplace_back("unlock_pointer"); }
  void unlock_continue() override { calls.emplace_back("unlock_continue"); }

  [[nodiscard]] ReferenceTab reference_tab() const override { return tab; }
  void set_reference_tab(ReferenceTab to) override { tab = to; }
  void reference_hover(float, float, Modifiers) override { calls.emplace_back("reference_hover"); }
  void reference_press(float, float, std::uint32_t, std::uint32_t) override {
    calls.emplace_back("reference_press");
  }
  void reference_move(float, float, std::uint32_t, std::uint32_t) override {
    calls.emplace_back("reference_move");
  }
  void reference_release() override { calls.emplace_back("reference_release"); }
  void reference_click(float, float, Modifiers) override { calls.emplace_back("reference_click"); }
  void reference_scroll(ScrollStep step) override {
    calls.emplace_back("reference_" + step_name(step));
  }

 private:
  static std::string step_name(ScrollStep step) {
    switch (step) {
      case ScrollStep::LineUp:
        return "line_up";
      case ScrollStep::LineDown:
        return "line_down";
      case ScrollStep::PageUp:
        return "page_up";
      case ScrollStep::PageDown:
        return "page_down";
    }
    return "?";
  }
};

// Two levels of two normal stages each, the second with a dark stage too.
inline constexpr std::string_view k_input_levels =
    "#!next id{a001} name{Twice} api{robo_forward()}\n"
    "x\ns\n#!variant\nx\ns\n"
    "#!next id{a002} name{Twice And Dark} api{robo_forward()}\n"
    "x\ns\n#!variant\nx\ns\n#!variant dark\nx\ns\n";

// A 1920 x 1080 game past its title screen, laid out by the shipped style, on the first level of
// k_input_levels with the robot's entry focused.
inline State playing_state() {
  State state = State::create(1920, 1080, true);
  auto levels = world::parse_levels(k_input_levels);
  if (!levels) throw std::runtime_error(levels.error().message);
  state.world->set_levels(std::move(*levels), state.width, state.height);
  progress::Profiles settings;
  settings.profiles.push_back(progress::Progress::create());
  state.profiles = compute::common::ComputeOnlyBoxed<progress::Profiles>(std::move(settings));
  state.switch_level(0.0);
  state.ui_scale = 1.0F;
  state.apply_style();
  state.title->showing = false;
  state.code_inputs().focus = robo_api::CodeableKind::Robot;
  return state;
}

// The input handlers over one state and fake, with the time set by the test.
struct InputDriver {
  InputDriver(State& played, RecordingScreens& fake) : state(played), screens(fake) {}

  State& state;
  RecordingScreens& screens;
  compute::common::MemoryClipboard clipboard;
  MouseState mouse;
  HeldKeys held;
  Modifiers modifiers;
  InputInstant now = std::chrono::seconds(100);

  void send(const compute::common::WindowEvent& event) {
    handle_keyboard_input(held, state, screens, clipboard, event, modifiers, now);
    handle_mouse_input(mouse, state, screens, event, modifiers, now);
  }
  void move(double x, double y) { send(compute::common::CursorMoved{x, y}); }
  void left(compute::common::ButtonState button_state) {
    send(compute::common::MouseInput{compute::common::MouseButton::Left, button_state});
  }
  void down() { left(compute::common::ButtonState::Pressed); }
  void up() { left(compute::common::ButtonState::Released); }
  void key(VirtualKey pressed) { send(compute::common::KeyboardInput{pressed}); }
  void key_up(VirtualKey released) {
    send(compute::common::KeyboardInput{released, compute::common::ButtonState::Released});
  }
  // A key pressed and released.
  void tap(VirtualKey pressed) {
    key(pressed);
    key_up(pressed);
  }
  void type(char32_t c) { send(compute::common::ReceivedCharacter{c}); }
  [[nodiscard]] double seconds() const { return std::chrono::duration<double>(now).count(); }
};

}  // namespace tessarine::compute::input::test_support
