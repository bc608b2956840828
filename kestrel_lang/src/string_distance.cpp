// Edit distance between two texts, for "did you mean" suggestions. Pure functions, any thread.
#include "string_distance.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kestrel {
namespace {

constexpr char32_t k_replacement_character = 0xFFFD;

// The length of the sequence that `lead` starts, or 0 when it cannot start one.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = sequence_length(lead);
    if (length == 1) {
      out.push_back(lead);
      ++i;
      continue;
    }
    bool valid = length != 0 && i + length <= text.size();
    char32_t value = 0;
    if (valid) {
      value = lead & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
          valid = false;
          break;
        }
        value = (value << 6) | (next & 0x3F);
      }
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters either.
    if (valid && ((length == 3 && value < 0x800) || (length == 4 && value < 0x10000) ||
                  (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)) {
      valid = false;
    }
    if (valid) {
      out.push_back(value);
      i += length;
    } else {
      out.push_back(k_replacement_character);
      ++i;
    }
  }
  return out;
}

// The table of Lowrance and Wagner: row and column 0 stand for the empty prefix and an extra
// border row and column hold a value larger than any distance, so a transposition reaching
// before the start never wins. Only three kinds of rows are ever read: the one being filled,
// the one before it, and for each character of `b` the row before that character's last
// occurrence in `a`. So the table is kept as those rows alone, found through the characters'
// numbers within `b`'s alphabet: a few instructions per cell and memory that stays in cache,
// even for names thousands of characters long.
std::size_t damerau_levenshtein(std::string_view a_text, std::string_view b_text) {
  using Cell = std::uint32_t;
  const std::u32string a = decode_utf8(a_text);
  const std::u32string b = decode_utf8(b_text);

  // The letters of `b`, numbered; a character of `a` that `b` lacks is never looked up.
  std::u32string alphabet = b;
  std::sort(alphabet.begin(), alphabet.end());
  alphabet.erase(std::unique(alphabet.begin(), alphabet.end()), alphabet.end());
  constexpr std::size_t k_not_in_b = static_cast<std::size_t>(-1);
  const auto letter = [&](char32_t c) {
    const auto found = std::lower_bound(alphabet.begin(), alphabet.end(), c);
    return found != alphabet.end() && *found == c
               ? static_cast<std::size_t>(found - alphabet.begin())
               : k_not_in_b;
  };
  std::vector<std::size_t> a_letters(a.size());
  std::vector<std::size_t> b_letters(b.size());
  std::transform(a.begin(), a.end(), a_letters.begin(), letter);
  std::transform(b.begin(), b.end(), b_letters.begin(), letter);

  const std::size_t cols = b.size() + 2;
  const auto infinity = static_cast<Cell>(a.size() + b.size());
  // Row 0 is the border, all infinity; it also stands in for the row of a letter not seen yet.
  std::vector<Cell> letter_rows(alphabet.size() * cols, infinity);
  std::vector<std::size_t> last_row(alphabet.size(), 0);  // 1-based row in `a`; 0: not yet
  std::vector<Cell> before(cols);                         // table row i while row i + 1 is filled
  std::vector<Cell> row(cols);
  before[0] = infinity;
  for (std::size_t j = 0; j <= b.size(); ++j) before[j + 1] = static_cast<Cell>(j);

  for (std::size_t i = 1; i <= a.size(); ++i) {
    const std::size_t a_letter = a_letters[i - 1];
    row[0] = infinity;
    row[1] = static_cast<Cell>(i);
    std::size_t last_match_col = 0;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t b_letter = b_letters[j - 1];
      const std::size_t k = last_row[b_letter];
      const std::size_t l = last_match_col;
      Cell cost = 1;
      if (a_letter == b_letter) {
        cost = 0;
        last_match_col = j;
      }
      const Cell transposed =
          letter_rows[b_letter * cols + l] + static_cast<Cell>((i - k - 1) + 1 + (j - l - 1));
      row[j + 1] = std::min({before[j] + cost, row[j] + 1, before[j + 1] + 1, transposed});
    }
    if (a_letter != k_not_in_b) {
      std::copy(before.begin(), before.end(), letter_rows.begin() + a_letter * cols);
      last_row[a_letter] = i;
    }
    std::swap(before, row);
  }
  return before[b.size() + 1];
}

}  // namespace kestrel
