// Pointer events that move the camera or press the world's buttons. Compute thread.
#include "input/camera_input.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "tessarine_compute/world/camera.hpp"

namespace tessarine::compute::input {

namespace {

// A pixel position in window coordinates: x rightwards and y upwards, each -1 to 1.
world::Vec2 to_window(const State& state, world::Vec2 pixel) {
  return {static_cast<float>(2.0 * pixel.x / state.width - 1.0),
          static_cast<float>(1.0 - 2.0 * pixel.y / state.height)};
}

// Whether the world screen is in front, so the camera may move.
bool world_in_front(const State& state) {
  return state.menus.screen == MenuScreen::World;
}

bool outcome_known(const State& state) {
  return state.world.current_outcome(world_in_front(state)).has_value();
}

// The rectangle the camera centre may be dragged within: the world's view bounds of the
// current level at the camera's zoom.
world::CentreBounds drag_bounds(const State& state) {
  const world::ViewBounds bounds =
      state.world.view_bounds(state.code_panel_edge, static_cast<float>(state.width),
                              static_cast<float>(state.height), state.zoom);
  return {{bounds.min_x, bounds.min_y}, {bounds.max_x, bounds.max_y}};
}

// How far a release may lie from its press and still be a click, in pixels.
double click_distance(const State& state) {
  const double side = std::min(state.width, state.height);
  return std::round(std::max(1.0, side * (static_cast<double>(state.ui_scale) *
                                          static_cast<double>(state.style.click_distance))));
}

void moved(MouseState& mouse, State& state, world::Vec2 to) {
  if (mouse.pressed) {
    world::DragInput drag;
    drag.press = *mouse.pressed;
    drag.previous = mouse.pointer;
    drag.current = to;
    drag.world_screen = world_in_front(state);
    drag.outcome_known = outcome_known(state);
    if (const auto centre = state.zoomer->drag_centre(state.camera_view(), state.level(), drag,
                                                      drag_bounds(state))) {
      state.camera_x = centre->x;
      state.camera_y = centre->y;
    }
  }
  mouse.pointer = to;
}

void wheel(const MouseState& mouse, State& state, const compute::common::MouseWheel& turned,
           double now) {
  const std::optional<bool> zoom_out = world::wheel_zoom_out(turned);
  if (!zoom_out) return;
  const world::Vec2 cursor = to_window(state, mouse.pointer);
  world::WheelGate gate;
  gate.world_screen = world_in_front(state);
  gate.outcome_known = outcome_known(state);
  gate.code_panel_fraction = state.code_panel_edge;
  // Scrolling the code entries and the reference panel is theirs to do.
  if (world::wheel_target(gate, cursor.x) != world::WheelTarget::CameraZoom) return;
  state.zoomer->wheel_zoom(state.camera_view(), state.level(), *zoom_out, cursor, now);
}

void released(MouseState& mouse, State& state) {
  const std::optional<world::Vec2> pressed = std::exchange(mouse.pressed, std::nullopt);
  if (!pressed) return;
  const double distance = click_distance(state);
  if (std::fabs(mouse.pointer.x - pressed->x) > distance ||
      std::fabs(mouse.pointer.y - pressed->y) > distance) {
    return;
  }
  const world::Vec2 at = to_window(state, mouse.pointer);
  if (!world_in_front(state) || (1.0F + at.x) / 2.0F <= state.code_panel_edge) return;
  state.world.handle_release(at.x, at.y, state.modifiers.bits);
}

}  // namespace

void handle_mouse_input(MouseState& mouse, State& state, const compute::common::WindowEvent& event,
                        double now) {
  if (!state.has_size()) return;
  if (const auto* cursor = std::get_if<compute::common::CursorMoved>(&event)) {
    moved(mouse, state, {static_cast<float>(cursor->x), static_cast<float>(cursor->y)});
  } else if (const auto* turned = std::get_if<compute::common::MouseWheel>(&event)) {
    wheel(mouse, state, *turned, now);
  } else if (const auto* button = std::get_if<compute::common::MouseInput>(&event)) {
    if (button->button != compute::common::MouseButton::Left) return;
    if (button->state == compute::common::ButtonState::Pressed) {
      mouse.pressed = mouse.pointer;
      state.zoomer->on_press(state.camera_view(), state.level(), mouse.pointer.x);
    } else {
      released(mouse, state);
    }
  }
}

}  // namespace tessarine::compute::input
