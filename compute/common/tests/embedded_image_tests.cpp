// Embedded pictures: KTX files made here, LZ4-framed, open to their header (in either byte
// order, key/value data skipped) and give their levels one by one, read or skipped; damaged,
// cut-short and lying files are errors, and decode_embedded_image stops with "ktx read".
#include <gtest/gtest.h>
#include <lz4frame.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/fatal.hpp"
#include "tessarine_compute_common/embedded_image.hpp"

namespace tessarine::compute::common {
namespace {

// A KTX file's parts as a test writes them.
struct KtxFile {
  std::uint32_t width = 8;
  std::uint32_t height = 4;
  std::uint32_t levels = 3;  // header field
  std::string key_values;    // raw key/value bytes
  std::vector<std::vector<std::byte>> level_data;
  bool big_endian = false;
};

void put_u32(std::vector<std::byte>& out, std::uint32_t value, bool big_endian) {
  if (big_endian) value = std::byteswap(value);
  std::byte bytes[4];
  std::memcpy(bytes, &value, 4);
  out.insert(out.end(), bytes, bytes + 4);
}

std::vector<std::byte> ktx_bytes(const KtxFile& file) {
  static constexpr std::uint8_t k_identifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31,
                                                    0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::byte> out;
  for (const std::uint8_t b : k_identifier) out.push_back(std::byte{b});
  const bool be = file.big_endian;
  for (const std::uint32_t field :
       {0x04030201U, 0U, 1U, 0U, 0x83F3U, 0x1908U, file.width, file.height, 0U, 0U, 1U, file.levels,
        static_cast<std::uint32_t>(file.key_values.size())}) {
    put_u32(out, field, be);
  }
  for (const char c : file.key_values) out.push_back(static_cast<std::byte>(c));
  for (const auto& level : file.level_data) {
    put_u32(out, static_cast<std::uint32_t>(level.size()), be);
    out.insert(out.end(), level.begin(), level.end());
    out.resize(out.size() + (4 - level.size() % 4) % 4);
  }
  return out;
}

std::vector<std::byte> framed(const std::vector<std::byte>& content) {
  std::vector<std::byte> frame(LZ4F_compressFrameBound(content.size(), nullptr));
  frame.resize(
      LZ4F_compressFrame(frame.data(), frame.size(), content.data(), content.size(), nullptr));
  return frame;
}

std::vector<std::byte> filled(std::size_t size, std::uint8_t value) {
  return std::vector<std::byte>(size, std::byte{value});
}

// Three DXT5 levels of an 8 x 4 picture: 2 blocks, 1 block, 1 block.
KtxFile three_levels() {
  KtxFile file;
  file.level_data = {filled(32, 1), filled(16, 2), filled(16, 3)};
  return file;
}

TEST(EmbeddedImage, OpensToTheHeaderInEitherByteOrder) {
  for (const bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian);
    KtxFile file = three_levels();
    file.big_endian = big_endian;
    file.key_values = std::string(12, 'k');
    const auto frame = framed(ktx_bytes(file));
    auto image = open_embedded_image(frame);
    ASSERT_TRUE(image) << image.error().message;
    const KtxHeader& header = image->header();
    EXPECT_EQ(image->other_endian(), big_endian);
    EXPECT_EQ(header.identifier[1], 0x4B);
    EXPECT_EQ(header.endianness, 0x04030201U);
    EXPECT_EQ(header.gl_type_size, 1U);
    EXPECT_EQ(header.gl_internal_format, 0x83F3U);
    EXPECT_EQ(header.gl_base_internal_format, 0x1908U);
    EXPECT_EQ(header.pixel_width, 8U);
    EXPECT_EQ(header.pixel_height, 4U);
    EXPECT_EQ(header.number_of_faces, 1U);
    EXPECT_EQ(header.number_of_mipmap_levels, 3U);
    EXPECT_EQ(header.bytes_of_key_value_data, 12U);
    // The key/value data was passed over: the first level follows.
    auto level = image->read_level();
    ASSERT_TRUE(level && *level);
    EXPECT_TRUE(std::ranges::equal(**level, filled(32, 1)));
  }
}

// What a sequence of level reads (true) and skips (false) gives.
struct LevelWalk {
  const char* name;
  KtxFile file;
  std::vector<bool> reads;
  // Per step: the first byte of the level read, 0 for a level skipped, -1 for "no level".
  std::vector<int> expected;
};

TEST(EmbeddedImage, GivesItsLevelsInOrderUntilTheCountOrTheContentEnds) {
  KtxFile short_file = three_levels();
  short_file.level_data.pop_back();  // the header promises three, the file holds two
  KtxFile no_count = three_levels();
  no_count.levels = 0;  // a count of 0 stands for one level
  KtxFile odd_sizes;
  odd_sizes.width = 3;
  odd_sizes.height = 3;
  odd_sizes.levels = 2;
  odd_sizes.level_data = {filled(5, 7), filled(2, 8)};  // padded to 8 and 4 bytes
  const LevelWalk walks[] = {
      {"all read", three_levels(), {true, true, true, true}, {1, 2, 3, -1}},
      {"skip then read", three_levels(), {false, false, true, false}, {0, 0, 3, -1}},
      {"fewer than announced", short_file, {true, true, true}, {1, 2, -1}},
      {"count of zero", no_count, {true, true}, {1, -1}},
      {"padding passed over", odd_sizes, {true, true, true}, {7, 8, -1}},
  };
  for (const LevelWalk& walk : walks) {
    SCOPED_TRACE(walk.name);
    const auto frame = framed(ktx_bytes(walk.file));
    auto image = open_embedded_image(frame);
    ASSERT_TRUE(image) << image.error().message;
    for (std::size_t step = 0; step < walk.reads.size(); ++step) {
      SCOPED_TRACE(step);
      if (walk.reads[step]) {
        auto level = image->read_level();
        ASSERT_TRUE(level) << level.error().message;
        if (walk.expected[step] < 0) {
          EXPECT_FALSE(*level);
        } else {
          ASSERT_TRUE(*level);
          EXPECT_EQ(std::to_integer<int>((**level)[0]), walk.expected[step]);
        }
      } else {
        auto skipped = image->skip_level();
        ASSERT_TRUE(skipped) << skipped.error().message;
        EXPECT_EQ(*skipped, walk.expected[step] >= 0);
      }
    }
  }
}

TEST(EmbeddedImage, BrokenFilesAreErrorsOfTheirKind) {
  const auto whole = ktx_bytes(three_levels());
  const std::vector<std::byte> header_cut(whole.begin(), whole.begin() + 40);
  const std::vector<std::byte> level_cut(whole.begin(), whole.begin() + 64 + 4 + 20);
  KtxFile lying = three_levels();
  lying.level_data[0] = filled(48, 1);  // more than two DXT5 blocks
  KtxFile empty = three_levels();
  empty.width = 0;
  KtxFile huge = three_levels();
  huge.height = 70'000;
  KtxFile key_values_cut = three_levels();
  key_values_cut.level_data.clear();
  auto cut_key_values = ktx_bytes(key_values_cut);
  cut_key_values[60] = std::byte{200};  // 200 bytes of key/value data that are not there
  auto damaged_frame = framed(whole);
  damaged_frame[5] = std::byte{0xFF};  // the frame descriptor

  const struct {
    const char* name;
    std::vector<std::byte> frame;
    ImageErrorKind kind;
    bool opens;  // the failure shows only when the levels are read
  } cases[] = {
      {"header cut short", framed(header_cut), ImageErrorKind::Header, false},
      {"damaged frame", damaged_frame, ImageErrorKind::Header, false},
      {"no width", framed(ktx_bytes(empty)), ImageErrorKind::Header, false},
      {"too tall", framed(ktx_bytes(huge)), ImageErrorKind::Header, false},
      {"key/value data cut short", framed(cut_key_values), ImageErrorKind::Header, false},
      {"level cut short", framed(level_cut), ImageErrorKind::Level, true},
      {"level larger than its picture", framed(ktx_bytes(lying)), ImageErrorKind::Level, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = open_embedded_image(c.frame);
    ASSERT_EQ(image.has_value(), c.opens);
    if (!c.opens) {
      EXPECT_EQ(image.error().kind, c.kind) << image.error().message;
      continue;
    }
    auto level = image->read_level();
    ASSERT_FALSE(level);
    EXPECT_EQ(level.error().kind, c.kind) << level.error().message;
  }
}

TEST(EmbeddedImage, DecodingABrokenPictureStopsWithKtxRead) {
  const auto whole = ktx_bytes(three_levels());
  const auto frame = framed(std::vector<std::byte>(whole.begin(), whole.begin() + 30));
  try {
    (void)decode_embedded_image(frame);
    ADD_FAILURE() << "no failure";
  } catch (const platform::FatalError& error) {
    EXPECT_TRUE(error.failure().message.starts_with("ktx read: LZ4 error: "))
        << error.failure().message;
  }
  auto image = decode_embedded_image(framed(whole));
  EXPECT_EQ(image.header().pixel_width, 8U);
}

}  // namespace
}  // namespace tessarine::compute::common
