// Test helpers of the font module: LZ4 frames made on the spot, and a minimal TrueType file with
// many glyphs but only a few mapped characters (no embedded font is like that).
#pragma once

#include <lz4frame.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessarine::compute::font::testing {

// An LZ4 frame of `bytes`, with the content checksum the build's frames carry.
inline std::vector<std::byte> lz4_frame(std::span<const std::byte> bytes) {
  // Zeroed preferences mean LZ4's defaults, so the checksum is the one setting that differs from
  // them.
  LZ4F_preferences_t preferences{};
  preferences.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;
  // The bound is the worst case for these preferences, so a single call can write the whole frame;
  // the compressor below must get the same preferences.
  std::vector<std::byte> frame(LZ4F_compressFrameBound(bytes.size(), &preferences));
  const std::size_t size =
      LZ4F_compressFrame(frame.data(), frame.size(), bytes.data(), bytes.size(), &preferences);
  // The compressor returns a byte count or an error code in the same type, so the check comes
  // before the value serves as a length. Failure gives an empty vector, while even empty input
  // gives a frame with a header and an end mark.
  frame.resize(LZ4F_isError(size) ? 0 : size);
  return frame;
}

inline std::vector<std::byte> lz4_frame(std::string_view text) {
  return lz4_frame(std::as_bytes(std::span(text.data(), text.size())));
}

// Builds big-endian sfnt tables.
class TableWriter {
 public:
  // Keeps the low 16 bits, high byte first: 0x0320 becomes 03 20.
  TableWriter& u16(std::uint32_t value) {
    bytes_.push_back(static_cast<std::byte>(value >> 8));
    bytes_.push_back(static_cast<std::byte>(value));
    return *this;
  }
  TableWriter& u32(std::uint32_t value) { return u16(value >> 16).u16(value & 0xFFFF); }
  TableWriter& zeros(std::size_t count) {
    bytes_.insert(bytes_.end(), count, std::byte{0});
    return *this;
  }
  // Moves the bytes out, so this is the last call on a writer. The returned vector outlives the
  // temporary writers used below.
  [[nodiscard]] std::vector<std::byte> take() { return std::move(bytes_); }

 private:
  std::vector<std::byte> bytes_;
};

// A TrueType file of `glyph_count` empty glyphs (advance 500 of 1000 units per em, ascent 800,
// descent 200) that maps only the characters first..last, to glyphs 1, 2, ...
inline std::vector<std::byte> sparse_truetype(std::uint16_t glyph_count, char16_t first,
                                              char16_t last) {
  // Tags are added in alphabetical order, as an sfnt directory requires; both loops at the end
  // walk this list, so records and data agree.
  std::vector<std::pair<std::string, std::vector<std::byte>>> tables;
  // cmap: one Windows Unicode subtable of format 4, one segment and the closing one.
  const auto delta = static_cast<std::uint16_t>(1 - first);
  // The delta is added modulo 65536: for first = 65 it is 65472, and 65 + 65472 wraps to glyph 1.
  // The closing segment's delta of 1 wraps 0xFFFF to glyph 0, the missing glyph. The subtable
  // length of 32 covers exactly these two segments.
  tables.emplace_back("cmap", TableWriter{}
                                  .u16(0)
                                  .u16(1)
                                  .u16(3)
                                  .u16(1)
                                  .u32(12)
                                  .u16(4)
                                  .u16(32)
                                  .u16(0)
                                  .u16(4)
                                  .u16(4)
                                  .u16(1)
                                  .u16(0)
                                  .u16(last)
                                  .u16(0xFFFF)
                                  .u16(0)
                                  .u16(first)
                                  .u16(0xFFFF)
                                  .u16(delta)
                                  .u16(1)
                                  .u16(0)
                                  .u16(0)
                                  .take());
  tables.emplace_back("glyf", TableWriter{}.zeros(4).take());
  // 0xFF38 is -200 as a signed 16-bit number. The last field but one, 0, selects the two-byte
  // offsets that loca is written with.
  tables.emplace_back("head", TableWriter{}
                                  .u32(0x00010000)
                                  .u32(0x00010000)
                                  .u32(0)
                                  .u32(0x5F0F3CF5)
                                  .u16(0x000B)
                                  .u16(1000)
                                  .zeros(16)
                                  .u16(0)
                                  .u16(0xFF38)
                                  .u16(500)
                                  .u16(800)
                                  .u16(0)
                                  .u16(8)
                                  .u16(2)
                                  .u16(0)
                                  .u16(0)
                                  .take());
  tables.emplace_back("hhea", TableWriter{}
                                  .u32(0x00010000)
                                  .u16(800)
                                  .u16(0xFF38)
                                  .u16(0)
                                  .u16(500)
                                  .u16(0)
                                  .u16(0)
                                  .u16(500)
                                  .u16(1)
                                  .u16(0)
                                  .u16(0)
                                  .zeros(8)
                                  .u16(0)
                                  .u16(1)
                                  .take());
  TableWriter hmtx;
  // One full record, then only a side bearing for each further glyph, which reuses the advance of
  // 500; the 1 that ends hhea announces this. glyph_count must be at least 1, because 0 - 1u wraps
  // to a huge count.
  hmtx.u16(500).u16(0).zeros((glyph_count - 1u) * 2u);
  tables.emplace_back("hmtx", hmtx.take());
  TableWriter loca;
  // One entry more than there are glyphs, since a glyph's length is the next entry minus its own;
  // all zeros make every glyph empty.
  loca.zeros((glyph_count + 1u) * 2u);
  tables.emplace_back("loca", loca.take());
  tables.emplace_back("maxp", TableWriter{}.u32(0x00010000).u16(glyph_count).zeros(26).take());

  TableWriter file;
  // The last three numbers hold for seven tables only: the largest power of two within 7 is 4, so
  // 4 * 16 = 64, its logarithm is 2, and 7 * 16 - 64 = 48.
  file.u32(0x00010000).u16(static_cast<std::uint32_t>(tables.size())).u16(64).u16(2).u16(48);
  // Data starts after the 12-byte header and the 16-byte records, at 124 for seven tables; cmap
  // takes 44 bytes, so glyf starts at 168.
  std::size_t offset = 12 + 16 * tables.size();
  for (const auto& [tag, table] : tables) {
    file.u32((std::uint32_t(std::uint8_t(tag[0])) << 24) |
             (std::uint32_t(std::uint8_t(tag[1])) << 16) |
             (std::uint32_t(std::uint8_t(tag[2])) << 8) | std::uint32_t(std::uint8_t(tag[3])));
    file.u32(0)
        .u32(static_cast<std::uint32_t>(offset))
        .u32(static_cast<std::uint32_t>(table.size()));
    // The record holds the unpadded size, but the next offset is rounded up to four: head's 54
    // bytes take 56.
    offset += (table.size() + 3) / 4 * 4;
  }
  std::vector<std::byte> bytes = file.take();
  for (const auto& entry : tables) {
    bytes.insert(bytes.end(), entry.second.begin(), entry.second.end());
    // Must round exactly as the offsets above did, or the records would point beside their tables.
    bytes.resize((bytes.size() + 3) / 4 * 4, std::byte{0});
  }
  return bytes;
}

}  // namespace tessarine::compute::font::testing
