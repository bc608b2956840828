// The garbling of a locked notice: every visible character is replaced by a character of about
// the same width in the same font, always the same replacement for the same character and font
// within a thread, so a notice keeps its shape while it cannot be read. Compute thread (the
// replacement table is per thread).
#pragma once

#include <string>
#include <string_view>

#include "tessarine_compute_font/candidate_list.hpp"
#include "tessarine_compute_font/text_measurer.hpp"

namespace tessarine::compute::unlocks {

// A candidate matches when its width is within this fraction of the target width.
inline constexpr double k_garble_tolerance = 0.01;
// The tolerance doubles at most this often before the nearest-width candidate is taken: by then
// any finite width matches, so the search always ends.
inline constexpr int k_max_tolerance_doublings = 32;

// The log target of the notices.
inline constexpr std::string_view k_unlocks_log_target = "tessarine_compute::unlocks";

// A character's width in units of its font's height: (advance + left side bearing) of its glyph
// (the missing-glyph mark when the font has none) over ascent minus descent, unscaled.
[[nodiscard]] double char_width(const font::TextMeasurer& measurer, font::FontId font, char32_t c);

// The replacement of `c` in font `font` (an index into both the measurer's fonts and
// `candidates`): the thread's earlier answer, or a match of the candidates drawn with
// `generator`. A character without a positive finite width, or a font without candidates,
// keeps the character. A font id past the lists ends the thread.
[[nodiscard]] char32_t garble_char(char32_t c, font::FontId font,
                                   const font::TextMeasurer& measurer,
                                   const std::vector<std::vector<char32_t>>& candidates,
                                   font::Xoshiro256pp& generator);

// The text of one section in font `font` garbled: white space stays, every other character is
// replaced, with a generator started afresh from the garbling seed.
[[nodiscard]] std::string garble_text(std::string_view text, font::FontId font,
                                      const font::TextMeasurer& measurer,
                                      const std::vector<std::vector<char32_t>>& candidates);

}  // namespace tessarine::compute::unlocks
