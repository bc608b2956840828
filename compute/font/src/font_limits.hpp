// Limits of the font module: embedded fonts, text layout and the candidate lists. Any thread.
#pragma once

#include <cstddef>

namespace tessarine::compute::font {

// The decompression buffer starts at this many times the stored size, so that decoding seldom
// has to grow it; it is shrunk to the exact size afterwards.
constexpr std::size_t k_font_buffer_factor = 2;

// Each calculator keeps at most this many laid-out sections; a full cache is emptied whole. A
// window of pages holds a few hundred sections, and a resize makes every one of them anew.
constexpr std::size_t k_max_cached_sections = 4096;

// Section texts are addressed with 32-bit byte offsets in the positioned glyphs.
constexpr std::size_t k_max_section_bytes = 0xFFFF'FFFF;

}  // namespace tessarine::compute::font
