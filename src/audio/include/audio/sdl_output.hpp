// The system's audio device through SDL2: the subsystem is started on the main thread for one
// run of the game, before the compute thread starts; the compute thread then opens the default
// device (48 kHz, float, stereo), whose callback pulls our mixer on SDL's audio thread.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "tessarine_audio/output.hpp"

namespace tessarine::audio {

// SDL's audio subsystem for one run. Main thread.
class AudioSession {
 public:
  // Starts the subsystem; a failure (no device, an unknown driver) is kept, not raised.
  AudioSession();
  AudioSession(const AudioSession&) = delete;
  AudioSession& operator=(const AudioSession&) = delete;
  ~AudioSession();

  // Whether the subsystem started.
  [[nodiscard]] bool ready() const { return ready_; }
  // Why it did not.
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  bool ready_ = false;
  std::string error_;
};

// Opens the default device and starts pulling a new mixer. Any thread, once the session is
// ready.
[[nodiscard]] std::expected<std::unique_ptr<Output>, AudioError> open_sdl_output();

// The opener the compute thread is handed: the device, or the session's failure when the
// subsystem did not start. The session must outlive the compute thread.
[[nodiscard]] OutputOpener sdl_output_opener(const AudioSession& session);

}  // namespace tessarine::audio
