// Parsing a font file into an immutable Font, after decompressing a stored LZ4 frame. FreeType
// reads the file once; everything layout needs is copied out, so the face is released before the
// font is shared and no FreeType object is ever used from two threads. Any thread.
#include "tessarine_compute_font/font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstring>
#include <string_view>

#include "font_limits.hpp"
#include "tessarine_compute_common/lz4_frame.hpp"

namespace tessarine::compute::font {

namespace {

constexpr char32_t k_last_scalar = 0x10FFFF;
constexpr char32_t k_first_surrogate = 0xD800;
constexpr char32_t k_last_surrogate = 0xDFFF;

FontError invalid_font() {
  return FontError{FontErrorKind::InvalidFont, "InvalidFont"};
}

// Big-endian reads from an sfnt table; callers check the bounds.
std::uint16_t read_u16(std::span<const std::uint8_t> table, std::size_t at) {
  return static_cast<std::uint16_t>((table[at] << 8) | table[at + 1]);
}

std::int16_t read_i16(std::span<const std::uint8_t> table, std::size_t at) {
  return static_cast<std::int16_t>(read_u16(table, at));
}

// One sfnt table of the face, whole; empty when the font has none.
std::vector<std::uint8_t> load_table(FT_Face face, FT_ULong tag) {
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length == 0) return {};
  std::vector<std::uint8_t> table(length);
  if (FT_Load_Sfnt_Table(face, tag, 0, table.data(), &length) != 0) return {};
  return table;
}

// Releases the FreeType objects of one parse.
struct FreeTypeParse {
  FT_Library library = nullptr;
  FT_Face face = nullptr;

  FreeTypeParse() = default;
  FreeTypeParse(const FreeTypeParse&) = delete;
  FreeTypeParse& operator=(const FreeTypeParse&) = delete;
  ~FreeTypeParse() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

}  // namespace

// Fills a Font from its parsed face. The friend of Font that sees its tables.
class FontBuilder {
 public:
  static std::expected<FontHandle, FontError> build(std::vector<std::byte> owned,
                                                    std::span<const std::byte> bytes);

 private:
  static bool read_horizontal_metrics(FT_Face face, Font& font);
  static void read_character_map(FT_Face face, Font& font);
  static void read_kerning(FT_Face face, Font& font);
};

std::expected<FontHandle, FontError> FontBuilder::build(std::vector<std::byte> owned,
                                                        std::span<const std::byte> bytes) {
  FreeTypeParse parse;
  if (FT_Init_FreeType(&parse.library) != 0) return std::unexpected(invalid_font());
  if (FT_New_Memory_Face(parse.library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                         static_cast<FT_Long>(bytes.size()), Font::k_face_index,
                         &parse.face) != 0) {
    return std::unexpected(invalid_font());
  }
  FT_Face face = parse.face;
  // Layout reads the sfnt metrics tables, which other formats FreeType knows lack.
  if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) || face->num_glyphs <= 0) {
    return std::unexpected(invalid_font());
  }

  auto font = std::make_shared<Font>(Font::Private{}, std::move(owned), bytes);
  font->metrics_ = FontMetrics{
      .ascent = face->ascender,
      .descent = face->descender,
      .line_gap = face->height - (face->ascender - face->descender),
      .units_per_em = face->units_per_EM,
  };
  if (!read_horizontal_metrics(face, *font)) return std::unexpected(invalid_font());
  read_character_map(face, *font);
  read_kerning(face, *font);
  return font;
}

// hhea gives the number of long metrics; hmtx holds that many (advance, side bearing) pairs and
// then side bearings alone, the last advance repeating for the remaining glyphs.
bool FontBuilder::read_horizontal_metrics(FT_Face face, Font& font) {
  const auto hhea = load_table(face, TTAG_hhea);
  const auto hmtx = load_table(face, TTAG_hmtx);
  constexpr std::size_t k_long_metric_count_at = 34;
  if (hhea.size() < k_long_metric_count_at + 2) return false;
  const std::size_t long_count = read_u16(hhea, k_long_metric_count_at);
  const auto glyph_count = static_cast<std::size_t>(face->num_glyphs);
  if (long_count == 0 || hmtx.size() < long_count * 4) return false;

  font.glyph_metrics_.resize(glyph_count);
  std::int32_t advance = 0;
  for (std::size_t glyph = 0; glyph < glyph_count; ++glyph) {
    std::int32_t bearing = 0;
    if (glyph < long_count) {
      advance = read_u16(hmtx, glyph * 4);
      bearing = read_i16(hmtx, glyph * 4 + 2);
    } else {
      const std::size_t at = long_count * 4 + (glyph - long_count) * 2;
      if (at + 2 <= hmtx.size()) bearing = read_i16(hmtx, at);
    }
    font.glyph_metrics_[glyph] = GlyphMetrics{advance, bearing};
  }
  return true;
}

// The Unicode character map (FreeType picks it when the font has one), scalar values only.
void FontBuilder::read_character_map(FT_Face face, Font& font) {
  if (face->charmap == nullptr || face->charmap->encoding != FT_ENCODING_UNICODE) return;
  FT_UInt glyph = 0;
  for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0;
       c = FT_Get_Next_Char(face, c, &glyph)) {
    if (c > k_last_scalar) break;
    if (c >= k_first_surrogate && c <= k_last_surrogate) continue;
    if (glyph >= font.glyph_metrics_.size()) continue;
    font.mapped_chars_.push_back(static_cast<char32_t>(c));
    font.mapped_glyphs_.push_back(static_cast<GlyphId>(glyph));
  }
}

// The horizontal format-0 subtables of a version-0 kerning table, summed per pair. Fonts that
// kern only through their positioning table get no kerning here.
void FontBuilder::read_kerning(FT_Face face, Font& font) {
  const auto kern = load_table(face, TTAG_kern);
  if (kern.size() < 4 || read_u16(kern, 0) != 0) return;
  const std::size_t table_count = read_u16(kern, 2);
  std::vector<std::pair<std::uint32_t, std::int32_t>> pairs;
  std::size_t at = 4;
  for (std::size_t t = 0; t < table_count && at + 6 <= kern.size(); ++t) {
    const std::size_t length = read_u16(kern, at + 2);
    const std::uint16_t coverage = read_u16(kern, at + 4);
    const bool horizontal = (coverage & 0x1) != 0;
    const bool plain = (coverage & 0x6) == 0;  // neither minimum values nor cross-stream
    const int format = coverage >> 8;
    if (horizontal && plain && format == 0 && at + 14 <= kern.size()) {
      const std::size_t pair_count = read_u16(kern, at + 6);
      for (std::size_t p = 0; p < pair_count; ++p) {
        const std::size_t entry = at + 14 + p * 6;
        if (entry + 6 > kern.size()) break;
        const std::uint32_t key =
            (static_cast<std::uint32_t>(read_u16(kern, entry)) << 16) | read_u16(kern, entry + 2);
        pairs.emplace_back(key, read_i16(kern, entry + 4));
      }
    }
    if (length < 6) break;
    at += length;
  }
  std::ranges::stable_sort(pairs, {}, &std::pair<std::uint32_t, std::int32_t>::first);
  for (const auto& [key, value] : pairs) {
    if (!font.kerning_keys_.empty() && font.kerning_keys_.back() == key) {
      font.kerning_values_.back() = static_cast<std::int16_t>(font.kerning_values_.back() + value);
    } else {
      font.kerning_keys_.push_back(key);
      font.kerning_values_.push_back(static_cast<std::int16_t>(value));
    }
  }
}

Font::Font(Private, std::vector<std::byte> owned, std::span<const std::byte> bytes)
    : owned_(std::move(owned)), bytes_(owned_.empty() ? bytes : std::span(owned_)) {}

std::expected<FontHandle, FontError> Font::parse(std::vector<std::byte> bytes) {
  const std::span<const std::byte> view(bytes);
  return FontBuilder::build(std::move(bytes), view);
}

std::expected<FontHandle, FontError> Font::parse_in_place(std::span<const std::byte> bytes) {
  return FontBuilder::build({}, bytes);
}

GlyphId Font::glyph_id(char32_t c) const noexcept {
  const auto found = std::ranges::lower_bound(mapped_chars_, c);
  if (found == mapped_chars_.end() || *found != c) return 0;
  return mapped_glyphs_[static_cast<std::size_t>(found - mapped_chars_.begin())];
}

GlyphMetrics Font::glyph_metrics(GlyphId glyph) const noexcept {
  return glyph < glyph_metrics_.size() ? glyph_metrics_[glyph] : GlyphMetrics{};
}

std::int32_t Font::kerning(GlyphId left, GlyphId right) const noexcept {
  if (kerning_keys_.empty()) return 0;
  const std::uint32_t key = (static_cast<std::uint32_t>(left) << 16) | right;
  const auto found = std::ranges::lower_bound(kerning_keys_, key);
  if (found == kerning_keys_.end() || *found != key) return 0;
  return kerning_values_[static_cast<std::size_t>(found - kerning_keys_.begin())];
}

std::expected<FontHandle, FontError> load_font(std::span<const std::byte> frame) {
  auto bytes = compute::common::decode_lz4_frame(frame, frame.size() * k_font_buffer_factor);
  if (!bytes) return std::unexpected(FontError{FontErrorKind::Decompress, bytes.error().message});
  return Font::parse(std::move(*bytes));
}

}  // namespace tessarine::compute::font
