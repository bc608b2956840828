// UTF-8 decoding, encoding and white-space trimming for document texts. Any thread.
#include "platform/unicode_text.hpp"

#include <unicode/uchar.h>

#include <cstddef>

#include "platform/utf8.hpp"

namespace tessarine::platform {

namespace {

// Decodes the code point at `index`, advancing it; malformed input yields U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t& index) {
  const char* cursor = text.data() + index;
  const char32_t c = decode_utf8_next(cursor, text.data() + text.size());
  index = static_cast<std::size_t>(cursor - text.data());
  return c;
}

}  // namespace

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t index = 0;
  while (index < text.size()) {
    out.push_back(next_code_point(text, index));
  }
  return out;
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    append_utf8(out, c);
  }
  return out;
}

std::string encode_utf8(char32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

bool is_white_space(char32_t c) {
  // Document rows are mostly ASCII, where the property holds for tab to carriage return and the
  // space alone; answering those here keeps stage parsing off the property lookup.
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
}

std::string_view trim_white_space(std::string_view text) {
  // Walk code points so multi-byte blanks (U+00A0, U+3000 ...) are trimmed too.
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!is_white_space(next_code_point(text, next))) {
      break;
    }
    begin = next;
  }
  // An ASCII byte always decodes as itself (no malformed sequence swallows one), so trailing
  // ASCII blanks can be stepped over from the end; the first other ASCII byte ends the text.
  std::size_t back = text.size();
  while (back > begin && static_cast<unsigned char>(text[back - 1]) < 0x80) {
    if (!is_white_space(static_cast<unsigned char>(text[back - 1]))) {
      return text.substr(begin, back - begin);
    }
    --back;
  }
  std::size_t end = begin;
  std::size_t index = begin;
  while (index < back) {
    const char32_t c = next_code_point(text, index);
    if (!is_white_space(c)) {
      end = index;
    }
  }
  return text.substr(begin, end - begin);
}

}  // namespace tessarine::platform
