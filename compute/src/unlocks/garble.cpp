// Garbling of locked notices: the per-thread replacement table and the width-matched draw.
// Compute thread.
#include "unlocks/garble.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>

#include "platform/fatal.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"

namespace tessarine::compute::unlocks {

namespace {

// The thread's replacements by (character, font id); entries stay for the thread's life.
thread_local std::unordered_map<std::uint64_t, char32_t> t_replacements;
// Set while the table is in use, so a re-entrant use is caught rather than corrupting it.
thread_local bool t_replacements_borrowed = false;

// Marks the thread's table as in use for one scope.
class BorrowedReplacements {
 public:
  BorrowedReplacements() {
    if (t_replacements_borrowed) platform::fatal("already borrowed");
    t_replacements_borrowed = true;
  }
  BorrowedReplacements(const BorrowedReplacements&) = delete;
  BorrowedReplacements& operator=(const BorrowedReplacements&) = delete;
  ~BorrowedReplacements() { t_replacements_borrowed = false; }

  std::unordered_map<std::uint64_t, char32_t>& table() { return t_replacements; }
};

std::uint64_t replacement_key(char32_t c, font::FontId font) {
  return (static_cast<std::uint64_t>(c) << 32) | font;
}

// A uniform choice among the candidates whose width is within `tolerance` of `target`; each
// later match replaces the choice with probability 1/k, k its rank among the matches.
std::optional<char32_t> draw_match(const std::vector<char32_t>& list,
                                   const std::vector<double>& widths, double target,
                                   double tolerance, font::Xoshiro256pp& generator) {
  std::optional<char32_t> choice;
  std::uint64_t matches = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!(std::fabs(widths[i] - target) < target * tolerance)) continue;
    ++matches;
    if (generator.below(matches) == 0) choice = list[i];
  }
  return choice;
}

// The candidate of the nearest width; the first of equals.
char32_t nearest(const std::vector<char32_t>& list, const std::vector<double>& widths,
                 double target) {
  std::size_t best = 0;
  double best_distance = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const double distance = std::fabs(widths[i] - target);
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return list[best];
}

}  // namespace

double char_width(const font::TextMeasurer& measurer, font::FontId font, char32_t c) {
  const font::GlyphMetrics glyph = measurer.glyph_metrics(font, measurer.glyph_id(font, c));
  const std::int32_t height = measurer.font_metrics(font).height();
  return (static_cast<double>(glyph.advance) + glyph.side_bearing) / height;
}

char32_t garble_char(char32_t c, font::FontId font, const font::TextMeasurer& measurer,
                     const std::vector<std::vector<char32_t>>& candidates,
                     font::Xoshiro256pp& generator) {
  BorrowedReplacements borrowed;
  auto& table = borrowed.table();
  const std::uint64_t key = replacement_key(c, font);
  if (const auto known = table.find(key); known != table.end()) return known->second;

  if (font >= candidates.size()) {
    platform::fatal(fmt::format("index out of bounds: the len is {} but the index is {}",
                                candidates.size(), font));
  }
  const std::vector<char32_t>& list = candidates[font];
  const double target = char_width(measurer, font, c);
  char32_t choice = c;
  // Zero-width characters, combining marks and fonts without candidates have nothing to match.
  if (!list.empty() && std::isfinite(target) && target > 0.0) {
    std::vector<double> widths;
    widths.reserve(list.size());
    for (const char32_t candidate : list) widths.push_back(char_width(measurer, font, candidate));
    std::optional<char32_t> match;
    double tolerance = k_garble_tolerance;
    for (int doubling = 0; doubling <= k_max_tolerance_doublings && !match; ++doubling) {
      match = draw_match(list, widths, target, tolerance, generator);
      tolerance *= 2.0;
    }
    choice = match ? *match : nearest(list, widths, target);
  }
  table.emplace(key, choice);
  return choice;
}

std::string garble_text(std::string_view text, font::FontId font,
                        const font::TextMeasurer& measurer,
                        const std::vector<std::vector<char32_t>>& candidates) {
  font::Xoshiro256pp generator(font::GARBLE_SEED);
  std::string garbled;
  garbled.reserve(text.size());
  const char* cursor = text.data();
  const char* const end = text.data() + text.size();
  while (cursor != end) {
    const char32_t c = platform::decode_utf8_next(cursor, end);
    platform::append_utf8(garbled, platform::is_white_space(c)
                                       ? c
                                       : garble_char(c, font, measurer, candidates, generator));
  }
  return garbled;
}

}  // namespace tessarine::compute::unlocks
