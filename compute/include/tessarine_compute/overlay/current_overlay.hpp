// The tutorial overlay on screen, kept apart from the overlay rules so that the game state can
// hold it without the world's and the editor's headers. Any thread: a plain value.
#pragma once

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

  friend bool operator==(const CurrentOverlay&, const CurrentOverlay&) = default;
};

}  // namespace tessarine::compute::overlay
