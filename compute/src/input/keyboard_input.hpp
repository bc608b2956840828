// The keyboard: a few global keys (mute, Escape, the debug text) on every screen; every other key
// and every typed character goes through the one router to the screen in front (route.hpp), whose
// handler holds its key map, the world screen's with the hand-over to the code editor. Many
// shortcuts mark an on-screen button clicked, exactly as a pointer click would, and leave the
// action to the button's owner. Compute thread, called by the compute loop for every window event
// before the pointer handler.
#pragma once

#include <unordered_set>

#include "input/mouse_input.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute_common/clipboard.hpp"
#include "tessarine_compute_common/input_event.hpp"

namespace tessarine::compute::input {

// The keys held down, as their presses and releases arrived; bindings that act once per press
// ignore the system's repeats of a key in this set. Owned by the compute loop.
using HeldKeys = std::unordered_set<compute::common::VirtualKey>;

// Takes one window event with the modifiers the loop last received; `now` is the current time.
// Only keys, typed characters and the focus change are looked at. A lost focus forgets every
// held key, since their releases go to another window.
void handle_keyboard_input(HeldKeys& held, State& state, compute::common::Clipboard& clipboard,
                           const compute::common::WindowEvent& event,
                           compute::common::Modifiers modifiers, InputInstant now);

}  // namespace tessarine::compute::input
