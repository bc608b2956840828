// Scores for the sound generator: chords and their voice leading, melodies written as note
// names, and the arrangement that places every note of a piece on two mixes at once, the full
// one and the thinned, softened one. Build-time tool; one arrangement per worker thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "make_sounds_synth.hpp"

namespace tessarine::tools::sounds {

// A chord: its pitch classes (root first) and the pitch class the bass plays.
struct Chord {
  std::vector<int> pitch_classes;
  int root = 0;
  int bass = 0;
};

// Parses "Am9", "Bb7sus4", "Eb/G", "F#m7b5", "Cmaj9", "G6", "Dadd9"; fails the tool on nonsense.
[[nodiscard]] Chord parse_chord(std::string_view symbol);

// A chord held from `beat` for `beats`, with the pad's voicing (MIDI notes, low to high).
struct ChordSpan {
  double beat = 0.0;
  double beats = 0.0;
  Chord chord;
  std::vector<int> voicing;
};

// The chords of a piece, one bar per entry of `bars` ("Am9", or "E7sus4 E7" for two halves),
// voiced with four notes from `low` to `high` so that each voice moves as little as it can.
[[nodiscard]] std::vector<ChordSpan> voice_lead(const std::vector<std::string_view>& bars,
                                                int beats_per_bar, int low, int high);

// A note of a written line.
struct ScoreNote {
  double beat = 0.0;
  double beats = 0.0;
  int note = 0;  // MIDI number
};

// Parses "E5:1 r:0.5 F#5:1.5 ..." (name or r for a rest, colon, length in beats) from `beat`
// on; fails the tool when the line's length is not `expect_beats` (when given).
[[nodiscard]] std::vector<ScoreNote> parse_line(std::string_view text, double beat = 0.0,
                                                double expect_beats = -1.0);

// How loud a part sits in each mix, how much of it goes to the reverb, and how far it follows
// the piece's dynamics (1: all of each swell, 0.5: half of it in decibels, 0: none).
struct Part {
  float full = 1.0F;
  float thin = 0.0F;
  float send = 0.3F;
  float follow = 1.0F;
};

// A level the piece plays at from a beat on; between two marks the level moves evenly in
// decibels, so that a swell sounds even.
struct LevelMark {
  double beat = 0.0;
  double db = 0.0;
};

// A piece being rendered: its tempo and length and its two mixes, each a dry bus and a reverb
// send, long enough for the tails past the loop's end.
class Arrangement {
 public:
  Arrangement(double bpm, int beats_per_bar, int bars, std::uint64_t seed, double tail_s = 9.0);

  [[nodiscard]] double beat_s() const { return 60.0 / bpm_; }
  [[nodiscard]] int beats_per_bar() const { return beats_per_bar_; }
  [[nodiscard]] double total_beats() const { return static_cast<double>(bars_) * beats_per_bar_; }
  // The loop's length in frames: a whole number of beats.
  [[nodiscard]] std::size_t loop_frames() const;
  // A fresh seed for the next note.
  [[nodiscard]] std::uint64_t seed() { return rng_.next(); }
  // A small random deviation in [-amount, amount], for humanising.
  [[nodiscard]] double jitter(double amount) { return (rng_.uniform() * 2.0 - 1.0) * amount; }

  // How loud the piece plays over time, for every note placed after it: a note follows the
  // marks sample by sample, by its part's `follow`, so that a chord held into a swell swells with
  // the rest; the thinned mix follows less of each swell. Past the last mark the level holds.
  void set_dynamics(const std::vector<LevelMark>& marks);

  // Places `note` at `beat` (plus `offset_s` seconds) on both mixes by `part`.
  void place(const Part& part, double beat, const Stereo& note, double offset_s = 0.0);

  // The full mix and the thinned one, each with its reverb added, folded into the loop, its
  // short-term level kept from rising faster than a swell (see ease_level_rises) and levelled to
  // an integrated loudness (LUFS); the thin mix is low-passed at `thin_cutoff_hz` first.
  struct Result {
    Stereo full;
    Stereo thin;
  };
  [[nodiscard]] Result finish(const ReverbTone& reverb_tone, double thin_cutoff_hz,
                              double full_lufs, double thin_lufs, double ceiling_db);
  // The full mix alone, not folded (a cue that plays once), cut to `length_s` and levelled so
  // that its loudest 400 ms sit at `lufs`.
  [[nodiscard]] Stereo finish_once(const ReverbTone& reverb_tone, double length_s, double lufs,
                                   double ceiling_db);
  // The full mix folded into the loop and levelled as `finish_once` does (a looping cue).
  [[nodiscard]] Stereo finish_loop(const ReverbTone& reverb_tone, double lufs, double ceiling_db);

 private:
  double bpm_;
  int beats_per_bar_;
  int bars_;
  Rng rng_;
  Stereo full_dry_;
  Stereo full_send_;
  Stereo thin_dry_;
  Stereo thin_send_;
  // The dynamics in decibels every k_dynamics_block frames (empty: none), the gains a part's
  // `follow` makes of them, and a note shaped by them before it is placed.
  std::vector<float> dynamics_db_;
  std::vector<std::pair<float, std::vector<float>>> follow_gains_;
  Stereo shaped_;
  const std::vector<float>& gains_for(float follow);
  // `note` placed at frame `at` shaped by the dynamics times `follow`, in `into`, or `note`
  // itself when it follows none.
  const Stereo& shaped(const Stereo& note, std::size_t at, float follow, Stereo& into);
};

// Rendering helpers over the chord spans.

// An instrument: (hz, gate in seconds, velocity, pan, seed) -> note. Struck and plucked ones
// ring on past the gate; held ones (pads, reeds, organ) release at it.
using Instrument =
    std::function<Stereo(double hz, double gate_s, float velocity, float pan, std::uint64_t seed)>;

// Each voice of every chord's voicing held by `instrument` over its span (spread left to right);
// a voice that keeps its note across chords is tied over.
void play_held(Arrangement& arrangement, const std::vector<ChordSpan>& chords, const Part& part,
               const Instrument& instrument, float velocity);

// Pads holding each chord's voicing, as `play_held` plays them.
void play_pads(Arrangement& arrangement, const std::vector<ChordSpan>& chords, const Part& part,
               const PadTone& tone, float velocity);

// One bass step: `beat` within the chord span, `beats` long, `interval` semitones above the
// bass note (0 root, 7 fifth, 12 octave, -5 the fifth below).
struct BassStep {
  double beat = 0.0;
  double beats = 1.0;
  int interval = 0;
  float velocity = 1.0F;
};
// The bass under every chord span, repeating `pattern` every `pattern_beats` within it, in the
// octave whose bass note lies from `low`.
void play_bass(Arrangement& arrangement, const std::vector<ChordSpan>& chords, const Part& part,
               const std::vector<BassStep>& pattern, double pattern_beats, int low, float velocity,
               double brightness);

// An arpeggio: every `step_beats`, the voicing note at the next index of `order` (indices past
// the voicing's size take the notes an octave up, -1 rests), played by `instrument` and spread
// over the stereo field by pitch. Only the beats that `chords` cover are played.
void play_arpeggio(Arrangement& arrangement, const std::vector<ChordSpan>& chords, const Part& part,
                   const Instrument& instrument, double step_beats, const std::vector<int>& order,
                   float velocity, int transpose = 0, double swing = 0.0);

// A written line played by `instrument`.
void play_line(Arrangement& arrangement, const std::vector<ScoreNote>& line, const Part& part,
               const Instrument& instrument, float velocity, int transpose = 0);

// A drum pattern: one character per step ('x' accent, 'o' normal, '.' soft ghost, '-' rest),
// `steps_per_beat` steps a beat, repeated over the whole piece from `from_beat` to `to_beat`.
void play_drum(Arrangement& arrangement, Drum drum, std::string_view pattern, int steps_per_beat,
               const Part& part, float velocity, float pan, double from_beat, double to_beat,
               double swing = 0.0);

}  // namespace tessarine::tools::sounds
