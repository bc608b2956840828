// Character columns of UTF-8 lines: the editor counts columns in characters (Unicode scalar
// values) and turns a column into a byte offset only where a string is cut. Pure functions;
// any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessarine::compute::codeinput {

// Whether a byte starts a character (is not a UTF-8 continuation byte).
[[nodiscard]] constexpr bool starts_char(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U;
}

// The characters of `text`: every byte that is not a continuation byte counts.
[[nodiscard]] constexpr std::uint64_t char_count(std::string_view text) {
  std::uint64_t count = 0;
  for (const char byte : text) count += starts_char(byte) ? 1 : 0;
  return count;
}

// The byte offset of character `n` of `text`; the byte length when it has n characters or fewer.
[[nodiscard]] constexpr std::size_t char_to_byte(std::string_view text, std::uint64_t n) {
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!starts_char(text[i])) continue;
    if (seen == n) return i;
    ++seen;
  }
  return text.size();
}

// The number of spaces (U+0020) that `text` starts with; tabs do not count.
[[nodiscard]] constexpr std::uint64_t leading_spaces(std::string_view text) {
  std::uint64_t count = 0;
  while (count < text.size() && text[count] == ' ') ++count;
  return count;
}

// The characters of `text`, one per character-starting byte (so as many as char_count counts);
// a malformed sequence reads as U+FFFD.
[[nodiscard]] std::u32string decode_chars(std::string_view text);

// Whether a character is a number of any script: a decimal digit, a letter number (Roman
// numerals) or another number (fractions, superscripts).
[[nodiscard]] bool is_numeric_char(char32_t c);

}  // namespace tessarine::compute::codeinput
