// Line-break opportunities of a text, by the Unicode rules (ICU) or between any two characters.
// Any thread: each thread keeps its own break iterator.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tessarine_compute_font/text_section.hpp"

namespace tessarine::compute::font {

// What may follow a character: nothing (it stays with the next one), a line break, a line break
// that also ends a phrase (every soft break outside the phrase mode), or a break the text demands
// (after a line feed, for instance).
enum class BreakKind : std::uint8_t { None, Soft, Phrase, Hard };

// Control characters (C0, DEL and C1) and the line and paragraph separators take no glyph and
// no room in a line.
[[nodiscard]] constexpr bool takes_no_glyph(char32_t c) noexcept {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

// The break after each character of `chars`, whose UTF-8 form is `text`: text[offsets[i]] is
// where character i begins. The last character always allows a break.
[[nodiscard]] std::vector<BreakKind> line_breaks(std::string_view text,
                                                 const std::vector<char32_t>& chars,
                                                 const std::vector<std::uint32_t>& offsets,
                                                 LineBreaks mode);

}  // namespace tessarine::compute::font
