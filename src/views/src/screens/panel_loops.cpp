// The notice panel's looping sounds, asked of the game's sound. Main thread.
#include "views/screens/panel_loops.hpp"

namespace tessarine::views::screens {

// Posts one stop for each loop in on_, then empties it, so a second call posts nothing.
void PanelLoops::stop_all(const compute::sound::CueRequests& requests) {
  for (const Loop loop : on_) requests.post(compute::sound::StopLoop{loop});
  on_.clear();
}

// A running scan silences both loops; otherwise each follows its own flag, and this may be called
// every frame.
void PanelLoops::follow(const compute::reference::UnlockPanelOutcome& outcome,
                        const compute::sound::CueRequests& requests) {
  if (outcome.scanning) {
    stop_all(requests);
    return;
  }
  keep(Loop::Decoding, outcome.decoding, requests);
  keep(Loop::FadeIn, outcome.fading_in, requests);
}

// on_ records what was last requested, so a request goes out only when the state changes.
void PanelLoops::keep(Loop loop, bool on, const compute::sound::CueRequests& requests) {
  if (on == on_.contains(loop)) return;
  if (on) {
    on_.insert(loop);
    requests.post(compute::sound::StartLoop{loop});
  } else {
    on_.erase(loop);
    requests.post(compute::sound::StopLoop{loop});
  }
}

}  // namespace tessarine::views::screens
