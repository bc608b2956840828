// The pointer as it moves the world: the wheel zooms the camera over the world area, a left
// press there stops a gliding camera, a drag pans it, and a left click within the click distance
// of its press reaches the world screen's buttons. Compute thread, called by the compute loop for
// every window event.
#pragma once

#include <optional>

#include "tessarine_compute/state.hpp"
#include "tessarine_compute/world/tile.hpp"
#include "tessarine_compute_common/input_event.hpp"

namespace tessarine::compute::input {

// The pointer as the compute loop keeps it between events.
struct MouseState {
  std::optional<world::Vec2> pressed;  // pixels, where the left button went down; empty while up
  world::Vec2 pointer;                 // pixels from the client area's top left
};

// Takes one window event; `now` is seconds since the start instant. Events other than pointer
// moves, the wheel and the left button change nothing.
void handle_mouse_input(MouseState& mouse, State& state, const compute::common::WindowEvent& event,
                        double now);

}  // namespace tessarine::compute::input
