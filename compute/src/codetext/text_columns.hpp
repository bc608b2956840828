// Character columns of UTF-8 lines: the editor counts columns in characters (Unicode scalar
// values) and turns a column into a byte offset only where a string is cut. Pure functions;
// any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kestrel_lang/source_span.hpp"

namespace tessarine::compute::codetext {

// Whether `word` is one of `words`.
[[nodiscard]] constexpr bool is_one_of(std::string_view word,
                                       std::span<const std::string_view> words) {
  for (const std::string_view candidate : words) {
    if (candidate == word) return true;
  }
  return false;
}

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

// As decode_chars, into `out` (emptied first), so a caller that decodes many texts reuses one
// buffer.
void decode_chars_into(std::string_view text, std::u32string& out);

// `span` (one-based) moved inside `lines`: its lines to 1..the line count, its columns to at most
// one past the end of their line, in characters; with no lines everything is on line 1, column 1.
[[nodiscard]] kestrel::SourceSpan clamp_span(std::span<const std::string> lines,
                                             kestrel::SourceSpan span);

// The lines joined with line feeds: a program's text as the parser and the clipboard take it.
[[nodiscard]] std::string join_lines(std::span<const std::string> lines);

// Whether a character has the Unicode White_Space property (tab to carriage return, space,
// no-break space, the ideographic space and the rest).
[[nodiscard]] bool is_white_space(char32_t c);

// `text` without white space (as is_white_space) at either end.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

// `text` without white space at its start.
[[nodiscard]] std::string_view trim_white_space_start(std::string_view text);

// What word moves, word selection and completion treat as one run: spaces (U+0020 only), word
// characters (ASCII letters and digits, "_", and characters alphabetic or numeric in Unicode)
// and everything else.
enum class CharClass : std::uint8_t { Space, Word, Other };

// The class of a character.
[[nodiscard]] CharClass char_class(char32_t c);

// Whether a character is a number of any script: a decimal digit, a letter number (Roman
// numerals) or another number (fractions, superscripts).
[[nodiscard]] bool is_numeric_char(char32_t c);

}  // namespace tessarine::compute::codetext
