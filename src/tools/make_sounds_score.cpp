// Chords, voice leading, written lines and the two-mix arrangement. Build-time tool; one
// arrangement per worker thread.
#include "make_sounds_score.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace tessarine::tools::sounds {
namespace {

// Turns chord symbols and note text into timed notes, plays them with instruments into a full and
// a thinned mix, and finishes those as levelled stereo sound. Chords go through voice_lead, which
// parses each symbol and picks a four-note voicing close to the one before; written lines go
// through parse_line. The play_ functions turn either into rendered notes and hand them to
// Arrangement::place, which adds each to dry and reverb-send buses shared by the whole
// arrangement. Dynamics shape a note as it is placed, so set_dynamics has to come before the notes
// and a finish call after them.
[[noreturn]] void fail(std::string_view what, std::string_view text) {
  std::fprintf(stderr, "make_sounds: %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(text.size()), text.data());
  // Ends the whole process, not just the calling worker thread, so bad score text stops the run
  // with status 2.
  std::exit(2);
}

// The pitch class of a note name without octave ("Bb" -> 10); `used` gets its length.
int pitch_class(std::string_view text, std::size_t& used) {
  // Semitones above C for A to G, in letter order, which is why the list starts at 9 rather than
  // 0.
  static constexpr int k_steps[] = {9, 11, 0, 2, 4, 5, 7};
  if (text.empty() || text[0] < 'A' || text[0] > 'G') fail("bad chord root", text);
  int pc = k_steps[text[0] - 'A'];
  used = 1;
  while (used < text.size() && (text[used] == '#' || text[used] == 'b')) {
    pc += text[used] == '#' ? 1 : -1;
    ++used;
  }
  // Accidentals can leave the octave on either side: Cb gives -1 and B# gives 12. Adding 12 after
  // the first remainder turns -1 into 11, since % keeps the sign in C++.
  return (pc % 12 + 12) % 12;
}

// Returns views into the text, so the text must outlive the parts. Empty parts are dropped, so
// repeated separators count as one.
std::vector<std::string_view> split(std::string_view text, char by) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(by, start), text.size());
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The pad voicing of `chord` nearest to `previous` (or, for the first chord, spread evenly over
// the range).
std::vector<int> choose_voicing(const Chord& chord, const std::vector<int>& previous, int low,
                                int high) {
  // The tones a voicing must contain, cut to at most four because there are four voices. A
  // three-note chord leaves one voice free to double a tone. A ninth chord such as Am9 loses its
  // root here and keeps the other four, fifth included.
  std::vector<int> required = chord.pitch_classes;
  // Five or more tones: the bass has the root, so the pad leaves it out, then the fifth.
  if (required.size() > 4) required.erase(required.begin());
  if (required.size() > 4) {
    const int fifth = (chord.root + 7) % 12;
    std::erase(required, fifth);
  }
  if (required.size() > 4) required.resize(4);
  std::vector<int> candidates;
  for (int note = low; note <= high; ++note) {
    // Candidates come from the full chord, not the trimmed list. They are gathered in rising
    // order, so each voicing below is sorted and its gaps are positive.
    if (std::ranges::find(chord.pitch_classes, note % 12) != chord.pitch_classes.end()) {
      candidates.push_back(note);
    }
  }
  std::vector<int> target = previous;
  if (target.empty()) {
    // Without a previous chord the targets are four even steps, three semitones inside each end. A
    // range of 48 to 72 gives 51, 57, 63 and 69.
    for (int i = 0; i < 4; ++i) target.push_back(low + 3 + (high - low - 6) * i / 3);
  }
  std::vector<int> best;
  double best_score = std::numeric_limits<double>::max();
  const std::size_t n = candidates.size();
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = a + 1; b < n; ++b) {
      for (std::size_t c = b + 1; c < n; ++c) {
        for (std::size_t d = c + 1; d < n; ++d) {
          const std::vector<int> v{candidates[a], candidates[b], candidates[c], candidates[d]};
          bool covers = true;
          for (const int pc : required) {
            covers = covers && std::ranges::any_of(v, [pc](int note) { return note % 12 == pc; });
          }
          if (!covers) continue;
          double score = 0.0;
          // Voice leading cost: the total semitones the voices move, matched lowest to lowest and
          // so on up. This needs exactly four targets.
          for (std::size_t i = 0; i < 4; ++i) score += std::abs(v[i] - target[i]);
          for (std::size_t i = 0; i + 1 < 4; ++i) {
            const int gap = v[i + 1] - v[i];
            if (gap == 1) score += 4.0;  // a semitone cluster muddies the pad
            // Wide gaps cost two points for each semitone past nine, so an octave between
            // neighbours adds 6, as much as six semitones of movement.
            if (gap > 9) score += 2.0 * (gap - 9);
          }
          // The strict comparison keeps the first of equal scores, the one with the lower bottom
          // notes, so the result is repeatable.
          if (score < best_score) {
            best_score = score;
            best = v;
          }
        }
      }
    }
  }
  if (best.empty()) fail("no voicing in range for chord", "?");
  return best;
}

}  // namespace

// Splits off a slash bass, reads the root, and looks up the rest as a quality. Am7/G gives root 9,
// pitch classes 9, 0, 4, 7 and bass 7. The bass is kept apart from the pitch classes, so it does
// not steer the pad voicing.
Chord parse_chord(std::string_view symbol) {
  Chord chord;
  std::string_view body = symbol;
  std::optional<int> bass;
  if (const std::size_t slash = symbol.find('/'); slash != std::string_view::npos) {
    body = symbol.substr(0, slash);
    std::size_t used = 0;
    bass = pitch_class(symbol.substr(slash + 1), used);
  }
  std::size_t used = 0;
  chord.root = pitch_class(body, used);
  const std::string_view quality = body.substr(used);
  struct Quality {
    std::string_view name;
    std::vector<int> intervals;
  };
  // Intervals are semitones above the root; the ninth is written 14 and folds to 2 when pitch
  // classes are formed. The table is built once, even if several worker threads get here together,
  // and is then just read.
  static const Quality k_qualities[] = {
      {"", {0, 4, 7}},           {"m", {0, 3, 7}},
      {"6", {0, 4, 7, 9}},       {"m6", {0, 3, 7, 9}},
      {"7", {0, 4, 7, 10}},      {"maj7", {0, 4, 7, 11}},
      {"m7", {0, 3, 7, 10}},     {"m7b5", {0, 3, 6, 10}},
      {"9", {0, 4, 7, 10, 14}},  {"maj9", {0, 4, 7, 11, 14}},
      {"m9", {0, 3, 7, 10, 14}}, {"add9", {0, 4, 7, 14}},
      {"madd9", {0, 3, 7, 14}},  {"sus2", {0, 2, 7}},
      {"sus4", {0, 5, 7}},       {"7sus4", {0, 5, 7, 10}},
      {"6/9", {0, 4, 7, 9, 14}},
  };
  const auto found = std::ranges::find(k_qualities, quality, &Quality::name);
  if (found == std::end(k_qualities)) fail("unknown chord quality", symbol);
  for (const int interval : found->intervals) {
    chord.pitch_classes.push_back((chord.root + interval) % 12);
  }
  chord.bass = bass.value_or(chord.root);
  return chord;
}

// Chords in a bar share it equally: two in a four-beat bar last two beats each. Each voicing
// depends on the one before it, so changing one chord can shift the voicings of those that follow.
std::vector<ChordSpan> voice_lead(const std::vector<std::string_view>& bars, int beats_per_bar,
                                  int low, int high) {
  std::vector<ChordSpan> spans;
  std::vector<int> previous;
  double beat = 0.0;
  for (const std::string_view bar : bars) {
    const std::vector<std::string_view> parts = split(bar, ' ');
    const double each = static_cast<double>(beats_per_bar) / static_cast<double>(parts.size());
    for (const std::string_view part : parts) {
      ChordSpan span;
      span.beat = beat;
      span.beats = each;
      span.chord = parse_chord(part);
      span.voicing = choose_voicing(span.chord, previous, low, high);
      previous = span.voicing;
      spans.push_back(std::move(span));
      beat += each;
    }
  }
  return spans;
}

// Reads tokens of the form name:length, with r for a rest. From beat 8, "r:1 C4:1.5 | D4:1.5"
// gives notes at 9 and 10.5 and a total of 4 beats. Bar lines are skipped and not checked against
// the beat count.
std::vector<ScoreNote> parse_line(std::string_view text, double beat, double expect_beats) {
  std::vector<ScoreNote> notes;
  const double start = beat;
  for (const std::string_view token : split(text, ' ')) {
    if (token == "|" || token == "\n") continue;
    const std::size_t colon = token.find(':');
    if (colon == std::string_view::npos) fail("note without length", token);
    // strtod needs a terminated string, which a view into the line does not provide.
    const std::string length(token.substr(colon + 1));
    char* end = nullptr;
    const double beats = std::strtod(length.c_str(), &end);
    if (end == length.c_str() || beats <= 0.0) fail("bad note length", token);
    const std::string_view name = token.substr(0, colon);
    if (name != "r") notes.push_back({beat, beats, note_number(name)});
    beat += beats;
  }
  // A negative expected length turns the check off. The small tolerance allows for rounding when
  // fractions such as thirds are summed.
  if (expect_beats >= 0.0 && std::abs(beat - start - expect_beats) > 1e-9) {
    std::fprintf(stderr, "make_sounds: line of %g beats, expected %g: %.40s...\n", beat - start,
                 expect_beats, std::string(text).c_str());
    std::exit(2);
  }
  return notes;
}

// All four buses have the same length, the loop plus a tail, so notes near the end have room to
// ring and both mixes share one timeline.
Arrangement::Arrangement(double bpm, int beats_per_bar, int bars, std::uint64_t seed, double tail_s)
    : bpm_(bpm), beats_per_bar_(beats_per_bar), bars_(bars), rng_(seed) {
  const std::size_t frames = loop_frames() + static_cast<std::size_t>(tail_s * k_rate);
  full_dry_ = Stereo(frames);
  full_send_ = Stereo(frames);
  thin_dry_ = Stereo(frames);
  thin_send_ = Stereo(frames);
}

// Rounds once for the whole loop rather than per beat, so rounding errors do not pile up over the
// bars.
std::size_t Arrangement::loop_frames() const {
  return static_cast<std::size_t>(std::llround(total_beats() * beat_s() * k_rate));
}

namespace {

// Frames per step of the dynamics; a swell moves too slowly to need more.
constexpr std::size_t k_dynamics_block = 64;
// The thinned mix plays under menus and messages, where a quiet passage would sink out of hearing:
// it follows the swells by this much of their depth.
constexpr float k_thin_follow = 0.9F;

}  // namespace

// Fills a curve in decibels, one value per block. Marks must be in beat order, since the search
// moves forward. The level holds before the first mark and after the last; of two marks on one
// beat the later wins, giving a step. No marks means no shaping.
void Arrangement::set_dynamics(const std::vector<LevelMark>& marks) {
  // These gains are computed from the old curve, so they must go when the curve changes.
  follow_gains_.clear();
  dynamics_db_.clear();
  if (marks.empty()) return;
  // Shaping reads the block after the current one as well. With 100 frames the last frame is in
  // block 1 and needs block 2, hence three entries.
  const std::size_t blocks = full_dry_.frames() / k_dynamics_block + 2;
  dynamics_db_.resize(blocks);
  std::size_t next = 0;  // the first mark after the block's beat
  for (std::size_t b = 0; b < blocks; ++b) {
    const double beat = static_cast<double>(b * k_dynamics_block) / k_rate / beat_s();
    while (next < marks.size() && marks[next].beat <= beat) ++next;
    double db = 0.0;
    if (next == 0) {
      db = marks.front().db;
    } else if (next == marks.size()) {
      db = marks.back().db;
    } else {
      const LevelMark& from = marks[next - 1];
      const LevelMark& to = marks[next];
      const double x = (beat - from.beat) / std::max(to.beat - from.beat, 1e-9);
      // The slope is straight in decibels: from 0 at beat 0 to -6 at beat 8, beat 2 gets -1.5.
      db = from.db + (to.db - from.db) * x;
    }
    dynamics_db_[b] = static_cast<float>(db);
  }
}

// Converts the curve to linear gains once per follow value and caches them, since many notes share
// a part. Follow scales the decibels: 0.5 turns -12 dB into -6 dB, a gain of about 0.5.
const std::vector<float>& Arrangement::gains_for(float follow) {
  for (const auto& [f, gains] : follow_gains_) {
    if (f == follow) return gains;
  }
  std::vector<float> gains(dynamics_db_.size());
  for (std::size_t b = 0; b < gains.size(); ++b) {
    gains[b] = static_cast<float>(std::pow(10.0, follow * dynamics_db_[b] / 20.0));
  }
  follow_gains_.emplace_back(follow, std::move(gains));
  return follow_gains_.back().second;
}

// Returns either the note itself or the filled buffer, so the result must be used before that
// buffer is written again. The gain goes by position in the piece, not in the note, so a long note
// swells while it sounds.
const Stereo& Arrangement::shaped(const Stereo& note, std::size_t at, float follow, Stereo& into) {
  if (dynamics_db_.empty() || follow == 0.0F || at >= full_dry_.frames()) return note;
  const std::vector<float>& gains = gains_for(follow);
  const std::size_t n = std::min(note.frames(), full_dry_.frames() - at);
  into.left.resize(n);
  into.right.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t frame = at + i;
    const std::size_t b = frame / k_dynamics_block;
    const float x = static_cast<float>(frame % k_dynamics_block) / k_dynamics_block;
    // Gliding between block gains avoids a step every 64 frames. Frame 96 lies halfway through
    // block 1 and gets the mean of gains 1 and 2.
    const float gain = gains[b] + (gains[b + 1] - gains[b]) * x;
    into.left[i] = note.left[i] * gain;
    into.right[i] = note.right[i] * gain;
  }
  return into;
}

void Arrangement::place(const Part& part, double beat, const Stereo& note, double offset_s) {
  // Early offsets, such as the one play_held uses, would put a note on beat 0 before the start; a
  // negative time must not reach the unsigned frame index.
  const double at_s = std::max(0.0, beat * beat_s() + offset_s);
  const auto at = static_cast<std::size_t>(std::llround(at_s * k_rate));
  if (part.full != 0.0F) {
    const Stereo& placed = shaped(note, at, part.follow, shaped_);
    full_dry_.add(placed, at, part.full);
    // The send is scaled by the part's level too, so turning a part down lowers its reverb with
    // it.
    full_send_.add(placed, at, part.full * part.send);
  }
  if (part.thin != 0.0F) {
    // Reuses the same scratch buffer, which works because the full mix has already been added. A
    // swell of -10 dB at follow 1 becomes -9 dB here.
    const Stereo& placed = shaped(note, at, part.follow * k_thin_follow, shaped_);
    thin_dry_.add(placed, at, part.thin);
    thin_send_.add(placed, at, part.thin * part.send);
  }
}

namespace {

// How fast the short-term level of a piece may rise: a section that comes in louder swells in.
constexpr double k_most_rise_db_per_s = 2.5;

// Dry plus the reverb of the send, over the dry bus's length.
Stereo with_reverb(const Stereo& dry, const Stereo& send, const ReverbTone& tone) {
  Stereo out = dry;
  const Stereo wet = reverb(send, tone, 0.0);
  out.add(wet, 0, 1.0F);
  high_pass(out, 28.0);
  return out;
}

}  // namespace

// Filters the thin buses in place, so a second call would darken them twice.
Arrangement::Result Arrangement::finish(const ReverbTone& reverb_tone, double thin_cutoff_hz,
                                        double full_lufs, double thin_lufs, double ceiling_db) {
  Result result;
  result.full = with_reverb(full_dry_, full_send_, reverb_tone);
  low_pass(thin_dry_, thin_cutoff_hz);
  // The send is filtered as well as the dry bus, otherwise the reverb would bring back the highs
  // just removed.
  low_pass(thin_send_, thin_cutoff_hz);
  result.thin = with_reverb(thin_dry_, thin_send_, reverb_tone);
  fold_loop(result.full, loop_frames());
  fold_loop(result.thin, loop_frames());
  ease_level_rises(result.full, k_most_rise_db_per_s);
  ease_level_rises(result.thin, k_most_rise_db_per_s);
  // Levelling comes last, because folding and easing change the signal that the loudness target
  // and ceiling apply to.
  level_loudness(result.full, full_lufs, ceiling_db);
  level_loudness(result.thin, thin_lufs, ceiling_db);
  return result;
}

// For a sound that plays through once; takes the full buses and leaves the thin ones out. The
// result is cut or padded with silence to the given length.
Stereo Arrangement::finish_once(const ReverbTone& reverb_tone, double length_s, double lufs,
                                double ceiling_db) {
  Stereo out = with_reverb(full_dry_, full_send_, reverb_tone);
  const auto frames = static_cast<std::size_t>(length_s * k_rate + 0.5);
  out.left.resize(frames, 0.0F);
  out.right.resize(frames, 0.0F);
  // The fade is 15 percent of short sounds and at most a quarter second: 0.15 s for a one-second
  // sound.
  fade_out(out, std::min(0.25, length_s * 0.15));
  level_momentary(out, lufs, ceiling_db);
  return out;
}

Stereo Arrangement::finish_loop(const ReverbTone& reverb_tone, double lufs, double ceiling_db) {
  Stereo out = with_reverb(full_dry_, full_send_, reverb_tone);
  fold_loop(out, loop_frames());
  level_momentary(out, lufs, ceiling_db);
  return out;
}

// Goes voice by voice through the whole progression, so every voicing needs as many notes as the
// first. Two two-beat chords sharing a note in one voice give a single four-beat note.
void play_held(Arrangement& arrangement, const std::vector<ChordSpan>& chords, const Part& part,
               const Instrument& instrument, float velocity) {
  if (chords.empty()) return;
  for (std::size_t voice = 0; voice < chords.front().voicing.size(); ++voice) {
    std::size_t i = 0;
    while (i < chords.size()) {
      const int note = chords[i].voicing[voice];
      double beats = chords[i].beats;
      std::size_t j = i + 1;
      // A common tone is held over, not struck again.
      while (j < chords.size() && chords[j].voicing[voice] == note) {
        beats += chords[j].beats;
        ++j;
      }
      // The extra 0.15 s, with the 0.05 s early start, makes a note overlap the next one in its
      // voice, so chord changes have no hole.
      const double gate = beats * arrangement.beat_s() + 0.15;
      // Spreads the four voices from -0.45 to 0.45, lowest on the left.
      const auto pan = static_cast<float>((static_cast<double>(voice) - 1.5) * 0.3);
      arrangement.place(part, chords[i].beat,
                        instrument(midi_hz(note), gate, velocity, pan, arrangement.seed()), -0.05);
      i = j;
    }
  }
}

void play_pads(Arrangement& arrangement, const std::vector<ChordSpan>& chords, const Part& part,
               const PadTone& tone, float velocity) {
  play_held(
      arrangement, chords, part,
      [&tone](double hz, double gate_s, float v, float /*pan*/, std::uint64_t seed) {
        return pad_note(hz, gate_s, v, tone, seed);
      },
      velocity);
}

// The pattern starts afresh on each chord. Its length must be above zero, or the loop over the
// chord would not advance.
void play_bass(Arrangement& arrangement, const std::vector<ChordSpan>& chords, const Part& part,
               const std::vector<BassStep>& pattern, double pattern_beats, int low, float velocity,
               double brightness) {
  for (const ChordSpan& span : chords) {
    // Finds the lowest note at or above low with the bass's pitch class: low 28 and G (7) give 31.
    int bass = low + ((span.chord.bass - low) % 12 + 12) % 12;
    for (double base = 0.0; base < span.beats - 1e-9; base += pattern_beats) {
      for (const BassStep& step : pattern) {
        if (base + step.beat >= span.beats - 1e-9) continue;
        // A step is cut at the chord change: one of 1 beat at 1.5 in a two-beat chord lasts 0.5.
        const double beats = std::min(step.beats, span.beats - base - step.beat);
        const double gate = beats * arrangement.beat_s() * 0.92;
        const Stereo sound = bass_note(
            midi_hz(bass + step.interval), gate,
            static_cast<float>(velocity * step.velocity * (1.0 + arrangement.jitter(0.05))),
            brightness);
        arrangement.place(part, span.beat + base + step.beat, sound, arrangement.jitter(0.004));
      }
    }
  }
}

// Steps through the order list without restarting at chord changes, so a figure can run across
// them. The list must not be empty.
void play_arpeggio(Arrangement& arrangement, const std::vector<ChordSpan>& chords, const Part& part,
                   const Instrument& instrument, double step_beats, const std::vector<int>& order,
                   float velocity, int transpose, double swing) {
  if (chords.empty()) return;
  std::size_t index = 0;
  const double end = chords.back().beat + chords.back().beats;
  for (double beat = chords.front().beat; beat < end - 1e-9; beat += step_beats) {
    const auto span = std::ranges::find_if(chords, [beat](const ChordSpan& c) {
      return beat >= c.beat - 1e-9 && beat < c.beat + c.beats - 1e-9;
    });
    if (span == chords.end()) continue;
    const int pick = order[index++ % order.size()];
    if (pick < 0) continue;  // a rest in the pattern
    const std::size_t size = span->voicing.size();
    // Picks beyond the voicing wrap to its bottom an octave up: with four voices, pick 5 is voice
    // 1 plus 12 semitones.
    const int note = span->voicing[static_cast<std::size_t>(pick) % size] +
                     12 * (pick / static_cast<int>(size)) + transpose;
    const bool offbeat = std::fmod(beat / step_beats, 2.0) > 0.5;
    // Swing is a share of a step: 0.2 with half-beat steps delays every second one by 0.1 beat.
    const double late = offbeat ? swing * step_beats * arrangement.beat_s() : 0.0;
    const float accent = std::fmod(beat, 1.0) < 1e-9 ? 1.0F : 0.8F;
    const float pan = static_cast<float>(((note % 7) - 3) * 0.12);
    const Stereo sound =
        instrument(midi_hz(note), step_beats * arrangement.beat_s(),
                   static_cast<float>(velocity * accent * (1.0 + arrangement.jitter(0.08))), pan,
                   arrangement.seed());
    arrangement.place(part, beat, sound, late + arrangement.jitter(0.004));
  }
}

// Note beats are already positions in the piece, so the line is played where parse_line put it;
// transpose is in semitones.
void play_line(Arrangement& arrangement, const std::vector<ScoreNote>& line, const Part& part,
               const Instrument& instrument, float velocity, int transpose) {
  for (const ScoreNote& note : line) {
    const float v = static_cast<float>(velocity * (1.0 + arrangement.jitter(0.06)));
    const Stereo sound = instrument(midi_hz(note.note + transpose),
                                    note.beats * arrangement.beat_s(), v, 0.0F, arrangement.seed());
    arrangement.place(part, note.beat, sound, arrangement.jitter(0.006));
  }
}

// Repeats the pattern, which must not be empty, from from_beat up to but not including to_beat.
// Characters other than x, o and the dot are silent but still take up a step.
void play_drum(Arrangement& arrangement, Drum drum, std::string_view pattern, int steps_per_beat,
               const Part& part, float velocity, float pan, double from_beat, double to_beat,
               double swing) {
  const double step_beats = 1.0 / steps_per_beat;
  std::size_t index = 0;
  for (double beat = from_beat; beat < to_beat - 1e-9; beat += step_beats) {
    const char c = pattern[index++ % pattern.size()];
    float strength = 0.0F;
    if (c == 'x') strength = 1.0F;
    if (c == 'o') strength = 0.7F;
    if (c == '.') strength = 0.4F;
    if (strength == 0.0F) continue;
    // The index has already moved on, hence the -1. Swing counts steps from from_beat, so a
    // pattern of odd length swings different characters on each pass.
    const bool offbeat = (index - 1) % 2 == 1;
    const double late = offbeat ? swing * step_beats * arrangement.beat_s() : 0.0;
    const float v = static_cast<float>(velocity * strength * (1.0 + arrangement.jitter(0.1)));
    const Stereo sound = drum_hit(drum, v, pan, arrangement.seed());
    arrangement.place(part, beat, sound, late + arrangement.jitter(0.003));
  }
}

}  // namespace tessarine::tools::sounds
