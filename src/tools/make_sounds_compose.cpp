// Made lines and the shared form of the pieces. Build-time tool; one piece per worker thread.
#include "make_sounds_compose.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>

namespace tessarine::tools::sounds {
namespace {

constexpr std::array<int, 7> k_major{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> k_minor{0, 2, 3, 5, 7, 8, 10};

// The scale's pitch classes from `tonic`.
std::vector<int> scale_of(int tonic, bool minor) {
  std::vector<int> pcs;
  for (const int step : minor ? k_minor : k_major) pcs.push_back((tonic + step) % 12);
  return pcs;
}

// The scale bent to the chord: a chord tone outside the scale (the leading tone of a minor
// key's dominant) replaces the scale tones a semitone from it.
std::vector<int> scale_over(const std::vector<int>& scale, const Chord& chord) {
  std::vector<int> pcs = scale;
  for (const int pc : chord.pitch_classes) {
    if (std::ranges::find(pcs, pc) != pcs.end()) continue;
    std::erase_if(pcs, [pc](int s) { return (s - pc + 12) % 12 == 1 || (pc - s + 12) % 12 == 1; });
    pcs.push_back(pc);
  }
  return pcs;
}

bool holds(const std::vector<int>& pcs, int note) {
  return std::ranges::find(pcs, ((note % 12) + 12) % 12) != pcs.end();
}

const ChordSpan& chord_at(const std::vector<ChordSpan>& chords, double beat) {
  for (const ChordSpan& span : chords) {
    if (beat >= span.beat - 1e-9 && beat < span.beat + span.beats - 1e-9) return span;
  }
  std::fprintf(stderr, "make_sounds: no chord at beat %g\n", beat);
  std::exit(2);
}

std::vector<double> lengths_of(std::string_view rhythm, int beats_per_bar) {
  std::vector<double> lengths;
  double sum = 0.0;
  std::size_t at = 0;
  while (at < rhythm.size()) {
    const std::size_t space = std::min(rhythm.find(' ', at), rhythm.size());
    const std::string token(rhythm.substr(at, space - at));
    if (!token.empty()) {
      lengths.push_back(std::strtod(token.c_str(), nullptr));
      sum += lengths.back();
    }
    at = space + 1;
  }
  if (std::abs(sum - beats_per_bar) > 1e-9) {
    std::fprintf(stderr, "make_sounds: rhythm \"%.*s\" is not a bar long\n",
                 static_cast<int>(rhythm.size()), rhythm.data());
    std::exit(2);
  }
  return lengths;
}

Part scaled(Part part, float by) {
  part.full *= by;
  part.thin *= by;
  return part;
}

// A melody keeps its shape above the accompaniment: it follows half of each swell.
Part melodic(Part part) {
  part.follow = 0.5F;
  return part;
}

// A tune part in both mixes: the thinned one keeps it at `thin_share` of its full level.
Part tune(Part part, float thin_share) {
  part.thin = part.full * thin_share;
  return melodic(part);
}

// A louder section is swelled into at no more than this, over whole bars before it.
constexpr double k_swell_db_per_s = 1.5;

// Where the chords give way to the bass: small speakers lose most below it anyway, and the
// chords' low end there only thickens the bass.
constexpr double k_pad_high_pass_hz = 150.0;

// The marks of a piece whose sections start at `starts` (in beats, the loop's end last) and play
// at `levels_db`: each section holds its level and eases down into a softer one over its last
// bar. A louder one is swelled into over the bars before it and its own first bar, since the
// parts that enter with it make it louder still; the last section leads into the first, round
// the loop, and reaches it by the loop's end.
std::vector<LevelMark> section_dynamics(const std::vector<double>& starts,
                                        const std::array<double, 6>& levels_db, int beats_per_bar,
                                        double beat_s) {
  const std::size_t sections = starts.size() - 1;
  std::vector<LevelMark> marks{{0.0, levels_db[0]}};
  for (std::size_t s = 0; s < sections; ++s) {
    const double here = levels_db[s];
    const double next = levels_db[(s + 1) % sections];
    const double bar_s = beats_per_bar * beat_s;
    const bool rises = next > here;
    const double bars =
        rises ? std::max(1.0, std::ceil((next - here) / k_swell_db_per_s / bar_s)) : 1.0;
    const double end = starts[s + 1];
    const bool crosses = rises && s + 1 < sections;
    const double begin =
        std::max(starts[s] + beats_per_bar, end - (crosses ? bars - 1.0 : bars) * beats_per_bar);
    marks.push_back({begin, here});
    marks.push_back({crosses ? end + beats_per_bar : end, next});
  }
  return marks;
}

// The level of `marks` at `beat` (evenly in decibels between two marks, held past the ends).
double level_at(const std::vector<LevelMark>& marks, double beat) {
  if (beat <= marks.front().beat) return marks.front().db;
  for (std::size_t i = 1; i < marks.size(); ++i) {
    if (beat < marks[i].beat) {
      const LevelMark& from = marks[i - 1];
      const double x = (beat - from.beat) / std::max(marks[i].beat - from.beat, 1e-9);
      return from.db + (marks[i].db - from.db) * x;
    }
  }
  return marks.back().db;
}

// `marks` with a swell of `depth_db` over each phrase of `phrase_beats` from `from_beat` to
// `to_beat`: up from the phrase's start to its middle and back by its end, a mark every beat.
std::vector<LevelMark> with_phrase_swells(const std::vector<LevelMark>& marks, double from_beat,
                                          double to_beat, double phrase_beats, double depth_db) {
  std::vector<LevelMark> out;
  for (const LevelMark& mark : marks) {
    if (mark.beat < from_beat || mark.beat > to_beat) out.push_back(mark);
  }
  for (double beat = from_beat; beat <= to_beat + 1e-9; beat += 1.0) {
    const double x = std::fmod(beat - from_beat, phrase_beats) / phrase_beats;
    const double swell = depth_db * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * x));
    out.push_back({beat, level_at(marks, beat) + swell});
  }
  std::ranges::stable_sort(out, {}, &LevelMark::beat);
  return out;
}

// The notes of `line` that start before `beats`, the last cut to end there.
std::vector<ScoreNote> head_of(const std::vector<ScoreNote>& line, double beats) {
  std::vector<ScoreNote> head;
  for (const ScoreNote& note : line) {
    if (note.beat >= beats - 1e-9) break;
    head.push_back(note);
    head.back().beats = std::min(note.beats, beats - note.beat);
  }
  return head;
}

// `line` at `factor` times its note lengths, from its start: the theme slowed into a song.
std::vector<ScoreNote> augmented(std::vector<ScoreNote> line, double factor) {
  for (ScoreNote& note : line) {
    note.beat *= factor;
    note.beats *= factor;
  }
  return line;
}

// `line` carried over other chords, its contour kept: a note on the bar's first or third beat,
// or one held a beat and a half or more, moves to the nearest tone of its chord, any other to the
// nearest tone of the scale over it (the lower one of two as near).
std::vector<ScoreNote> fitted(std::vector<ScoreNote> line, const std::vector<ChordSpan>& chords,
                              int beats_per_bar, int tonic, bool minor) {
  const std::vector<int> scale = scale_of(tonic, minor);
  for (ScoreNote& note : line) {
    const ChordSpan& span = chord_at(chords, note.beat);
    const double in_bar = std::fmod(note.beat - chords.front().beat, beats_per_bar);
    const bool strong = std::abs(std::fmod(in_bar, 2.0)) < 1e-9 || note.beats >= 1.5;
    const std::vector<int> pcs = strong ? span.chord.pitch_classes : scale_over(scale, span.chord);
    for (int distance = 0; distance < 12; ++distance) {
      if (holds(pcs, note.note - distance)) {
        note.note -= distance;
        break;
      }
      if (holds(pcs, note.note + distance)) {
        note.note += distance;
        break;
      }
    }
  }
  return line;
}

void play_groove(Arrangement& arrangement, const std::vector<DrumPart>& groove, double from_beat,
                 double to_beat, float level) {
  for (const DrumPart& d : groove) {
    play_drum(arrangement, d.drum, d.pattern, d.steps_per_beat, {d.gain * level, 0.0F, d.send},
              d.velocity, d.pan, from_beat, to_beat, d.swing);
  }
}

}  // namespace

std::vector<ScoreNote> compose_line(const std::vector<ChordSpan>& chords, double from_beat,
                                    double to_beat, int beats_per_bar, const LineStyle& style,
                                    std::uint64_t seed) {
  Rng rng(seed);
  const std::vector<int> scale = scale_of(style.tonic, style.minor);
  std::vector<ScoreNote> line;
  int previous = (style.low + style.high) / 2;
  const int bars = static_cast<int>(std::lround((to_beat - from_beat) / beats_per_bar));
  std::vector<double> cell_a;
  std::vector<double> cell_b;
  double lift = 0.0;
  for (int bar = 0; bar < bars; ++bar) {
    const int in_phrase = bar % style.phrase_bars;
    const bool last_bar = in_phrase == style.phrase_bars - 1 || bar == bars - 1;
    if (in_phrase == 0) {
      // A phrase: two bar rhythms (the first comes back in its third bar), and a height.
      cell_a = lengths_of(style.rhythms[rng.next() % style.rhythms.size()], beats_per_bar);
      cell_b = lengths_of(style.rhythms[rng.next() % style.rhythms.size()], beats_per_bar);
      lift = rng.uniform() * 0.3 - 0.1;
    }
    std::vector<double> cell = in_phrase % 2 == 0 ? cell_a : cell_b;
    if (last_bar) cell = {beats_per_bar - 1.0};  // a long note, then a breath
    double beat = from_beat + static_cast<double>(bar * beats_per_bar);
    for (std::size_t k = 0; k < cell.size(); ++k) {
      const double length = cell[k];
      const ChordSpan& span = chord_at(chords, beat);
      const double frac = (in_phrase * beats_per_bar + (beat - from_beat - bar * beats_per_bar)) /
                          (style.phrase_bars * beats_per_bar);
      const double target = style.low + (style.high - style.low) *
                                            (0.3 + lift + 0.4 * std::sin(std::numbers::pi * frac));
      const double in_bar = beat - from_beat - bar * beats_per_bar;
      const bool strong = std::abs(std::fmod(in_bar, 2.0)) < 1e-9 || length >= 1.5;
      int chosen = previous;
      if (strong) {
        double best = std::numeric_limits<double>::max();
        for (int note = style.low; note <= style.high; ++note) {
          if (!holds(span.chord.pitch_classes, note)) continue;
          double score =
              0.5 * std::abs(note - target) + std::abs(note - previous) + 2.0 * rng.uniform();
          if (std::abs(note - previous) > 9) score += 6.0;
          // A phrase comes to rest on the chord's root or third.
          if (last_bar &&
              (note % 12 == span.chord.root || note % 12 == (span.chord.root + 4) % 12 ||
               note % 12 == (span.chord.root + 3) % 12)) {
            score -= 3.0;
          }
          if (score < best) {
            best = score;
            chosen = note;
          }
        }
      } else {
        // A step or a skip along the scale, toward the arch.
        const std::vector<int> pcs = scale_over(scale, span.chord);
        const int direction = target > previous + 1
                                  ? 1
                                  : (target < previous - 1 ? -1 : (rng.uniform() < 0.5 ? -1 : 1));
        const int steps = rng.uniform() < 0.75 ? 1 : 2;
        int note = previous;
        for (int s = 0; s < steps; ++s) {
          do {
            note += direction;
          } while (!holds(pcs, note));
        }
        if (note < style.low || note > style.high) {
          note = previous;
          do {
            note -= direction;
          } while (!holds(pcs, note));
        }
        chosen = note;
      }
      line.push_back({beat, length, chosen});
      previous = chosen;
      beat += length;
    }
  }
  return line;
}

std::vector<ScoreNote> diatonic_shift(const std::vector<ScoreNote>& line, int steps, int tonic,
                                      bool minor) {
  const auto& degrees = minor ? k_minor : k_major;
  std::vector<ScoreNote> out = line;
  for (ScoreNote& note : out) {
    // The note's degree: the scale tone at or below it.
    const int relative = note.note - tonic;
    int octave = relative >= 0 ? relative / 12 : -((11 - relative) / 12);
    const int within = relative - 12 * octave;
    int degree = 0;
    for (int d = 0; d < 7; ++d) {
      if (degrees[static_cast<std::size_t>(d)] <= within) degree = d;
    }
    degree += steps;
    octave += degree >= 0 ? degree / 7 : -((6 - degree) / 7);
    degree = ((degree % 7) + 7) % 7;
    note.note = tonic + 12 * octave + degrees[static_cast<std::size_t>(degree)];
  }
  return out;
}

std::vector<ScoreNote> moved(std::vector<ScoreNote> line, double beat) {
  for (ScoreNote& note : line) note.beat += beat;
  return line;
}

std::vector<ChordSpan> chords_between(const std::vector<ChordSpan>& chords, double from_beat,
                                      double to_beat) {
  std::vector<ChordSpan> out;
  for (const ChordSpan& span : chords) {
    if (span.beat >= from_beat - 1e-9 && span.beat < to_beat - 1e-9) out.push_back(span);
  }
  return out;
}

Mixes play_form(const Form& form, const Band& band, double full_lufs, double thin_lufs,
                double ceiling_db) {
  constexpr int k_beats_per_bar = 4;
  const std::vector<const std::vector<std::string_view>*> sections{
      &form.opening, &form.statement, &form.development, &form.bridge, &form.recall, &form.ending};
  std::vector<std::string_view> all;
  std::vector<double> starts;  // the first beat of each section, and the end
  for (const auto* section : sections) {
    starts.push_back(static_cast<double>(all.size() * k_beats_per_bar));
    all.insert(all.end(), section->begin(), section->end());
  }
  starts.push_back(static_cast<double>(all.size() * k_beats_per_bar));
  const auto chords = voice_lead(all, k_beats_per_bar, band.pad_low, band.pad_high);
  Arrangement a(form.bpm, k_beats_per_bar, static_cast<int>(all.size()), form.seed);
  enum Section : std::uint8_t { opening, statement, development, bridge, recall, ending };
  const auto from = [&](Section s) { return starts[s]; };
  const auto to = [&](Section s) { return starts[s + 1]; };
  const auto slice = [&](Section s) { return chords_between(chords, from(s), to(s)); };
  // The ending's first half still moves; its second half thins out into the opening.
  const double ending_half = from(ending) + std::floor((to(ending) - from(ending)) / 8.0) * 4.0;

  // How hard each section plays: the dynamics that carry the piece, swelled from one section
  // into the next.
  constexpr std::array<double, 6> k_level_db{-7.0, -2.0, -0.5, -8.5, 0.0, -4.5};
  std::vector<LevelMark> marks = section_dynamics(starts, k_level_db, k_beats_per_bar, a.beat_s());
  if (form.phrase_swell_db != 0.0) {
    for (const Section s : {statement, development, recall}) {
      marks =
          with_phrase_swells(marks, from(s), to(s), 4.0 * k_beats_per_bar, form.phrase_swell_db);
    }
  }
  a.set_dynamics(marks);
  // The chords keep out from under the bass: what they had below it only muddied it.
  const Instrument pad = [&band](double hz, double gate_s, float velocity, float pan,
                                 std::uint64_t seed) {
    Stereo note = band.pad(hz, gate_s, velocity, pan, seed);
    high_pass_steep(note, k_pad_high_pass_hz);
    return note;
  };
  for (const Section s : {opening, statement, development, bridge, recall, ending}) {
    play_held(a, slice(s), band.pad_part, pad, band.pad_velocity);
  }
  // The bass holds whole bars where the music rests (the opening, the bridge, and the ending's
  // second half, which thins out into the opening), and walks its pattern elsewhere.
  const std::vector<BassStep> held{{0.0, 4.0, 0, 1.0F}};
  const std::array<std::pair<double, double>, 4> walks{{{from(statement), to(statement)},
                                                        {from(development), to(development)},
                                                        {from(recall), to(recall)},
                                                        {from(ending), ending_half}}};
  for (const auto& [begin, end] : walks) {
    play_bass(a, chords_between(chords, begin, end), band.bass_part, band.bass_pattern,
              band.bass_pattern_beats, band.bass_low, 0.85F, band.bass_brightness);
  }
  for (const auto& [begin, end] : {std::pair{from(opening), to(opening)},
                                   {from(bridge), to(bridge)},
                                   {ending_half, to(ending)}}) {
    play_bass(a, chords_between(chords, begin, end), band.bass_part, held, 4.0, band.bass_low, 0.6F,
              band.bass_brightness);
  }
  for (const Section s : {opening, statement, development, recall}) {
    play_arpeggio(a, slice(s), band.arp_part, band.arp, band.arp_step_beats, band.arp_order,
                  band.arp_velocity, band.arp_transpose);
  }
  play_arpeggio(a, chords_between(chords, from(ending), ending_half), band.arp_part, band.arp,
                band.arp_step_beats, band.arp_order, band.arp_velocity, band.arp_transpose);
  // Where the ending thins out into the opening, round the loop, the broken chords go on at half
  // their pace and softly: thinned out, not gone, so that the seam is no stretch of held chords.
  const Part sparse = scaled(band.arp_part, 0.8F);
  for (const auto& [begin, end] :
       {std::pair{ending_half, to(ending)}, {from(opening), to(opening)}}) {
    play_arpeggio(a, chords_between(chords, begin, end), sparse, band.arp,
                  2.0 * band.arp_step_beats, band.arp_order, 0.9F * band.arp_velocity,
                  band.arp_transpose);
  }
  // The pulse comes back under the swell of the bridge's last two bars.
  const double pulse_returns = to(bridge) - 2.0 * k_beats_per_bar;
  play_arpeggio(a, chords_between(chords, pulse_returns, to(bridge)), band.arp_part, band.arp,
                band.arp_step_beats, band.arp_order, band.arp_velocity, band.arp_transpose);
  // The thinned mix keeps its pulse through the bridge, under the bridge's voice: it plays under
  // menus and messages, where a bridge of held chords alone would sink out of hearing.
  const Part thin_only{0.0F, band.arp_part.thin, band.arp_part.send, band.arp_part.follow};
  play_arpeggio(a, chords_between(chords, from(bridge), pulse_returns), thin_only, band.arp,
                band.arp_step_beats, band.arp_order, band.arp_velocity, band.arp_transpose);

  // The statement: the theme, doubled in its second half.
  const std::vector<ScoreNote> theme = moved(form.theme, from(statement));
  play_line(a, theme, tune(band.theme_part, band.thin_tune), band.theme, 0.85F);
  const double statement_half = from(statement) + (to(statement) - from(statement)) / 2.0;
  std::vector<ScoreNote> doubled;
  for (const ScoreNote& note : theme) {
    if (note.beat >= statement_half) doubled.push_back(note);
  }
  play_line(a, doubled, melodic(band.theme_double_part), band.theme_double, 0.7F,
            band.theme_double_transpose);

  // The development: another lead, another register, a line of its own.
  play_line(a,
            compose_line(chords, from(development), to(development), k_beats_per_bar,
                         band.lead_style, form.seed ^ 0xDE7E'10BEULL),
            tune(band.lead_part, band.thin_tune), band.lead, 0.85F);

  // The bridge: the development's lead sings the theme's opening at half its pace over the
  // bridge's chords, and a breath before the return, while the bridge's voice rings a few long
  // notes above it.
  const double bridge_beats = to(bridge) - from(bridge);
  const double song_beats = bridge_beats - k_beats_per_bar;
  play_line(a,
            fitted(moved(augmented(head_of(form.theme, song_beats / 2.0), 2.0), from(bridge)),
                   slice(bridge), k_beats_per_bar, form.tonic, form.minor),
            tune(band.lead_part, band.thin_tune), band.lead, 0.75F);
  play_line(a,
            compose_line(chords, from(bridge), to(bridge), k_beats_per_bar, band.bridge_style,
                         form.seed ^ 0xB21D'6E00ULL),
            tune(band.bridge_part, band.thin_tune), band.bridge, 0.6F);

  // The return: the theme doubled throughout, with a counter-line a third below.
  const std::vector<ScoreNote> recalled = moved(form.recall_theme, from(recall));
  play_line(a, recalled, tune(band.theme_part, band.thin_tune), band.theme, 0.9F);
  play_line(a, recalled, melodic(band.theme_double_part), band.theme_double, 0.75F,
            band.theme_double_transpose);
  play_line(a, diatonic_shift(recalled, -2, form.tonic, form.minor), melodic(band.counter_part),
            band.counter, 0.6F, band.counter_transpose);

  // The ending, through to the loop's end, and on over the opening: the bridge's voice once
  // more, softly, and the development's lead singing its line a third below, so that the seam is
  // a soft duet above the bass, not a stretch of pad and bass.
  const Part seam_bells = scaled(tune(band.bridge_part, band.thin_tune), 0.8F);
  const Part seam_lead = scaled(tune(band.lead_part, band.thin_tune), 0.8F);
  for (const auto& [begin, end, salt] : {std::tuple{from(ending), to(ending), 0xE4D1'4600ULL},
                                         std::tuple{from(opening), to(opening), 0x09E4'1460ULL}}) {
    const std::vector<ScoreNote> line =
        compose_line(chords, begin, end, k_beats_per_bar, band.bridge_style, form.seed ^ salt);
    play_line(a, line, seam_bells, band.bridge, 0.55F);
    play_line(a, diatonic_shift(line, -2, form.tonic, form.minor), seam_lead, band.lead, 0.6F);
  }

  play_groove(a, band.light_groove, from(statement), to(statement), 1.0F);
  play_groove(a, band.full_groove, from(development), to(development), 1.0F);
  play_groove(a, band.full_groove, from(recall), to(recall), 1.0F);
  play_groove(a, band.light_groove, from(ending), ending_half, 0.8F);

  auto [full, thin] = a.finish(band.reverb, band.thin_cutoff_hz, full_lufs, thin_lufs, ceiling_db);
  return {std::move(full), std::move(thin)};
}

}  // namespace tessarine::tools::sounds
