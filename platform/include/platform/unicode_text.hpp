// Unicode text helpers for document and program texts: code points, the White_Space property
// and trimming. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace tessarine::platform {

// The code points of a UTF-8 text; a malformed sequence becomes U+FFFD and decoding goes on.
[[nodiscard]] std::u32string decode_utf8(std::string_view text);

// The UTF-8 form of code points.
[[nodiscard]] std::string encode_utf8(std::u32string_view text);

// The UTF-8 form of one code point.
[[nodiscard]] std::string encode_utf8(char32_t c);

// Whether a code point has the Unicode White_Space property.
[[nodiscard]] bool is_white_space(char32_t c);

// `text` without Unicode white space at either end.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

}  // namespace tessarine::platform
