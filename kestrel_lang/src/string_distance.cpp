// Edit distance between two texts, for "did you mean" suggestions. Pure functions, any thread.
#include "string_distance.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>

#include "kestrel_lang/limits.hpp"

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

// Hands each character of `text` to `take` in order, as decode_utf8 reads it.
template <typename Take>
void read_utf8(std::string_view text, Take&& take) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = sequence_length(lead);
    if (length == 1) {
      take(char32_t{lead});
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
      take(value);
      i += length;
    } else {
      take(k_replacement_character);
      ++i;
    }
  }
}

}  // namespace

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  read_utf8(text, [&](char32_t c) { out.push_back(c); });
  return out;
}

// The table of Lowrance and Wagner: row and column 0 stand for the empty prefix and an extra
// border row and column hold a value larger than any distance, so a transposition reaching
// before the start never wins. Only three kinds of rows are ever read: the one being filled,
// the one before it, and for each character of `b` the row before that character's last
// occurrence in `a`. So the table is kept as those rows alone, found through the characters'
// numbers within `b`'s alphabet: a few instructions per cell and memory that stays in cache,
// even for names thousands of characters long.
std::size_t damerau_levenshtein(std::u32string_view a, std::u32string_view b) {
  using Cell = std::uint32_t;

  // The letters of `b`, numbered; a character of `a` that `b` lacks is never looked up.
  std::u32string alphabet(b);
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

std::size_t damerau_levenshtein(std::string_view a, std::string_view b) {
  return damerau_levenshtein(decode_utf8(a), decode_utf8(b));
}

std::optional<SuggestionOrder> order_suggestions(std::string_view missing,
                                                 const std::vector<std::string>& names,
                                                 const std::function<bool()>& cancelled) {
  // A name's compared start, and how many characters it has beyond it.
  const auto split = [](std::string_view name) {
    std::u32string start;
    std::size_t beyond = 0;
    read_utf8(name, [&](char32_t c) {
      if (start.size() < k_suggestion_compared_characters) {
        start.push_back(c);
      } else {
        ++beyond;
      }
    });
    return std::pair{std::move(start), beyond};
  };
  const auto [missing_start, missing_beyond] = split(missing);

  SuggestionOrder result;
  // Names never compared rank behind every compared one, in their given order.
  std::vector<std::size_t> distances(names.size(), std::numeric_limits<std::size_t>::max());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (cancelled()) return std::nullopt;
    const auto [start, beyond] = split(names[i]);
    const std::uint64_t cells = std::uint64_t{start.size()} * missing_start.size();
    if (result.cells + cells > k_suggestion_cell_budget) break;
    result.cells += cells;
    distances[i] = damerau_levenshtein(start, missing_start) +
                   (beyond > missing_beyond ? beyond - missing_beyond : missing_beyond - beyond);
  }
  result.order.resize(names.size());
  std::iota(result.order.begin(), result.order.end(), std::size_t{0});
  std::stable_sort(result.order.begin(), result.order.end(),
                   [&](std::size_t a, std::size_t b) { return distances[a] < distances[b]; });
  return result;
}

std::string shown_name(std::string_view name) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Every byte but a continuation byte begins a character.
    if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
    if (characters++ == k_message_name_characters) return std::string(name.substr(0, i)) + "...";
  }
  return std::string(name);
}

}  // namespace kestrel
