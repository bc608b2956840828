// The notice panel's two looping sounds: the decoding loop while text is still coded and the
// fade-in loop while a picture, code block or demo fades in. Each plays from its beginning when
// its flag turns on, keeps playing while it stays on, and stops at once when it turns off,
// during the scan and when the panel closes. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "tessarine_audio/mixer.hpp"
#include "tessarine_compute/reference/unlock_panel.hpp"

namespace tessarine::views::screens {

// The loops' keys.
inline constexpr std::uint8_t k_decoding_loop = 0;
inline constexpr std::uint8_t k_fade_in_loop = 1;

// The playing loops by key.
class PanelLoops {
 public:
  // Starts the loop of a key; none when no sink could be made (it is tried again next frame).
  using Start = std::function<std::optional<audio::SinkHandle>(std::uint8_t key)>;

  // Every playing loop takes the sound volume.
  void set_volume(float volume);
  // Stops both loops (the panel closed).
  void stop_all() { sinks_.clear(); }
  // Follows one frame's outcome of the panel: the scan stops both loops; a reveal starts the
  // loop of each set flag that is not playing and stops the loop of each clear flag.
  void follow(const compute::reference::UnlockPanelOutcome& outcome, const Start& start);

  // Whether the loop of `key` plays.
  [[nodiscard]] bool playing(std::uint8_t key) const { return sinks_.contains(key); }
  // The sink of a playing loop, for checks.
  [[nodiscard]] const audio::SinkHandle* sink(std::uint8_t key) const;

 private:
  void keep(std::uint8_t key, bool on, const Start& start);

  std::map<std::uint8_t, audio::SinkHandle> sinks_;
};

}  // namespace tessarine::views::screens
