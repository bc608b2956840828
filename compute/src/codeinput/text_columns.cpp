// Character columns of UTF-8 lines. Any thread.
#include "codeinput/text_columns.hpp"

#include <unicode/uchar.h>

#include "platform/utf8.hpp"

namespace tessarine::compute::codeinput {

// Decodes UTF-8 into one character per starting byte, and classifies characters as numeric by
// their Unicode category.
std::u32string decode_chars(std::string_view text) {
  std::u32string chars;
  chars.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size() && !starts_char(text[at])) ++at;
  while (at < text.size()) {
    auto next = at + 1;
    while (next < text.size() && !starts_char(text[next])) ++next;
    // The decoder is bounded by the next starting byte, so a cut-off sequence cannot swallow its
    // neighbour: bytes E2 82 41 give U+FFFD and then 'A'.
    const char* cursor = text.data() + at;
    chars.push_back(platform::decode_utf8_next(cursor, text.data() + next));
    at = next;
  }
  return chars;
}

bool is_numeric_char(char32_t c) {
  if (c >= U'0' && c <= U'9') return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

}  // namespace tessarine::compute::codeinput
