// The output seam: whatever pulls the mixer's frames. The game's device pulls them on the
// system's audio thread; ManualOutput lets tests and tools pull them on their own thread.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <vector>

#include "tessarine_audio/mixer.hpp"
#include "tessarine_audio/source.hpp"

namespace tessarine::audio {

// An open output and the mixer it plays. Closing it (destroying it) stops the sound; handles of
// its sinks stay valid and play nothing.
class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  virtual ~Output() = default;

  // The mixer whose frames the output plays.
  [[nodiscard]] virtual Mixer& mixer() = 0;

  // A new sink on the output; refused when the mixer plays its limit.
  [[nodiscard]] std::expected<SinkHandle, AudioError> new_sink() { return mixer().add_sink(); }
};

// Opens an output; the game's opens the system's default device.
using OutputOpener = std::function<std::expected<std::unique_ptr<Output>, AudioError>()>;

// An output nobody plays: frames come out only when `pull` asks for them.
class ManualOutput final : public Output {
 public:
  [[nodiscard]] Mixer& mixer() override { return mixer_; }

  // Mixes the next `frames` frames (interleaved stereo).
  [[nodiscard]] std::vector<float> pull(std::size_t frames);

 private:
  Mixer mixer_;
};

}  // namespace tessarine::audio
