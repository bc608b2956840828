// Sources: Vorbis decoding in chunks and its seamless repeat, silence, the stereo adapter and the
// linear resampler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tessarine_audio/source.hpp"
#include "tessarine_audio/vorbis_source.hpp"
#include "test_stream.hpp"

namespace tessarine::audio {
namespace {

using test_support::CountingSource;
using test_support::read_all;

TEST(VorbisSource, RefusesBytesThatAreNoVorbisStream) {
  const std::vector<std::byte> nothing;
  std::vector<std::byte> text(200);
  // Copies the 28 characters without their terminator, and the other 172 bytes stay zero. The text
  // begins with the four-byte mark of an Ogg page, so a check of that mark alone would let it
  // through.
  std::memcpy(text.data(), "OggS but not really a stream", 28);
  for (const auto& bytes : {nothing, text}) {
    const auto source = VorbisSource::open(bytes);
    ASSERT_FALSE(source.has_value());
    EXPECT_EQ(source.error().kind, AudioErrorKind::NotVorbis);
    EXPECT_FALSE(source.error().message.empty());
  }
}

TEST(VorbisSource, DecodesTheWholeStreamInChunksOfAnySize) {
  constexpr std::uint32_t k_frames = 12'345;
  const auto bytes = test_support::tone_stream(k_frames);
  // The counter is shared by the whole process and other tests raise it too, so only its growth
  // across one open is compared.
  const std::uint64_t opened = VorbisSource::open_count();
  auto whole = VorbisSource::open(bytes);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(VorbisSource::open_count(), opened + 1);
  EXPECT_EQ((*whole)->channels(), 2U);
  EXPECT_EQ((*whole)->sample_rate(), k_sample_rate);
  EXPECT_EQ((*whole)->total_frames(), k_frames);
  // One read asks for more frames than the stream holds, so the reference comes from a single
  // short read.
  const std::vector<float> reference = read_all(**whole, 100'000);
  ASSERT_EQ(reference.size(), std::size_t{k_frames} * 2);
  // The decoded tone is close to what was encoded.
  double error = 0.0;
  double power = 0.0;
  // Samples are interleaved, so i * 2 is the left side, where the tone is 0.5 times a 440 Hz sine.
  // The bound below lets the squared error reach 1% of the signal's energy, since Vorbis is lossy.
  for (std::uint32_t i = 2000; i < 10'000; ++i) {
    const double want = 0.5 * std::sin(2.0 * M_PI * 440.0 * i / k_sample_rate);
    error += (reference[i * 2] - want) * (reference[i * 2] - want);
    power += want * want;
  }
  EXPECT_LT(error / power, 0.01);

  // The samples must match exactly, whatever the read size. Reads of 7 frames end with a short one
  // of 4 (12,345 = 1763 * 7 + 4), while reads of 1 end only when a read returns 0.
  for (const std::size_t chunk : {1U, 7U, 1000U}) {
    auto source = VorbisSource::open(bytes);
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(read_all(**source, chunk), reference) << "chunk " << chunk;
  }
}

TEST(VorbisSource, RepeatingStartsAgainAtTheFirstFrameWithoutAGap) {
  constexpr std::uint32_t k_frames = 5'000;
  const auto bytes = test_support::tone_stream(k_frames, 300.0F);
  auto once = VorbisSource::open(bytes);
  ASSERT_TRUE(once.has_value());
  const std::vector<float> one = read_all(**once);
  auto forever = VorbisSource::open(bytes, Repeat::Forever);
  ASSERT_TRUE(forever.has_value());
  EXPECT_EQ((*forever)->total_frames(), std::nullopt);
  // The limit of 15,000 frames ends this loop, as the source itself never does. The first seam, at
  // frame 5000, falls 5 frames into the sixteenth read of 333. A read cut short there would make
  // read_all stop early and fail the size check.
  const std::vector<float> three = read_all(**forever, 333, 3 * k_frames);
  ASSERT_EQ(three.size(), 3 * one.size());
  for (std::size_t i = 0; i < three.size(); ++i) {
    ASSERT_EQ(three[i], one[i % one.size()]) << "sample " << i;
  }
}

TEST(SilenceSource, PlaysItsStoredLengthOfZeros) {
  SilenceSource silence(1000, 1, k_sample_rate);
  EXPECT_EQ(silence.total_frames(), 1000U);
  const std::vector<float> all = read_all(silence, 300);
  EXPECT_EQ(all.size(), 1000U);
  EXPECT_TRUE(std::ranges::all_of(all, [](float v) { return v == 0.0F; }));
}

// A mono source whose frame i is i + 1.
class MonoRamp final : public Source {
 public:
  MonoRamp(std::uint64_t frames, std::uint32_t rate) : frames_(frames), rate_(rate) {}
  [[nodiscard]] std::uint32_t channels() const override { return 1; }
  [[nodiscard]] std::uint32_t sample_rate() const override { return rate_; }
  // With one channel, out.size() is also the number of frames. Fewer frames than asked for means
  // the end, which read_all relies on to stop.
  std::size_t read(std::span<float> out) override {
    std::size_t done = 0;
    while (done < out.size() && position_ < frames_) out[done++] = static_cast<float>(++position_);
    return done;
  }
  [[nodiscard]] std::optional<std::uint64_t> total_frames() const override { return frames_; }

 private:
  std::uint64_t frames_;
  std::uint32_t rate_;
  // Kept between reads, so the ramp goes on where the last read stopped.
  std::uint64_t position_ = 0;
};

TEST(Conform, MonoPlaysOnBothSides) {
  auto source = conform(std::make_unique<MonoRamp>(10, k_sample_rate));
  EXPECT_EQ(source->channels(), 2U);
  const std::vector<float> all = read_all(*source, 4);
  ASSERT_EQ(all.size(), 20U);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(all[i * 2], static_cast<float>(i + 1));
    EXPECT_EQ(all[i * 2 + 1], static_cast<float>(i + 1));
  }
}

TEST(Conform, ResamplesLinearlyToTheMixerRate) {
  struct Case {
    std::uint32_t rate;
    std::uint64_t frames;
    std::vector<float> first_left;  // the first output frames' left values
    std::uint64_t out_frames;
  };
  // In the first case the last value is 2.0 because the resampler blends the final input frame, 4,
  // halfway with silence: (4 + 0) / 2. The lengths scale by 48,000 / rate, so 4 frames at 24,000
  // become 8.
  const Case cases[] = {
      // Twice the frames: every second one lies halfway between two input frames.
      {24'000, 4, {1.0F, 1.5F, 2.0F, 2.5F, 3.0F, 3.5F, 4.0F, 2.0F}, 8},
      // Half the frames: every second input frame.
      {96'000, 8, {1.0F, 3.0F, 5.0F, 7.0F}, 4},
      // The same rate passes frames through.
      {48'000, 3, {1.0F, 2.0F, 3.0F}, 3},
  };
  for (const Case& c : cases) {
    auto source = conform(std::make_unique<MonoRamp>(c.frames, c.rate));
    EXPECT_EQ(source->sample_rate(), k_sample_rate);
    EXPECT_EQ(source->total_frames(), c.out_frames) << c.rate;
    // Reads of 3 frames split the 8 output frames into 3, 3 and 2, so the position between input
    // frames must carry over from one read to the next.
    const std::vector<float> all = read_all(*source, 3);
    ASSERT_EQ(all.size() / 2, c.first_left.size()) << c.rate;
    for (std::size_t i = 0; i < c.first_left.size(); ++i) {
      EXPECT_FLOAT_EQ(all[i * 2], c.first_left[i]) << c.rate << " frame " << i;
    }
  }
}

TEST(CountingSourceCheck, RepeatsAtItsLength) {
  CountingSource source(3, 1.0F, Repeat::Forever);
  // Room for 7 stereo frames. read returns frames, not samples, and passes the 3-frame end twice:
  // 1, 2, 3, 1, 2, 3, 1 on the left.
  std::vector<float> out(14);
  EXPECT_EQ(source.read(out), 7U);
  EXPECT_EQ(out[6], 1.0F);  // frame 3 is frame 0 again
  EXPECT_EQ(out[13], -1.0F);
}

}  // namespace
}  // namespace tessarine::audio
