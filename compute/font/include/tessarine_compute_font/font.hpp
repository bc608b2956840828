// One parsed font: its file bytes (which rasterisers open themselves), glyph count, character
// map, vertical metrics, horizontal glyph metrics and pair kerning, all in unscaled font units.
// Immutable once parsed and shared by handle between the compute and the render thread; any
// thread.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tessarine::compute::font {

// A glyph's index in its font; 0 is the font's missing-glyph mark.
using GlyphId = std::uint16_t;

// The vertical metrics of a font, unscaled. A text of scale (x, y) pixels maps the font's
// height (ascent − descent) onto y pixels vertically and x pixels horizontally.
struct FontMetrics {
  std::int32_t ascent = 0;
  std::int32_t descent = 0;  // below the baseline, so usually negative
  std::int32_t line_gap = 0;
  std::int32_t units_per_em = 0;

  // Ascent minus descent: the unit that pixel scales are given in.
  [[nodiscard]] std::int32_t height() const noexcept { return ascent - descent; }

  friend bool operator==(const FontMetrics&, const FontMetrics&) = default;
};

// The horizontal metrics of one glyph, unscaled.
struct GlyphMetrics {
  std::int32_t advance = 0;
  std::int32_t side_bearing = 0;  // from the pen position to the left edge of the outline

  friend bool operator==(const GlyphMetrics&, const GlyphMetrics&) = default;
};

// Why a font could not be had: the stored frame did not decompress, or its content is no font.
enum class FontErrorKind : std::uint8_t { Decompress, InvalidFont };

// A font that failed to load; `message` begins "LZ4 error: " for a frame that did not
// decompress and is "InvalidFont" for content that is no TrueType or OpenType font.
struct FontError {
  FontErrorKind kind = FontErrorKind::InvalidFont;
  std::string message;
};

class Font;

// A shared, immutable font; copies share the font, which lives as long as its last handle.
using FontHandle = std::shared_ptr<const Font>;

// A TrueType or OpenType (TrueType or CFF outlines) font, parsed once from face 0 of its file.
class Font {
  struct Private {};

 public:
  // The face of the file that is parsed; the others of a collection are ignored.
  static constexpr int k_face_index = 0;

  // Parses a font file; the font takes the bytes.
  [[nodiscard]] static std::expected<FontHandle, FontError> parse(std::vector<std::byte> bytes);

  // Parses a font file where it lies, without a copy; the bytes must outlive the font (embedded
  // files do).
  [[nodiscard]] static std::expected<FontHandle, FontError> parse_in_place(
      std::span<const std::byte> bytes);

  Font(Private, std::vector<std::byte> owned, std::span<const std::byte> bytes);

  // The font file, for rasterisers that open their own face (index k_face_index) from it.
  [[nodiscard]] std::span<const std::byte> bytes() const noexcept { return bytes_; }

  // How many glyphs the font has.
  [[nodiscard]] std::size_t glyph_count() const noexcept { return glyph_metrics_.size(); }

  // The glyph the font draws `c` with; 0 when it has none.
  [[nodiscard]] GlyphId glyph_id(char32_t c) const noexcept;

  // Ascent, descent, line gap and units per em.
  [[nodiscard]] const FontMetrics& metrics() const noexcept { return metrics_; }

  // Advance and side bearing of a glyph; zeros for an id past the glyph count.
  [[nodiscard]] GlyphMetrics glyph_metrics(GlyphId glyph) const noexcept;

  // The pair kerning from the font's kerning table, added to the pen between the two glyphs; 0
  // for pairs it does not list (and for fonts without the table).
  [[nodiscard]] std::int32_t kerning(GlyphId left, GlyphId right) const noexcept;

  // Every Unicode scalar value the font maps to a glyph other than 0, ascending.
  [[nodiscard]] std::span<const char32_t> mapped_chars() const noexcept { return mapped_chars_; }

 private:
  friend class FontBuilder;

  std::vector<std::byte> owned_;
  std::span<const std::byte> bytes_;
  FontMetrics metrics_;
  std::vector<GlyphMetrics> glyph_metrics_;
  std::vector<char32_t> mapped_chars_;       // ascending
  std::vector<GlyphId> mapped_glyphs_;       // the glyph of mapped_chars_[i]
  std::vector<std::uint32_t> kerning_keys_;  // left << 16 | right, ascending
  std::vector<std::int16_t> kerning_values_;
};

// Decompresses an LZ4 frame and parses the result as a font (face 0). The frame's errors come
// back with kind Decompress, a result that is no font with kind InvalidFont.
[[nodiscard]] std::expected<FontHandle, FontError> load_font(std::span<const std::byte> frame);

}  // namespace tessarine::compute::font
