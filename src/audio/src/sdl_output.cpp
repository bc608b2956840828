// The SDL2 audio device. The session runs on the main thread; the device is opened on the
// compute thread, and its callback runs on SDL's audio thread, where it only pulls the mixer.
#include "audio/sdl_output.hpp"

#include <SDL.h>

#include <span>
#include <utility>

namespace tessarine::audio {
namespace {

// Frames per callback: about 21 ms at 48 kHz, short enough for cues to start promptly.
constexpr Uint16 k_callback_frames = 1024;

class SdlOutput final : public Output {
 public:
  SdlOutput() = default;
  SdlOutput(const SdlOutput&) = delete;
  SdlOutput& operator=(const SdlOutput&) = delete;
  // Closing the device waits for a running callback, so the mixer outlives every pull.
  ~SdlOutput() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
  }

  [[nodiscard]] Mixer& mixer() override { return mixer_; }

  std::expected<void, AudioError> open() {
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(k_sample_rate);
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(k_channels);
    want.samples = k_callback_frames;
    want.callback = &SdlOutput::pull;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device plays.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      return std::unexpected(
          AudioError{AudioErrorKind::Device, std::string("audio device: ") + SDL_GetError()});
    }
    SDL_PauseAudioDevice(device_, 0);
    return {};
  }

 private:
  static void SDLCALL pull(void* user, Uint8* stream, int length) {
    auto* self = static_cast<SdlOutput*>(user);
    const auto samples = static_cast<std::size_t>(length) / sizeof(float);
    self->mixer_.render(std::span<float>(reinterpret_cast<float*>(stream), samples));
  }

  Mixer mixer_;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

AudioSession::AudioSession() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    ready_ = true;
  } else {
    error_ = std::string("audio subsystem: ") + SDL_GetError();
  }
}

AudioSession::~AudioSession() {
  if (ready_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::expected<std::unique_ptr<Output>, AudioError> open_sdl_output() {
  auto output = std::make_unique<SdlOutput>();
  if (auto opened = output->open(); !opened) return std::unexpected(std::move(opened.error()));
  return output;
}

OutputOpener sdl_output_opener(const AudioSession& session) {
  const bool ready = session.ready();
  std::string error = session.error();
  return [ready, error]() -> std::expected<std::unique_ptr<Output>, AudioError> {
    if (!ready) return std::unexpected(AudioError{AudioErrorKind::Device, error});
    return open_sdl_output();
  };
}

}  // namespace tessarine::audio
