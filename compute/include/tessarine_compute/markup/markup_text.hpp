// The inline markup of every interface text: code spans between backticks, "# " headings and
// a quoted tail, turned into one text section for the glyph layout. Pure functions; any thread
// (the render side rebuilds sections from published copies with the same function).
#pragma once

#include <limits>
#include <string_view>
#include <vector>

#include "tessarine_compute_font/text_section.hpp"

namespace tessarine::compute::markup {

// How a run of text is drawn: a font of the measurer's list, a pixel size and a colour.
struct TextStyle {
  font::FontId font = 0;
  font::Scale scale{10.0F, 10.0F};
  font::Rgba colour{1.0F, 1.0F, 1.0F, 1.0F};

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// One piece of source text; `new_line` starts it on a line of its own (ignored for the first).
struct TextPiece {
  std::string_view text;
  bool new_line = false;

  friend bool operator==(const TextPiece&, const TextPiece&) = default;
};

// Everything the inline grammar needs to build a section.
struct SectionTemplate {
  std::vector<TextPiece> pieces;
  TextStyle body;
  TextStyle quote;
  TextStyle heading;
  TextStyle code;
  float depth = 0.0F;
  font::Size bounds{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
  font::Point position;
  font::LineBreaks breaks = font::LineBreaks::Unicode;  // where its wrapped lines may break
};

// The wrapping, left- and top-aligned section of the template's pieces, broken as it says. The runs
// borrow the pieces' texts, so the section must not outlive them.
[[nodiscard]] font::TextSection markup_text_sections(const SectionTemplate& source);

}  // namespace tessarine::compute::markup
