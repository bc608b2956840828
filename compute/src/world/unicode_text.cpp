// UTF-8 decoding, encoding and white-space trimming for the level texts. Any thread.
#include "compute/src/world/unicode_text.hpp"

#include <cstddef>
#include <cstdint>

namespace tessarine::compute::world {

namespace {

constexpr char32_t k_replacement = 0xFFFD;  // stands for bytes that are not UTF-8

// Decodes the code point at `index`, advancing it; malformed input yields U+FFFD and one byte.
char32_t next_code_point(std::string_view text, std::size_t& index) {
  // Where char is signed, bytes from 0x80 up would be negative and pass the ASCII test below; the
  // cast prevents that.
  const auto lead = static_cast<std::uint8_t>(text[index]);
  std::size_t length = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++index;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    c = lead & 0x07;
  } else {
    // Reached for a continuation byte without a lead and for 0xF8 and above.
    ++index;
    return k_replacement;
  }
  // A sequence cut off by the end of the text gives one replacement per byte: E2 82 at the end
  // becomes two.
  if (index + length > text.size()) {
    ++index;
    return k_replacement;
  }
  for (std::size_t offset = 1; offset < length; ++offset) {
    const auto byte = static_cast<std::uint8_t>(text[index + offset]);
    if ((byte & 0xC0) != 0x80) {
      // Only the lead is skipped, so the byte that broke the sequence is read afresh: C3 41 gives
      // U+FFFD and then "A".
      ++index;
      return k_replacement;
    }
    c = (c << 6) | (byte & 0x3F);
  }
  // Indexed by sequence length, this refuses overlong forms: C0 AF would decode to 0x2F, below the
  // 0x80 that two bytes must reach.
  constexpr char32_t k_min_for_length[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < k_min_for_length[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++index;
    return k_replacement;
  }
  index += length;
  return c;
}

// Six bits go in each trailing byte: U+21E0 becomes E2 87 A0.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  // A code point takes at least one byte, so the output never outgrows this.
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
  // `end` follows the last character that is not blank, so inner blanks are kept and an all-blank
  // text gives an empty view.
  std::size_t end = begin;
  std::size_t index = begin;
  while (index < text.size()) {
    const char32_t c = next_code_point(text, index);
    if (!is_white_space(c)) {
      end = index;
    }
  }
  return text.substr(begin, end - begin);
}

}  // namespace tessarine::compute::world
