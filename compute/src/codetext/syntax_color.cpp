// Syntax colouring by words and the character after each word. Any thread.
#include "tessarine_compute/codetext/syntax_color.hpp"

#include <algorithm>
#include <array>

#include "codetext/text_columns.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"

namespace tessarine::compute::codetext {
namespace {

// Splits program text into words at white space and punctuation and gives each word a colour from
// its spelling and the next visible character. syntax_color drives the scan and asks token_color
// about each word; separators and default-coloured words gather in a pending run that is emitted
// only when a differently coloured word or the end of the text is reached. The sections come out
// in text order, cover the text without gaps and are views into it, so the text must outlive them.
constexpr std::array<std::string_view, 16> k_keywords = {
    "if",  "or",  "is",   "in",   "var",   "and",   "not",    "for",
    "fun", "seq", "else", "loop", "while", "break", "return", "continue",
};

// The punctuation that ends a word besides white space.
constexpr std::string_view k_punctuation_separators = "%()+,-./<=>[]";

bool is_separator(char32_t c) {
  return platform::is_white_space(c) ||
         (c < 0x80 &&
          k_punctuation_separators.find(static_cast<char>(c)) != std::string_view::npos);
}

// Byte offsets into the text being coloured, decoding one character at a time.
class CharScanner {
 public:
  explicit CharScanner(std::string_view text) : text_(text) {}

  [[nodiscard]] bool at_end(std::size_t at) const { return at >= text_.size(); }

  // The character at byte `at`, and moves `at` past it.
  char32_t take(std::size_t& at) const {
    const char* cursor = text_.data() + at;
    const char32_t c = platform::decode_utf8_next(cursor, text_.data() + text_.size());
    at = static_cast<std::size_t>(cursor - text_.data());
    return c;
  }

 private:
  std::string_view text_;
};

}  // namespace

// The order of the tests decides: a keyword before a bracket stays a keyword, as in "if (", and a
// number before one stays a number. The empty test must precede front().
Rgba token_color(std::string_view word, std::optional<char32_t> next) {
  if (std::ranges::find(k_keywords, word) != k_keywords.end()) return k_keyword_color;
  if (word.empty()) return k_number_color;
  if (word.front() == '#') return k_comment_color;
  const char* cursor = word.data();
  const char* const end = word.data() + word.size();
  bool all_numeric = true;
  while (all_numeric && cursor < end)
    all_numeric = is_numeric_char(platform::decode_utf8_next(cursor, end));
  if (all_numeric) return k_number_color;
  if (next == U'(') return k_function_color;
  if (next == U'[') return k_sequence_color;
  return k_default_color;
}

std::vector<ColoredSection> syntax_color(std::string_view text) {
  std::vector<ColoredSection> sections;
  const auto emit = [&](std::size_t from, std::size_t to, const Rgba& color) {
    if (from < to) sections.push_back({text.substr(from, to - from), color});
  };
  const CharScanner scanner(text);
  std::size_t pending = 0;  // start of the default-coloured run not yet emitted
  std::size_t at = 0;
  while (!scanner.at_end(at)) {
    const auto word_start = at;
    if (is_separator(scanner.take(at))) continue;
    // word_end trails the scan by one character, so the separator that stops the loop stays
    // outside the word; `at` is then set back to it.
    auto word_end = at;
    while (!scanner.at_end(at) && !is_separator(scanner.take(at))) word_end = at;
    at = word_end;

    std::optional<char32_t> next;
    // White space is skipped, so "foo (" is coloured as a function just like "foo(".
    for (std::size_t look = word_end; !scanner.at_end(look);) {
      const char32_t c = scanner.take(look);
      if (!platform::is_white_space(c)) {
        next = c;
        break;
      }
    }
    const auto word = text.substr(word_start, word_end - word_start);
    const auto color = token_color(word, next);
    // The word stays in the pending run. For "x = foo(12)" the sections are "x = ", "foo", "(",
    // "12" and ")".
    if (color == k_default_color) continue;
    emit(pending, word_start, k_default_color);
    if (color == k_comment_color) {
      // A comment runs to the end of the text, past any line feed in it.
      emit(word_start, text.size(), k_comment_color);
      return sections;
    }
    emit(word_start, word_end, color);
    pending = word_end;
  }
  emit(pending, text.size(), k_default_color);
  return sections;
}

}  // namespace tessarine::compute::codetext
