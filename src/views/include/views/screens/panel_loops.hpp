// The notice panel's two looping sounds: the decoding loop while text is still coded and the
// fade-in loop while a picture, code block or demo fades in. Each plays from its beginning when
// its flag turns on, keeps playing while it stays on, and stops at once when it turns off,
// during the scan and when the panel closes. The view only follows the flags and asks the game's
// sound to start and stop the loops (one-way requests); the compute thread plays them. Main
// thread.
#pragma once

#include <set>

#include "tessarine_compute/reference/unlock_panel.hpp"
#include "tessarine_compute/sound/cue_requests.hpp"

namespace tessarine::views::screens {

// The loops asked for, by which ones are on.
class PanelLoops {
 public:
  using Loop = compute::sound::PanelLoop;

  // Stops every loop that is on (the panel closed).
  void stop_all(const compute::sound::CueRequests& requests);
  // Follows one frame's outcome of the panel: the scan stops both loops; a reveal starts the
  // loop of each set flag that is not on and stops the loop of each clear flag that is.
  void follow(const compute::reference::UnlockPanelOutcome& outcome,
              const compute::sound::CueRequests& requests);

  // Whether the loop was asked to play and not to stop since.
  [[nodiscard]] bool playing(Loop loop) const { return on_.contains(loop); }

 private:
  void keep(Loop loop, bool on, const compute::sound::CueRequests& requests);

  std::set<Loop> on_;
};

}  // namespace tessarine::views::screens
