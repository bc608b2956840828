// The mixer and its sinks: volume, pause, detach, stop, delayed starts, refusal, and pairs of
// sinks that stay on the same frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "tessarine_audio/mixer.hpp"
#include "tessarine_audio/output.hpp"
#include "tessarine_audio/vorbis_source.hpp"
#include "test_stream.hpp"

namespace tessarine::audio {
namespace {

using test_support::CountingSource;

// A power of two: multiplying a float by it changes the exponent and keeps the digits, which suits
// the exact comparisons below.
constexpr float k_scale = 1.0F / 4096.0F;

SinkHandle sink_on(ManualOutput& output) {
  auto sink = output.new_sink();
  if (!sink) ADD_FAILURE() << sink.error().message;
  return std::move(*sink);
}

// Each volume gets a new mixer. A sink that has not played yet starts at the volume set, without a
// glide, so even frame 0 must carry the full factor.
TEST(Mixer, VolumeScalesEverySample) {
  for (const float volume : {1.0F, 0.5F, 0.25F, 0.0F}) {
    ManualOutput output;
    SinkHandle sink = sink_on(output);
    sink.set_volume(volume);
    sink.append(std::make_unique<CountingSource>(300, k_scale));
    const std::vector<float> out = output.pull(300);
    for (std::size_t i = 0; i < 300; ++i) {
      ASSERT_EQ(out[i * 2], CountingSource::left(i, k_scale) * volume) << volume << " " << i;
      ASSERT_EQ(out[i * 2 + 1], -CountingSource::left(i, k_scale) * volume);
    }
  }
}

// The value is clamped when it is stored, so it can be read back without a render.
TEST(Mixer, VolumesAreClampedAndNotANumberIsSilence) {
  const std::pair<float, float> cases[] = {
      {2.0F, 1.0F},
      {-0.5F, 0.0F},
      {std::numeric_limits<float>::quiet_NaN(), 0.0F},
      {std::numeric_limits<float>::infinity(), 1.0F},
      {0.3F, 0.3F},
  };
  ManualOutput output;
  SinkHandle sink = sink_on(output);
  for (const auto& [set, read] : cases) {
    sink.set_volume(set);
    EXPECT_EQ(sink.volume(), read) << set;
  }
}

// The first pull leaves the sink at gain 1. The second is a single pass of 100 frames, so the gain
// falls by 0.01 a frame: 0.99 on frame 0 and 0 on frame 99.
TEST(Mixer, AVolumeChangeGlidesAcrossOnePass) {
  ManualOutput output;
  SinkHandle sink = sink_on(output);
  sink.append(std::make_unique<CountingSource>(100'000, 0.0F + k_scale, Repeat::Forever));
  (void)output.pull(100);
  sink.set_volume(0.0F);
  const std::vector<float> out = output.pull(100);
  // Falls to 0 by the end of the pass, never in one step.
  EXPECT_NEAR(out[0], CountingSource::left(100, k_scale) * 0.99F, 1e-6F);
  EXPECT_EQ(out[99 * 2], 0.0F);
  // The glide ended at 0, and the next pass starts from there.
  EXPECT_EQ(output.pull(10)[0], 0.0F);
}

// A paused sink's sources are not read, so the 250 frames pulled meanwhile cost nothing and
// playing goes on at frame 100, not 350.
TEST(Mixer, APausedSinkKeepsItsPlace) {
  ManualOutput output;
  SinkHandle sink = sink_on(output);
  sink.append(std::make_unique<CountingSource>(1000, k_scale));
  const std::vector<float> first = output.pull(100);
  sink.pause();
  EXPECT_TRUE(sink.is_paused());
  const std::vector<float> paused = output.pull(250);
  EXPECT_TRUE(std::ranges::all_of(paused, [](float v) { return v == 0.0F; }));
  sink.resume();
  const std::vector<float> second = output.pull(100);
  EXPECT_EQ(first[0], CountingSource::left(0, k_scale));
  EXPECT_EQ(second[0], CountingSource::left(100, k_scale));
  EXPECT_FALSE(sink.empty());
}

// The handle goes before the first render, while the sink and its source still wait in the mixer's
// lists. Without detach(), dropping it would mark the sink stopped and nothing would play.
TEST(Mixer, ADetachedSinkPlaysOutAfterItsHandleIsGone) {
  ManualOutput output;
  {
    SinkHandle sink = sink_on(output);
    sink.append(std::make_unique<CountingSource>(500, k_scale));
    sink.detach();
  }
  const std::vector<float> out = output.pull(600);
  EXPECT_EQ(out[0], CountingSource::left(0, k_scale));
  EXPECT_EQ(out[499 * 2], CountingSource::left(499, k_scale));
  EXPECT_EQ(out[500 * 2], 0.0F);
  // One pull is enough: the source gives 500 of 600 frames, which empties the queue, and the same
  // render then lets the detached sink go.
  EXPECT_EQ(output.mixer().sink_count(), 0U);
}

// The first pull moves the sink into the mixer's active list. From there the next render removes
// it, so the count is checked after that pull.
TEST(Mixer, DroppingAHandleStopsItsSink) {
  ManualOutput output;
  {
    SinkHandle sink = sink_on(output);
    sink.append(std::make_unique<CountingSource>(500, k_scale));
    (void)output.pull(10);
  }
  const std::vector<float> out = output.pull(10);
  EXPECT_TRUE(std::ranges::all_of(out, [](float v) { return v == 0.0F; }));
  EXPECT_EQ(output.mixer().sink_count(), 0U);
}

TEST(Mixer, EmptyCountsEverySourceUntilItHasPlayed) {
  ManualOutput output;
  SinkHandle sink = sink_on(output);
  EXPECT_TRUE(sink.empty());
  sink.append(std::make_unique<CountingSource>(100, k_scale));
  sink.append(std::make_unique<CountingSource>(100, k_scale));
  EXPECT_FALSE(sink.empty());
  (void)output.pull(150);
  // The first source has ended and 50 frames of the second remain.
  EXPECT_FALSE(sink.empty());
  (void)output.pull(60);
  // The pull asks for more than the 50 frames left because the mixer notices an end by a short
  // read; after exactly 50 the source would still count as queued.
  EXPECT_TRUE(sink.empty());
}

// The pulls add up to 20 * 777 = 15540 frames, enough for the longest delay, whose start at frame
// 12000 falls inside a pull and not on its edge. A delay of 0 queues an empty silence that the
// mixer passes over within the same render.
TEST(Mixer, ADelayedStartBeginsOnTheExactFrame) {
  // Delays in nanoseconds and the frame the source starts on (rounded to the nearest).
  const std::pair<std::int64_t, std::size_t> cases[] = {
      {0, 0},
      {250'000'000, 12'000},
      {10'010'000, 480},  // 480.48 frames
      {10'011'000, 481},  // 480.528 frames
      {-5, 0},
  };
  for (const auto& [ns, frame] : cases) {
    ManualOutput output;
    SinkHandle sink = sink_on(output);
    sink.append_delayed(std::make_unique<CountingSource>(10, k_scale),
                        std::chrono::nanoseconds(ns));
    std::vector<float> out;
    for (int i = 0; i < 20; ++i) {
      const std::vector<float> part = output.pull(777);
      out.insert(out.end(), part.begin(), part.end());
    }
    const auto first = std::ranges::find_if(out, [](float v) { return v != 0.0F; });
    ASSERT_NE(first, out.end());
    // The index counts samples, two to a frame.
    EXPECT_EQ(static_cast<std::size_t>(first - out.begin()) / 2, frame) << ns;
    EXPECT_EQ(*first, CountingSource::left(0, k_scale));
  }
}

TEST(Mixer, RefusesSinksPastItsLimitUntilOneIsGone) {
  ManualOutput output;
  output.mixer().set_sink_limit(2);
  auto a = output.new_sink();
  auto b = output.new_sink();
  ASSERT_TRUE(a && b);
  const auto c = output.new_sink();
  ASSERT_FALSE(c.has_value());
  EXPECT_EQ(c.error().kind, AudioErrorKind::Refused);
  // Neither sink has been rendered, so no render can remove this one; add_sink itself sweeps out
  // stopped sinks that never played.
  a->stop();
  { [[maybe_unused]] SinkHandle gone = std::move(*a); }
  EXPECT_TRUE(output.new_sink().has_value());
}

TEST(Mixer, APairStartedInOneBatchStaysOnTheSameFrameAfterTenSeconds) {
  // Shorter than the ten seconds checked, so each stream starts again 26 times along the way and a
  // frame lost at a restart would show.
  constexpr std::uint32_t k_frames = 17'999;
  // The sources read these bytes in place, so they are declared before the output and outlive it.
  const auto bytes = test_support::tone_stream(k_frames, 523.25F);
  auto once = VorbisSource::open(bytes);
  ASSERT_TRUE(once.has_value());
  const std::vector<float> loop = test_support::read_all(**once);
  ASSERT_EQ(loop.size(), std::size_t{k_frames} * 2);

  ManualOutput output;
  std::optional<SinkHandle> first;
  std::optional<SinkHandle> second;
  {
    // The batch holds the mixer's lock, which sink_on and append take again on this thread; that
    // works because the mutex is recursive.
    const Mixer::Batch batch(output.mixer());
    first.emplace(sink_on(output));
    first->append(std::move(*VorbisSource::open(bytes, Repeat::Forever)));
    // The audio thread may render between the two sinks; the batch keeps both waiting.
    std::thread device([&] { (void)output.pull(100); });
    // The render needs its own thread, since on this one its try for the lock would succeed.
    // Joining here makes sure that it ran between the two sinks; it gives 100 silent frames and
    // reads from neither source.
    device.join();
    second.emplace(sink_on(output));
    second->append(std::move(*VorbisSource::open(bytes, Repeat::Forever)));
  }
  // Irregular pulls, as a device's callback may make them, for ten seconds.
  std::size_t frame = 100;
  // 4096 frames take four passes of the mixer, while 2 frames are a small part of one.
  const std::size_t sizes[] = {37, 512, 1024, 4096, 999, 2};
  std::size_t turn = 0;
  std::size_t checked = 0;
  while (frame < 10 * k_sample_rate + 100) {
    const std::size_t size = sizes[turn++ % std::size(sizes)];
    const std::vector<float> out = output.pull(size);
    for (std::size_t i = 0; i < size; ++i) {
      // The music starts after the 100 silent frames: output frame 18099 is 17999 frames in, which
      // is frame 0 of the loop again.
      const std::size_t at = (frame + i - 100) % k_frames;
      // Adding two equal floats doubles them exactly, so the comparison needs no tolerance as long
      // as both sinks are on the same frame.
      ASSERT_EQ(out[i * 2], 2.0F * loop[at * 2]) << "frame " << frame + i;
      ASSERT_EQ(out[i * 2 + 1], 2.0F * loop[at * 2 + 1]) << "frame " << frame + i;
      ++checked;
    }
    frame += size;
  }
  EXPECT_GE(checked, std::size_t{10} * k_sample_rate);
}

}  // namespace
}  // namespace tessarine::audio
