// The notice panel's looping sounds. Main thread.
#include "views/screens/panel_loops.hpp"

#include <utility>

namespace tessarine::views::screens {

void PanelLoops::set_volume(float volume) {
  for (auto& [key, sink] : sinks_) sink.set_volume(volume);
}

void PanelLoops::follow(const compute::reference::UnlockPanelOutcome& outcome, const Start& start) {
  if (outcome.scanning) {
    sinks_.clear();
    return;
  }
  keep(k_decoding_loop, outcome.decoding, start);
  keep(k_fade_in_loop, outcome.fading_in, start);
}

const audio::SinkHandle* PanelLoops::sink(std::uint8_t key) const {
  const auto found = sinks_.find(key);
  return found == sinks_.end() ? nullptr : &found->second;
}

void PanelLoops::keep(std::uint8_t key, bool on, const Start& start) {
  if (!on) {
    sinks_.erase(key);
    return;
  }
  if (sinks_.contains(key) || !start) return;
  if (std::optional<audio::SinkHandle> sink = start(key)) {
    sinks_.insert_or_assign(key, std::move(*sink));
  }
}

}  // namespace tessarine::views::screens
