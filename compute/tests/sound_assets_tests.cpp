// The embedded music and cues, decoded as the game plays them: pairs of equal length, loop
// lengths, loudness and its range, seamless loops, music that does not repeat itself within a
// minute, sections that swell into each other instead of jumping, a mix led by its tune that
// carries in the presence band, areas that sound apart, cues heard alike, an error cue in the range
// small speakers play, bells and cues that ring out instead of being cut, and the total size.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "platform/loudness.hpp"
#include "tessarine_audio/source.hpp"
#include "tessarine_audio/vorbis_source.hpp"
#include "tessarine_compute/sound/sound.hpp"

namespace tessarine::compute::sound {
namespace {

constexpr double k_rate = audio::k_sample_rate;

// A stream decoded whole at the mixer's rate, and its levels.
struct Decoded {
  std::vector<float> samples;  // interleaved stereo at 48 kHz
  [[nodiscard]] std::size_t frames() const { return samples.size() / 2; }
  [[nodiscard]] double seconds() const { return static_cast<double>(frames()) / k_rate; }
  [[nodiscard]] double peak_db() const {
    float peak = 0.0F;
    for (const float v : samples) peak = std::max(peak, std::abs(v));
    return 20.0 * std::log10(std::max(peak, 1e-10F));
  }
  [[nodiscard]] double rms_db() const {
    double sum = 0.0;
    for (const float v : samples) sum += static_cast<double>(v) * v;
    return 10.0 * std::log10(std::max(sum / static_cast<double>(samples.size()), 1e-20));
  }
  // How much larger the step from the last frame to the first is than the largest step within
  // the 100 ms on either side of the seam: about 1 for a seamless loop, far more for a click.
  [[nodiscard]] double seam_ratio() const {
    const std::size_t n = frames();
    const std::size_t window = static_cast<std::size_t>(k_rate / 10);
    double largest = 1e-6;
    double seam = 0.0;
    for (std::size_t c = 0; c < 2; ++c) {
      auto at = [&](std::size_t i) { return samples[(i % n) * 2 + c]; };
      for (std::size_t i = n - window; i < n + window; ++i) {
        if (i == n - 1) continue;
        largest = std::max(largest, static_cast<double>(std::abs(at(i + 1) - at(i))));
      }
      seam = std::max(seam, static_cast<double>(std::abs(at(0) - at(n - 1))));
    }
    return seam / largest;
  }
};

// A stream at its own rate, its channels apart, read through the game's repeating decoder past
// its end, so that the frames after `frames` are the loop's start again.
struct Native {
  double rate = 0.0;
  std::size_t frames = 0;  // one pass of the loop
  std::vector<float> left;
  std::vector<float> right;
};

Native decode_native(std::span<const std::byte> bytes, double extra_s) {
  Native native;
  auto opened = audio::VorbisSource::open(bytes, audio::Repeat::Forever);
  EXPECT_TRUE(opened.has_value());
  if (!opened) return native;
  native.rate = (*opened)->sample_rate();
  native.frames = (*audio::VorbisSource::open(bytes))->total_frames().value_or(0);
  std::vector<float> buffer(2 * 8192);
  const auto wanted = native.frames + static_cast<std::size_t>(extra_s * native.rate);
  native.left.reserve(wanted + buffer.size() / 2);
  native.right.reserve(wanted + buffer.size() / 2);
  while (native.left.size() < wanted) {
    const std::size_t got = (*opened)->read(buffer);
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      native.left.push_back(buffer[2 * i]);
      native.right.push_back(buffer[2 * i + 1]);
    }
  }
  native.left.resize(std::min(native.left.size(), wanted));
  native.right.resize(native.left.size());
  return native;
}

// The loop's seam as a listener hears it: the largest step from one frame to the next at the
// wrap, and the largest step within the 50 ms on either side of it.
struct Seam {
  double at_wrap = 0.0;
  double around = 0.0;
};

Seam seam_of(const Native& native) {
  Seam seam;
  const auto span = static_cast<std::size_t>(0.05 * native.rate);
  for (const std::vector<float>* channel : {&native.left, &native.right}) {
    for (std::size_t i = native.frames - span; i + 1 < native.frames + span; ++i) {
      const double step = std::abs((*channel)[i + 1] - (*channel)[i]);
      if (i + 1 == native.frames) {
        seam.at_wrap = std::max(seam.at_wrap, step);
      } else {
        seam.around = std::max(seam.around, step);
      }
    }
  }
  return seam;
}

platform::loudness::KWeighted meter(const Native& native) {
  return {std::span(native.left).first(native.frames), std::span(native.right).first(native.frames),
          native.rate};
}

// An in-place radix-2 FFT of a power-of-two length.
void fft(std::vector<std::complex<double>>& x) {
  const std::size_t n = x.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1U;
    for (; (j & bit) != 0; bit >>= 1U) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t length = 2; length <= n; length <<= 1U) {
    const std::complex<double> turn =
        std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(length));
    for (std::size_t start = 0; start < n; start += length) {
      std::complex<double> w = 1.0;
      for (std::size_t k = 0; k < length / 2; ++k) {
        const std::complex<double> even = x[start + k];
        const std::complex<double> odd = x[start + k + length / 2] * w;
        x[start + k] = even + odd;
        x[start + k + length / 2] = even - odd;
        w *= turn;
      }
    }
  }
}

// The music's harmony and melody over time: every 100 ms, how the energy from 60 Hz to 5 kHz
// falls on the twelve pitch classes (normalised), averaged over a second, round the loop.
using Chroma = std::vector<std::array<double, 12>>;
constexpr double k_chroma_step_s = 0.1;

Chroma chroma_of(const Native& native) {
  // Pairs of frames averaged: a quarter of the work, and nothing lost below 5 kHz.
  const double rate = native.rate / 2.0;
  std::vector<double> mono(native.frames / 2);
  for (std::size_t i = 0; i < mono.size(); ++i) {
    mono[i] = 0.25 * (native.left[2 * i] + native.left[2 * i + 1] + native.right[2 * i] +
                      native.right[2 * i + 1]);
  }
  const auto size = static_cast<std::size_t>(1)
                    << static_cast<unsigned>(std::lround(std::log2(rate * 4096.0 / 48000.0)));
  const auto hop = static_cast<std::size_t>(k_chroma_step_s * rate);
  std::vector<int> pitch_class(size / 2, -1);
  for (std::size_t bin = 1; bin < size / 2; ++bin) {
    const double hz = static_cast<double>(bin) * rate / static_cast<double>(size);
    if (hz < 60.0 || hz > 5000.0) continue;
    pitch_class[bin] =
        static_cast<int>((std::lround(12.0 * std::log2(hz / 440.0)) + 69 + 1200) % 12);
  }
  Chroma raw;
  std::vector<std::complex<double>> frame(size);
  for (std::size_t start = 0; start + size <= mono.size(); start += hop) {
    for (std::size_t i = 0; i < size; ++i) {
      const double window =
          0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / (size - 1));
      frame[i] = mono[start + i] * window;
    }
    fft(frame);
    std::array<double, 12> energy{};
    double total = 1e-20;
    for (std::size_t bin = 1; bin < size / 2; ++bin) {
      if (pitch_class[bin] < 0) continue;
      const double e = std::norm(frame[bin]);
      energy[static_cast<std::size_t>(pitch_class[bin])] += e;
      total += e;
    }
    for (double& e : energy) e /= total;
    raw.push_back(energy);
  }
  // A second's average, round the loop.
  constexpr std::size_t k_smooth = 10;
  Chroma smooth(raw.size());
  for (std::size_t t = 0; t < raw.size(); ++t) {
    for (std::size_t k = 0; k < k_smooth; ++k) {
      const auto& from = raw[(t + raw.size() + k - k_smooth / 2) % raw.size()];
      for (std::size_t c = 0; c < 12; ++c) smooth[t][c] += from[c] / k_smooth;
    }
  }
  return smooth;
}

// The highest correlation between a 20 s stretch and any stretch from 2 s to 60 s after it
// (round the loop): near 1 where the music plays the same thing again.
struct Repeat {
  double correlation = -1.0;
  double at_s = 0.0;
  double lag_s = 0.0;
};

Repeat worst_repeat(const Chroma& chroma) {
  const std::size_t n = chroma.size();
  const auto window = static_cast<std::size_t>(20.0 / k_chroma_step_s);
  const auto first_lag = static_cast<std::size_t>(2.0 / k_chroma_step_s);
  const auto last_lag = static_cast<std::size_t>(60.0 / k_chroma_step_s);
  Repeat worst;
  // Running sums over the window of x, y, xy, xx and yy per pitch class.
  for (std::size_t lag = first_lag; lag <= last_lag; ++lag) {
    std::array<std::array<double, 12>, 5> sums{};
    const auto add = [&](std::size_t t, double sign) {
      const auto& x = chroma[t % n];
      const auto& y = chroma[(t + lag) % n];
      for (std::size_t c = 0; c < 12; ++c) {
        sums[0][c] += sign * x[c];
        sums[1][c] += sign * y[c];
        sums[2][c] += sign * x[c] * y[c];
        sums[3][c] += sign * x[c] * x[c];
        sums[4][c] += sign * y[c] * y[c];
      }
    };
    for (std::size_t t = 0; t < window; ++t) add(t, 1.0);
    for (std::size_t start = 0; start < n; ++start) {
      double covariance = 0.0;
      double x_variance = 0.0;
      double y_variance = 0.0;
      const double count = static_cast<double>(window);
      for (std::size_t c = 0; c < 12; ++c) {
        covariance += sums[2][c] - sums[0][c] * sums[1][c] / count;
        x_variance += sums[3][c] - sums[0][c] * sums[0][c] / count;
        y_variance += sums[4][c] - sums[1][c] * sums[1][c] / count;
      }
      const double r = covariance / std::sqrt(std::max(x_variance * y_variance, 1e-30));
      if (r > worst.correlation) {
        worst = {r, static_cast<double>(start) * k_chroma_step_s,
                 static_cast<double>(lag) * k_chroma_step_s};
      }
      add(start, -1.0);
      add(start + window, 1.0);
    }
  }
  return worst;
}

// The short-term level (RMS of both channels over 3 s) every 10 ms round the loop, and its
// steepest rise within a second: a section that comes in at once rises by as much as it is
// louder, one that swells in by little. `track` holds at least 4 s past the loop's end.
struct LevelRise {
  double db = 0.0;
  double at_s = 0.0;
};
constexpr double k_short_term_s = 3.0;
constexpr double k_rise_span_s = 1.0;

LevelRise steepest_rise(const Native& track) {
  std::vector<double> running(track.left.size() + 1, 0.0);
  for (std::size_t i = 0; i < track.left.size(); ++i) {
    running[i + 1] = running[i] + 0.5 * (static_cast<double>(track.left[i]) * track.left[i] +
                                         static_cast<double>(track.right[i]) * track.right[i]);
  }
  const auto window = static_cast<std::size_t>(k_short_term_s * track.rate);
  const auto step = static_cast<std::size_t>(0.01 * track.rate);
  const auto lag = static_cast<std::size_t>(std::lround(k_rise_span_s / 0.01));
  std::vector<double> levels;
  for (std::size_t start = 0; start + window < running.size(); start += step) {
    const double mean = (running[start + window] - running[start]) / static_cast<double>(window);
    levels.push_back(10.0 * std::log10(std::max(mean, 1e-20)));
  }
  LevelRise steepest{-1000.0, 0.0};
  for (std::size_t i = 0; i + lag < levels.size() && i * step < track.frames; ++i) {
    const double rise = levels[i + lag] - levels[i];
    if (rise > steepest.db) steepest = {rise, static_cast<double>(i * step) / track.rate};
  }
  return steepest;
}

// What a track's spectrum says about its mix, from its power spectrum summed over the whole
// track (2048-frame Hann windows, both channels), so that each passage counts as loud as it
// plays: the share of its energy from 2 to 6 kHz, where small speakers and ears carry percussion
// and melody; the balance of the tune (theme, leads and chords, 500 Hz to 3 kHz) against the bass
// (40 to 250 Hz), which small speakers lose most of; and its brightness as a listener hears it,
// the power-weighted centroid (the sum of power times frequency over the sum of power). The same
// balance over every 20 s stretch, one starting at every window round the loop, gives the
// weakest stretch: the quiet sections and the seam, where a mix may sink to its pad and bass
// while the whole still leads with its tune.
struct Stretch {
  double tune_over_bass_db = 0.0;
  double at_s = 0.0;
};
constexpr double k_stretch_s = 20.0;

struct Colour {
  double presence_share = 0.0;
  double low_share = 0.0;  // below 250 Hz
  double tune_over_bass_db = 0.0;
  double centroid_hz = 0.0;
  Stretch weakest;
};

double balance_db(double tune, double bass) {
  return 10.0 * std::log10(std::max(tune, 1e-30) / std::max(bass, 1e-30));
}

// `track` holds at least `k_stretch_s` past the loop's end, so that the stretches that start
// near it run on into the loop's start as the game plays it.
Colour colour_of(const Native& track) {
  constexpr std::size_t k_size = 2048;
  std::vector<double> window(k_size);
  for (std::size_t i = 0; i < k_size; ++i) {
    window[i] =
        0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / (k_size - 1));
  }
  const double bin_hz = track.rate / static_cast<double>(k_size);
  std::vector<std::complex<double>> frame(k_size);
  std::vector<double> power(k_size / 2, 0.0);
  // Each window's tune and bass, past the loop's end too.
  std::vector<std::pair<double, double>> bands;
  for (std::size_t start = 0; start + k_size <= track.left.size(); start += k_size) {
    // Both channels in one transform: the left as its real part, the right as its imaginary.
    for (std::size_t i = 0; i < k_size; ++i) {
      frame[i] = {track.left[start + i] * window[i], track.right[start + i] * window[i]};
    }
    fft(frame);
    const bool in_loop = start + k_size <= track.frames;
    auto& [window_tune, window_bass] = bands.emplace_back(0.0, 0.0);
    for (std::size_t bin = 1; bin < k_size / 2; ++bin) {
      const std::complex<double> z = frame[bin];
      const std::complex<double> mirrored = std::conj(frame[k_size - bin]);
      const std::complex<double> left = 0.5 * (z + mirrored);
      const std::complex<double> right = std::complex<double>(0.0, -0.5) * (z - mirrored);
      const double p = std::norm(left) + std::norm(right);
      if (in_loop) power[bin] += p;
      const double hz = static_cast<double>(bin) * bin_hz;
      if (hz >= 40.0 && hz < 250.0) window_bass += p;
      if (hz >= 500.0 && hz < 3000.0) window_tune += p;
    }
  }
  double total = 0.0;
  double weighted = 0.0;
  double presence = 0.0;
  double low = 0.0;
  double tune = 0.0;
  double bass = 0.0;
  for (std::size_t bin = 1; bin < k_size / 2; ++bin) {
    const double hz = static_cast<double>(bin) * bin_hz;
    if (hz < 20.0) continue;
    total += power[bin];
    weighted += power[bin] * hz;
    if (hz < 250.0) low += power[bin];
    if (hz >= 40.0 && hz < 250.0) bass += power[bin];
    if (hz >= 500.0 && hz < 3000.0) tune += power[bin];
    if (hz >= 2000.0 && hz < 6000.0) presence += power[bin];
  }
  Colour colour;
  colour.presence_share = presence / std::max(total, 1e-30);
  colour.low_share = low / std::max(total, 1e-30);
  colour.tune_over_bass_db = balance_db(tune, bass);
  colour.centroid_hz = weighted / std::max(total, 1e-30);
  const auto per_stretch =
      static_cast<std::size_t>(std::lround(k_stretch_s * track.rate / static_cast<double>(k_size)));
  EXPECT_GE(bands.size(), track.frames / k_size + per_stretch);
  double stretch_tune = 0.0;
  double stretch_bass = 0.0;
  colour.weakest.tune_over_bass_db = 1000.0;
  for (std::size_t w = 0; w < bands.size(); ++w) {
    stretch_tune += bands[w].first;
    stretch_bass += bands[w].second;
    if (w < per_stretch - 1) continue;
    const std::size_t first = w + 1 - per_stretch;
    if (first * k_size >= track.frames) break;
    const double db = balance_db(stretch_tune, stretch_bass);
    if (db < colour.weakest.tune_over_bass_db) {
      colour.weakest = {db, static_cast<double>(first * k_size) / track.rate};
    }
    stretch_tune -= bands[first].first;
    stretch_bass -= bands[first].second;
  }
  return colour;
}

// How a cue dies away: its level every 10 ms against its loudest 10 ms, the highest level from
// which it falls by 10 dB within 100 ms (a note cut short, or the file faded while it still
// rings; a bell or a room dies away far more slowly), and the loudest of its last 300 ms.
struct Tail {
  double steep_fall_from_db = -1000.0;
  double last_db = 0.0;
};

Tail tail_of(const Native& cue) {
  const auto step = static_cast<std::size_t>(0.01 * cue.rate);
  std::vector<double> levels;
  for (std::size_t at = 0; at + step <= cue.frames; at += step) {
    double sum = 0.0;
    for (std::size_t i = at; i < at + step; ++i) {
      sum += cue.left[i] * cue.left[i] + cue.right[i] * cue.right[i];
    }
    levels.push_back(10.0 * std::log10(std::max(sum / (2.0 * static_cast<double>(step)), 1e-20)));
  }
  const double loudest = std::ranges::max(levels);
  for (double& level : levels) level -= loudest;
  Tail tail;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (levels[i] <= -60.0) continue;
    for (std::size_t j = i + 1; j <= i + 10 && j < levels.size(); ++j) {
      if (levels[j] < levels[i] - 10.0)
        tail.steep_fall_from_db = std::max(tail.steep_fall_from_db, levels[i]);
    }
  }
  const auto last = static_cast<std::ptrdiff_t>(std::min<std::size_t>(30, levels.size()));
  tail.last_db = *std::max_element(levels.end() - last, levels.end());
  return tail;
}

// A track's level rise and colour, measured from one decoding and kept for the tests that ask
// again (decoding is most of the work).
struct TrackFigures {
  LevelRise rise;
  Colour colour;
};

const TrackFigures& figures_of(std::uint8_t code) {
  static std::map<std::uint8_t, TrackFigures> measured;
  if (const auto found = measured.find(code); found != measured.end()) return found->second;
  const Native track = decode_native(music_track_bytes(code),
                                     std::max(k_short_term_s + k_rise_span_s, k_stretch_s + 1.0));
  return measured[code] = {steepest_rise(track), colour_of(track)};
}

Decoded decode(std::span<const std::byte> bytes) {
  auto opened = audio::VorbisSource::open(bytes);
  EXPECT_TRUE(opened.has_value());
  Decoded decoded;
  if (!opened) return decoded;
  // Room for the whole stream at the mixer's rate, and a buffer's worth for the resampler.
  const auto frames = static_cast<double>((*opened)->total_frames().value_or(0));
  decoded.samples.reserve(
      2 * static_cast<std::size_t>(frames * k_rate / (*opened)->sample_rate() + 8192.0));
  const std::unique_ptr<audio::Source> source = audio::conform(std::move(*opened));
  std::vector<float> buffer(2 * 8192);
  while (true) {
    const std::size_t got = source->read(buffer);
    decoded.samples.insert(decoded.samples.end(), buffer.begin(),
                           buffer.begin() + static_cast<std::ptrdiff_t>(got * 2));
    if (got < 8192) break;
  }
  return decoded;
}

// One music pair: the full track and the thinned one.
class MusicPair : public testing::TestWithParam<int> {};

TEST_P(MusicPair, TracksMatchInLengthLoopSeamlesslyAndSitAtTheirLevels) {
  const auto full = static_cast<std::uint8_t>(GetParam());
  const Decoded main = decode(music_track_bytes(full));
  const Decoded thin = decode(music_track_bytes(static_cast<std::uint8_t>(full + 1)));
  EXPECT_EQ(main.frames(), thin.frames());
  // Minutes of music before it comes round again.
  EXPECT_GE(main.seconds(), 180.0);
  EXPECT_LE(main.seconds(), 300.0);
  // The credits run 80 s and must not wrap into the start of the title theme.
  if (full == 11) {
    EXPECT_GE(main.seconds(), 90.0);
  }
  // Each track's RMS sits a few decibels under its loudness (-15 LUFS, thinned -17): the meter
  // adds both channels, and weighs the tune and the glint above the bass.
  for (const auto& [track, lufs] : {std::pair{&main, -15.0}, std::pair{&thin, -17.0}}) {
    EXPECT_LE(track->peak_db(), -1.0);
    EXPECT_GE(track->rms_db(), lufs - 5.0);
    EXPECT_LE(track->rms_db(), lufs - 1.0);
    // The encoder treats the two ends apart, so its error may make the seam a little larger
    // than the largest step near it; a click makes it many times larger.
    EXPECT_LT(track->seam_ratio(), 2.0);
  }
  // The thinned track is the softer of the two.
  EXPECT_LT(thin.rms_db(), main.rms_db());
}

TEST_P(MusicPair, TracksKeepTheirLoudnessAndMoveInIt) {
  const auto full = static_cast<std::uint8_t>(GetParam());
  struct Target {
    std::uint8_t code;
    double lufs;
  };
  for (const Target target :
       {Target{full, -15.0}, Target{static_cast<std::uint8_t>(full + 1), -17.0}}) {
    const Native track = decode_native(music_track_bytes(target.code), 0.0);
    const platform::loudness::KWeighted weighted = meter(track);
    EXPECT_NEAR(weighted.integrated(), target.lufs, 1.0) << int{target.code};
    // Quiet passages and loud ones, not one level throughout; but the quiet ones not so far
    // under the loud ones that, at a volume set for the tune, they sink under the game's cues.
    EXPECT_GT(weighted.range(), 6.0) << int{target.code};
    EXPECT_LE(weighted.range(), 11.0) << int{target.code};
  }
}

TEST_P(MusicPair, MainTrackPlaysNoTwentySecondsAgainWithinAMinute) {
  const auto full = static_cast<std::uint8_t>(GetParam());
  const Native track = decode_native(music_track_bytes(full), 0.0);
  const Repeat worst = worst_repeat(chroma_of(track));
  EXPECT_LT(worst.correlation, 0.9)
      << "the 20 s from " << worst.at_s << " s come again " << worst.lag_s << " s later";
}

TEST_P(MusicPair, SectionsSwellInsteadOfJumping) {
  const auto full = static_cast<std::uint8_t>(GetParam());
  for (const std::uint8_t code : {full, static_cast<std::uint8_t>(full + 1)}) {
    const LevelRise rise = figures_of(code).rise;
    RecordProperty("rise_db_" + std::to_string(code), std::to_string(rise.db));
    EXPECT_LE(rise.db, 3.0) << "track " << int{code} << " rises " << rise.db
                            << " dB in a second from " << rise.at_s << " s";
  }
}

TEST_P(MusicPair, PercussionAndMelodyCarryInThePresenceBand) {
  const auto full = static_cast<std::uint8_t>(GetParam());
  for (const std::uint8_t code : {full, static_cast<std::uint8_t>(full + 1)}) {
    const Colour colour = figures_of(code).colour;
    RecordProperty("presence_share_" + std::to_string(code), std::to_string(colour.presence_share));
    RecordProperty("low_share_" + std::to_string(code), std::to_string(colour.low_share));
    EXPECT_GE(colour.presence_share, 0.02)
        << "track " << int{code} << ": " << 100.0 * colour.presence_share << " % from 2 to 6 kHz, "
        << 100.0 * colour.low_share << " % below 250 Hz";
  }
}

// The tune leads every mix, the thinned one under menus and messages too: small speakers lose
// most of what lies below 150 Hz, and a mix led by its bass sinks there to a quiet pad.
TEST_P(MusicPair, TheTuneLeadsTheBass) {
  const auto full = static_cast<std::uint8_t>(GetParam());
  for (const std::uint8_t code : {full, static_cast<std::uint8_t>(full + 1)}) {
    const Colour colour = figures_of(code).colour;
    RecordProperty("tune_over_bass_db_" + std::to_string(code),
                   std::to_string(colour.tune_over_bass_db));
    EXPECT_GE(colour.tune_over_bass_db, 0.0)
        << "track " << int{code} << ": 0.5-3 kHz against 40-250 Hz " << colour.tune_over_bass_db
        << " dB";
  }
}

// Nor does any stretch of it sink to its pad and bass: every 20 s, the bridge and the seam
// (the loop's last seconds followed by its first, as the game plays them round) included, keeps
// a voice above the bass.
TEST_P(MusicPair, EveryStretchKeepsAVoiceAboveTheBass) {
  const auto full = static_cast<std::uint8_t>(GetParam());
  for (const std::uint8_t code : {full, static_cast<std::uint8_t>(full + 1)}) {
    const Stretch weakest = figures_of(code).colour.weakest;
    RecordProperty("weakest_stretch_db_" + std::to_string(code),
                   std::to_string(weakest.tune_over_bass_db));
    EXPECT_GE(weakest.tune_over_bass_db, 0.0)
        << "track " << int{code} << ": the 20 s from " << weakest.at_s
        << " s, 0.5-3 kHz against 40-250 Hz " << weakest.tune_over_bass_db << " dB";
  }
}

INSTANTIATE_TEST_SUITE_P(Sound, MusicPair, testing::Values(1, 3, 5, 7, 9, 11),
                         [](const testing::TestParamInfo<int>& pair) {
                           return "track_" + std::to_string(pair.param);
                         });

// The four areas of levels (music numbers 0 to 3) each have an instrument set of their own and
// are told apart by ear: the brightest sounds clearly brighter than the darkest, and no two sit
// at about the same brightness.
TEST(SoundMusic, EachAreaOfLevelsHasAColourOfItsOwn) {
  std::vector<double> centroids;
  std::string figures;
  for (const std::uint8_t code : {3, 5, 7, 9}) {
    centroids.push_back(figures_of(code).colour.centroid_hz);
    figures += "track " + std::to_string(code) + ": " +
               std::to_string(std::lround(centroids.back())) + " Hz  ";
  }
  RecordProperty("centroids", figures);
  std::vector<double> sorted = centroids;
  std::ranges::sort(sorted);
  EXPECT_GE(sorted.back(), 1.25 * sorted.front()) << figures;
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
    EXPECT_GE(sorted[i + 1], 1.08 * sorted[i]) << figures;
  }
}

TEST(SoundCues, EveryCueDecodesToItsLengthUnderTheCeiling) {
  struct Case {
    Cue cue;
    double shortest_s;
    double longest_s;
    bool loops;
  };
  const Case cases[] = {
      {Cue::Chime, 0.5, 3.0, false},
      {Cue::Error, 0.25, 0.35, false},
      {Cue::Facility, 0.5, 3.0, false},
      {Cue::Launch, 0.5, 2.0, false},
      {Cue::ImprovedWithUnlocks, 0.5, 3.0, false},
      {Cue::CompletionPiece, 12.0, 15.0, false},
      {Cue::VaultPiece, 7.5, 8.5, false},
      {Cue::Preview, 18.0, 22.0, true},
      {Cue::InfoPanel, 9.0, 11.0, true},
      {Cue::NewMail, 0.8, 1.3, false},
  };
  for (const Case& c : cases) {
    const Decoded decoded = decode(cue_bytes(c.cue));
    const int index = static_cast<int>(c.cue);
    EXPECT_GE(decoded.seconds(), c.shortest_s) << index;
    EXPECT_LE(decoded.seconds(), c.longest_s) << index;
    EXPECT_LE(decoded.peak_db(), -1.0) << index;
    EXPECT_GT(decoded.peak_db(), -20.0) << index;
    EXPECT_EQ(cue_row(c.cue).repeat == CueRepeat::Forever, c.loops) << index;
    if (c.loops) {
      EXPECT_LT(decoded.seam_ratio(), 2.0) << index;
    }
  }
}

TEST(SoundLoops, EveryLoopRunsOnAcrossItsSeam) {
  std::vector<std::pair<std::string, std::span<const std::byte>>> loops;
  for (std::uint8_t code = 1; code <= k_track_count; ++code) {
    loops.emplace_back("track " + std::to_string(code), music_track_bytes(code));
  }
  for (const CueRow& row : k_cue_table) {
    if (row.repeat == CueRepeat::Forever) loops.emplace_back(row.file, cue_bytes(row.cue));
  }
  for (const auto& [name, bytes] : loops) {
    const Native loop = decode_native(bytes, 0.05);
    const Seam seam = seam_of(loop);
    EXPECT_LE(seam.at_wrap, seam.around) << name;
  }
}

// Each cue's loudness: its loudest 400 ms.
double cue_loudness(Cue cue) {
  return meter(decode_native(cue_bytes(cue), 0.0)).max_momentary();
}

TEST(SoundCues, EveryCueIsAboutAsLoudAsTheOthers) {
  std::vector<double> loudness;
  for (std::size_t cue = 0; cue < k_cue_count; ++cue) {
    loudness.push_back(cue_loudness(static_cast<Cue>(cue)));
  }
  std::vector<double> sorted = loudness;
  std::ranges::sort(sorted);
  const double median = 0.5 * (sorted[(sorted.size() - 1) / 2] + sorted[sorted.size() / 2]);
  for (std::size_t cue = 0; cue < k_cue_count; ++cue) {
    EXPECT_NEAR(loudness[cue], median, 4.0) << cue;
  }
  // The error cue is the only sound of a program that does not compile: never the quiet one.
  EXPECT_NEAR(loudness[static_cast<std::size_t>(Cue::Error)], median, 3.0);
}

TEST(SoundCues, ErrorCueSitsWhereSmallSpeakersPlay) {
  const Native cue = decode_native(cue_bytes(Cue::Error), 0.0);
  std::vector<std::complex<double>> spectrum(std::bit_ceil(cue.frames));
  for (std::size_t i = 0; i < cue.frames; ++i) spectrum[i] = cue.left[i] + cue.right[i];
  fft(spectrum);
  double band = 0.0;
  double total = 0.0;
  for (std::size_t bin = 1; bin < spectrum.size() / 2; ++bin) {
    const double hz = static_cast<double>(bin) * cue.rate / static_cast<double>(spectrum.size());
    const double e = std::norm(spectrum[bin]);
    total += e;
    if (hz >= 500.0 && hz <= 4000.0) band += e;
  }
  EXPECT_GT(band / total, 0.6);
}

TEST(SoundCues, BellsAndRingingCuesDieAwayBeforeTheFileEnds) {
  for (const Cue cue : {Cue::Chime, Cue::ImprovedWithUnlocks, Cue::NewMail, Cue::Facility,
                        Cue::VaultPiece, Cue::CompletionPiece}) {
    const Tail tail = tail_of(decode_native(cue_bytes(cue), 0.0));
    // Nothing is cut or faded while it still rings above -60 dB.
    EXPECT_LE(tail.steep_fall_from_db, -60.0) << cue_row(cue).file;
    // The last 300 ms lie 40 dB under the loudest.
    EXPECT_LT(tail.last_db, -40.0) << cue_row(cue).file;
  }
}

TEST(SoundCues, AllSoundFitsTwentyMebibytes) {
  std::size_t total = 0;
  for (std::uint8_t code = 1; code <= k_track_count; ++code)
    total += music_track_bytes(code).size();
  for (std::size_t cue = 0; cue < k_cue_count; ++cue)
    total += cue_bytes(static_cast<Cue>(cue)).size();
  EXPECT_LE(total, std::size_t{20} << 20U);
}

}  // namespace
}  // namespace tessarine::compute::sound
