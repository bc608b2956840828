// The game's six pieces and ten cues: chords, lines, instruments and mixes. Each area has an
// instrument set of its own, from the dark, warm strings of the pensive levels to the bright synth
// and kit of the driving ones. Every mix keeps its bass under its melody, arpeggio and percussion,
// which carry it a few kilohertz up where small speakers and ears are keenest. Build-time tool;
// each piece or cue on one worker thread.
#include "make_sounds_pieces.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "make_sounds_compose.hpp"
#include "make_sounds_score.hpp"

namespace tessarine::tools::sounds {
namespace {

// Levels: music sits at an integrated loudness of -15 LUFS in full and -17 thinned, everything
// under -2 dBFS peak before encoding (the encoder may add a fraction of a decibel).
constexpr double k_full_lufs = -15.0;
constexpr double k_thin_lufs = -17.0;
constexpr double k_ceiling_db = -2.0;
// The full kit's strokes, and the bright picked guitar over hats, dense on top of that limit, make
// the encoder overshoot by more.
constexpr double k_kit_ceiling_db = -4.5;
// The saw lead singing over the driving kit through the bridge and the seam, more yet.
constexpr double k_driving_ceiling_db = -6.0;
// Cues: their loudest 400 ms sit here, the loops a little under the one-shot cues.
constexpr double k_cue_lufs = -12.0;
constexpr double k_cue_loop_lufs = -14.0;

// Pitch classes of the keys.
constexpr int k_c = 0;
constexpr int k_d = 2;
constexpr int k_eb = 3;
constexpr int k_e = 4;
constexpr int k_f = 5;
constexpr int k_a = 9;

// The instruments.
const BellTone k_warm_bell{1.0, 1.1, 1.5, 0.08};   // a soft electric-piano bell
const BellTone k_tine{1.0, 1.8, 1.5, 0.1};         // the same struck harder, its tines singing
const BellTone k_glass_bell{3.5, 0.7, 1.9, 0.12};  // a glassy, slightly inharmonic bell
const BellTone k_celesta{2.0, 0.6, 1.2, 0.18};     // a bright, short celesta
const BellTone k_chime_bar{2.0, 1.4, 1.1, 0.25};   // a celesta struck harder: glinting
const BellTone k_marimba{4.0, 0.9, 0.45, 0.03};    // a woody bar, quick to die
const PluckTone k_harp{1.8, 0.45};
const PluckTone k_soft_harp{1.8, 0.25};  // plucked with the flesh of the finger
const PluckTone k_guitar{1.2, 0.65};
const PluckTone k_bright_guitar{1.1, 0.85};  // picked near the bridge
const PluckTone k_tick{0.55, 0.55};
const PluckTone k_pizzicato{0.35, 0.35};
const PadTone k_strings{1900.0, 0.9, 1.4, 9.0, 0.2, 12.0};
const PadTone k_dark_strings{1150.0, 0.9, 1.4, 9.0, 0.15, 12.0};  // muted, behind a curtain
const PadTone k_violin{2600.0, 0.12, 0.45, 4.0, 0.15, 16.0};
const PadTone k_cello{1400.0, 0.15, 0.5, 4.0, 0.15, 12.0};
const PadTone k_saw_lead{2600.0, 0.015, 0.25, 5.0, 0.45};
const PadTone k_synth_pluck{4800.0, 0.004, 0.12, 4.0, 0.5};
const PadTone k_horn{1100.0, 0.08, 0.4, 3.0, 0.1, 6.0};
const ReedTone k_flute{0.1, 0.15, 0.08, 0.3, 14.0};
const ReedTone k_clarinet{0.05, 0.85, 0.05, 0.2, 10.0};
const OrganTone k_organ{{0.8, 0.8, 0.5, 0.4}, 0.04, 0.35, 0.8};  // reedy, upper drawbars out

Instrument bell(const BellTone& tone, float pan = 0.0F) {
  return
      [tone, pan](double hz, double /*gate_s*/, float velocity, float offset, std::uint64_t seed) {
        return bell_note(hz, velocity, pan + offset, tone, seed);
      };
}

Instrument pluck(const PluckTone& tone, float pan = 0.0F) {
  return
      [tone, pan](double hz, double /*gate_s*/, float velocity, float offset, std::uint64_t seed) {
        return pluck_note(hz, velocity, pan + offset, tone, seed);
      };
}

// A held saw voice: pads, strings, leads and synth plucks (the pad spreads itself).
Instrument held(const PadTone& tone) {
  return [tone](double hz, double gate_s, float velocity, float /*pan*/, std::uint64_t seed) {
    return pad_note(hz, gate_s, velocity, tone, seed);
  };
}

Instrument reed(const ReedTone& tone, float pan = 0.0F) {
  return [tone, pan](double hz, double gate_s, float velocity, float offset, std::uint64_t seed) {
    return reed_note(hz, gate_s, velocity, pan + offset, tone, seed);
  };
}

Instrument organ(const OrganTone& tone) {
  return [tone](double hz, double gate_s, float velocity, float /*pan*/, std::uint64_t seed) {
    return organ_note(hz, gate_s, velocity, tone, seed);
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

// Facility: calm ambient in F major, 60 bpm, 54 bars (216 s): warm pad, a glinting celesta theme
// over its arpeggio two octaves up, harp, a flute in the development, glass bells in the bridge,
// no drums.
TrackPair facility() {
  Form form;
  form.bpm = 60.0;
  form.tonic = k_f;
  form.seed = 0xFAC1'0001;
  form.opening = {"Fmaj7", "Fmaj7"};
  form.statement = {"Fmaj7", "Fmaj7", "Am7", "Am7", "Bbmaj7", "Bbmaj7", "C7sus4", "C7sus4",
                    "Dm7",   "Dm7",   "Gm7", "Gm7", "Bbmaj7", "Bbmaj7", "C7sus4", "C7sus4"};
  form.development = {"Gm9",    "Gm9",    "Am7", "Am7", "Dm9",    "Dm9",
                      "Ebmaj7", "C7sus4", "Gm9", "Am7", "Bbmaj7", "C7sus4"};
  form.bridge = {"Bbmaj7", "Bbmaj7", "Gm7", "Gm7", "Ebmaj7", "Ebmaj7", "C7sus4", "C7sus4"};
  form.recall = {"Fmaj7", "Fmaj7", "Am7", "Am7", "Bbmaj7", "Bbmaj7", "C7sus4", "C7sus4"};
  form.ending = {"Dm9", "Dm9", "Gm9", "Gm9", "Ebmaj7", "Bbmaj7", "C7sus4", "C7sus4"};
  form.theme = parse_line(
      "A5:2 C6:2 G5:3 r:1 E5:2 G5:2 C6:4 D6:2 C6:1 A5:1 F5:4 G5:2 Bb5:2 A5:4 "
      "F5:2 A5:2 C6:3 r:1 Bb5:2 A5:1 G5:1 F5:4 D5:2 F5:2 A5:2 G5:2 F5:2 G5:2 r:4",
      0.0, 64.0);
  form.recall_theme = parse_line(
      "A5:2 C6:2 G5:3 r:1 E5:2 G5:2 C6:4 D6:2 C6:1 A5:1 F5:4 G5:2 Bb5:2 C6:4", 0.0, 32.0);
  Band band;
  band.pad = held({1100.0, 2.5, 3.0, 8.0, 0.15});
  band.pad_part = {0.379F, 0.85F, 0.5F};
  band.pad_velocity = 0.9F;
  band.pad_low = 53;
  band.pad_high = 74;
  band.bass_pattern = {{0.0, 4.0, 0, 1.0F}};
  band.bass_low = 36;
  band.bass_brightness = 0.2;
  band.bass_part = {0.13F, 0.36F, 0.1F};
  band.arp = bell(k_chime_bar);
  band.arp_part = {0.65F, 1.7F, 0.6F};
  band.arp_transpose = 24;
  band.arp_step_beats = 1.0;
  band.arp_order = {0, 2, 1, 3, 4, 2, 3, 1};
  band.arp_velocity = 0.6F;
  band.theme = bell(k_chime_bar, 0.2F);
  band.theme_part = {0.474F, 0.0F, 0.7F};
  band.theme_double = pluck(k_harp, -0.4F);
  band.theme_double_part = {0.48F, 0.0F, 0.8F};
  band.theme_double_transpose = -12;
  band.counter = reed(k_flute, -0.3F);
  band.counter_part = {0.287F, 0.0F, 0.6F};
  band.counter_transpose = -12;
  band.lead = reed(k_flute, 0.15F);
  band.lead_part = {0.267F, 0.0F, 0.6F};
  band.lead_style = {65, 81, k_f, false, {"2 2", "3 1", "1 1 2", "2 1 1"}, 4};
  band.bridge = bell(k_glass_bell, 0.3F);
  band.bridge_part = {0.644F, 0.0F, 0.8F};
  band.bridge_style = {74, 89, k_f, false, {"4", "2 2", "3 1"}, 4};
  band.reverb = {0.88, 0.4, 1.0, 0.03};
  band.thin_tune = 0.65F;
  auto [full, thin] = play_form(form, band, k_full_lufs, k_thin_lufs, k_ceiling_db);
  return {std::move(full), std::move(thin)};
}

// Levels, music 0: curious and light in D major, 90 bpm, 76 bars (203 s): marimba and nylon
// guitar, a clarinet in the development, a light kit of shaker, hat, rim and kick.
TrackPair level_calm() {
  Form form;
  form.bpm = 90.0;
  form.tonic = k_d;
  form.seed = 0x1EE0'0003;
  const std::initializer_list<std::string_view> verse{"D",    "Bm7", "Gmaj7", "A",
                                                      "D/F#", "G",   "Em7",   "A7sus4"};
  form.opening = {"D", "G/D", "D", "A7sus4"};
  form.statement = bars({verse, {"Bm7", "G", "Em7", "A", "F#m7", "G", "Em7", "A7sus4 A"}});
  form.development = {"Gmaj7", "A/G",  "F#m7",  "Bm7",  "Em7", "F#m7", "Gmaj7", "A7sus4",
                      "Bm7",   "F#m7", "Gmaj7", "D/F#", "Em7", "G/A",  "Bm7",   "A7sus4 A"};
  form.bridge = {"Bm9", "Gmaj9",  "Em9",   "F#7sus4", "Dmaj9", "Gmaj9",
                 "Em9", "A7sus4", "Gmaj9", "F#m7",    "Em9",   "A7sus4"};
  form.recall = bars({verse, {"Gmaj7", "F#m7", "Em7", "A", "Gmaj7", "F#m7", "Em7", "A7sus4 A"}});
  form.ending = {"D", "Bm7", "Gmaj7", "A7sus4", "D",      "G/D",
                 "D", "G/D", "Gmaj7", "Em7",    "A7sus4", "A7sus4"};
  const std::string_view first =
      "F#5:1 A5:1 D6:1.5 C#6:0.5 B5:2 A5:1 F#5:1 G5:1.5 F#5:0.5 E5:1 D5:1 E5:3 r:1 "
      "F#5:1 A5:1 D6:1 E6:1 D6:1.5 B5:0.5 G5:2 G5:1 F#5:1 E5:1 B4:1 D5:2 E5:2";
  form.theme = join({{first, 32.0},
                     {"F#5:1 A5:1 D6:1.5 C#6:0.5 B5:2 A5:1 F#5:1 G5:1.5 F#5:0.5 E5:1 D5:1 E5:3 r:1 "
                      "F#5:1 A5:1 B5:1 A5:1 G5:1 F#5:1 E5:2 D5:1 E5:1 F#5:1 G5:1 A5:4",
                      32.0}});
  form.recall_theme = join({{first, 32.0},
                            {"B5:2 A5:1 G5:1 A5:3 C#6:1 B5:2 G5:1 E5:1 E5:2 C#5:1 E5:1 "
                             "D6:2 B5:1 A5:1 C#6:2 A5:1 F#5:1 G5:1.5 F#5:0.5 E5:1 D5:1 E5:2 r:2",
                             32.0}});
  Band band;
  band.pad = held({2200.0, 0.6, 1.2, 7.0, 0.2});
  band.pad_part = {0.17F, 0.33F, 0.4F};
  band.pad_velocity = 0.8F;
  band.pad_low = 52;
  band.pad_high = 72;
  band.bass_pattern = {
      {0.0, 1.5, 0, 1.0F}, {1.5, 0.5, 0, 0.55F}, {2.0, 1.5, 7, 0.8F}, {3.5, 0.5, 12, 0.5F}};
  band.bass_low = 38;
  band.bass_brightness = 0.45;
  band.bass_part = {0.12F, 0.128F, 0.05F};
  band.arp = pluck(k_bright_guitar);
  band.arp_part = {0.8F, 1.6F, 0.35F};
  band.arp_step_beats = 0.5;
  band.arp_transpose = 12;
  band.arp_order = {0, 2, 1, 3, 2, 4, 3, 1};
  band.arp_velocity = 0.5F;
  band.theme = bell(k_marimba, 0.1F);
  band.theme_part = {0.6F, 0.0F, 0.4F};
  band.theme_double = pluck(k_guitar, -0.25F);
  band.theme_double_part = {0.64F, 0.0F, 0.4F};
  band.counter = reed(k_clarinet, -0.2F);
  band.counter_part = {0.202F, 0.0F, 0.45F};
  band.lead = reed(k_clarinet, 0.1F);
  band.lead_part = {0.284F, 0.0F, 0.45F};
  band.lead_style = {62, 79, k_d, false, {"1 1 2", "1.5 0.5 2", "2 1 1", "1 0.5 0.5 2"}, 4};
  band.bridge = bell(k_warm_bell, 0.25F);
  band.bridge_part = {0.632F, 0.0F, 0.6F};
  band.bridge_style = {74, 88, k_d, false, {"4", "2 2", "3 1"}, 4};
  band.light_groove = {{Drum::Shaker, "--o---o---o---o-", 4, 0.96F, 0.2F, 0.8F, 0.3F},
                       {Drum::Hat, "o-.-o-.-o-.-o-.-", 4, 0.7F, 0.15F, 0.8F, -0.25F}};
  band.full_groove = {{Drum::Shaker, "--o---o---o---o-", 4, 0.96F, 0.2F, 0.8F, 0.3F},
                      {Drum::Hat, "o-.-o-.-o-.-o-.-", 4, 0.85F, 0.15F, 0.8F, -0.25F},
                      {Drum::Kick, "x-------o-------", 4, 0.3F, 0.05F, 0.9F, 0.0F},
                      {Drum::Rim, "------------o---", 4, 0.72F, 0.3F, 0.8F, 0.1F}};
  band.reverb = {0.78, 0.35, 1.0, 0.02};
  auto [full, thin] = play_form(form, band, k_full_lufs, k_thin_lufs, k_kit_ceiling_db);
  return {std::move(full), std::move(thin)};
}

// Levels, music 1: pensive in A minor, 72 bpm, 64 bars (213 s): the darkest of the areas:
// electric piano over strings, a softly plucked harp, a solo violin in the development, brushes,
// a dark room.
TrackPair level_pensive() {
  Form form;
  form.bpm = 72.0;
  form.tonic = k_a;
  form.minor = true;
  form.seed = 0x1EE1'0005;
  form.phrase_swell_db = 3.5;
  const std::initializer_list<std::string_view> verse{"Am9", "Fmaj7", "C",   "G6",
                                                      "Am9", "Fmaj7", "Dm9", "E7sus4 E7"};
  form.opening = {"Am9", "Fmaj7", "Am9", "E7sus4"};
  form.statement = bars({verse, {"Fmaj7", "G6", "Em7", "G6", "Am9", "G7", "Dm9", "E7sus4 E7"}});
  form.development = {"Dm9", "G7", "Cmaj7", "Fmaj7", "Bm7b5", "E7",  "Am9",    "Am9",
                      "Dm9", "G6", "Cmaj7", "Am9",   "Fmaj7", "Dm9", "E7sus4", "E7"};
  form.bridge = {"Fmaj7", "Fmaj7", "Em7", "Em7", "Dm9", "Dm9", "E7sus4", "E7sus4"};
  form.recall = bars({verse, {"Fmaj7", "G6", "Am9", "E7sus4 E7"}});
  form.ending = {"Fmaj7", "G6", "Em7", "Am9", "Dm9", "Fmaj7", "E7sus4", "E7"};
  const std::string_view first =
      "E5:2 B5:1 A5:1 A5:2 G5:1 E5:1 G5:3 E5:1 D5:4 "
      "E5:1 A5:1 B5:1 C6:1 C6:2 A5:2 F5:1 E5:1 D5:1 F5:1 B4:2 G#4:2";
  form.theme = join({{first, 32.0},
                     {"E5:2 B5:1 A5:1 A5:2 G5:1 E5:1 G5:3 E5:1 D5:2 E5:1 D5:1 "
                      "C5:1 E5:1 A5:2 G5:2 F5:1 E5:1 D5:2 F5:1 A5:1 A5:2 G#5:2",
                      32.0}});
  form.recall_theme = join({{first, 32.0}, {"A5:2 C6:2 B5:2 D6:2 E6:3 r:1 C6:2 B5:2", 16.0}});
  Band band;
  band.pad = held(k_dark_strings);
  band.pad_part = {0.4F, 0.46F, 0.55F};
  band.pad_velocity = 0.85F;
  band.pad_low = 55;
  band.pad_high = 74;
  band.bass_pattern = {{0.0, 2.5, 0, 1.0F}, {2.5, 1.5, 7, 0.7F}};
  band.bass_low = 33;
  band.bass_brightness = 0.25;
  band.bass_part = {0.145F, 0.137F, 0.08F};
  band.arp = pluck(k_soft_harp);
  band.arp_part = {0.8F, 1.4F, 0.5F};
  band.arp_step_beats = 0.5;
  band.arp_order = {0, 3, 1, 2, 4, 2, 3, 1};
  band.arp_velocity = 0.5F;
  band.theme = bell(k_warm_bell, -0.1F);
  band.theme_part = {0.396F, 0.0F, 0.6F};
  band.theme_double = pluck(k_soft_harp, 0.3F);
  band.theme_double_part = {0.5F, 0.0F, 0.6F};
  band.theme_double_transpose = -12;
  band.counter = held(k_cello);
  band.counter_part = {0.6F, 0.0F, 0.5F};
  band.lead = held(k_violin);
  band.lead_part = {0.95F, 0.0F, 0.5F};
  band.lead_style = {66, 84, k_a, true, {"2 2", "1.5 0.5 2", "2 1 1", "3 1"}, 4};
  band.bridge = pluck(k_soft_harp, 0.2F);
  band.bridge_part = {0.9F, 0.0F, 0.7F};
  band.bridge_style = {69, 84, k_a, true, {"2 2", "3 1", "1 1 2"}, 4};
  band.light_groove = {{Drum::Brush, "o-.-", 2, 0.88F, 0.3F, 0.7F, 0.35F, 0.1}};
  band.full_groove = {{Drum::Brush, "o-.-", 2, 0.96F, 0.3F, 0.7F, 0.35F, 0.1},
                      {Drum::Brush, "--------x-------", 4, 0.8F, 0.4F, 0.7F, -0.2F},
                      {Drum::Kick, "o---------------", 4, 0.25F, 0.05F, 0.7F, 0.0F}};
  band.reverb = {0.9, 0.7, 1.0, 0.03};
  band.thin_tune = 0.95F;
  auto [full, thin] = play_form(form, band, k_full_lufs, k_thin_lufs, k_ceiling_db);
  return {std::move(full), std::move(thin)};
}

// Levels, music 2: focused and driving in E minor, 96 bpm, 76 bars (190 s): the brightest of the
// areas: a pulsing synth over a picked bass, guitar and a saw lead, a full kit with snare and
// busy hats.
TrackPair level_driving() {
  Form form;
  form.bpm = 96.0;
  form.tonic = k_e;
  form.minor = true;
  form.seed = 0x1EE2'0007;
  const std::initializer_list<std::string_view> verse{"Em", "Cmaj7", "G",   "D",
                                                      "Em", "Cmaj7", "Am7", "B7sus4 B7"};
  const std::initializer_list<std::string_view> turn{"Cmaj7", "D", "Bm7", "Em",
                                                     "Am7",   "D", "G",   "B7sus4 B7"};
  form.opening = {"Em", "Cmaj7", "Em", "B7sus4"};
  form.statement = bars({verse, {"Em", "Am7", "G", "D", "Cmaj7", "G", "Am7", "B7sus4 B7"}});
  form.development = bars({turn, {"Am7", "Bm7", "Cmaj7", "D", "Em", "C", "Am7", "B7"}});
  form.bridge = {"Cmaj7", "Cmaj7", "Am7",   "Am7", "Em",     "Em",
                 "D",     "D",     "Cmaj7", "Am7", "B7sus4", "B7"};
  form.recall = bars({verse, turn});
  form.ending = {"Em",     "Cmaj7", "G",  "D",     "Am7", "Cmaj7",
                 "B7sus4", "B7",    "Em", "Cmaj7", "Em",  "B7sus4"};
  const std::string_view first =
      "B4:1 E5:1 G5:1 F#5:1 E5:2 G5:1 B5:1 D6:1.5 B5:0.5 A5:1 G5:1 F#5:3 r:1 "
      "B4:1 E5:1 G5:1 A5:1 B5:2 C6:1 B5:1 A5:1 G5:1 E5:1 C5:1 E5:2 D#5:2";
  form.theme = join({{first, 32.0},
                     {"B4:1 E5:1 G5:1 F#5:1 E5:2 G5:1 B5:1 D6:1.5 B5:0.5 A5:1 G5:1 F#5:3 r:1 "
                      "G5:1 B5:1 E6:2 D6:1 C6:1 B5:2 C6:1 B5:1 A5:1 G5:1 F#5:2 D#5:2",
                      32.0}});
  form.recall_theme = join({{first, 32.0},
                            {"E5:1 G5:1 B5:2 A5:1 F#5:1 D5:2 F#5:2 D5:1 B4:1 E5:4 "
                             "C5:1 E5:1 A5:2 F#5:2 A5:2 B5:1 A5:1 G5:1 D5:1 E5:2 D#5:2",
                             32.0}});
  Band band;
  band.pad = held({1700.0, 0.4, 1.0, 6.0, 0.25});
  band.pad_part = {0.176F, 0.42F, 0.4F};
  band.pad_velocity = 0.75F;
  band.pad_low = 52;
  band.pad_high = 71;
  band.bass_pattern = {
      {0.0, 0.5, 0, 1.0F}, {0.5, 0.5, 0, 0.55F}, {1.0, 0.5, 12, 0.7F}, {1.5, 0.5, 0, 0.55F}};
  band.bass_pattern_beats = 2.0;
  band.bass_low = 40;
  band.bass_brightness = 0.7;
  band.bass_part = {0.108F, 0.118F, 0.04F};
  band.arp = held(k_synth_pluck);
  band.arp_part = {0.48F, 1.2F, 0.3F};
  band.arp_step_beats = 0.25;
  band.arp_order = {0, 1, 2, 3, 4, 3, 2, 1};
  band.arp_transpose = 12;
  band.arp_velocity = 0.5F;
  band.theme = pluck(k_guitar, 0.15F);
  band.theme_part = {1.44F, 0.0F, 0.35F};
  band.theme_double = held(k_saw_lead);
  band.theme_double_part = {0.32F, 0.0F, 0.45F};
  band.theme_double_transpose = 12;
  band.counter = organ(k_organ);
  band.counter_part = {0.224F, 0.0F, 0.4F};
  band.lead = held(k_saw_lead);
  band.lead_part = {0.482F, 0.0F, 0.4F};
  band.lead_style = {64, 83, k_e, true, {"1 0.5 0.5 2", "0.5 0.5 1 2", "1.5 0.5 1 1", "1 1 2"}, 4};
  band.bridge = bell(k_glass_bell, -0.2F);
  band.bridge_part = {0.383F, 0.0F, 0.7F};
  band.bridge_style = {71, 88, k_e, true, {"4", "2 2", "3 1"}, 4};
  band.light_groove = {{Drum::Kick, "x-------x-------", 4, 0.24F, 0.05F, 0.85F, 0.0F},
                       {Drum::Hat, "x.o.x.o.x.o.x.o.", 4, 0.7F, 0.12F, 0.8F, -0.3F}};
  band.full_groove = {{Drum::Kick, "x-----o-x-------", 4, 0.35F, 0.05F, 0.9F, 0.0F},
                      {Drum::Snare, "----x-------x---", 4, 0.75F, 0.25F, 0.85F, 0.1F},
                      {Drum::Hat, "x.o.x.o.x.o.x.o.", 4, 0.75F, 0.12F, 0.8F, -0.3F},
                      {Drum::OpenHat, "--------------o-", 4, 0.45F, 0.3F, 0.7F, 0.3F}};
  band.reverb = {0.7, 0.3, 1.0, 0.015};
  auto [full, thin] = play_form(form, band, k_full_lufs, k_thin_lufs, k_driving_ceiling_db);
  return {std::move(full), std::move(thin)};
}

// Levels, music 3: tense and determined in C minor, 80 bpm, 68 bars (204 s): organ chords,
// pizzicato, bells, a muted horn in the development, a heavier kit with a snare on three.
TrackPair level_tense() {
  Form form;
  form.bpm = 80.0;
  form.tonic = k_c;
  form.minor = true;
  form.seed = 0x1EE3'0009;
  const std::initializer_list<std::string_view> verse{"Cm9", "Abmaj7", "Ebmaj7", "Bb",
                                                      "Cm9", "Abmaj7", "Fm9",    "G7sus4 G7"};
  const std::initializer_list<std::string_view> turn{"Abmaj7", "Bb", "Gm7", "Cm9",
                                                     "Abmaj7", "Bb", "Fm9", "G7sus4 G7"};
  form.opening = {"Cm9", "Abmaj7", "Cm9", "G7sus4"};
  form.statement =
      bars({verse, {"Cm9", "Fm9", "Ebmaj7", "Bb", "Abmaj7", "Fm9", "Eb/G", "G7sus4 G7"}});
  form.development = bars({turn, {"Fm9", "Gm7", "Abmaj7", "Bb", "Ebmaj7", "Abmaj7", "Fm9", "G7"}});
  form.bridge = {"Abmaj7", "Abmaj7", "Fm9", "Fm9", "Dm7b5", "Dm7b5", "G7sus4", "G7"};
  form.recall = bars({verse, turn});
  form.ending = {"Fm9", "Gm7", "Abmaj7", "Bb", "Cm9", "Abmaj7", "G7sus4", "G7"};
  const std::string_view first =
      "G5:2 Eb5:1 D5:1 C5:2 Eb5:1 G5:1 Bb5:2 G5:1 F5:1 F5:3 r:1 "
      "G5:1 C6:1 D6:1 Eb6:1 C6:2 G5:2 Ab5:1 G5:1 F5:1 Eb5:1 D5:2 B4:2";
  form.theme = join({{first, 32.0},
                     {"G5:2 Eb5:1 D5:1 C5:2 Eb5:1 G5:1 Bb5:2 G5:1 F5:1 F5:3 r:1 "
                      "Eb5:1 G5:1 C6:2 Eb6:2 C6:1 Ab5:1 G5:1 Ab5:1 G5:1 F5:1 F5:2 D5:2",
                      32.0}});
  form.recall_theme = join({{first, 32.0},
                            {"C6:1.5 Bb5:0.5 Ab5:1 G5:1 F5:2 D5:2 D5:1 F5:1 Bb5:2 G5:3 r:1 "
                             "Eb6:2 C6:1 Ab5:1 D6:2 Bb5:1 F5:1 Ab5:1 G5:1 F5:1 Eb5:1 D5:2 B4:2",
                             32.0}});
  Band band;
  band.pad = organ(k_organ);
  band.pad_part = {0.247F, 0.39F, 0.4F};
  band.pad_velocity = 0.7F;
  band.pad_low = 54;
  band.pad_high = 73;
  band.bass_pattern = {{0.0, 1.5, 0, 1.0F}, {1.5, 1.0, 0, 0.6F}, {2.5, 1.5, 7, 0.8F}};
  band.bass_low = 36;
  band.bass_brightness = 0.4;
  band.bass_part = {0.166F, 0.177F, 0.05F};
  band.arp = pluck(k_pizzicato);
  band.arp_part = {1.5F, 2.0F, 0.35F};
  band.arp_step_beats = 0.5;
  band.arp_order = {0, 1, 2, 1, 3, 1, 2, 1};
  band.arp_velocity = 0.6F;
  band.theme = bell(k_glass_bell, 0.1F);
  band.theme_part = {0.4F, 0.0F, 0.5F};
  band.theme_double = bell(k_warm_bell, -0.3F);
  band.theme_double_part = {0.247F, 0.0F, 0.6F};
  band.theme_double_transpose = -12;
  band.counter = reed(k_clarinet, 0.3F);
  band.counter_part = {0.245F, 0.0F, 0.5F};
  band.counter_transpose = -12;
  band.lead = held(k_horn);
  band.lead_part = {1.0F, 0.0F, 0.5F};
  band.lead_style = {58, 75, k_c, true, {"2 2", "1.5 0.5 2", "1 1 2", "3 1"}, 4};
  band.bridge = bell(k_glass_bell, 0.3F);
  band.bridge_part = {0.568F, 0.0F, 0.8F};
  band.bridge_style = {72, 87, k_c, true, {"4", "2 2", "3 1"}, 4};
  band.light_groove = {{Drum::Kick, "x-----x---x-----", 4, 0.28F, 0.05F, 0.8F, 0.0F},
                       {Drum::Rim, "--------x-------", 4, 0.88F, 0.35F, 0.8F, -0.1F},
                       {Drum::Shaker, "-.-o", 4, 0.56F, 0.2F, 0.7F, -0.35F}};
  band.full_groove = {{Drum::Kick, "x-----x---x-----", 4, 0.35F, 0.05F, 0.9F, 0.0F},
                      {Drum::Snare, "--------x-------", 4, 1.2F, 0.35F, 0.85F, -0.1F},
                      {Drum::Hat, "o-.-o-.-o-.-o-.-", 4, 0.9F, 0.15F, 0.8F, 0.3F},
                      {Drum::Shaker, "-.-o", 4, 0.56F, 0.2F, 0.7F, -0.35F}};
  band.reverb = {0.8, 0.4, 1.0, 0.02};
  auto [full, thin] = play_form(form, band, k_full_lufs, k_thin_lufs, k_ceiling_db);
  return {std::move(full), std::move(thin)};
}

// Title and credits: a warm theme in Eb major, 80 bpm, 68 bars (204 s): an electric piano with
// singing tines over strings, celesta and harp, a flute in the development.
TrackPair title() {
  Form form;
  form.bpm = 80.0;
  form.tonic = k_eb;
  form.seed = 0x717E'000B;
  const std::initializer_list<std::string_view> first_row{
      "Eb", "Cm7", "Abmaj7", "Bb7sus4 Bb", "Eb/G", "Abmaj7", "Fm7", "Bb7sus4 Bb7"};
  form.opening = {"Abmaj7", "Abmaj7", "Bb7sus4", "Bb7sus4"};
  form.statement =
      bars({first_row, {"Gm7", "Cm7", "Fm7", "Bb7", "Eb/G", "Abmaj7", "Fm7 Bb7", "Eb"}});
  form.development =
      bars({{"Abmaj7", "Bb", "Gm7", "Cm7", "Fm7", "Bb", "Ebmaj7", "Bb7sus4 Bb7"},
            {"Cm7", "Gm7", "Abmaj7", "Eb/G", "Fm7", "Gm7", "Abmaj7", "Bb7sus4 Bb7"}});
  form.bridge = {"Abmaj7", "Abmaj7", "Cm7", "Cm7", "Fm7", "Fm7", "Bb7sus4", "Bb7sus4"};
  form.recall =
      bars({first_row, {"Cm7", "Abmaj7", "Fm7", "Bb7sus4 Bb", "Eb/G", "Abmaj7", "Fm7 Bb7", "Eb"}});
  form.ending = {"Abmaj7", "Bb", "Gm7", "Cm7", "Abmaj7", "Fm7", "Bb7sus4", "Bb7"};
  const std::string_view first =
      "Bb4:1 Eb5:1 G5:1.5 F5:0.5 G5:2 Eb5:1 C5:1 C5:1 Eb5:1 Ab5:1.5 G5:0.5 F5:3 r:1 "
      "Bb4:1 Eb5:1 G5:1.5 Bb5:0.5 C6:2 Bb5:1 Ab5:1 Ab5:1 G5:1 F5:1 C5:1 Eb5:2 D5:2";
  form.theme =
      join({{first, 32.0},
            {"Bb4:1 Eb5:1 G5:1.5 F5:0.5 G5:2 Eb5:1 C5:1 C5:1 Eb5:1 Ab5:1.5 G5:0.5 F5:2 Bb5:2 "
             "G5:1 Bb5:1 Eb6:1.5 D6:0.5 C6:1 Bb5:1 Ab5:1 G5:1 F5:2 Ab5:1 D5:1 Eb5:3 r:1",
             32.0}});
  form.recall_theme = join({{first, 32.0},
                            {"Bb4:1 Eb5:1 G5:1.5 F5:0.5 G5:2 Eb5:1 C5:1 C5:1 Eb5:1 Ab5:1.5 "
                             "G5:0.5 F5:3 r:1 Bb4:1 Eb5:1 G5:1 Bb5:1 C6:2 Eb6:2 C6:1 Ab5:1 F5:1 "
                             "D5:1 Eb5:4",
                             32.0}});
  Band band;
  band.pad = held(k_strings);
  band.pad_part = {0.335F, 0.43F, 0.45F};
  band.pad_velocity = 0.85F;
  band.pad_low = 51;
  band.pad_high = 72;
  band.bass_pattern = {{0.0, 2.0, 0, 1.0F}, {2.0, 2.0, 7, 0.75F}};
  band.bass_low = 39;
  band.bass_brightness = 0.3;
  band.bass_part = {0.161F, 0.147F, 0.06F};
  band.arp = pluck(k_harp);
  band.arp_part = {0.8F, 2.0F, 0.4F};
  band.arp_step_beats = 0.5;
  band.arp_order = {0, 1, 2, 3, 4, 3, 2, 1};
  band.arp_velocity = 0.55F;
  band.theme = bell(k_tine, 0.05F);
  band.theme_part = {0.383F, 0.0F, 0.5F};
  band.theme_double = bell(k_celesta, 0.35F);
  band.theme_double_part = {0.268F, 0.0F, 0.6F};
  band.theme_double_transpose = 12;
  band.counter = held(k_cello);
  band.counter_part = {0.548F, 0.0F, 0.5F};
  band.counter_transpose = -12;
  band.lead = reed(k_flute, -0.1F);
  band.lead_part = {0.294F, 0.0F, 0.55F};
  band.lead_style = {67, 84, k_eb, false, {"1 1 2", "1.5 0.5 2", "2 1 1", "2 2"}, 4};
  band.bridge = bell(k_celesta, 0.3F);
  band.bridge_part = {0.696F, 0.0F, 0.7F};
  band.bridge_style = {72, 87, k_eb, false, {"4", "2 2", "3 1"}, 4};
  band.light_groove = {{Drum::Shaker, "-o", 2, 0.96F, 0.25F, 0.75F, 0.3F}};
  band.full_groove = {{Drum::Shaker, "-o", 2, 0.96F, 0.25F, 0.75F, 0.3F},
                      {Drum::Kick, "o-------o-------", 4, 0.28F, 0.05F, 0.8F, 0.0F},
                      {Drum::Rim, "--------o-------", 4, 0.88F, 0.35F, 0.7F, -0.15F}};
  band.reverb = {0.85, 0.4, 1.0, 0.025};
  auto [full, thin] = play_form(form, band, k_full_lufs, k_thin_lufs, k_ceiling_db);
  return {std::move(full), std::move(thin)};
}

// Cues.

// A struck pair of bells, rising a fifth, that rings out: the splash, a stage change, a plain
// completion.
Stereo chime() {
  Arrangement a(120.0, 4, 1, 0xC0E0'0001, 3.0);
  const BellTone ringing{1.0, 1.1, 0.42, 0.08};
  const BellTone bright{2.0, 0.6, 0.36, 0.18};
  const Instrument b = bell(ringing, -0.15F);
  const Instrument c = bell(bright, 0.2F);
  a.place({0.8F, 0.0F, 0.3F}, 0.0, b(midi_hz(note_number("G5")), 0.0, 0.9F, 0.0F, a.seed()));
  a.place({0.8F, 0.0F, 0.3F}, 0.24, b(midi_hz(note_number("D6")), 0.0, 0.85F, 0.0F, a.seed()));
  a.place({0.3F, 0.0F, 0.4F}, 0.48, c(midi_hz(note_number("G6")), 0.0, 0.7F, 0.0F, a.seed()));
  a.place({0.25F, 0.0F, 0.3F}, 0.0,
          pad_note(midi_hz(note_number("G4")), 0.3, 0.9F, {1800.0, 0.02, 0.5, 6.0, 0.1}, a.seed()));
  return a.finish_once({0.6, 0.5, 1.0, 0.015}, 2.8, k_cue_lufs, k_ceiling_db);
}

// A short falling buzz for a mistake: two reedy notes in the range small speakers play, over a
// soft low knock that gives it weight.
Stereo error() {
  Arrangement a(120.0, 4, 1, 0xC0E0'0002, 1.0);
  const ReedTone buzz{0.04, 1.0, 0.008, 0.03, 0.0};
  a.place({0.7F, 0.0F, 0.1F}, 0.0,
          reed_note(midi_hz(note_number("F5")), 0.1, 1.0F, -0.1F, buzz, a.seed()));
  a.place({0.7F, 0.0F, 0.1F}, 0.26,
          reed_note(midi_hz(note_number("C#5")), 0.12, 0.95F, 0.1F, buzz, a.seed()));
  a.place({0.25F, 0.0F, 0.1F}, 0.0, bass_note(midi_hz(note_number("C#3")), 0.08, 1.0F, 0.8));
  return a.finish_once({0.5, 0.6, 0.6, 0.01}, 0.3, k_cue_lufs, k_ceiling_db);
}

// A rising arpeggio for new places in the facility, its celesta shorter than the pieces' so
// that the whole rings out within the cue.
Stereo facility_nodes() {
  Arrangement a(120.0, 4, 1, 0xC0E0'0003, 3.0);
  const BellTone celesta{2.0, 0.6, 0.3, 0.18};
  const char* notes[] = {"C5", "E5", "G5", "B5", "D6", "G6"};
  double beat = 0.0;
  for (const char* name : notes) {
    const double hz = midi_hz(note_number(name));
    a.place({0.55F, 0.0F, 0.4F}, beat,
            pluck_note(hz, 0.9F, static_cast<float>(beat - 0.4), k_harp, a.seed()));
    a.place({0.3F, 0.0F, 0.5F}, beat, bell_note(hz * 2.0, 0.6F, 0.2F, celesta, a.seed()));
    beat += 0.14;
  }
  return a.finish_once({0.6, 0.45, 1.0, 0.02}, 2.6, k_cue_lufs, k_ceiling_db);
}

// A whoosh as the robot is launched.
Stereo launch() {
  Arrangement a(120.0, 4, 1, 0xC0E0'0004, 2.0);
  a.place({0.9F, 0.0F, 0.25F}, 0.0, whoosh(1.0, 260.0, 2600.0, 500.0, a.seed()));
  a.place({0.35F, 0.0F, 0.1F}, 0.0, drum_hit(Drum::Kick, 0.8F, 0.0F, a.seed()));
  return a.finish_once({0.5, 0.4, 1.0, 0.01}, 1.9, k_cue_lufs, k_ceiling_db);
}

// A sparkle of high bells that rings out, for a better score that unlocked something.
Stereo sparkle() {
  Arrangement a(120.0, 4, 1, 0xC0E0'0005, 3.0);
  const BellTone glass{3.5, 0.7, 0.4, 0.12};
  const BellTone warm{1.0, 1.1, 0.38, 0.08};
  const char* notes[] = {"E6", "G#6", "B6", "E7", "B6", "E7"};
  double beat = 0.0;
  float pan = -0.5F;
  for (const char* name : notes) {
    a.place({0.5F, 0.0F, 0.4F}, beat,
            bell_note(midi_hz(note_number(name)), 0.8F, pan, glass, a.seed()));
    beat += 0.09;
    pan += 0.2F;
  }
  a.place({0.35F, 0.0F, 0.3F}, 0.0,
          bell_note(midi_hz(note_number("E5")), 0.8F, 0.0F, warm, a.seed()));
  return a.finish_once({0.6, 0.45, 1.0, 0.02}, 2.9, k_cue_lufs, k_ceiling_db);
}

// The completion piece: five bars of a small, proud tune in C major, 96 bpm, whose last chord
// rings out (about 14.8 s). Its bells and pads die away sooner than the pieces' do, within it.
Stereo finale() {
  Arrangement a(96.0, 4, 5, 0xC0E0'0006, 4.0);
  const BellTone warm{1.0, 1.1, 0.8, 0.08};
  const BellTone celesta{2.0, 0.6, 0.7, 0.18};
  const auto chords = voice_lead({"C", "Am7", "Fmaj7", "G7sus4 G", "C"}, 4, 52, 72);
  const auto melody = parse_line(
      "E5:1 G5:1 C6:1.5 B5:0.5 A5:2 E5:1 G5:1 A5:1 C6:1 F6:1.5 E6:0.5 D6:2 B5:2 C6:4", 0.0, 20.0);
  play_pads(a, chords, {0.4F, 0.0F, 0.45F}, {1600.0, 0.5, 1.0, 7.0, 0.15}, 0.85F);
  play_bass(a, chords, {0.5F, 0.0F, 0.05F}, {{0.0, 2.0, 0, 1.0F}, {2.0, 2.0, 7, 0.8F}}, 4.0, 36,
            0.85F, 0.35);
  play_arpeggio(a, chords, {0.22F, 0.0F, 0.4F}, pluck(k_harp), 0.5, {0, 1, 2, 3, 4, 3, 2, 1}, 0.6F);
  play_line(a, melody, {0.5F, 0.0F, 0.5F}, bell(warm), 0.9F);
  play_line(a, melody, {0.15F, 0.0F, 0.6F}, bell(celesta, 0.3F), 0.6F, 12);
  play_drum(a, Drum::Shaker, "-o", 2, {0.12F, 0.0F, 0.25F}, 0.7F, 0.3F, 0.0, 16.0);
  play_drum(a, Drum::Kick, "o-------o-------", 4, {0.35F, 0.0F, 0.05F}, 0.8F, 0.0F, 0.0, 16.0);
  a.place({0.35F, 0.0F, 0.5F}, 16.0, drum_hit(Drum::OpenHat, 0.6F, 0.2F, a.seed()));
  return a.finish_once({0.75, 0.4, 1.0, 0.02}, 14.8, k_cue_lufs, k_ceiling_db);
}

// The vault: a pad that swells open for four seconds and settles on a bright chord, whose bells
// ring out within the eight seconds of the cue.
Stereo vault() {
  Arrangement a(60.0, 4, 2, 0xC0E0'0007, 4.0);
  const PadTone swell{2600.0, 4.0, 1.4, 9.0, 0.3};
  const BellTone bell{1.0, 1.1, 0.55, 0.08};
  for (const char* name : {"D3", "A3", "E4", "F#4", "C#5", "E5"}) {
    a.place({0.45F, 0.0F, 0.5F}, 0.0,
            pad_note(midi_hz(note_number(name)), 4.4, 0.9F, swell, a.seed()));
  }
  a.place({0.5F, 0.0F, 0.1F}, 0.0, bass_note(midi_hz(note_number("D2")), 4.6, 0.8F, 0.2));
  double beat = 4.0;
  for (const char* name : {"A5", "D6", "F#6", "A6"}) {
    a.place({0.4F, 0.0F, 0.6F}, beat,
            bell_note(midi_hz(note_number(name)), 0.8F, 0.0F, bell, a.seed()));
    beat += 0.12;
  }
  return a.finish_once({0.72, 0.45, 1.0, 0.03}, 8.0, k_cue_lufs, k_ceiling_db);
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
  play_arpeggio(a, chords, {0.3F, 0.0F, 0.35F}, pluck(k_tick), 0.25, {0, 2, 4, 2, 1, 3, 5, 3}, 0.5F,
                12);
  play_line(a, line, {0.35F, 0.0F, 0.6F}, bell(k_glass_bell, 0.2F), 0.75F);
  play_drum(a, Drum::Shaker, "-o", 2, {0.14F, 0.0F, 0.2F}, 0.7F, -0.3F, 0.0, 32.0);
  return a.finish_loop({0.8, 0.4, 1.0, 0.02}, k_cue_loop_lufs, k_ceiling_db);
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
  play_arpeggio(a, chords, {0.12F, 0.0F, 0.6F}, pluck(k_harp), 1.0, {0, 3, 1, 2}, 0.5F);
  return a.finish_loop({0.9, 0.4, 1.0, 0.03}, k_cue_loop_lufs, k_ceiling_db);
}

// Two quick bells that ring out: a mail has come.
Stereo mail() {
  Arrangement a(120.0, 4, 1, 0xC0E0'000A, 1.0);
  const BellTone quick{1.0, 1.2, 0.18, 0.1};
  a.place({0.8F, 0.0F, 0.15F}, 0.0,
          bell_note(midi_hz(note_number("A5")), 0.9F, -0.2F, quick, a.seed()));
  a.place({0.8F, 0.0F, 0.15F}, 0.16,
          bell_note(midi_hz(note_number("E6")), 0.9F, 0.2F, quick, a.seed()));
  return a.finish_once({0.3, 0.5, 1.0, 0.005}, 1.28, k_cue_lufs, k_ceiling_db);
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

Stereo make_cue(compute::sound::Cue cue) {
  using compute::sound::Cue;
  switch (cue) {
    case Cue::Chime:
      return chime();
    case Cue::Error:
      return error();
    case Cue::Facility:
      return facility_nodes();
    case Cue::Launch:
      return launch();
    case Cue::ImprovedWithUnlocks:
      return sparkle();
    case Cue::CompletionPiece:
      return finale();
    case Cue::VaultPiece:
      return vault();
    case Cue::Preview:
      return preview();
    case Cue::InfoPanel:
      return info_panel();
    case Cue::NewMail:
      return mail();
  }
  std::fprintf(stderr, "make_sounds: no cue %d\n", static_cast<int>(cue));
  std::exit(2);
}

}  // namespace tessarine::tools::sounds
