// Edit distance between two texts, for "did you mean" suggestions. Pure functions, any thread.
#include "string_distance.hpp"

#include <algorithm>
#include <unordered_map>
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
// before the start never wins.
std::size_t damerau_levenshtein(std::string_view a_text, std::string_view b_text) {
  const std::u32string a = decode_utf8(a_text);
  const std::u32string b = decode_utf8(b_text);
  const std::size_t rows = a.size() + 2;
  const std::size_t cols = b.size() + 2;
  const std::size_t infinity = a.size() + b.size();
  std::vector<std::size_t> table(rows * cols, 0);
  auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return table[i * cols + j]; };

  at(0, 0) = infinity;
  for (std::size_t i = 0; i <= a.size(); ++i) {
    at(i + 1, 0) = infinity;
    at(i + 1, 1) = i;
  }
  for (std::size_t j = 0; j <= b.size(); ++j) {
    at(0, j + 1) = infinity;
    at(1, j + 1) = j;
  }

  // The last row (1-based) in which each character of `a` was seen.
  std::unordered_map<char32_t, std::size_t> last_row;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t last_match_col = 0;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const auto found = last_row.find(b[j - 1]);
      const std::size_t k = found == last_row.end() ? 0 : found->second;
      const std::size_t l = last_match_col;
      std::size_t cost = 1;
      if (a[i - 1] == b[j - 1]) {
        cost = 0;
        last_match_col = j;
      }
      at(i + 1, j + 1) = std::min({at(i, j) + cost, at(i + 1, j) + 1, at(i, j + 1) + 1,
                                   at(k, l) + (i - k - 1) + 1 + (j - l - 1)});
    }
    last_row[a[i - 1]] = i;
  }
  return at(a.size() + 1, b.size() + 1);
}

}  // namespace kestrel
