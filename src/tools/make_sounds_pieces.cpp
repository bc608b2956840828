// The game's six pieces and ten cues: chords, lines, instruments and mixes. Build-time tool;
// each piece or cue on one worker thread.
#include "make_sounds_pieces.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "make_sounds_score.hpp"

namespace tessarine::tools::sounds {
namespace {

// Levels: music sits at -17 dBFS RMS in full and -19 thinned, everything under -2 dBFS peak
// before encoding (the encoder may add a fraction of a decibel).
constexpr double k_full_rms_db = -17.0;
constexpr double k_thin_rms_db = -19.0;
constexpr double k_ceiling_db = -2.0;

// The instruments the pieces share.
const BellTone k_warm_bell{1.0, 1.1, 1.5, 0.08};   // a soft electric-piano bell
const BellTone k_glass_bell{3.5, 0.7, 1.9, 0.12};  // a glassy, slightly inharmonic bell
const BellTone k_celesta{2.0, 0.6, 1.2, 0.18};     // a bright, short celesta
const PluckTone k_harp{1.8, 0.45, 2.6};
const PluckTone k_guitar{1.2, 0.65, 1.8};
const PluckTone k_tick{0.55, 0.55, 0.9};

Instrument bell(const BellTone& tone, float pan = 0.0F) {
  return [tone, pan](double hz, float velocity, std::uint64_t seed) {
    return bell_note(hz, velocity, pan, tone, seed);
  };
}

Instrument pluck(const PluckTone& tone, float pan = 0.0F) {
  return [tone, pan](double hz, float velocity, std::uint64_t seed) {
    return pluck_note(hz, velocity, pan, tone, seed);
  };
}

// A written line from phrases of the given lengths in beats, one after another.
std::vector<ScoreNote> join(std::initializer_list<std::pair<std::string_view, double>> phrases) {
  std::vector<ScoreNote> all;
  double beat = 0.0;
  for (const auto& [phrase, beats] : phrases) {
    const std::vector<ScoreNote> part = parse_line(phrase, beat, beats);
    all.insert(all.end(), part.begin(), part.end());
    beat += beats;
  }
  return all;
}

std::vector<std::string_view> bars(
    std::initializer_list<std::initializer_list<std::string_view>> sections) {
  std::vector<std::string_view> all;
  for (const auto& section : sections) all.insert(all.end(), section.begin(), section.end());
  return all;
}

// Facility: calm ambient in F major, 60 bpm, 16 bars (64 s).
TrackPair facility() {
  Arrangement a(60.0, 4, 16, 0xFAC1'0001);
  const auto chords =
      voice_lead({"Fmaj7", "Fmaj7", "Am7", "Am7", "Bbmaj7", "Bbmaj7", "C7sus4", "C7sus4", "Dm7",
                  "Dm7", "Gm7", "Gm7", "Bbmaj7", "Bbmaj7", "C7sus4", "C7sus4"},
                 4, 53, 74);
  const auto melody = parse_line(
      "A5:2 C6:2 G5:3 r:1 E5:2 G5:2 C6:4 D6:2 C6:1 A5:1 F5:4 G5:2 Bb5:2 A5:4 "
      "F5:2 A5:2 C6:3 r:1 Bb5:2 A5:1 G5:1 F5:4 D5:2 F5:2 A5:2 G5:2 F5:2 G5:2 r:4",
      0.0, 64.0);
  play_pads(a, chords, {0.55F, 0.75F, 0.5F}, {1100.0, 2.5, 3.0, 8.0, 0.15}, 0.9F);
  play_bass(a, chords, {0.45F, 0.45F, 0.1F}, {{0.0, 4.0, 0, 1.0F}}, 4.0, 36, 0.8F, 0.2);
  play_arpeggio(a, chords, {0.16F, 0.12F, 0.6F}, k_harp, 1.0, {0, 2, 1, 3, 4, 2, 3, 1}, 0.6F);
  play_line(a, melody, {0.3F, 0.0F, 0.7F}, bell(k_celesta, 0.2F), 0.8F);
  // An echo of the line, an octave down and a beat and a half late, on the harp.
  std::vector<ScoreNote> echo = melody;
  for (ScoreNote& n : echo) n.beat += 1.5;
  play_line(a, echo, {0.1F, 0.0F, 0.8F}, pluck(k_harp, -0.4F), 0.7F, -12);
  auto [full, thin] =
      a.finish({0.88, 0.4, 1.0, 0.03}, 2600.0, k_full_rms_db, k_thin_rms_db, k_ceiling_db);
  return {std::move(full), std::move(thin)};
}

// Levels, music 0: curious and light in D major, 90 bpm, 24 bars (64 s).
TrackPair level_calm() {
  Arrangement a(90.0, 4, 24, 0x1EE0'0003);
  const std::initializer_list<std::string_view> verse{"D",    "Bm7", "Gmaj7", "A",
                                                      "D/F#", "G",   "Em7",   "A7sus4"};
  const auto chords = voice_lead(
      bars({verse, verse, {"Gmaj7", "F#m7", "Em7", "A", "Gmaj7", "F#m7", "Em7", "A7sus4 A"}}), 4,
      52, 72);
  const auto melody =
      join({{"F#5:1 A5:1 D6:1.5 C#6:0.5 B5:2 A5:1 F#5:1 G5:1.5 F#5:0.5 E5:1 D5:1 E5:3 r:1 "
             "F#5:1 A5:1 D6:1 E6:1 D6:1.5 B5:0.5 G5:2 G5:1 F#5:1 E5:1 B4:1 D5:2 E5:2",
             32.0},
            {"F#5:1 A5:1 D6:1.5 C#6:0.5 B5:2 A5:1 F#5:1 G5:1.5 F#5:0.5 E5:1 D5:1 E5:3 r:1 "
             "F#5:1 A5:1 B5:1 A5:1 G5:1 F#5:1 E5:2 D5:1 E5:1 F#5:1 G5:1 A5:4",
             32.0},
            {"B5:2 A5:1 G5:1 A5:3 C#6:1 B5:2 G5:1 E5:1 E5:2 C#5:1 E5:1 "
             "D6:2 B5:1 A5:1 C#6:2 A5:1 F#5:1 G5:1.5 F#5:0.5 E5:1 D5:1 E5:2 r:2",
             32.0}});
  play_pads(a, chords, {0.35F, 0.7F, 0.4F}, {1500.0, 0.6, 1.2, 7.0, 0.2}, 0.8F);
  play_bass(a, chords, {0.6F, 0.45F, 0.05F},
            {{0.0, 1.5, 0, 1.0F}, {1.5, 0.5, 0, 0.55F}, {2.0, 1.5, 7, 0.8F}, {3.5, 0.5, 12, 0.5F}},
            4.0, 38, 0.9F, 0.45);
  play_arpeggio(a, chords, {0.22F, 0.16F, 0.35F}, k_harp, 0.5, {0, 2, 1, 3, 2, 4, 3, 1}, 0.55F, 0,
                0.08);
  play_line(a, melody, {0.42F, 0.0F, 0.45F}, bell(k_warm_bell, 0.1F), 0.8F);
  play_line(a, melody, {0.16F, 0.0F, 0.4F}, pluck(k_guitar, -0.2F), 0.8F);
  const double all = a.total_beats();
  play_drum(a, Drum::Shaker, "--o---o---o---o-", 4, {0.16F, 0.0F, 0.2F}, 0.8F, 0.3F, 0.0, all);
  play_drum(a, Drum::Hat, "o-.-o-.-o-.-o-.-", 4, {0.1F, 0.0F, 0.15F}, 0.8F, -0.25F, 0.0, all);
  play_drum(a, Drum::Kick, "x-------o-------", 4, {0.45F, 0.0F, 0.05F}, 0.9F, 0.0F, 32.0, all);
  play_drum(a, Drum::Rim, "------------o---", 4, {0.14F, 0.0F, 0.3F}, 0.8F, 0.1F, 32.0, all);
  auto [full, thin] =
      a.finish({0.78, 0.35, 1.0, 0.02}, 2800.0, k_full_rms_db, k_thin_rms_db, k_ceiling_db);
  return {std::move(full), std::move(thin)};
}

// Levels, music 1: pensive in A minor, 72 bpm, 20 bars (66.7 s).
TrackPair level_pensive() {
  Arrangement a(72.0, 4, 20, 0x1EE1'0005);
  const std::initializer_list<std::string_view> verse{"Am9", "Fmaj7", "C",   "G6",
                                                      "Am9", "Fmaj7", "Dm9", "E7sus4 E7"};
  const auto chords =
      voice_lead(bars({verse, verse, {"Fmaj7", "G6", "Am9", "E7sus4 E7"}}), 4, 52, 72);
  const auto melody = join({{"E5:2 B5:1 A5:1 A5:2 G5:1 E5:1 G5:3 E5:1 D5:4 "
                             "E5:1 A5:1 B5:1 C6:1 C6:2 A5:2 F5:1 E5:1 D5:1 F5:1 B4:2 G#4:2",
                             32.0},
                            {"E5:2 B5:1 A5:1 A5:2 G5:1 E5:1 G5:3 E5:1 D5:2 E5:1 D5:1 "
                             "C5:1 E5:1 A5:2 G5:2 F5:1 E5:1 D5:2 F5:1 A5:1 A5:2 G#5:2",
                             32.0},
                            {"A5:2 C6:2 B5:2 D6:2 E6:3 r:1 r:4", 16.0}});
  play_pads(a, chords, {0.45F, 0.75F, 0.55F}, {1000.0, 1.5, 2.5, 9.0, 0.25}, 0.85F);
  play_bass(a, chords, {0.55F, 0.45F, 0.08F}, {{0.0, 2.5, 0, 1.0F}, {2.5, 1.5, 7, 0.7F}}, 4.0, 33,
            0.85F, 0.25);
  play_arpeggio(a, chords, {0.2F, 0.14F, 0.5F}, k_harp, 0.5, {0, 3, 1, 2, 4, 2, 3, 1}, 0.5F);
  play_line(a, melody, {0.42F, 0.0F, 0.7F}, bell(k_glass_bell, -0.15F), 0.75F);
  play_line(a, melody, {0.12F, 0.0F, 0.5F}, pluck(k_harp, 0.3F), 0.7F, -12);
  const double all = a.total_beats();
  play_drum(a, Drum::Shaker, "-o", 2, {0.12F, 0.0F, 0.3F}, 0.7F, 0.35F, 0.0, all, 0.1);
  play_drum(a, Drum::Rim, "--------o-------", 4, {0.1F, 0.0F, 0.5F}, 0.6F, -0.2F, 32.0, all);
  play_drum(a, Drum::Kick, "o---------------", 4, {0.35F, 0.0F, 0.05F}, 0.7F, 0.0F, 32.0, all);
  auto [full, thin] =
      a.finish({0.9, 0.45, 1.0, 0.03}, 2400.0, k_full_rms_db, k_thin_rms_db, k_ceiling_db);
  return {std::move(full), std::move(thin)};
}

// Levels, music 2: focused and driving in E minor, 96 bpm, 28 bars (70 s).
TrackPair level_driving() {
  Arrangement a(96.0, 4, 28, 0x1EE2'0007);
  const std::initializer_list<std::string_view> verse{"Em", "Cmaj7", "G",   "D",
                                                      "Em", "Cmaj7", "Am7", "B7sus4 B7"};
  const auto chords = voice_lead(bars({verse,
                                       verse,
                                       {"Cmaj7", "D", "Bm7", "Em", "Am7", "D", "G", "B7sus4 B7"},
                                       {"Em", "Cmaj7", "Am7", "B7sus4 B7"}}),
                                 4, 52, 71);
  const auto melody =
      join({{"B4:1 E5:1 G5:1 F#5:1 E5:2 G5:1 B5:1 D6:1.5 B5:0.5 A5:1 G5:1 F#5:3 r:1 "
             "B4:1 E5:1 G5:1 A5:1 B5:2 C6:1 B5:1 A5:1 G5:1 E5:1 C5:1 E5:2 D#5:2",
             32.0},
            {"B4:1 E5:1 G5:1 F#5:1 E5:2 G5:1 B5:1 D6:1.5 B5:0.5 A5:1 G5:1 F#5:3 r:1 "
             "G5:1 B5:1 E6:2 D6:1 C6:1 B5:2 C6:1 B5:1 A5:1 G5:1 F#5:2 D#5:2",
             32.0},
            {"E5:1 G5:1 B5:2 A5:1 F#5:1 D5:2 F#5:2 D5:1 B4:1 E5:4 "
             "C5:1 E5:1 A5:2 F#5:2 A5:2 B5:1 A5:1 G5:1 D5:1 E5:2 D#5:2",
             32.0},
            {"r:16", 16.0}});
  play_pads(a, chords, {0.3F, 0.7F, 0.4F}, {1700.0, 0.4, 1.0, 6.0, 0.25}, 0.75F);
  play_bass(a, chords, {0.6F, 0.5F, 0.04F},
            {{0.0, 0.5, 0, 1.0F}, {0.5, 0.5, 0, 0.55F}, {1.0, 0.5, 12, 0.7F}, {1.5, 0.5, 0, 0.55F}},
            2.0, 40, 0.85F, 0.5);
  play_arpeggio(a, chords, {0.2F, 0.16F, 0.3F}, k_tick, 0.25, {0, 1, 2, 3, 4, 3, 2, 1}, 0.45F, 12);
  play_line(a, melody, {0.32F, 0.0F, 0.35F}, pluck(k_guitar, 0.15F), 0.9F);
  play_line(a, melody, {0.22F, 0.0F, 0.45F}, bell(k_warm_bell, -0.1F), 0.7F, 12);
  const double all = a.total_beats();
  play_drum(a, Drum::Kick, "x-----o-x-------", 4, {0.5F, 0.0F, 0.05F}, 0.9F, 0.0F, 0.0, all);
  play_drum(a, Drum::Rim, "----x-------x---", 4, {0.18F, 0.0F, 0.25F}, 0.85F, 0.1F, 0.0, all);
  play_drum(a, Drum::Hat, "x.o.x.o.x.o.x.o.", 4, {0.11F, 0.0F, 0.12F}, 0.8F, -0.3F, 0.0, all);
  play_drum(a, Drum::OpenHat, "--------------o-", 4, {0.07F, 0.0F, 0.3F}, 0.7F, 0.3F, 64.0, all);
  auto [full, thin] =
      a.finish({0.7, 0.3, 1.0, 0.015}, 2600.0, k_full_rms_db, k_thin_rms_db, k_ceiling_db);
  return {std::move(full), std::move(thin)};
}

// Levels, music 3: tense and determined in C minor, 80 bpm, 24 bars (72 s).
TrackPair level_tense() {
  Arrangement a(80.0, 4, 24, 0x1EE3'0009);
  const std::initializer_list<std::string_view> verse{"Cm9", "Abmaj7", "Ebmaj7", "Bb",
                                                      "Cm9", "Abmaj7", "Fm9",    "G7sus4 G7"};
  const auto chords = voice_lead(
      bars({verse, verse, {"Abmaj7", "Bb", "Gm7", "Cm9", "Abmaj7", "Bb", "Fm9", "G7sus4 G7"}}), 4,
      51, 71);
  const auto melody = join({{"G5:2 Eb5:1 D5:1 C5:2 Eb5:1 G5:1 Bb5:2 G5:1 F5:1 F5:3 r:1 "
                             "G5:1 C6:1 D6:1 Eb6:1 C6:2 G5:2 Ab5:1 G5:1 F5:1 Eb5:1 D5:2 B4:2",
                             32.0},
                            {"G5:2 Eb5:1 D5:1 C5:2 Eb5:1 G5:1 Bb5:2 G5:1 F5:1 F5:3 r:1 "
                             "Eb5:1 G5:1 C6:2 Eb6:2 C6:1 Ab5:1 G5:1 Ab5:1 G5:1 F5:1 F5:2 D5:2",
                             32.0},
                            {"C6:1.5 Bb5:0.5 Ab5:1 G5:1 F5:2 D5:2 D5:1 F5:1 Bb5:2 G5:3 r:1 "
                             "Eb6:2 C6:1 Ab5:1 D6:2 Bb5:1 F5:1 Ab5:1 G5:1 F5:1 Eb5:1 D5:2 B4:2",
                             32.0}});
  play_pads(a, chords, {0.4F, 0.75F, 0.45F}, {1300.0, 0.8, 1.5, 8.0, 0.35}, 0.8F);
  play_bass(a, chords, {0.6F, 0.5F, 0.05F},
            {{0.0, 1.5, 0, 1.0F}, {1.5, 1.0, 0, 0.6F}, {2.5, 1.5, 7, 0.8F}}, 4.0, 36, 0.9F, 0.4);
  play_arpeggio(a, chords, {0.18F, 0.14F, 0.35F}, k_tick, 0.25, {0, 1, 2, 1, 3, 1, 2, 1}, 0.45F,
                12);
  play_line(a, melody, {0.38F, 0.0F, 0.5F}, bell(k_warm_bell, 0.1F), 0.85F);
  play_line(a, melody, {0.14F, 0.0F, 0.6F}, bell(k_glass_bell, -0.3F), 0.6F, 12);
  const double all = a.total_beats();
  play_drum(a, Drum::Kick, "x-----x---x-----", 4, {0.5F, 0.0F, 0.05F}, 0.9F, 0.0F, 0.0, all);
  play_drum(a, Drum::Rim, "--------x-------", 4, {0.18F, 0.0F, 0.35F}, 0.85F, -0.1F, 0.0, all);
  play_drum(a, Drum::Hat, "o-.-o-.-o-.-o-.-", 4, {0.1F, 0.0F, 0.15F}, 0.8F, 0.3F, 0.0, all);
  play_drum(a, Drum::Shaker, "-.-o", 4, {0.08F, 0.0F, 0.2F}, 0.7F, -0.35F, 32.0, all);
  auto [full, thin] =
      a.finish({0.8, 0.4, 1.0, 0.02}, 2400.0, k_full_rms_db, k_thin_rms_db, k_ceiling_db);
  return {std::move(full), std::move(thin)};
}

// Title and credits: a warm theme in Eb major, 80 bpm, 32 bars (96 s).
TrackPair title() {
  Arrangement a(80.0, 4, 32, 0x717E'000B);
  const auto chords = voice_lead(
      bars({{"Eb", "Cm7", "Abmaj7", "Bb7sus4 Bb", "Eb/G", "Abmaj7", "Fm7", "Bb7sus4 Bb7"},
            {"Eb", "Cm7", "Abmaj7", "Bb", "Eb/G", "Abmaj7", "Fm7 Bb7", "Eb"},
            {"Abmaj7", "Bb", "Gm7", "Cm7", "Fm7", "Bb", "Ebmaj7", "Bb7sus4 Bb7"},
            {"Eb", "Cm7", "Abmaj7", "Bb7sus4 Bb", "Eb/G", "Abmaj7", "Fm7 Bb7", "Eb"}}),
      4, 51, 72);
  const auto melody =
      join({{"Bb4:1 Eb5:1 G5:1.5 F5:0.5 G5:2 Eb5:1 C5:1 C5:1 Eb5:1 Ab5:1.5 G5:0.5 F5:3 r:1 "
             "Bb4:1 Eb5:1 G5:1.5 Bb5:0.5 C6:2 Bb5:1 Ab5:1 Ab5:1 G5:1 F5:1 C5:1 Eb5:2 D5:2",
             32.0},
            {"Bb4:1 Eb5:1 G5:1.5 F5:0.5 G5:2 Eb5:1 C5:1 C5:1 Eb5:1 Ab5:1.5 G5:0.5 F5:2 Bb5:2 "
             "G5:1 Bb5:1 Eb6:1.5 D6:0.5 C6:1 Bb5:1 Ab5:1 G5:1 F5:2 Ab5:1 D5:1 Eb5:3 r:1",
             32.0},
            {"C6:2 Bb5:1 Ab5:1 Bb5:2 F5:2 G5:1 F5:1 D5:1 Bb4:1 Eb5:2 G5:2 "
             "Ab5:2 C6:1 Ab5:1 F5:2 D5:1 F5:1 G5:1 Bb5:1 D6:2 Eb6:2 D6:2",
             32.0},
            {"Bb4:1 Eb5:1 G5:1.5 F5:0.5 G5:2 Eb5:1 C5:1 C5:1 Eb5:1 Ab5:1.5 G5:0.5 F5:3 r:1 "
             "Bb4:1 Eb5:1 G5:1 Bb5:1 C6:2 Eb6:2 C6:1 Ab5:1 F5:1 D5:1 Eb5:4",
             32.0}});
  play_pads(a, chords, {0.4F, 0.75F, 0.45F}, {1300.0, 0.9, 1.6, 7.0, 0.15}, 0.85F);
  play_bass(a, chords, {0.55F, 0.5F, 0.06F}, {{0.0, 2.0, 0, 1.0F}, {2.0, 2.0, 7, 0.75F}}, 4.0, 39,
            0.85F, 0.3);
  play_arpeggio(a, chords, {0.2F, 0.2F, 0.4F}, k_harp, 0.5, {0, 1, 2, 3, 4, 3, 2, 1}, 0.55F);
  play_line(a, melody, {0.45F, 0.0F, 0.5F}, bell(k_warm_bell, 0.05F), 0.85F);
  play_line(a, melody, {0.14F, 0.0F, 0.45F}, pluck(k_guitar, -0.25F), 0.75F);
  // The last section sparkles an octave up.
  std::vector<ScoreNote> high;
  for (const ScoreNote& n : melody) {
    if (n.beat >= 96.0) high.push_back(n);
  }
  play_line(a, high, {0.12F, 0.0F, 0.6F}, bell(k_celesta, 0.35F), 0.6F, 12);
  const double all = a.total_beats();
  play_drum(a, Drum::Shaker, "-o", 2, {0.13F, 0.0F, 0.25F}, 0.75F, 0.3F, 0.0, all);
  play_drum(a, Drum::Kick, "o-------o-------", 4, {0.4F, 0.0F, 0.05F}, 0.8F, 0.0F, 32.0, all);
  play_drum(a, Drum::Rim, "--------o-------", 4, {0.12F, 0.0F, 0.35F}, 0.7F, -0.15F, 64.0, all);
  auto [full, thin] =
      a.finish({0.85, 0.4, 1.0, 0.025}, 2600.0, k_full_rms_db, k_thin_rms_db, k_ceiling_db);
  return {std::move(full), std::move(thin)};
}

// Cues.

// A struck pair of bells, rising a fifth: the splash, a stage change, a plain completion.
Stereo chime() {
  Arrangement a(120.0, 4, 1, 0xC0E0'0001, 3.0);
  const Instrument b = bell(k_warm_bell, -0.15F);
  const Instrument c = bell(k_celesta, 0.2F);
  a.place({0.8F, 0.0F, 0.35F}, 0.0, b(midi_hz(note_number("G5")), 0.9F, a.seed()));
  a.place({0.8F, 0.0F, 0.35F}, 0.24, b(midi_hz(note_number("D6")), 0.85F, a.seed()));
  a.place({0.3F, 0.0F, 0.5F}, 0.48, c(midi_hz(note_number("G6")), 0.7F, a.seed()));
  a.place({0.25F, 0.0F, 0.3F}, 0.0,
          pad_note(midi_hz(note_number("G4")), 0.3, 0.9F, {1800.0, 0.02, 0.8, 6.0, 0.1}, a.seed()));
  return a.finish_once({0.75, 0.4, 1.0, 0.015}, 2.0, -3.0);
}

// A soft, low double knock for a mistake.
Stereo error() {
  Arrangement a(120.0, 4, 1, 0xC0E0'0002, 1.0);
  a.place({0.9F, 0.0F, 0.1F}, 0.0, bass_note(midi_hz(note_number("E3")), 0.08, 1.0F, 0.8));
  a.place({0.9F, 0.0F, 0.1F}, 0.24, bass_note(midi_hz(note_number("C3")), 0.1, 0.9F, 0.8));
  a.place({0.3F, 0.0F, 0.1F}, 0.0,
          pluck_note(midi_hz(note_number("E3")), 0.8F, 0.0F, {0.4, 0.2, 0.3}, a.seed()));
  Stereo out = a.finish_once({0.5, 0.6, 0.6, 0.01}, 0.3, -9.0);
  return out;
}

// A rising arpeggio for new places in the facility.
Stereo facility_nodes() {
  Arrangement a(120.0, 4, 1, 0xC0E0'0003, 3.0);
  const char* notes[] = {"C5", "E5", "G5", "B5", "D6", "G6"};
  double beat = 0.0;
  for (const char* name : notes) {
    const double hz = midi_hz(note_number(name));
    a.place({0.55F, 0.0F, 0.4F}, beat,
            pluck_note(hz, 0.9F, static_cast<float>(beat - 0.4), k_harp, a.seed()));
    a.place({0.3F, 0.0F, 0.5F}, beat, bell_note(hz * 2.0, 0.6F, 0.2F, k_celesta, a.seed()));
    beat += 0.14;
  }
  return a.finish_once({0.8, 0.4, 1.0, 0.02}, 1.8, -3.0);
}

// A whoosh as the robot is launched.
Stereo launch() {
  Arrangement a(120.0, 4, 1, 0xC0E0'0004, 2.0);
  a.place({0.9F, 0.0F, 0.25F}, 0.0, whoosh(1.0, 260.0, 2600.0, 500.0, a.seed()));
  a.place({0.35F, 0.0F, 0.1F}, 0.0, drum_hit(Drum::Kick, 0.8F, 0.0F, a.seed()));
  return a.finish_once({0.6, 0.4, 1.0, 0.01}, 1.2, -4.0);
}

// A sparkle of high bells for a better score that unlocked something.
Stereo sparkle() {
  Arrangement a(120.0, 4, 1, 0xC0E0'0005, 3.0);
  const char* notes[] = {"E6", "G#6", "B6", "E7", "B6", "E7"};
  double beat = 0.0;
  float pan = -0.5F;
  for (const char* name : notes) {
    a.place({0.5F, 0.0F, 0.5F}, beat,
            bell_note(midi_hz(note_number(name)), 0.8F, pan, k_glass_bell, a.seed()));
    beat += 0.09;
    pan += 0.2F;
  }
  a.place({0.35F, 0.0F, 0.4F}, 0.0,
          bell_note(midi_hz(note_number("E5")), 0.8F, 0.0F, k_warm_bell, a.seed()));
  return a.finish_once({0.8, 0.3, 1.0, 0.02}, 1.5, -4.0);
}

// The completion piece: five bars of a small, proud tune in C major, 96 bpm (about 13.5 s).
Stereo finale() {
  Arrangement a(96.0, 4, 5, 0xC0E0'0006, 4.0);
  const auto chords = voice_lead({"C", "Am7", "Fmaj7", "G7sus4 G", "C"}, 4, 52, 72);
  const auto melody = parse_line(
      "E5:1 G5:1 C6:1.5 B5:0.5 A5:2 E5:1 G5:1 A5:1 C6:1 F6:1.5 E6:0.5 D6:2 B5:2 C6:4", 0.0, 20.0);
  play_pads(a, chords, {0.4F, 0.0F, 0.45F}, {1600.0, 0.5, 2.0, 7.0, 0.15}, 0.85F);
  play_bass(a, chords, {0.5F, 0.0F, 0.05F}, {{0.0, 2.0, 0, 1.0F}, {2.0, 2.0, 7, 0.8F}}, 4.0, 36,
            0.85F, 0.35);
  play_arpeggio(a, chords, {0.22F, 0.0F, 0.4F}, k_harp, 0.5, {0, 1, 2, 3, 4, 3, 2, 1}, 0.6F);
  play_line(a, melody, {0.5F, 0.0F, 0.5F}, bell(k_warm_bell), 0.9F);
  play_line(a, melody, {0.15F, 0.0F, 0.6F}, bell(k_celesta, 0.3F), 0.6F, 12);
  play_drum(a, Drum::Shaker, "-o", 2, {0.12F, 0.0F, 0.25F}, 0.7F, 0.3F, 0.0, 16.0);
  play_drum(a, Drum::Kick, "o-------o-------", 4, {0.35F, 0.0F, 0.05F}, 0.8F, 0.0F, 0.0, 16.0);
  a.place({0.35F, 0.0F, 0.5F}, 16.0, drum_hit(Drum::OpenHat, 0.6F, 0.2F, a.seed()));
  return a.finish_once({0.85, 0.35, 1.0, 0.02}, 14.0, -2.0);
}

// The vault: a pad that swells open for eight seconds and settles on a bright chord.
Stereo vault() {
  Arrangement a(60.0, 4, 2, 0xC0E0'0007, 4.0);
  const PadTone swell{2600.0, 5.0, 2.5, 9.0, 0.3};
  for (const char* name : {"D3", "A3", "E4", "F#4", "C#5", "E5"}) {
    a.place({0.45F, 0.0F, 0.5F}, 0.0,
            pad_note(midi_hz(note_number(name)), 5.4, 0.9F, swell, a.seed()));
  }
  a.place({0.5F, 0.0F, 0.1F}, 0.0, bass_note(midi_hz(note_number("D2")), 5.6, 0.8F, 0.2));
  double beat = 5.1;
  for (const char* name : {"A5", "D6", "F#6", "A6"}) {
    a.place({0.4F, 0.0F, 0.6F}, beat,
            bell_note(midi_hz(note_number(name)), 0.8F, 0.0F, k_warm_bell, a.seed()));
    beat += 0.12;
  }
  return a.finish_once({0.9, 0.35, 1.0, 0.03}, 8.0, -2.0);
}

// The audio menu's sample and the panel's decoding loop: a bubbling arpeggio over a pad, 96 bpm,
// eight bars (20 s), seamless.
Stereo preview() {
  Arrangement a(96.0, 4, 8, 0xC0E0'0008);
  const auto chords =
      voice_lead({"Am9", "Fmaj7", "Cmaj7", "G6", "Am9", "Fmaj7", "Cmaj7", "G6"}, 4, 52, 72);
  const auto line =
      parse_line("r:4 r:4 E5:1 G5:1 B5:2 A5:2 r:2 r:4 r:4 C6:1 B5:1 G5:2 E5:2 r:2", 0.0, 32.0);
  play_pads(a, chords, {0.35F, 0.0F, 0.5F}, {1200.0, 1.0, 1.5, 8.0, 0.2}, 0.8F);
  play_bass(a, chords, {0.4F, 0.0F, 0.05F}, {{0.0, 3.0, 0, 1.0F}, {3.0, 1.0, 7, 0.6F}}, 4.0, 33,
            0.8F, 0.3);
  play_arpeggio(a, chords, {0.3F, 0.0F, 0.35F}, k_tick, 0.25, {0, 2, 4, 2, 1, 3, 5, 3}, 0.5F, 12);
  play_line(a, line, {0.35F, 0.0F, 0.6F}, bell(k_glass_bell, 0.2F), 0.75F);
  play_drum(a, Drum::Shaker, "-o", 2, {0.14F, 0.0F, 0.2F}, 0.7F, -0.3F, 0.0, 32.0);
  return a.finish_loop({0.8, 0.4, 1.0, 0.02}, -20.0, k_ceiling_db);
}

// The panel's fade-in loop: a shimmering pad with slow high bells, 96 bpm, four bars (10 s),
// seamless.
Stereo info_panel() {
  Arrangement a(96.0, 4, 4, 0xC0E0'0009);
  const auto chords = voice_lead({"Dmaj9", "Bm9", "Gmaj9", "A6"}, 4, 54, 74);
  const auto line = parse_line(
      "F#6:1 A6:1 E6:1 C#6:1 D6:1 F#6:1 B5:2 B5:1 D6:1 F#6:1 A6:1 E6:2 C#6:2", 0.0, 16.0);
  play_pads(a, chords, {0.45F, 0.0F, 0.5F}, {1500.0, 1.0, 1.5, 10.0, 0.25}, 0.8F);
  play_line(a, line, {0.3F, 0.0F, 0.7F}, bell(k_celesta, 0.25F), 0.6F);
  play_arpeggio(a, chords, {0.12F, 0.0F, 0.6F}, k_harp, 1.0, {0, 3, 1, 2}, 0.5F);
  return a.finish_loop({0.9, 0.4, 1.0, 0.03}, -22.0, k_ceiling_db);
}

// Two quick bells: a mail has come.
Stereo mail() {
  Arrangement a(120.0, 4, 1, 0xC0E0'000A, 1.0);
  const BellTone quick{1.0, 1.2, 0.22, 0.1};
  a.place({0.8F, 0.0F, 0.15F}, 0.0,
          bell_note(midi_hz(note_number("A5")), 0.9F, -0.2F, quick, a.seed()));
  a.place({0.8F, 0.0F, 0.15F}, 0.16,
          bell_note(midi_hz(note_number("E6")), 0.9F, 0.2F, quick, a.seed()));
  return a.finish_once({0.4, 0.5, 1.0, 0.005}, 0.4, -4.0);
}

}  // namespace

TrackPair make_piece(std::size_t piece) {
  switch (piece) {
    case 0:
      return facility();
    case 1:
      return level_calm();
    case 2:
      return level_pensive();
    case 3:
      return level_driving();
    case 4:
      return level_tense();
    case 5:
      return title();
    default:
      std::fprintf(stderr, "make_sounds: no piece %zu\n", piece);
      std::exit(2);
  }
}

Stereo make_cue(std::size_t cue) {
  switch (cue) {
    case 0:
      return chime();
    case 1:
      return error();
    case 2:
      return facility_nodes();
    case 3:
      return launch();
    case 4:
      return sparkle();
    case 5:
      return finale();
    case 6:
      return vault();
    case 7:
      return preview();
    case 8:
      return info_panel();
    case 9:
      return mail();
    default:
      std::fprintf(stderr, "make_sounds: no cue %zu\n", cue);
      std::exit(2);
  }
}

}  // namespace tessarine::tools::sounds
