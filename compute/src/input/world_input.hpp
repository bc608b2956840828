// The world screen's input, as the router hands it over: the pointer calls, the key presses and
// the typed characters that reach the code panel, the reference panel over the world and the
// world's buttons. The screens that cover the world have their handlers beside the router's
// switch (route.cpp). Compute thread.
#pragma once

#include "input/route.hpp"
#include "tessarine_compute/state.hpp"

namespace tessarine::compute::input {

// What a screen's handler reaches: the game state, whose records hold every screen; each
// screen's handler takes the three kinds of event.
struct ScreenInput {
  State& state;
};

// The world screen: the code panel, the reference panel over the world and the world's buttons.
struct WorldInput : ScreenInput {
  void operator()(const PointerCall& call) const;
  void operator()(const KeyPress& press) const;
  void operator()(const TypedChar& typed) const;
};

// The part of the world screen a pointer at window GL x is over.
[[nodiscard]] WorldPart world_part(const State& state, float x);

}  // namespace tessarine::compute::input
