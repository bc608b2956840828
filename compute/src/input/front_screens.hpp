// The screens the input handlers route to besides the menus, the title, the editor panel and the
// world: the credits' end. Which of
// them is in front the router reads from the state's one answer to what is in front
// (`State::screens_in_front`); what the handlers do to them goes through this interface, so the
// routing stays one piece of code however those records are held; the game binds it to its
// records, tests to a recording fake. Compute thread.
#pragma once

#include <cstdint>

#include "tessarine_compute/screens_in_front.hpp"
#include "tessarine_compute_common/input_event.hpp"

namespace tessarine::compute::input {

// One keyboard step through a scrolled text: a line or a page, up or down.
using common::ScrollStep;

// The part of the world screen under the pointer: the code panel, the open reference panel over
// the world, or the world with its buttons.
enum class WorldPart : std::uint8_t { CodePanel, Reference, Buttons };

// Where the pointer's events go: the screen in front and, on the world screen, the part of it
// under the pointer (`Buttons` on every other screen).
struct PointerTarget {
  FrontScreen screen = FrontScreen::World;
  WorldPart part = WorldPart::Buttons;

  friend bool operator==(const PointerTarget&, const PointerTarget&) = default;
};

// The questions and operations of the screens in front of the world. Positions are window GL
// coordinates, sizes the window's pixels, times seconds since the process start instant.
class FrontScreens {
 public:
  FrontScreens() = default;
  FrontScreens(const FrontScreens&) = delete;
  FrontScreens& operator=(const FrontScreens&) = delete;
  virtual ~FrontScreens() = default;

  // --- Credits --------------------------------------------------------------------------
  // The credits have just been ended early (their time is already up): what follows is what
  // follows when they run out by themselves, at `now`.
  virtual void credits_ended(double now) = 0;
};

}  // namespace tessarine::compute::input
