// Text sections and their laid-out form. A section is what the compute side measures and the
// render side queues for drawing: runs of text, each with its own font, scale, colour and depth,
// placed at a position within bounds. Its layout is the positioned glyphs, the line boxes and the
// pixel bounds. Plain values; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "tessarine_compute_common/rect.hpp"
#include "tessarine_compute_common/rgba.hpp"
#include "tessarine_compute_font/font.hpp"

namespace tessarine::compute::font {

// The index of a font in the font list that a measurer or renderer was built over.
using FontId = std::uint32_t;

// A text size in pixels: the font's height (ascent − descent) spans `y` pixels vertically, and
// horizontal units scale the same way to `x`.
struct Scale {
  float x = 0.0F;
  float y = 0.0F;

  friend bool operator==(const Scale&, const Scale&) = default;
};

// A point in window pixels, origin top-left, y down.
struct Point {
  float x = 0.0F;
  float y = 0.0F;

  friend bool operator==(const Point&, const Point&) = default;
};

// A width and a height in pixels; infinite where unbounded.
struct Size {
  float width = 0.0F;
  float height = 0.0F;

  friend bool operator==(const Size&, const Size&) = default;
};

// The smallest rectangle holding both.
[[nodiscard]] common::PixelRect union_of(const common::PixelRect& a,
                                         const common::PixelRect& b) noexcept;

// Where lines may break: at the Unicode line-breaking opportunities, or between any two
// characters; or at the Unicode opportunities that end a phrase (after a comma, a semicolon or a
// full stop, in Latin or CJK form) where the phrase after it fits on a line of its own, else at
// its words' opportunities. Mandatory breaks (line feeds and their kin) end a line in every mode.
enum class LineBreaks : std::uint8_t { Unicode, AnyChar, Phrases };

// Where a line sits relative to the section's x position.
enum class HorizontalAlign : std::uint8_t { Left, Center, Right };

// Where the block of lines sits relative to the section's y position.
enum class VerticalAlign : std::uint8_t { Top, Center, Bottom };

// How a section's text is laid out. A single line ends at the first mandatory break (the rest is
// not shown) and never wraps; wrapping text breaks a line that would pass the bounds' width at
// the last opportunity before it.
struct SectionLayoutMode {
  bool wrap = true;
  LineBreaks breaks = LineBreaks::Unicode;
  HorizontalAlign horizontal = HorizontalAlign::Left;
  VerticalAlign vertical = VerticalAlign::Top;

  friend bool operator==(const SectionLayoutMode&, const SectionLayoutMode&) = default;
};

using common::Rgba;

// One run of a section: text borrowed from its owner, drawn in one font at one scale.
struct TextRun {
  std::string_view text;
  Scale scale{16.0F, 16.0F};
  FontId font = 0;
  Rgba colour{0.0F, 0.0F, 0.0F, 1.0F};
  float z = 0.0F;  // depth in normalised device coordinates, the same scale as quads
};

// A section of text to measure or draw. The runs borrow their texts, so a section must not
// outlive them.
struct TextSection {
  Point position;
  // The wrapping width and the clip height; glyphs wholly outside the rectangle that the bounds
  // span from the aligned position are dropped.
  Size bounds{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
  SectionLayoutMode layout;
  std::vector<TextRun> texts;
};

// One glyph of a laid-out section.
struct PositionedGlyph {
  GlyphId glyph = 0;
  FontId font = 0;
  Scale scale;
  Point position;  // the pen position on the baseline, where the glyph's advance starts
  std::uint32_t text_index = 0;  // the run the character came from
  std::uint32_t byte_index = 0;  // where the character starts in its run's text
  char32_t character = 0;

  friend bool operator==(const PositionedGlyph&, const PositionedGlyph&) = default;
};

// One line of a laid-out section.
struct LineBox {
  // From the aligned line start to the end of its last glyph that is not white space, and from
  // the line's top to its bottom (ascent above and descent below the baseline).
  common::PixelRect box;
  float baseline = 0.0F;
  std::uint32_t first_glyph = 0;  // index into the layout's glyphs
  std::uint32_t glyph_count = 0;
};

// A laid-out section: glyphs in text order, the lines holding them, and the union of the glyph
// boxes (none when no glyph was placed). A glyph's box spans from its position less its side
// bearing to its position plus its advance, and from its ascent above the baseline to its descent
// below it, in its own font at its own scale.
struct SectionLayout {
  std::vector<PositionedGlyph> glyphs;
  std::vector<LineBox> lines;
  std::optional<common::PixelRect> bounds;
};

}  // namespace tessarine::compute::font
