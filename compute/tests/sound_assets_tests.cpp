// The embedded music and cues, decoded as the game plays them: pairs of equal length, loop
// lengths, levels, seamless loops and the total size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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

Decoded decode(std::span<const std::byte> bytes) {
  auto opened = audio::VorbisSource::open(bytes);
  EXPECT_TRUE(opened.has_value());
  Decoded decoded;
  if (!opened) return decoded;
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
  EXPECT_GE(main.seconds(), 60.0);
  EXPECT_LE(main.seconds(), 120.0);
  // The credits run 80 s and must not wrap into the start of the title theme.
  if (full == 11) {
    EXPECT_GE(main.seconds(), 90.0);
  }
  for (const Decoded* track : {&main, &thin}) {
    EXPECT_LE(track->peak_db(), -1.0);
    EXPECT_GE(track->rms_db(), -20.0);
    EXPECT_LE(track->rms_db(), -16.0);
    // The encoder treats the two ends apart, so its error may make the seam a little larger
    // than the largest step near it; a click makes it many times larger.
    EXPECT_LT(track->seam_ratio(), 2.0);
  }
  // The thinned track is the softer of the two.
  EXPECT_LT(thin.rms_db(), main.rms_db());
}

INSTANTIATE_TEST_SUITE_P(Sound, MusicPair, testing::Values(1, 3, 5, 7, 9, 11),
                         [](const testing::TestParamInfo<int>& pair) {
                           return "track_" + std::to_string(pair.param);
                         });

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
      {Cue::NewMail, 0.35, 0.45, false},
  };
  for (const Case& c : cases) {
    const Decoded decoded = decode(cue_bytes(c.cue));
    const int index = static_cast<int>(c.cue);
    EXPECT_GE(decoded.seconds(), c.shortest_s) << index;
    EXPECT_LE(decoded.seconds(), c.longest_s) << index;
    EXPECT_LE(decoded.peak_db(), -1.0) << index;
    EXPECT_GT(decoded.peak_db(), -20.0) << index;
    if (c.loops) {
      EXPECT_LT(decoded.seam_ratio(), 2.0) << index;
    }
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
