// The game's audio state: the open output, one long-lived sink per music track, the effects and
// music volumes and the music's cross-fade. Cues are one-shot (or looping) playbacks of the
// embedded Ogg Vorbis streams; the twelve music tracks form six pairs whose two tracks always
// play in step, only one of them audible, so the game can cross-fade between the two versions
// of a piece at any moment. Only the compute thread's own state holds the record (snapshots
// carry none); the render side asks for its cues through one-way requests (cue_requests.hpp),
// which the audio update takes here. The mixing itself happens on the audio device's thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "tessarine_audio/mixer.hpp"
#include "tessarine_audio/source.hpp"
#include "tessarine_compute/sound/cue_requests.hpp"
#include "tessarine_compute/sound/cue_table.hpp"

namespace tessarine::audio {
class Output;
}  // namespace tessarine::audio

namespace tessarine::compute::sound {

// Music track codes: 0 none; 1 to 12 the tracks, odd the full arrangement of a piece and the
// next even code its thinned version.
inline constexpr std::uint8_t k_no_track = 0;
inline constexpr std::uint8_t k_track_count = 12;

// The fade modes of `Sound::fade_mode`.
inline constexpr std::uint32_t k_fade_at_rate = 0;  // at `fade_rate` volume units a second
inline constexpr std::uint32_t k_fade_slow = 1;     // at 1.0 a second
inline constexpr std::uint32_t k_fade_volume = 2;   // at 1.0 a second, after a volume change
inline constexpr std::uint32_t k_fade_quick = 3;    // at 5.0 a second, between a pair's tracks
inline constexpr std::uint32_t k_fade_none = 4;     // no fade running

// What a refused sink is reported with.
inline constexpr std::string_view k_sink_failure = "Sound disabled: Sink creation failed";

// The embedded Ogg Vorbis stream of a music track (1 to 12); empty for any other code.
[[nodiscard]] std::span<const std::byte> music_track_bytes(std::uint8_t code);

// The embedded Ogg Vorbis stream of a cue.
[[nodiscard]] std::span<const std::byte> cue_bytes(Cue cue);

// The embedded Ogg Vorbis stream of the cue file `file` (a row's name in k_cue_table); empty when
// the build embedded none under that name.
[[nodiscard]] std::span<const std::byte> embedded_cue_bytes(std::string_view file);

// The other track of a code's pair (1 <-> 2, ..., 11 <-> 12); 0 for 0 and codes past 12.
[[nodiscard]] std::uint8_t partner_track(std::uint8_t code);

// A volume as the sound state uses it: 0 to 1, NaN taken as 0.
[[nodiscard]] float clamp_volume(float volume);

// Two volumes this close, relative to the larger, are the same setting.
inline constexpr float k_volume_epsilon = 0x1p-23F;

// The cue volume after the menus chose `wanted`: unchanged when the two are the same setting,
// else `wanted` as the sound state uses it (0 to 1, NaN taken as 0).
[[nodiscard]] float next_sound_volume(float stored, float wanted);

// The audio state. Compute thread.
struct Sound {
  std::unique_ptr<audio::Output> output;  // none: sound is off and every call plays nothing
  double last_effect_time = -10.0;        // seconds since the start instant of the last guarded cue
  std::map<std::uint8_t, audio::SinkHandle> tracks;  // one sink per music track, 1 to 12
  float effects_volume = 0.0F;  // volume of cues; written directly by the settings handling
  float music_volume = 0.0F;    // target volume of the audible music track
  std::uint32_t fade_mode = k_fade_none;
  float fade_rate = 0.0F;  // volume units a second in k_fade_at_rate
  std::uint8_t current_track = k_no_track;
  // Seconds since the process start instant; tests put a clock of their own here.
  std::function<double()> clock;
  // Where the streams of the music tracks come from; tests put small ones here.
  std::function<std::span<const std::byte>(std::uint8_t)> track_bytes = music_track_bytes;
  // The piece played at the music volume (the completion piece), until it has played out.
  std::optional<audio::SinkHandle> piece;
  // The audio menu's sample, playing while its Sound slider is held.
  std::optional<audio::SinkHandle> preview;
  // The requests the render side posts, and the information panel's loops they started.
  CueTaker requests;
  std::map<PanelLoop, audio::SinkHandle> loops;

  Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;
  Sound(Sound&&) noexcept;
  Sound& operator=(Sound&&) noexcept;
  ~Sound();  // where the output is a complete type

  // Carries out the requests posted since the last call, in order, and keeps the playing loops
  // at the effects volume. Called once per audio update.
  void take_requests();

  // Takes the output and makes one sink per music track on it. When a sink is refused, the
  // failure is reported, the new output is closed and the previous state stays; returns whether
  // an output is in use.
  bool init(std::unique_ptr<audio::Output> new_output);

  // A new sink on the output; none without output or when the mixer refuses.
  [[nodiscard]] std::optional<audio::SinkHandle> new_sink();

  // A cue as its row in k_cue_table says: at the effects or the music volume, once or until the
  // sink is dropped, and, when guarded, not within k_cue_guard_s of the last guarded cue. None
  // when that volume is 0, sound is off or the guard holds it back.
  std::optional<audio::SinkHandle> play(Cue cue);

  // A cue that nobody stops: it plays to its end by itself. A looping cue here is a broken
  // invariant, as it would never end.
  void play_detached(Cue cue);

  // A cue that starts after `delay` of silence at its row's volume and plays once to its end by
  // itself; the guard is for cues that start at once, so it neither holds this one back nor
  // counts it.
  void play_delayed(Cue cue, std::chrono::nanoseconds delay);

  // The music volume (the menu's slider): fades the current pair to it at 1.0 a second.
  void set_volume(float volume);

  // Chooses the piece: ignored for the current track, its partner, and code 13; otherwise the
  // requested pair resumes and `code` becomes audible by the fade `mode` (at `rate` for mode 0).
  void request_music(std::uint8_t code, std::uint32_t mode, float rate);

  // Advances the fades by `dt` seconds, pauses what has faded out and starts the current pair
  // again when a track of it has nothing queued. Called once per audio update.
  void update_music(double dt);

  // Stops the sink of music track `code` (the title theme, when the credits start), so that its
  // pair starts again from the beginning.
  void stop_track(std::uint8_t code);

  // Closes the output and lets every track go; sound is off from then on.
  void close_output();

  // Whether an output is in use.
  [[nodiscard]] bool has_output() const { return output != nullptr; }

 private:
  // The volume a cue of `row` plays at now, 0 to 1.
  [[nodiscard]] float cue_volume(const CueRow& row) const;

  // Starts the current pair afresh, both tracks on the same frame; false when a sink was refused
  // (the output is then gone).
  bool refill();
};

}  // namespace tessarine::compute::sound
