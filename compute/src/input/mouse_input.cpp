// The pointer's events: the pan, the click and double click by distance and time, and the semantic
// calls handed to the router. Compute thread.
#include "input/mouse_input.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "input/route.hpp"
#include "input/screen_gates.hpp"
#include "input/world_input.hpp"
#include "tessarine_compute/world/camera.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/rect.hpp"

namespace tessarine::compute::input {

namespace {

using compute::common::Modifiers;

double seconds_of(InputInstant instant) {
  return std::chrono::duration<double>(instant).count();
}

// A semantic pointer call of `kind` at window GL (x, y) in a window of width × height.
PointerCall pointer_call(PointerCall::Kind kind, float x, float y, std::uint32_t width,
                         std::uint32_t height, Modifiers modifiers, double now) {
  return {.kind = kind,
          .x = x,
          .y = y,
          .width = width,
          .height = height,
          .modifiers = modifiers,
          .now = now};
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

// Whether the menu button takes the pointer: on every screen but the credits, which hide it.
bool menu_button_shown(const State& state) {
  return state.screens_in_front().screen() != FrontScreen::Credits;
}

// The camera follows a drag that began over the world while the level is open to play.
void pan(const MouseState& mouse, State& state, WindowPixel to) {
  if (!mouse.pressed) return;
  const ScreensInFront front = state.screens_in_front();
  // The credits cover the world: a drag over them moves nothing behind them.
  if (front.screen() == FrontScreen::Credits) return;
  world::DragInput input;
  input.press = narrow(*mouse.pressed);
  input.previous = narrow(mouse.pointer);
  input.current = narrow(to);
  input.world_screen = !front.menu_open();
  input.outcome_known = state.level_open();
  input.unlock_scan_finished = !front.unread_notices;
  if (const auto centre = state.zoomer->drag_centre(state.camera_view(), state.level(), input,
                                                    drag_bounds(state))) {
    state.camera_x = centre->x;
    state.camera_y = centre->y;
  }
}

// The pointer's events go to `target` from now on; the screen they went to before loses its
// hovers.
void hover_moves_to(MouseState& mouse, State& state, PointerTarget target, double now) {
  if (mouse.hovered && *mouse.hovered != target) {
    route_to(mouse.hovered->screen, state,
             PointerCall{.kind = PointerCall::Kind::Leave, .now = now});
  }
  mouse.hovered = target;
}

void moved(MouseState& mouse, State& state, WindowPixel to, Modifiers modifiers, double now) {
  pan(mouse, state, to);
  if (to == mouse.pointer) return;
  mouse.pointer = to;
  const world::Vec2 at = to_gl(state, to);
  hover_moves_to(mouse, state, pointer_target(state, at.x), now);
  hover(state, at.x, at.y, modifiers, now);
  drag(state, at.x, at.y, state.width, state.height, modifiers, now);
}

// One wheel step goes to the screen in front, at the pointer; a touchpad's pixel steps do not
// count.
void wheel(const MouseState& mouse, State& state, const compute::common::MouseWheel& turned,
           double now) {
  state.last_wheel_time = now;
  const std::optional<bool> down = world::wheel_zoom_out(turned);
  if (!down) return;
  const world::Vec2 at = to_gl(state, mouse.pointer);
  route(state, PointerCall{.kind = PointerCall::Kind::Wheel,
                           .x = at.x,
                           .y = at.y,
                           .width = state.width,
                           .height = state.height,
                           .now = now,
                           .down = *down});
}

void pressed(MouseState& mouse, State& state, Modifiers modifiers, double now) {
  if (state.splash_until && !splash_fading_in(state, now)) {
    // The press only skips the splash: it starts its fade-out and goes no further.
    state.splash_until = now + state.style.splash_fade_s;
    return;
  }
  mouse.pressed = mouse.pointer;
  state.zoomer->on_press(state.camera_view(), state.level(), static_cast<float>(mouse.pointer.x));
  const world::Vec2 at = to_gl(state, mouse.pointer);
  press(state, at.x, at.y, state.width, state.height, modifiers, now);
  state.last_click_time = now;
}

void released(MouseState& mouse, State& state, Modifiers modifiers, InputInstant now) {
  const std::optional<WindowPixel> from = std::exchange(mouse.pressed, std::nullopt);
  if (!from) return;
  const double distance = click_distance(state);
  release(state);
  if (std::fabs(mouse.pointer.x - from->x) > distance ||
      std::fabs(mouse.pointer.y - from->y) > distance) {
    return;
  }
  const world::Vec2 at = to_gl(state, mouse.pointer);
  if (now - mouse.last_click < k_double_click_time &&
      std::fabs(mouse.last_click_position.x - from->x) <= distance &&
      std::fabs(mouse.last_click_position.y - from->y) <= distance) {
    double_click(state, at.x, at.y, state.width, state.height, modifiers, seconds_of(now));
  }
  click(state, at.x, at.y, state.width, state.height, modifiers, seconds_of(now));
  mouse.last_click_position = *from;
  mouse.last_click = now;
}

}  // namespace

void handle_mouse_input(MouseState& mouse, State& state, const compute::common::WindowEvent& event,
                        Modifiers modifiers, InputInstant now) {
  if (!state.has_size()) return;
  if (const auto* cursor = std::get_if<compute::common::CursorMoved>(&event)) {
    moved(mouse, state, {cursor->x, cursor->y}, modifiers, seconds_of(now));
  } else if (const auto* turned = std::get_if<compute::common::MouseWheel>(&event)) {
    wheel(mouse, state, *turned, seconds_of(now));
  } else if (const auto* button = std::get_if<compute::common::MouseInput>(&event)) {
    const bool left = button->button == compute::common::MouseButton::Left;
    if (button->state == compute::common::ButtonState::Pressed) {
      if (left) {
        pressed(mouse, state, modifiers, seconds_of(now));
      } else {
        state.last_click_time = seconds_of(now);
      }
    } else if (left) {
      released(mouse, state, modifiers, now);
    }
  }
}

void follow_front_screen(MouseState& mouse, State& state, double now) {
  if (!state.has_size()) return;
  hover_moves_to(mouse, state, pointer_target(state, to_gl(state, mouse.pointer).x), now);
}

PointerTarget pointer_target(const State& state, float x) {
  const FrontScreen screen = state.screens_in_front().screen();
  if (screen != FrontScreen::World) return {screen};
  return {screen, world_part(state, x)};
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
  return {static_cast<float>(common::gl_x(pixel.x, state.width)),
          static_cast<float>(common::gl_y(pixel.y, state.height))};
}

void hover(State& state, float x, float y, Modifiers modifiers, double now) {
  // Under the credits the button is let go of, as any hover under a screen that covers it.
  const bool button = menu_button_shown(state);
  state.menu_button.on_hover(button ? x : k_off_window, button ? y : k_off_window, modifiers.bits);
  route(state,
        pointer_call(PointerCall::Kind::Hover, x, y, state.width, state.height, modifiers, now));
}

void press(State& state, float x, float y, std::uint32_t width, std::uint32_t height,
           Modifiers modifiers, double now) {
  route(state, pointer_call(PointerCall::Kind::Press, x, y, width, height, modifiers, now));
}

void drag(State& state, float x, float y, std::uint32_t width, std::uint32_t height,
          Modifiers modifiers, double now) {
  state.last_pointer = {x, y};
  state.last_pointer_window = {width, height};
  route(state, pointer_call(PointerCall::Kind::Drag, x, y, width, height, modifiers, now));
}

void release(State& state) {
  route(state,
        PointerCall{
            .kind = PointerCall::Kind::Release, .width = state.width, .height = state.height});
}

void double_click(State& state, float x, float y, std::uint32_t width, std::uint32_t height,
                  Modifiers modifiers, double now) {
  route(state, pointer_call(PointerCall::Kind::DoubleClick, x, y, width, height, modifiers, now));
}

void click(State& state, float x, float y, std::uint32_t width, std::uint32_t height,
           Modifiers modifiers, double now) {
  if (menu_button_shown(state) && state.menu_button.click(x, y, modifiers.bits)) return;
  route(state, pointer_call(PointerCall::Kind::Click, x, y, width, height, modifiers, now));
}

}  // namespace tessarine::compute::input
