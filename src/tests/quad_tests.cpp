// The quad queue and flush on a recording device: coordinate conversion, cut corners, the
// depth sort, an empty flush, buffer growth and when the resolution is uploaded. Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>

#include "draw/quad.hpp"
#include "draw/quad_brush.hpp"
#include "recording_device.hpp"

namespace tessarine::draw {
namespace {

using gpu::test_support::RecordedCall;
using gpu::test_support::RecordingDevice;

constexpr Rgba k_red{1, 0, 0, 1};
constexpr Rgba k_blue{0, 0, 1, 1};

// Gives each test a new device and a brush on a window of 200 by 100. The sides differ, so a
// mix-up of width and height shows in the converted coordinates.
class QuadBrushTest : public ::testing::Test {
 protected:
  QuadBrushTest()
      : targets_(device_.window_targets(200, 100)),
        brush_(device_, targets_.color, targets_.depth) {}

  // The instances the last flush uploaded.
  std::vector<QuadInstance> uploaded() const {
    // Instances and the resolution go through the same kind of call and are told apart only by
    // size. A batch whose bytes came to exactly the size of QuadProps would be passed over.
    const auto updates = device_.of_kind(RecordedCall::Kind::UpdateBuffer);
    const RecordedCall* last = nullptr;
    for (const RecordedCall* call : updates) {
      if (call->size != sizeof(QuadProps)) last = call;
    }
    // Without any upload the result is an empty list. After an empty flush it is still the batch
    // of an earlier one, as the recorded calls are kept.
    std::vector<QuadInstance> instances(last == nullptr ? 0 : last->size / sizeof(QuadInstance));
    if (last != nullptr) std::memcpy(instances.data(), last->bytes.data(), last->size);
    return instances;
  }

  // The marker travels in the red channel, so a test can recognise each quad after the sort has
  // moved it.
  void queue_at(float z, float marker) {
    Quad quad;
    quad.top_color = {marker, 0, 0, 1};
    quad.z = z;
    quad.queue(brush_);
  }

  // The order of these three members matters: targets_ is made by device_, and brush_ is built
  // from both. Members are initialised in the order of declaration.
  RecordingDevice device_;
  gpu::WindowTargets targets_;
  QuadBrush brush_;
};

TEST_F(QuadBrushTest, PixelRectangleOfTheWholeWindowCoversDeviceSpace) {
  Quad quad;
  quad.rect = draw::PixelRect{0, 0, 200, 100};
  quad.top_color = k_red;
  quad.shader_mode = GLOW_NO_BOTTOM_MODE;
  quad.noise_factor = 3;
  quad.queue(brush_);
  ASSERT_EQ(brush_.queued().size(), 1U);
  const QuadInstance& instance = brush_.queued()[0];
  // Pixel y runs down and device y runs up, so the top edge at 0 becomes 1 and the bottom edge at
  // 100 becomes -1. The third number is the depth.
  EXPECT_EQ(instance.left_top, (std::array<float, 3>{-1, 1, 0}));
  EXPECT_EQ(instance.right_bottom, (std::array<float, 2>{1, -1}));
  EXPECT_EQ(instance.bottom_color, k_red);  // no gradient without a bottom colour
  EXPECT_EQ(instance.shader_mode, 2U);
  EXPECT_EQ(instance.noise_factor, 3.0F);
}

// A GlRect is in device units already, so its edges must arrive exactly as given, with only the
// depth added.
TEST_F(QuadBrushTest, DeviceRectanglesAreQueuedUnchanged) {
  Quad quad;
  quad.rect = draw::GlRect{-0.5F, 0.25F, 0.5F, -0.75F};
  quad.top_color = k_red;
  quad.bottom_color = k_blue;
  quad.z = 0.3F;
  quad.queue(brush_);
  const QuadInstance& instance = brush_.queued()[0];
  EXPECT_EQ(instance.left_top, (std::array<float, 3>{-0.5F, 0.25F, 0.3F}));
  EXPECT_EQ(instance.right_bottom, (std::array<float, 2>{0.5F, -0.75F}));
  EXPECT_EQ(instance.bottom_color, k_blue);
}

// The two quads overlap in a cross. The narrow one loses a pixel at the left and right, the short
// one a pixel at the top and bottom, and together they leave just the four corner pixels bare. The
// rectangle itself runs from -0.9 to -0.7 across and from 0.6 down to 0.2.
TEST_F(QuadBrushTest, CutCornersQueueANarrowAndAShortQuad) {
  Quad quad;
  quad.rect = draw::PixelRect{10, 20, 30, 40};
  quad.cut_corners = true;
  quad.queue(brush_);
  ASSERT_EQ(brush_.queued().size(), 2U);
  const QuadInstance& narrow = brush_.queued()[0];
  const QuadInstance& short_one = brush_.queued()[1];
  // One pixel is 0.01 device units across and 0.02 down.
  EXPECT_FLOAT_EQ(narrow.left_top[0], -0.9F + 0.01F);
  EXPECT_FLOAT_EQ(narrow.right_bottom[0], -0.7F - 0.01F);
  EXPECT_FLOAT_EQ(narrow.left_top[1], 0.6F);
  EXPECT_FLOAT_EQ(narrow.right_bottom[1], 0.2F);
  EXPECT_FLOAT_EQ(short_one.left_top[0], -0.9F);
  EXPECT_FLOAT_EQ(short_one.left_top[1], 0.6F - 0.02F);
  EXPECT_FLOAT_EQ(short_one.right_bottom[1], 0.2F + 0.02F);
}

TEST_F(QuadBrushTest, FlushingAnEmptyQueueTouchesNothing) {
  // Building the brush has already recorded calls, so the count is compared with this one, not
  // with zero.
  const std::size_t before = device_.calls.size();
  brush_.flush(device_);
  EXPECT_EQ(device_.calls.size(), before);
}

TEST_F(QuadBrushTest, FlushSortsByDepthStablyWithNaNLast) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string_view name;
    std::vector<float> depths;
    std::vector<float> markers_in_draw_order;  // markers are the queue positions + 1
  };
  // In the second case the numbers sort as -1, 0.1 and 0.9, which are markers 3, 5 and 2. The two
  // NaN quads follow in queue order as 1 and 4. Infinity counts as a number and so comes before
  // NaN.
  const Case cases[] = {
      {"equal depths keep their order", {0.5F, 0.2F, 0.5F}, {2, 1, 3}},
      {"NaN after every number", {nan, 0.9F, -1.0F, nan, 0.1F}, {3, 5, 2, 1, 4}},
      {"zeros are equal", {0.0F, -0.0F, -0.5F}, {3, 1, 2}},
      {"infinities", {std::numeric_limits<float>::infinity(), nan, -1e30F}, {3, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t i = 0; i < c.depths.size(); ++i) {
      queue_at(c.depths[i], static_cast<float>(i + 1));
    }
    brush_.flush(device_);
    const std::vector<QuadInstance> drawn = uploaded();
    ASSERT_EQ(drawn.size(), c.depths.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_EQ(drawn[i].top_color[0], c.markers_in_draw_order[i]) << "draw position " << i;
    }
    // The flush must empty the queue, also because the next case queues into the same brush.
    EXPECT_TRUE(brush_.queued().empty());
  }
}

TEST_F(QuadBrushTest, LargeQueuesSortLikeAStableSortByDepth) {
  // The fixed seed repeats the same queue on every run.
  std::mt19937 random(3);
  std::uniform_int_distribution<int> pick(0, 40);
  std::vector<float> depths;
  for (int i = 0; i < 5000; ++i) {
    // Values 0 to 39 give depths from -1.25 to 1.1875 in steps of a sixteenth, which floats hold
    // exactly, so equal picks are truly equal depths. The value 40 gives NaN.
    const int n = pick(random);
    // Few distinct depths, so most have company; some negative, some NaN.
    depths.push_back(n == 40 ? std::numeric_limits<float>::quiet_NaN()
                             : static_cast<float>(n - 20) / 16.0F);
    // The marker is the queue position. Whole numbers up to 4999 are exact in a float, so
    // comparing them for equality below is sound.
    queue_at(depths.back(), static_cast<float>(i));
  }
  std::vector<int> expected(depths.size());
  std::iota(expected.begin(), expected.end(), 0);
  // NaN is never less than anything, and every number is less than NaN. A bare za < zb would make
  // NaN equivalent to all numbers, which is not a valid order for a sort.
  std::ranges::stable_sort(expected, [&](int a, int b) {
    const float za = depths[static_cast<std::size_t>(a)];
    const float zb = depths[static_cast<std::size_t>(b)];
    return !std::isnan(za) && (std::isnan(zb) || za < zb);
  });
  brush_.flush(device_);
  const std::vector<QuadInstance> drawn = uploaded();
  ASSERT_EQ(drawn.size(), expected.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    ASSERT_EQ(drawn[i].top_color[0], static_cast<float>(expected[i])) << "draw position " << i;
  }
}

TEST_F(QuadBrushTest, OneInstancedDrawOfFourVerticesPerFlush) {
  for (int i = 0; i < 3; ++i) queue_at(0.1F * static_cast<float>(i), 1);
  brush_.flush(device_);
  const auto draws = device_.of_kind(RecordedCall::Kind::Draw);
  ASSERT_EQ(draws.size(), 1U);
  // The slice counts the vertices of one quad, and the number of quads goes in instances.
  EXPECT_EQ(draws[0]->slice.start, 0U);
  EXPECT_EQ(draws[0]->slice.count, 4U);
  EXPECT_EQ(draws[0]->slice.instances, 3U);
}

// Each run of quads drawn by one fragment variant is its own draw over its slice of the sorted
// instances, so the depth order holds across variants.
TEST_F(QuadBrushTest, RunsOfOneVariantAreDrawnTogetherInDepthOrder) {
  struct Queued {
    float z;
    float noise;
    std::uint8_t mode;
  };
  // Queued out of order; sorted: plain, plain, noise, glow, glow (no bottom), glow of no width
  // (plain), noise from an unknown mode, NaN noise (plain).
  const std::vector<Queued> queued{
      {0.3F, 5.0F, GLOW_MODE},  {0.1F, 0.0F, 0},
      {0.2F, 0.5F, 0},          {0.4F, 5.0F, GLOW_NO_BOTTOM_MODE},
      {0.15F, 0.0F, GLOW_MODE}, {0.5F, 0.0F, GLOW_MODE},
      {0.6F, 0.2F, 7},          {0.7F, std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Queued& q : queued) {
    Quad quad;
    quad.z = q.z;
    quad.noise_factor = q.noise;
    quad.shader_mode = q.mode;
    quad.queue(brush_);
  }
  brush_.flush(device_);
  struct Run {
    std::uint32_t start;
    std::uint32_t instances;
    QuadVariant variant;
  };
  // Each start is the previous start plus the previous run's length, and the lengths add up to the
  // 8 queued quads. Plain comes up three times: joining those runs would save draws but break the
  // depth order.
  const std::vector<Run> expected{{0, 2, QuadVariant::Plain}, {2, 1, QuadVariant::Noise},
                                  {3, 2, QuadVariant::Glow},  {5, 1, QuadVariant::Plain},
                                  {6, 1, QuadVariant::Noise}, {7, 1, QuadVariant::Plain}};
  const auto draws = device_.of_kind(RecordedCall::Kind::Draw);
  ASSERT_EQ(draws.size(), expected.size());
  // Holds the pipeline serial seen for each variant, with 0 meaning none yet. The first draw of a
  // variant sets it and later draws must repeat it.
  std::array<std::uint64_t, k_quad_variants> pipelines{};
  for (std::size_t i = 0; i < draws.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(draws[i]->slice.instance_start, expected[i].start);
    EXPECT_EQ(draws[i]->slice.instances, expected[i].instances);
    EXPECT_EQ(draws[i]->slice.count, 4U);
    std::uint64_t& pipeline = pipelines[static_cast<std::size_t>(expected[i].variant)];
    if (pipeline == 0) pipeline = draws[i]->serial;
    EXPECT_EQ(draws[i]->serial, pipeline);
  }
  // Without these a brush that used a single pipeline for everything would pass the loop.
  EXPECT_NE(pipelines[0], pipelines[1]);
  EXPECT_NE(pipelines[1], pipelines[2]);
  EXPECT_NE(pipelines[0], pipelines[2]);
}

// Growth goes to the size needed and no further: a batch of 5 takes the capacity from 1 to 5, not
// to a rounded 8.
TEST_F(QuadBrushTest, InstanceBufferGrowsToExactlyTheLargestBatch) {
  EXPECT_EQ(brush_.capacity(), 1U);
  for (int i = 0; i < 5; ++i) queue_at(0, 1);
  brush_.flush(device_);
  EXPECT_EQ(brush_.capacity(), 5U);
  const std::size_t buffers = device_.of_kind(RecordedCall::Kind::CreateBuffer).size();
  for (int i = 0; i < 2; ++i) queue_at(0, 1);
  brush_.flush(device_);
  EXPECT_EQ(brush_.capacity(), 5U);  // never shrunk, no new buffer
  EXPECT_EQ(device_.of_kind(RecordedCall::Kind::CreateBuffer).size(), buffers);
  // The newest buffer is the one made for the batch of 5, at 60 bytes for each instance.
  EXPECT_EQ(device_.of_kind(RecordedCall::Kind::CreateBuffer).back()->size, 5U * 60U);
}

TEST_F(QuadBrushTest, ResolutionIsUploadedAfterConstructionAndAfterNewTargetsOnly) {
  // Picks the uploads that uploaded() skips, by the same test on size. It reads all recorded calls
  // anew each time, so its count covers the whole test so far.
  auto resolution_uploads = [&] {
    std::vector<QuadProps> found;
    for (const RecordedCall* call : device_.of_kind(RecordedCall::Kind::UpdateBuffer)) {
      if (call->size != sizeof(QuadProps)) continue;
      QuadProps props;
      std::memcpy(&props, call->bytes.data(), sizeof props);
      found.push_back(props);
    }
    return found;
  };
  queue_at(0, 1);
  brush_.flush(device_);
  queue_at(0, 1);
  brush_.flush(device_);
  // Two flushes with quads in them, yet one upload: the second had no new resolution to send.
  ASSERT_EQ(resolution_uploads().size(), 1U);
  EXPECT_EQ(resolution_uploads()[0].resolution, (std::array<float, 2>{200, 100}));

  const gpu::WindowTargets resized = device_.window_targets(640, 480);
  brush_.update_targets(resized.color, resized.depth);
  brush_.flush(device_);  // empty: still nothing uploaded
  ASSERT_EQ(resolution_uploads().size(), 1U);
  // The empty flush must not use up the pending resolution. The first flush that draws has to send
  // it, or the shader would keep the old 200 by 100.
  queue_at(0, 1);
  brush_.flush(device_);
  ASSERT_EQ(resolution_uploads().size(), 2U);
  EXPECT_EQ(resolution_uploads()[1].resolution, (std::array<float, 2>{640, 480}));
}

TEST_F(QuadBrushTest, PixelCoordinatesFollowTheCurrentTargets) {
  const gpu::WindowTargets resized = device_.window_targets(400, 400);
  brush_.update_targets(resized.color, resized.depth);
  Quad quad;
  quad.rect = draw::PixelRect{100, 100, 300, 300};
  // The conversion happens here, on queueing, so no flush is needed to see it. On the new width of
  // 400, pixel 100 is a quarter of the way across, which is -0.5; the old width of 200 would give
  // 0.
  quad.queue(brush_);
  EXPECT_EQ(brush_.queued()[0].left_top, (std::array<float, 3>{-0.5F, 0.5F, 0}));
  EXPECT_EQ(brush_.queued()[0].right_bottom, (std::array<float, 2>{0.5F, -0.5F}));
}

}  // namespace
}  // namespace tessarine::draw
