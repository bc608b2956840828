// The tutorial overlay on screen, kept apart from the overlay rules so that the game state can
// hold it without the world's and the editor's headers. Any thread: a plain value.
#pragma once

#include <limits>
#include <string>

#include "tessarine_compute/progress/overlay.hpp"

namespace tessarine::compute::overlay {

// The overlay kinds, in priority order; the profile saves them under these names.
using TutorialOverlay = progress::Overlay;

// The overlay on screen, with when and on which level it appeared.
struct CurrentOverlay {
  TutorialOverlay kind = TutorialOverlay::TypeHere;
  double since = 0.0;  // seconds since the process start instant
  std::string level_id;
  bool restored = false;  // read from the save and not through a turn yet

  friend bool operator==(const CurrentOverlay&, const CurrentOverlay&) = default;
};

// How long a hint takes to fade in or out, seconds.
inline constexpr double k_hint_fade_seconds = 0.666;

// The overlay whose arrow reaches a button of the editor's bar from below, on screen or fading
// out, and until when.
struct BarLaneHold {
  TutorialOverlay kind = TutorialOverlay::TypeHere;
  // Seconds since the process start instant it has faded out at; infinite while it shows.
  double until = std::numeric_limits<double>::infinity();

  friend bool operator==(const BarLaneHold&, const BarLaneHold&) = default;
};

}  // namespace tessarine::compute::overlay
