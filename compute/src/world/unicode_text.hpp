// UTF-8 helpers for the level texts: code points, Unicode white space and trimming. Pure
// functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace tessarine::compute::world {

// The code points of a UTF-8 text; a malformed sequence becomes U+FFFD and decoding goes on.
[[nodiscard]] std::u32string decode_utf8(std::string_view text);

// The UTF-8 form of code points.
[[nodiscard]] std::string encode_utf8(std::u32string_view text);

// The UTF-8 form of one code point.
[[nodiscard]] std::string encode_utf8(char32_t c);

// Whether a code point has the Unicode White_Space property.
[[nodiscard]] constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// `text` without Unicode white space at either end.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

}  // namespace tessarine::compute::world
