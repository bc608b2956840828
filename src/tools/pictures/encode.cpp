// DXT compression, the KTX 1.1 writer and LZ4 framing. Build host.
#include "encode.hpp"

#include <fmt/format.h>
#include <lz4frame.h>
#include <stb_dxt.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tessarine::pictures {
namespace {

// These 12 bytes and the thirteen 4-byte fields ktx_file puts after them make up the 64-byte
// header. Field n, counted from zero, lies at 12 + 4n, which gives the offsets check_ktx reads:
// the width is field 6, at 36.
constexpr std::array<std::uint8_t, 12> k_ktx_identifier{0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31,
                                                        0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint32_t k_gl_dxt1 = 0x83F1;  // S3TC DXT1 with one-bit alpha
constexpr std::uint32_t k_gl_dxt5 = 0x83F3;  // S3TC DXT5
constexpr std::uint32_t k_gl_rgba = 0x1908;
// A middle level of the high-compression mode: most of its gain for a fraction of its time.
constexpr int k_lz4_level = 3;

std::size_t block_bytes(PictureFormat format) {
  return format == PictureFormat::Dxt1 ? 8 : 16;
}

// Partial blocks round up to whole ones: a 5 x 5 level in DXT5 takes 2 x 2 blocks of 16 bytes, 64
// in all, and a 1 x 1 level still takes one block. The first factor is widened so that the product
// is not cut to 32 bits.
std::size_t level_bytes(PictureFormat format, std::uint32_t width, std::uint32_t height) {
  return std::size_t{(width + 3) / 4} * ((height + 3) / 4) * block_bytes(format);
}

void put_u32(std::vector<std::byte>& out, std::uint32_t value) {
  std::byte bytes[4];
  std::memcpy(bytes, &value, 4);  // the build host is little-endian, as the file is
  out.insert(out.end(), bytes, bytes + 4);
}

// Has no bounds check of its own: the caller must know that `at + 4` lies within the file. Copying
// the bytes lets `at` have any alignment.
std::uint32_t get_u32(std::span<const std::byte> file, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, file.data() + at, 4);
  return value;
}

}  // namespace

// A level with a zero side has no blocks and gives an empty result, so the `- 1` in the clamps
// below never wraps.
std::vector<std::byte> compress_level(const Image& level, PictureFormat format) {
  const std::uint32_t blocks_x = (level.width + 3) / 4;
  const std::uint32_t blocks_y = (level.height + 3) / 4;
  const std::size_t size = block_bytes(format);
  std::vector<std::byte> out(std::size_t{blocks_x} * blocks_y * size);
  // With alpha on, stb writes 16 bytes per block, otherwise 8. This must agree with block_bytes,
  // or neighbouring blocks would overwrite each other.
  const int alpha = format == PictureFormat::Dxt5 ? 1 : 0;
  // Each block's place in `out` follows from bx and by alone, so the workers share the buffer
  // without a lock, and the bytes do not depend on how the rows are split.
  tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, blocks_y),
                    [&](const tbb::blocked_range<std::uint32_t>& range) {
                      // Scratch pixels local to the task; all 64 bytes are refilled for each
                      // block.
                      std::array<std::uint8_t, 64> block{};
                      for (std::uint32_t by = range.begin(); by < range.end(); ++by) {
                        for (std::uint32_t bx = 0; bx < blocks_x; ++bx) {
                          for (std::uint32_t j = 0; j < 4; ++j) {
                            // In a level 2 pixels high, the block's four rows read rows 0, 1, 1,
                            // 1.
                            const std::uint32_t y = std::min(by * 4 + j, level.height - 1);
                            for (std::uint32_t i = 0; i < 4; ++i) {
                              const std::uint32_t x = std::min(bx * 4 + i, level.width - 1);
                              std::memcpy(block.data() + (j * 4 + i) * 4, level.at(x, y), 4);
                            }
                          }
                          auto* dest = reinterpret_cast<unsigned char*>(
                              out.data() + (std::size_t{by} * blocks_x + bx) * size);
                          stb_compress_dxt_block(dest, block.data(), alpha, STB_DXT_HIGHQUAL);
                        }
                      }
                    });
  return out;
}

// Levels go in the order given, largest first, as check_ktx expects; their sizes are not checked
// here.
std::vector<std::byte> ktx_file(std::uint32_t width, std::uint32_t height, PictureFormat format,
                                std::span<const std::vector<std::byte>> levels) {
  std::vector<std::byte> out;
  std::size_t total = 64;
  // An upper bound: the length word, the data and at most 3 bytes of padding.
  for (const auto& level : levels) total += 4 + level.size() + 3;
  out.reserve(total);
  for (const std::uint8_t b : k_ktx_identifier) out.push_back(std::byte{b});
  // The first field lets a reader detect the file's byte order.
  const std::uint32_t fields[] = {0x04030201,
                                  0,  // glType: compressed
                                  1,  // glTypeSize
                                  0,  // glFormat: compressed
                                  format == PictureFormat::Dxt1 ? k_gl_dxt1 : k_gl_dxt5,
                                  k_gl_rgba,
                                  width,
                                  height,
                                  0,  // pixelDepth
                                  0,  // numberOfArrayElements
                                  1,  // numberOfFaces
                                  static_cast<std::uint32_t>(levels.size()),
                                  0};  // bytesOfKeyValueData
  for (const std::uint32_t field : fields) put_u32(out, field);
  for (const auto& level : levels) {
    put_u32(out, static_cast<std::uint32_t>(level.size()));
    out.insert(out.end(), level.begin(), level.end());
    // The length word leaves this padding out. The outer remainder turns 4 into 0: 10 bytes gain
    // 2, while 8 gain none.
    out.resize(out.size() + (4 - level.size() % 4) % 4);
  }
  return out;
}

std::vector<std::byte> lz4_frame(std::span<const std::byte> content) {
  LZ4F_preferences_t preferences{};
  preferences.frameInfo.blockSizeID = LZ4F_max256KB;
  preferences.frameInfo.blockMode = LZ4F_blockIndependent;
  preferences.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;
  preferences.compressionLevel = k_lz4_level;
  // The bound depends on the preferences, so both calls must get the same ones.
  std::vector<std::byte> frame(LZ4F_compressFrameBound(content.size(), &preferences));
  const std::size_t size =
      LZ4F_compressFrame(frame.data(), frame.size(), content.data(), content.size(), &preferences);
  // The result is either a size or an error code in the same type, so it is tested before it trims
  // the frame.
  if (LZ4F_isError(size)) {
    std::fprintf(stderr, "LZ4 framing failed: %s\n", LZ4F_getErrorName(size));
    std::exit(1);
  }
  frame.resize(size);
  return frame;
}

// Reports the first mismatch only. The sides and the level count are matched before the loop
// relies on them.
std::string check_ktx(const PictureInfo& picture, std::span<const std::byte> file) {
  if (file.size() < 64) return "the file is shorter than its header";
  const std::uint32_t internal = get_u32(file, 28);
  const std::uint32_t width = get_u32(file, 36);
  const std::uint32_t height = get_u32(file, 40);
  const std::uint32_t levels = get_u32(file, 56);
  const std::uint32_t want_internal = picture.format == PictureFormat::Dxt1 ? k_gl_dxt1 : k_gl_dxt5;
  if (width != picture.width || height != picture.height) {
    return fmt::format("it is {} x {}, the table says {} x {}", width, height, picture.width,
                       picture.height);
  }
  if (internal != want_internal) {
    return fmt::format("its format is {:#x}, the table says {:#x}", internal, want_internal);
  }
  if (levels != ktx_level_count(width, height)) {
    return fmt::format("it holds {} levels, a {} x {} picture has {}", levels, width, height,
                       ktx_level_count(width, height));
  }
  std::size_t at = 64 + get_u32(file, 60);
  for (std::uint32_t level = 0; level < levels; ++level) {
    if (at + 4 > file.size()) return fmt::format("level {} is missing", level);
    const std::uint32_t size = get_u32(file, at);
    const std::size_t want =
        level_bytes(picture.format, level_side(width, level), level_side(height, level));
    if (size != want) return fmt::format("level {} holds {} bytes, not {}", level, size, want);
    // Steps over the length word, data and padding: from 64, a level of 8 bytes leads to 76. Data
    // cut short carries `at` past the end, where the next level's test or the final comparison
    // catches it.
    at += 4 + size + (4 - size % 4) % 4;
  }
  if (at != file.size()) return "bytes follow the last level";
  return {};
}

}  // namespace tessarine::pictures
