// The form the level and menu pieces share, so that a piece can run for minutes without
// repeating itself: a quiet opening, the theme's statement, a development with another lead in
// another register over new chords, a sparse bridge, the theme's return with a counter-line, and
// an ending that thins out into the opening again. Lines that are not written out are made here
// from the chords, with a fixed seed. Build-time tool; one piece per worker thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "make_sounds_score.hpp"

namespace tessarine::tools::sounds {

// How a made line moves: its register, its scale, and the rhythms of its bars.
struct LineStyle {
  int low = 60;   // lowest MIDI note
  int high = 79;  // highest MIDI note
  int tonic = 0;  // pitch class
  bool minor = false;
  // Bar rhythms as note lengths in beats ("1 1 2"); a bar of a phrase takes one of them, and the
  // phrase's last bar holds a long note.
  std::vector<std::string_view> rhythms{"1 1 2", "1.5 0.5 2", "2 1 1", "1 0.5 0.5 2"};
  int phrase_bars = 4;
};

// A line over the chords from `from_beat` to `to_beat`: strong beats take chord tones near an
// arch over each phrase, the notes between step along the scale, each phrase ends long on a
// chord tone.
[[nodiscard]] std::vector<ScoreNote> compose_line(const std::vector<ChordSpan>& chords,
                                                  double from_beat, double to_beat,
                                                  int beats_per_bar, const LineStyle& style,
                                                  std::uint64_t seed);

// `line` moved by `steps` degrees of the scale (a third below is -2), each note kept in the
// scale.
[[nodiscard]] std::vector<ScoreNote> diatonic_shift(const std::vector<ScoreNote>& line, int steps,
                                                    int tonic, bool minor);

// `line` moved to start at `beat`.
[[nodiscard]] std::vector<ScoreNote> moved(std::vector<ScoreNote> line, double beat);

// The chord spans that begin within [from_beat, to_beat).
[[nodiscard]] std::vector<ChordSpan> chords_between(const std::vector<ChordSpan>& chords,
                                                    double from_beat, double to_beat);

// A drum part of a groove.
struct DrumPart {
  Drum drum = Drum::Hat;
  std::string_view pattern;
  int steps_per_beat = 4;
  float gain = 0.1F;
  float send = 0.2F;
  float velocity = 0.8F;
  float pan = 0.0F;
  double swing = 0.0;
};

// The instruments of a piece and how each sits in the two mixes.
struct Band {
  // Chords: held under every section.
  Instrument pad;
  Part pad_part;
  float pad_velocity = 0.8F;
  int pad_low = 52;
  int pad_high = 72;
  // The bass and its pattern per chord.
  std::vector<BassStep> bass_pattern;
  double bass_pattern_beats = 4.0;
  int bass_low = 36;
  double bass_brightness = 0.3;
  Part bass_part;
  // The broken chords that keep the pulse.
  Instrument arp;
  Part arp_part;
  double arp_step_beats = 0.5;
  std::vector<int> arp_order;
  int arp_transpose = 0;
  float arp_velocity = 0.55F;
  // The theme, its doubling (another instrument, another octave) and the return's counter-line.
  Instrument theme;
  Part theme_part;
  Instrument theme_double;
  Part theme_double_part;
  int theme_double_transpose = 0;
  Instrument counter;
  Part counter_part;
  int counter_transpose = 0;
  // The development's lead and its line.
  Instrument lead;
  Part lead_part;
  LineStyle lead_style;
  // The bridge's few notes, and their line.
  Instrument bridge;
  Part bridge_part;
  LineStyle bridge_style;
  // The grooves: a light one and a full one (either may be empty).
  std::vector<DrumPart> light_groove;
  std::vector<DrumPart> full_groove;
  ReverbTone reverb;
  // The thinned mix keeps the theme, the development's lead and the bridge's voice at this share
  // of their level in the full one (it drops their doublings and the counter-line), so that the
  // tune still leads under menus and messages.
  float thin_tune = 0.8F;
  double thin_cutoff_hz = 5000.0;  // the thinned mix keeps its arpeggio's glint, softened
};

// A piece in the shared form: tempo, key, the chords of each section (one bar per entry, as
// `voice_lead` reads them) and the theme, written from beat 0 over the statement's chords.
struct Form {
  double bpm = 90.0;
  int tonic = 0;  // pitch class
  bool minor = false;
  std::vector<std::string_view> opening;
  std::vector<std::string_view> statement;
  std::vector<std::string_view> development;
  std::vector<std::string_view> bridge;
  std::vector<std::string_view> recall;  // the return
  std::vector<std::string_view> ending;
  std::vector<ScoreNote> theme;
  // The part of the theme the return plays (from its beat 0), over `recall`.
  std::vector<ScoreNote> recall_theme;
  // How far the accompaniment swells up into the middle of each four-bar phrase of the statement,
  // the development and the return, and eases back at its end (dB): the music breathes within a
  // section instead of holding one level.
  double phrase_swell_db = 2.0;
  std::uint64_t seed = 0;
};

// A piece's two tracks.
struct Mixes {
  Stereo full;
  Stereo thin;
};

// Renders `form` with `band`, levelled to `full_lufs` and `thin_lufs` under `ceiling_db`.
[[nodiscard]] Mixes play_form(const Form& form, const Band& band, double full_lufs,
                              double thin_lufs, double ceiling_db);

}  // namespace tessarine::tools::sounds
