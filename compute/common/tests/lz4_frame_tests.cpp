// LZ4 decompression: frames made here with liblz4 decode back to their input, whole or streamed in
// any pattern of reads and skips, whatever the block size; damaged and cut-short frames are
// errors, never short reads.
#include <gtest/gtest.h>
#include <lz4frame.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "tessarine_compute_common/lz4_frame.hpp"

namespace tessarine::compute::common {
namespace {

// Multiples of 7 alone repeat every 256 bytes; the slowly growing i / 251 breaks that, so data
// shifted by 256 bytes does not compare equal.
std::vector<std::byte> pattern(std::size_t size) {
  std::vector<std::byte> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::byte>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

std::vector<std::byte> compress(std::span<const std::byte> input,
                                LZ4F_blockSizeID_t block = LZ4F_default) {
  LZ4F_preferences_t preferences{};
  preferences.frameInfo.blockSizeID = block;
  preferences.frameInfo.blockMode = LZ4F_blockIndependent;
  // Adds a 4-byte checksum after the content, which the test of a missing checksum cuts off again.
  preferences.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;
  // Sized for the worst case, since the call fails if the output might not fit, then shrunk to the
  // bytes really written.
  std::vector<std::byte> frame(LZ4F_compressFrameBound(input.size(), &preferences));
  const std::size_t size =
      LZ4F_compressFrame(frame.data(), frame.size(), input.data(), input.size(), &preferences);
  // An ASSERT cannot stand here, because it returns without a value and this function has to
  // return one.
  EXPECT_FALSE(LZ4F_isError(size));
  frame.resize(size);
  return frame;
}

TEST(Lz4Frame, DecodesToTheInputWhateverTheStartingBuffer) {
  // The expected size is only a hint: none, the exact size and one far too small (10 for 300,000
  // bytes) must all give the same output.
  const struct {
    std::size_t size;
    std::size_t expected_size;
  } cases[] = {{0, 0}, {1, 0}, {100'000, 0}, {100'000, 100'000}, {300'000, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const auto input = pattern(c.size);
    const auto decoded = decode_lz4_frame(compress(input), c.expected_size);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(*decoded, input);
  }
}

TEST(Lz4Frame, DamagedAndCutShortFramesAreErrors) {
  const auto frame = compress(pattern(70'000));
  auto damaged = frame;
  damaged[0] = std::byte{0};  // the magic number
  const std::vector<std::byte> cut(frame.begin(),
                                   frame.begin() + static_cast<long>(frame.size() / 2));
  // One frame fails at its very start, the other only after part of it may have been decoded;
  // neither may return a partial result.
  for (const auto& bad : {damaged, cut}) {
    const auto decoded = decode_lz4_frame(bad);
    ASSERT_FALSE(decoded);
    EXPECT_TRUE(decoded.error().message.starts_with("LZ4 error: ")) << decoded.error().message;
  }
}

// One step of a streamed read: read `count` bytes, or skip them.
struct Step {
  bool skip = false;
  std::size_t count = 0;
};

TEST(Lz4FrameReader, AnyPatternOfReadsAndSkipsGivesTheContentInOrder) {
  // The steps are written in terms of the window, so they keep meeting its edges if its size
  // changes. Reading w - 3 and then 10 bytes takes 3 from one window and 7 from the next.
  constexpr std::size_t w = k_lz4_window_bytes;
  const struct {
    const char* name;
    std::size_t size;
    LZ4F_blockSizeID_t block;
    std::vector<Step> steps;
  } cases[] = {
      {"bytes one at a time", 3000, LZ4F_max64KB, {{false, 1}, {false, 1}, {false, 2998}}},
      {"window-sized reads", 3 * w + 5, LZ4F_max256KB, {{false, w}, {false, w}, {false, w + 5}}},
      {"small then large", 300'000, LZ4F_max64KB, {{false, 7}, {false, 299'993}}},
      {"read across the window's edge",
       100'000,
       LZ4F_max256KB,
       {{false, w - 3}, {false, 10}, {false, 100'000 - w - 7}}},
      {"skips inside and across windows",
       400'000,
       LZ4F_max1MB,
       {{true, 5}, {false, 100}, {true, 2 * w}, {false, w + 1}, {true, 10}, {false, 1000}}},
      {"large blocks", 5'000'000, LZ4F_max4MB, {{false, 64}, {false, 4'999'936}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto input = pattern(c.size);
    const auto frame = compress(input, c.block);
    auto reader = lz4_frame_reader(frame);
    ASSERT_TRUE(reader);
    // The position in the content that the next step starts from, kept apart from the reader to
    // check it.
    std::size_t at = 0;
    for (const Step& step : c.steps) {
      if (step.skip) {
        ASSERT_TRUE(reader->skip(step.count));
      } else {
        std::vector<std::byte> out(step.count);
        ASSERT_TRUE(reader->read_exact(out));
        ASSERT_TRUE(std::equal(out.begin(), out.end(), input.begin() + static_cast<long>(at)));
      }
      // Skips advance it too, so the read after a skip is compared with the bytes that follow the
      // gap.
      at += step.count;
    }
    // Steps that add up to the whole size must leave the reader at its end; the case with skips
    // stops early and must not.
    if (at == c.size) {
      EXPECT_EQ(reader->at_end(), true);
      std::array<std::byte, 4> more{};
      // Reading at the end is no error; it gives 0 bytes.
      EXPECT_EQ(reader->read(more), std::size_t{0});
    } else {
      EXPECT_EQ(reader->at_end(), false);
    }
  }
}

TEST(Lz4FrameReader, ReadsPastTheEndOfTheContentGiveWhatIsLeftOrFail) {
  const auto input = pattern(1000);
  const auto frame = compress(input);
  auto reader = lz4_frame_reader(frame);
  ASSERT_TRUE(reader);
  std::vector<std::byte> out(1500);
  EXPECT_EQ(reader->read(out), std::size_t{1000});  // a plain read stops at the end
  // A new reader for each check, because the earlier one has already used up its content.
  auto again = lz4_frame_reader(frame);
  ASSERT_TRUE(again);
  // An exact read of 1500 bytes fails when only 1000 are there, where the plain read above
  // returned the shorter count.
  EXPECT_FALSE(again->read_exact(out));
  auto skipping = lz4_frame_reader(frame);
  ASSERT_TRUE(skipping);
  // One byte more than the content holds, so a skip must not pass the end unnoticed.
  EXPECT_FALSE(skipping->skip(1001));
}

TEST(Lz4FrameReader, DamagedAndCutShortFramesFailWhereTheDamageIsNeeded) {
  const auto input = pattern(200'000);
  // With blocks of 64 KB the 200,000 bytes take four blocks, as three hold only 196,608, so half a
  // frame lacks content and not just its end.
  const auto frame = compress(input, LZ4F_max64KB);
  auto damaged = frame;
  damaged[0] = std::byte{0};  // the magic number
  const std::vector<std::byte> cut(frame.begin(),
                                   frame.begin() + static_cast<long>(frame.size() / 2));
  // Without its checksum the frame's content is whole; only its end cannot be confirmed.
  const std::vector<std::byte> no_checksum(frame.begin(), frame.end() - 4);
  const struct {
    const char* name;
    // References to the vectors above, which outlive the table, so the frames are not copied.
    const std::vector<std::byte>& frame;
    bool content_whole;
  } cases[] = {{"damaged", damaged, false},
               {"cut in half", cut, false},
               {"checksum missing", no_checksum, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reader = lz4_frame_reader(c.frame);
    ASSERT_TRUE(reader);  // nothing is decoded yet
    std::vector<std::byte> out(input.size());
    const auto read = reader->read_exact(out);
    // With only the checksum missing, all the content still arrives; the other two frames fail
    // during the read.
    EXPECT_EQ(read.has_value(), c.content_whole);
    const auto end = reader->at_end();
    // This tests for an error, not for the answer "not at the end": the result must hold no value
    // at all, even where the content was read in full.
    ASSERT_FALSE(end);
    EXPECT_TRUE(end.error().message.starts_with("LZ4 error: ")) << end.error().message;
    auto skipping = lz4_frame_reader(c.frame);
    ASSERT_TRUE(skipping);
    // A skip must fail on the same frames as a read, so damage in skipped content is not passed
    // over silently.
    EXPECT_EQ(skipping->skip(input.size()).has_value(), c.content_whole);
  }
}

}  // namespace
}  // namespace tessarine::compute::common
