// The instruments and effects the sound generator plays its scores with: an FM bell, a plucked
// string, a filtered pad (also strings and a synth lead), a breathy reed, a drawbar organ, a soft
// bass, noise percussion and a stereo reverb, all deterministic
// (fixed seeds, no clock). Build-time tool; each piece is rendered on one worker thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/uninitialised_allocator.hpp"

namespace tessarine::tools::sounds {

// Frames per second of everything the generator makes.
inline constexpr int k_rate = 48000;

// One channel of samples; buffers are mostly written whole right away, so they are not cleared.
using Samples = std::vector<float, platform::UninitialisedAllocator<float>>;

// Two channels of float samples of the same length.
struct Stereo {
  Samples left;
  Samples right;

  Stereo() = default;
  // `frames` frames of silence.
  explicit Stereo(std::size_t frames) : left(frames, 0.0F), right(frames, 0.0F) {}
  // `frames` frames left unset, for a buffer the caller writes whole.
  [[nodiscard]] static Stereo unset(std::size_t frames) {
    Stereo out;
    out.left = Samples(frames);
    out.right = Samples(frames);
    return out;
  }
  [[nodiscard]] std::size_t frames() const { return left.size(); }
  // Adds `other` starting at frame `at`, scaled by `gain`; frames past the end are dropped.
  void add(const Stereo& other, std::size_t at, float gain);
};

// A small deterministic generator (splitmix64) for noise and humanising.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // Uniform in [0, 1).
  double uniform();
  // Uniform in [-1, 1).
  float noise() { return static_cast<float>(uniform() * 2.0 - 1.0); }

 private:
  std::uint64_t state_;
};

// The frequency of a MIDI note number (69 = A4 = 440 Hz).
[[nodiscard]] double midi_hz(double note);

// Parses a note name such as "C4", "F#5", "Bb3" into its MIDI number; fails the tool on nonsense.
[[nodiscard]] int note_number(std::string_view name);

// The FM bell: a sine carrier bent by a decaying modulator; `ratio` 1 or 2 gives a warm,
// harmonic tone, higher odd ratios a glassier one.
struct BellTone {
  double ratio = 1.0;     // modulator frequency / carrier frequency
  double index = 1.2;     // modulation depth at the strike
  double decay_s = 1.4;   // amplitude falls by 1/e in this time
  double shimmer = 0.12;  // level of the inharmonic upper partial (2.76 x) that makes it ring
};
[[nodiscard]] Stereo bell_note(double hz, float velocity, float pan, const BellTone& tone,
                               std::uint64_t seed);

// The plucked string (Karplus-Strong with an all-pass tuned delay), rendered until it has died
// away.
struct PluckTone {
  double decay_s = 1.6;     // time to fall 60 dB at 220 Hz; shorter for higher notes
  double brightness = 0.5;  // 0 dull to 1 bright excitation
};
[[nodiscard]] Stereo pluck_note(double hz, float velocity, float pan, const PluckTone& tone,
                                std::uint64_t seed);

// The pad: three detuned saw voices spread left to right through a resonant low-pass.
struct PadTone {
  double cutoff_hz = 1400.0;  // filter cutoff when the note is fully open
  double attack_s = 1.2;
  double release_s = 2.0;
  double detune_cents = 7.0;
  double resonance = 0.2;      // 0 to 0.9
  double vibrato_cents = 0.0;  // a bowed string's slow pitch wobble, entering after the attack
};
[[nodiscard]] Stereo pad_note(double hz, double gate_s, float velocity, const PadTone& tone,
                              std::uint64_t seed);

// The reed: a hollow, breathy wind voice (odd harmonics, breath noise, delayed vibrato).
struct ReedTone {
  double breath = 0.08;  // level of the breath noise
  double hollow = 0.5;   // 0 a pure flute-like sine to 1 a clarinet-like odd-harmonic tone
  double attack_s = 0.06;
  double release_s = 0.25;
  double vibrato_cents = 14.0;
};
[[nodiscard]] Stereo reed_note(double hz, double gate_s, float velocity, float pan,
                               const ReedTone& tone, std::uint64_t seed);

// The organ: drawbar sines at 1, 2, 3 and 4 times the note with a slow rotating tremolo.
struct OrganTone {
  std::array<double, 4> drawbars{1.0, 0.5, 0.25, 0.12};  // levels of the four partials
  double attack_s = 0.03;
  double release_s = 0.3;
  double tremolo_hz = 0.8;
};
[[nodiscard]] Stereo organ_note(double hz, double gate_s, float velocity, const OrganTone& tone,
                                std::uint64_t seed);

// The soft bass: a rounded sine with a little second and third harmonic.
[[nodiscard]] Stereo bass_note(double hz, double gate_s, float velocity, double brightness);

// Noise percussion: the snare's crack and the brush's swish sit where ears are keenest, a few
// kilohertz up, so that a soft stroke still carries.
enum class Drum : std::uint8_t { Kick, Hat, OpenHat, Shaker, Rim, Snare, Brush };
[[nodiscard]] Stereo drum_hit(Drum drum, float velocity, float pan, std::uint64_t seed);

// A filtered-noise sweep: a band that rises from `from_hz` to `peak_hz` and falls to `to_hz`
// over `length_s` while it moves from left to right.
[[nodiscard]] Stereo whoosh(double length_s, double from_hz, double peak_hz, double to_hz,
                            std::uint64_t seed);

// The stereo reverb's settings.
struct ReverbTone {
  double room = 0.82;     // 0 to 1: longer tails
  double damping = 0.35;  // 0 to 1: darker tails
  double width = 1.0;     // 0 mono to 1 wide
  double predelay_s = 0.02;
};
// The reverb's wet signal for `input` (its length plus `tail_s` seconds).
[[nodiscard]] Stereo reverb(const Stereo& input, const ReverbTone& tone, double tail_s);

// A one-pole low-pass over both channels, in place.
void low_pass(Stereo& signal, double cutoff_hz);

// A one-pole high-pass over both channels, in place (keeps rumble and offset out).
void high_pass(Stereo& signal, double cutoff_hz);

// A second-order (Butterworth, 12 dB an octave) high-pass over both channels, in place: takes a
// held chord's low end out from under the bass without thinning the notes above the cutoff.
void high_pass_steep(Stereo& signal, double cutoff_hz);

// Adds the frames past `loop_frames` onto the start, so the loop repeats with its tails, and
// cuts the signal to `loop_frames`.
void fold_loop(Stereo& signal, std::size_t loop_frames);

// Rides the level of a loop down where its short-term level (RMS over 3 s) would rise faster
// than `most_db_per_s`, so that what comes in at once swells in instead, round the loop's seam
// too. What rises slowly enough, and every fall, is left as it is.
void ease_level_rises(Stereo& loop, double most_db_per_s);

// The loop at half the rate (every second frame after a low-pass at 10 kHz that wraps around the
// loop's ends, so it stays seamless): a softened track loses nothing by it and encodes in half
// the time.
[[nodiscard]] Stereo half_rate_loop(const Stereo& signal);

// Root mean square over both channels, in dBFS.
[[nodiscard]] double rms_dbfs(const Stereo& signal);
// The largest magnitude over both channels, in dBFS.
[[nodiscard]] double peak_dbfs(const Stereo& signal);

// Integrated loudness (K-weighted, gated) in LUFS.
[[nodiscard]] double loudness_lufs(const Stereo& signal, int rate = k_rate);
// Loudness range in LU.
[[nodiscard]] double loudness_range_lu(const Stereo& signal, int rate = k_rate);
// The loudest 400 ms in LUFS.
[[nodiscard]] double max_momentary_lufs(const Stereo& signal);

// Scales to an integrated loudness of `lufs` and rounds off anything above `ceiling_db` dBFS with
// a soft knee (a per-sample curve, so a loop stays seamless); the rounding takes a little
// loudness, so the gain is found twice.
void level_loudness(Stereo& signal, double lufs, double ceiling_db);

// Scales so that the loudest 400 ms sit at `lufs`, and lets no sample past `ceiling_db` dBFS.
void level_momentary(Stereo& signal, double lufs, double ceiling_db);

// Fades the last `seconds` to silence (the end of a cue that is cut short).
void fade_out(Stereo& signal, double seconds);

}  // namespace tessarine::tools::sounds
