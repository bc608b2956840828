// Whole-frame LZ4 decompression: frames made here with liblz4 decode back to their input, whatever
// the starting buffer; damaged and cut-short frames are errors.
#include <gtest/gtest.h>
#include <lz4frame.h>

#include <cstddef>
#include <span>
#include <vector>

#include "tessarine_compute_common/lz4_frame.hpp"

namespace tessarine::compute::common {
namespace {

std::vector<std::byte> pattern(std::size_t size) {
  std::vector<std::byte> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::byte>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

std::vector<std::byte> compress(std::span<const std::byte> input) {
  std::vector<std::byte> frame(LZ4F_compressFrameBound(input.size(), nullptr));
  const std::size_t size =
      LZ4F_compressFrame(frame.data(), frame.size(), input.data(), input.size(), nullptr);
  EXPECT_FALSE(LZ4F_isError(size));
  frame.resize(size);
  return frame;
}

TEST(Lz4Frame, DecodesToTheInputWhateverTheStartingBuffer) {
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
  for (const auto& bad : {damaged, cut}) {
    const auto decoded = decode_lz4_frame(bad);
    ASSERT_FALSE(decoded);
    EXPECT_TRUE(decoded.error().message.starts_with("LZ4 error: ")) << decoded.error().message;
  }
}

}  // namespace
}  // namespace tessarine::compute::common
