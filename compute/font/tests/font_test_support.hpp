// Test helpers of the font module: LZ4 frames made on the spot, and a minimal TrueType file with
// many glyphs but only a few mapped characters (no embedded font is like that).
#pragma once

#include <lz4frame.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessarine::compute::font::testing {

// An LZ4 frame of `bytes`, with the content checksum the build's frames carry.
inline std::vector<std::byte> lz4_frame(std::span<const std::byte> bytes) {
  LZ4F_preferences_t preferences{};
  preferences.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;
  std::vector<std::byte> frame(LZ4F_compressFrameBound(bytes.size(), &preferences));
  const std::size_t size =
      LZ4F_compressFrame(frame.data(), frame.size(), bytes.data(), bytes.size(), &preferences);
  frame.resize(LZ4F_isError(size) ? 0 : size);
  return frame;
}

inline std::vector<std::byte> lz4_frame(std::string_view text) {
  return lz4_frame(std::as_bytes(std::span(text.data(), text.size())));
}

// Big-endian 16-bit words, then `zeros` zero bytes: the pieces of an sfnt table.
inline std::vector<std::byte> words(std::initializer_list<std::uint16_t> values,
                                    std::size_t zeros = 0) {
  std::vector<std::byte> bytes;
  for (const std::uint16_t value : values) {
    bytes.push_back(static_cast<std::byte>(value >> 8));
    bytes.push_back(static_cast<std::byte>(value & 0xFF));
  }
  bytes.insert(bytes.end(), zeros, std::byte{0});
  return bytes;
}

// A TrueType file of `glyph_count` empty glyphs (advance 500 of 1000 units per em, ascent 800,
// descent 200) that maps only the characters first..last, to glyphs 1, 2, ...
inline std::vector<std::byte> sparse_truetype(std::uint16_t glyph_count, char16_t first,
                                              char16_t last) {
  const std::uint16_t count = glyph_count;
  const auto delta = static_cast<std::uint16_t>(1 - first);
  // In tag order, as the table directory wants them.
  const std::pair<std::string_view, std::vector<std::byte>> tables[] = {
      // One Windows Unicode subtable of format 4: one segment and the closing one.
      {"cmap", words({0,     1,      3, 1,     0,      12,     // header, encoding record
                      4,     32,     0, 4,     4,      1,  0,  // format, length, segment search
                      last,  0xFFFF, 0, first, 0xFFFF,         // ends, pad, starts
                      delta, 1,      0, 0})},                  // deltas, range offsets
      {"glyf", words({}, 4)},
      // Versions, magic, flags, units per em, two zero dates, box, style, smallest size,
      // direction, short offsets.
      {"head", words({1, 0, 1, 0, 0, 0,      0x5F0F, 0x3CF5, 0x000B, 1000, 0, 0, 0, 0,
                      0, 0, 0, 0, 0, 0xFF38, 500,    800,    0,      8,    2, 0, 0})},
      // Version, ascent, descent, gap, widths and extents, caret, reserved, one long metric.
      {"hhea", words({1, 0, 800, 0xFF38, 0, 500, 0, 0, 500, 1, 0, 0, 0, 0, 0, 0, 0, 1})},
      {"hmtx", words({500, 0}, (count - 1u) * 2u)},
      {"loca", words({}, (count + 1u) * 2u)},
      {"maxp", words({1, 0, count}, 26)},
  };
  std::vector<std::byte> file = words({1, 0, 7, 64, 2, 48});
  std::vector<std::byte> body;
  const std::size_t directory_size = 12 + 16 * std::size(tables);
  for (const auto& [tag, table] : tables) {
    const auto offset = static_cast<std::uint32_t>(directory_size + body.size());
    const auto length = static_cast<std::uint32_t>(table.size());
    const auto tag_bytes = std::as_bytes(std::span(tag.data(), 4));
    file.insert(file.end(), tag_bytes.begin(), tag_bytes.end());
    const auto record = words({0, 0, static_cast<std::uint16_t>(offset >> 16),
                               static_cast<std::uint16_t>(offset & 0xFFFF),
                               static_cast<std::uint16_t>(length >> 16),
                               static_cast<std::uint16_t>(length & 0xFFFF)});
    file.insert(file.end(), record.begin(), record.end());
    body.insert(body.end(), table.begin(), table.end());
    body.resize((body.size() + 3) / 4 * 4, std::byte{0});
  }
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

}  // namespace tessarine::compute::font::testing
