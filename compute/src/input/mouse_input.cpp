// The pointer's events and the routing of its semantic calls. Compute thread.
#include "input/mouse_input.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "codeinput/code_inputs.hpp"
#include "input/screen_gates.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/camera.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::compute::input {

namespace {

using compute::common::Modifiers;

double seconds_of(InputInstant instant) {
  return std::chrono::duration<double>(instant).count();
}

// The rectangle the camera centre may be dragged within: the world's view bounds of the
// current level at the camera's zoom.
world::CentreBounds drag_bounds(const State& state) {
  const world::ViewBounds bounds =
      state.world->view_bounds(state.code_panel_edge, static_cast<float>(state.width),
                               static_cast<float>(state.height), state.zoom);
  return {{bounds.min_x, bounds.min_y}, {bounds.max_x, bounds.max_y}};
}

world::Vec2 narrow(WindowPixel pixel) {
  return {static_cast<float>(pixel.x), static_cast<float>(pixel.y)};
}

// The camera follows a drag that began over the world while the level is open to play.
void pan(const MouseState& mouse, State& state, WindowPixel to) {
  if (!mouse.pressed) return;
  world::DragInput input;
  input.press = narrow(*mouse.pressed);
  input.previous = narrow(mouse.pointer);
  input.current = narrow(to);
  input.world_screen = state.menus.screen == MenuScreen::World;
  input.outcome_known = level_open(state);
  input.unlock_scan_finished = !state.front.unread_notices;
  if (const auto centre = state.zoomer->drag_centre(state.camera_view(), state.level(), input,
                                                    drag_bounds(state))) {
    state.camera_x = centre->x;
    state.camera_y = centre->y;
  }
}

// A point off the window: every hover test misses it.
constexpr world::Vec2 k_off_window{-2.0F, -2.0F};

// The pointer's hovers go to `part` from now on; the part it hovered before loses its own.
void hover_moves_to(MouseState& mouse, State& state, FrontScreens& screens, PointerScreen part) {
  if (mouse.hovered_screen && *mouse.hovered_screen != part) {
    leave(state, screens, *mouse.hovered_screen);
  }
  mouse.hovered_screen = part;
}

void moved(MouseState& mouse, State& state, FrontScreens& screens, WindowPixel to,
           Modifiers modifiers) {
  pan(mouse, state, to);
  if (to == mouse.pointer) return;
  mouse.pointer = to;
  const world::Vec2 at = to_gl(state, to);
  hover_moves_to(mouse, state, screens, pointer_screen(state, at.x));
  hover(state, screens, at.x, at.y, modifiers);
  drag(state, screens, at.x, at.y, state.width, state.height, modifiers);
}

// The world screen's buttons: every stage button, the two speed buttons, the stopped-reset
// button and the exit-level button.
void hover_world_buttons(world::World& world, float x, float y, std::uint32_t modifiers) {
  for (common::Button& stage : world.variant_select.buttons) stage.on_hover(x, y, modifiers);
  world.speed_switch.slower.on_hover(x, y, modifiers);
  world.speed_switch.faster.on_hover(x, y, modifiers);
  world.stopped_reset_button.on_hover(x, y, modifiers);
  world.exit_level_button.on_hover(x, y, modifiers);
}

// One wheel step goes to the facility, the code entry under the pointer, the open reference or
// the camera; menus never take it.
void wheel(const MouseState& mouse, State& state, FrontScreens& screens,
           const compute::common::MouseWheel& turned, double now) {
  state.last_wheel_time = now;
  const std::optional<bool> down = world::wheel_zoom_out(turned);
  if (!down || menu_open(state)) return;
  if (state.front.facility) {
    screens.facility_wheel(*down);
    return;
  }
  if (state.front.unread_notices || state.front.ending || credits_running(state)) return;
  const world::Vec2 at = to_gl(state, mouse.pointer);
  if (over_code_panel(state, at.x)) {
    codeinput::CodeInputs& panel = state.code_inputs();
    if (*down) {
      panel.scroll_down(at.x, at.y);
    } else {
      panel.scroll_up(at.x, at.y);
    }
  } else if (state.front.reference_tab != ReferenceTab::Closed) {
    screens.reference_scroll(*down ? ScrollStep::LineDown : ScrollStep::LineUp);
  } else if (level_open(state)) {
    state.zoomer->wheel_zoom(state.camera_view(), state.level(), *down, at, now);
  }
}

void pressed(MouseState& mouse, State& state, FrontScreens& screens, Modifiers modifiers,
             double now) {
  if (state.splash_until && !splash_fading_in(state, now)) {
    // The press only skips the splash: it starts its fade-out and goes no further.
    state.splash_until = now + state.style.splash_fade_s;
    return;
  }
  mouse.pressed = mouse.pointer;
  state.zoomer->on_press(state.camera_view(), state.level(), static_cast<float>(mouse.pointer.x));
  const world::Vec2 at = to_gl(state, mouse.pointer);
  press(state, screens, at.x, at.y, state.width, state.height, modifiers);
  state.last_click_time = now;
}

void released(MouseState& mouse, State& state, FrontScreens& screens, Modifiers modifiers,
              InputInstant now) {
  const std::optional<WindowPixel> from = std::exchange(mouse.pressed, std::nullopt);
  if (!from) return;
  const double distance = click_distance(state);
  release(state, screens);
  if (std::fabs(mouse.pointer.x - from->x) > distance ||
      std::fabs(mouse.pointer.y - from->y) > distance) {
    return;
  }
  const world::Vec2 at = to_gl(state, mouse.pointer);
  if (now - mouse.last_click < k_double_click_time &&
      std::fabs(mouse.last_click_position.x - from->x) <= distance &&
      std::fabs(mouse.last_click_position.y - from->y) <= distance) {
    double_click(state, screens, at.x, at.y, state.width, state.height, modifiers, seconds_of(now));
  }
  click(state, screens, at.x, at.y, state.width, state.height, modifiers);
  mouse.last_click_position = *from;
  mouse.last_click = now;
}

// The text entry the panel's focus names, if there is one.
codeinput::TextEntry* focused_text(State& state) {
  codeinput::CodeInputs& panel = state.code_inputs();
  if (!panel.focus) return nullptr;
  const auto found = panel.entries.find(*panel.focus);
  return found == panel.entries.end() ? nullptr : &found->second.text;
}

}  // namespace

void handle_mouse_input(MouseState& mouse, State& state, FrontScreens& screens,
                        const compute::common::WindowEvent& event, Modifiers modifiers,
                        InputInstant now) {
  if (!state.has_size()) return;
  if (const auto* cursor = std::get_if<compute::common::CursorMoved>(&event)) {
    moved(mouse, state, screens, {cursor->x, cursor->y}, modifiers);
  } else if (const auto* turned = std::get_if<compute::common::MouseWheel>(&event)) {
    wheel(mouse, state, screens, *turned, seconds_of(now));
  } else if (const auto* button = std::get_if<compute::common::MouseInput>(&event)) {
    const bool left = button->button == compute::common::MouseButton::Left;
    if (button->state == compute::common::ButtonState::Pressed) {
      if (left) {
        pressed(mouse, state, screens, modifiers, seconds_of(now));
      } else {
        state.last_click_time = seconds_of(now);
      }
    } else if (left) {
      released(mouse, state, screens, modifiers, now);
    }
  }
}

void follow_front_screen(MouseState& mouse, State& state, FrontScreens& screens) {
  if (!state.has_size()) return;
  state.refresh_front();
  hover_moves_to(mouse, state, screens, pointer_screen(state, to_gl(state, mouse.pointer).x));
}

PointerScreen pointer_screen(const State& state, float x) {
  if (menu_open(state)) return PointerScreen::Menu;
  const ScreensInFront& front = state.front;
  if (front.ending) return PointerScreen::Vault;
  if (front.title) return PointerScreen::Title;
  if (front.facility) return PointerScreen::Facility;
  if (front.unread_notices) return PointerScreen::Unlock;
  if (over_code_panel(state, x)) return PointerScreen::CodePanel;
  if (front.reference_tab != ReferenceTab::Closed) return PointerScreen::Reference;
  return PointerScreen::World;
}

void leave(State& state, FrontScreens& screens, PointerScreen part) {
  const float x = k_off_window.x;
  const float y = k_off_window.y;
  switch (part) {
    case PointerScreen::Menu:
      // The menu may have closed already: every page lets go.
      for (std::size_t page = 0; page < common::k_menu_screen_count; ++page) {
        state.menus.page(static_cast<MenuScreen>(page)).hover(x, y, 0);
      }
      return;
    case PointerScreen::Vault:
      return screens.vault_hover(x, y, {});
    case PointerScreen::Title:
      return state.title->hover(x, y, 0);
    case PointerScreen::Facility:
      return screens.facility_hover(x, y, {});
    case PointerScreen::Unlock:
      return screens.unlock_hover(x, y, {});
    case PointerScreen::CodePanel:
      return state.code_inputs().hover(x, y, {});
    case PointerScreen::Reference:
      return;  // nothing of the panel lights under the pointer
    case PointerScreen::World:
      return hover_world_buttons(*state.world, x, y, 0);
  }
}

double click_distance(const State& state) {
  const double side = std::min(state.width, state.height);
  return std::round(std::max(1.0, side * (static_cast<double>(state.ui_scale) *
                                          static_cast<double>(state.style.click_distance))));
}

bool splash_fading_in(const State& state, double now) {
  if (!state.splash_until) return false;
  return state.style.splash_fade_s > state.style.splash_s + now - *state.splash_until;
}

world::Vec2 to_gl(const State& state, WindowPixel pixel) {
  return {static_cast<float>(2.0 * pixel.x / state.width - 1.0),
          static_cast<float>(1.0 - 2.0 * pixel.y / state.height)};
}

void hover(State& state, FrontScreens& screens, float x, float y, Modifiers modifiers) {
  state.menu_button.on_hover(x, y, modifiers.bits);
  if (menu_open(state)) {
    open_menu(state).hover(x, y, modifiers.bits);
  } else if (state.front.ending) {
    screens.vault_hover(x, y, modifiers);
  } else if (state.front.title) {
    state.title->hover(x, y, modifiers.bits);
  } else if (state.front.facility) {
    screens.facility_hover(x, y, modifiers);
  } else if (state.front.unread_notices) {
    screens.unlock_hover(x, y, modifiers);
  } else if (over_code_panel(state, x)) {
    state.code_inputs().hover(x, y, modifiers);
  } else if (state.front.reference_tab != ReferenceTab::Closed) {
    screens.reference_hover(x, y, modifiers);
  } else {
    hover_world_buttons(*state.world, x, y, modifiers.bits);
  }
}

void press(State& state, FrontScreens& screens, float x, float y, std::uint32_t width,
           std::uint32_t height, Modifiers modifiers) {
  if (credits_running(state)) return;
  if (menu_open(state)) {
    (void)open_menu(state).grab_slider(x, y, modifiers.bits);
  } else if (state.front.world_in_play()) {
    state.code_inputs().press(x, y, width, height, modifiers);
    screens.reference_press(x, y, width, height);
  } else if (state.front.facility && !state.front.company_mail && !state.front.inbox_open) {
    screens.facility_begin_drag(x, y, width, height);
  }
}

void drag(State& state, FrontScreens& screens, float x, float y, std::uint32_t width,
          std::uint32_t height, Modifiers modifiers) {
  state.last_pointer = {x, y};
  state.last_pointer_window = {width, height};
  if (credits_running(state)) return;
  if (menu_open(state)) {
    open_menu(state).drag_slider(x, y, modifiers.bits);
  } else if (state.front.facility) {
    screens.facility_drag(x, y, width, height);
  } else if (state.front.ending || state.front.title) {
    // The cutaway and the title have nothing to drag.
  } else if (state.front.unread_notices) {
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    screens.unlock_pointer((x + 1.0F) * 0.5F * w, h - (y + 1.0F) * 0.5F * h);
  } else {
    if (codeinput::TextEntry* text = focused_text(state)) text->pointer_moved(x, y, width, height);
    screens.reference_move(x, y, width, height);
  }
}

void release(State& state, FrontScreens& screens) {
  if (credits_running(state)) return;
  if (menu_open(state)) {
    open_menu(state).release_slider();
  } else if (state.front.facility) {
    screens.facility_end_drag();
  } else if (state.front.ending || state.front.title || state.front.unread_notices) {
    // Nothing of these is held.
  } else {
    if (codeinput::TextEntry* text = focused_text(state)) {
      text->drag_anchor.reset();
      text->scrollbar_drag.reset();
    }
    screens.reference_release();
  }
}

void double_click(State& state, FrontScreens& screens, float x, float y, std::uint32_t width,
                  std::uint32_t height, Modifiers modifiers, double now) {
  if (state.front.world_in_play() && !credits_running(state)) {
    state.code_inputs().click(x, y, width, height, modifiers);
  } else if (state.menus.screen == MenuScreen::World && state.front.facility &&
             state.front.inbox_open) {
    screens.facility_request_inbox_toggle(now);
  }
}

void click(State& state, FrontScreens& screens, float x, float y, std::uint32_t width,
           std::uint32_t height, Modifiers modifiers) {
  if (credits_running(state)) return;
  if (state.menu_button.click(x, y, modifiers.bits)) return;
  if (menu_open(state)) {
    open_menu(state).click(x, y, modifiers.bits);
  } else if (state.front.ending) {
    screens.vault_click(x, y, modifiers);
  } else if (state.front.title) {
    state.title->click(x, y, modifiers.bits);
  } else if (state.front.facility) {
    screens.facility_click(x, y, modifiers);
  } else if (state.front.unread_notices) {
    screens.unlock_click(x, y, modifiers);
  } else if (over_code_panel(state, x)) {
    state.code_inputs().release(x, y, width, height, modifiers);
  } else if (state.front.reference_tab == ReferenceTab::Closed) {
    state.world->handle_release(x, y, modifiers.bits);
  } else {
    screens.reference_click(x, y, modifiers);
  }
}

}  // namespace tessarine::compute::input
