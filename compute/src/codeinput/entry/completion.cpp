// Completion of the token before the caret: the similarity and score that rank candidates, the
// building of the list (fixed continuations, operators, declared names, game functions and
// keywords), applying a suggestion and finding the list row under the pointer. Compute thread.
#include "codeinput/entry/completion.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <span>
#include <tuple>

#include "codeinput/entry/text_entry.hpp"
#include "codetext/text_columns.hpp"
#include "limits.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_compute_common/saturating_cast.hpp"

namespace tessarine::compute::codeinput {
namespace {

// Keywords offered where a statement starts, in the order they are listed.
constexpr std::array<std::string_view, 11> k_line_start_keywords = {
    "loop", "if", "else", "var", "break", "continue", "while", "for", "fun", "return", "seq"};

// Keywords offered inside a statement.
constexpr std::array<std::string_view, 4> k_mid_line_keywords = {"is", "not", "and", "or"};

// What may follow a left operand in place of "<", "=" or ">".
constexpr std::array<std::string_view, 5> k_comparisons = {"is", ">", "<", ">=", "<="};

// Completing one of these also ends the line: nothing can follow them on it.
constexpr std::array<std::string_view, 3> k_line_enders = {"loop", "continue", "break"};

// The Jaro similarity of the two texts as jaro_winkler describes it. `used` marks the characters
// of `b` already matched; a mask for short texts spares an allocation per comparison.
double jaro(std::u32string_view a, std::u32string_view b) {
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  if (a.size() == 1 && b.size() == 1) return a[0] == b[0] ? 1.0 : 0.0;
  // At least one text has two characters, so the window is never negative.
  const std::size_t range = std::max(a.size(), b.size()) / 2 - 1;
  constexpr std::size_t k_mask_bits = 64;
  std::uint64_t used_mask = 0;
  std::vector<bool> used_long;
  if (b.size() > k_mask_bits) used_long.resize(b.size());
  const auto used = [&](std::size_t j) {
    return b.size() > k_mask_bits ? static_cast<bool>(used_long[j]) : ((used_mask >> j) & 1U) != 0;
  };
  const auto use = [&](std::size_t j) {
    if (b.size() > k_mask_bits) {
      used_long[j] = true;
    } else {
      used_mask |= std::uint64_t{1} << j;
    }
  };

  std::size_t matches = 0;
  std::size_t transpositions = 0;
  std::size_t previous = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::size_t low = i > range ? i - range : 0;
    const std::size_t high = std::min(i + range, b.size() - 1);
    for (std::size_t j = low; j <= high; ++j) {
      if (used(j) || b[j] != a[i]) continue;
      use(j);
      ++matches;
      if (j < previous) ++transpositions;
      previous = j;
      break;
    }
  }
  if (matches == 0) return 0.0;
  const auto m = static_cast<double>(matches);
  const auto t = static_cast<double>(transpositions);
  return (1.0 / 3.0) *
         ((m - t) / m + (m / static_cast<double>(b.size()) + m / static_cast<double>(a.size())));
}

// The parts of `text` between its "_" characters, empty parts included, into `parts`.
void split_parts(std::u32string_view text, std::vector<std::u32string_view>& parts) {
  parts.clear();
  std::size_t start = 0;
  for (;;) {
    const auto bar = text.find(U'_', start);
    parts.push_back(text.substr(start, bar == std::u32string_view::npos ? bar : bar - start));
    if (bar == std::u32string_view::npos) return;
    start = bar + 1;
  }
}

// A possible suggestion while the list is built. The texts point into the vocabulary, the
// fixed word lists or the caret line, all of which outlive the build.
struct Candidate {
  std::string_view text;    // compared with the token; what replaces it
  std::string_view suffix;  // shown and written after `text`
  MatchScore score;
};

// Best score first; equal scores keep their order.
void sort_by_score(std::vector<Candidate>& candidates) {
  std::ranges::stable_sort(candidates, std::ranges::greater{}, &Candidate::score);
}

// The suffix a declared name is offered with.
std::string_view suffix_of(NameKind kind) {
  switch (kind) {
    case NameKind::Fun:
      return "()";
    case NameKind::Seq:
      return "[]";
    case NameKind::Var:
      break;
  }
  return "";
}

}  // namespace

double jaro_winkler(std::u32string_view a, std::u32string_view b) {
  const double similarity = jaro(a, b);
  std::size_t common = 0;
  while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
  return std::min(similarity + 0.1 * static_cast<double>(common) * (1.0 - similarity), 1.0);
}

TokenScorer::TokenScorer(std::string_view token) : token_(token) {
  codetext::decode_chars_into(token, token_chars_);
  if (token_chars_.find(U'_') != std::u32string::npos) split_parts(token_chars_, token_parts_);
  for (const auto& api : robo_api::all_apis()) {
    if (api.shorthand == token)
      shorthand_of_.push_back(api.signature.substr(0, api.signature.find('(')));
  }
}

MatchScore TokenScorer::score(std::string_view text) {
  MatchScore score;
  if (token_.empty() || text.size() < token_.size()) return score;
  codetext::decode_chars_into(text, text_chars_);
  const std::u32string_view whole = text_chars_;

  score.whole = jaro_winkler(token_chars_, whole);
  score.best = score.whole;
  const bool has_parts = whole.find(U'_') != std::u32string_view::npos;
  if (has_parts) {
    split_parts(whole, text_parts_);
    for (const auto part : text_parts_)
      score.best = std::max(score.best, jaro_winkler(token_chars_, part));
  }

  // A token with k "_" needs at least k in the text; then k >= 1 implies has_parts.
  const auto bars = token_parts_.empty() ? 0 : token_parts_.size() - 1;
  if (bars > 0 && static_cast<std::size_t>(std::ranges::count(whole, U'_')) >= bars) {
    double sum = 0.0;
    for (const auto token_part : token_parts_) {
      double best_part = 0.0;
      for (const auto part : text_parts_)
        best_part = std::max(best_part, jaro_winkler(token_part, part));
      sum += best_part;
    }
    score.parts = sum / static_cast<double>(token_parts_.size());
  }

  if (codetext::is_one_of(text, shorthand_of_)) score.exact = 1.0;
  return score;
}

void TextEntry::refresh_suggestions() {
  const std::string_view line = lines[cursor.line];
  const auto chars = codetext::decode_chars(line);

  // The token: the run of one character class that ends just before the caret (at column 0,
  // the run ending with the first character; past the end, with the last).
  std::size_t first = 0;
  std::size_t end = 0;
  auto token_class = codetext::CharClass::Space;
  if (!chars.empty()) {
    const auto at = std::min<std::uint64_t>(cursor.col == 0 ? 0 : cursor.col - 1, chars.size() - 1);
    token_class = codetext::char_class(chars[at]);
    end = at + 1;
    first = at;
    while (first > 0 && codetext::char_class(chars[first - 1]) == token_class) --first;
  }
  const auto token_byte = codetext::char_to_byte(line, first);
  const std::string_view token =
      line.substr(token_byte, codetext::char_to_byte(line, end) - token_byte);

  const auto line_start = [&] {
    if (first == 0) return true;
    const auto indent =
        std::ranges::find_if(chars, [](char32_t c) { return !codetext::is_white_space(c); });
    return static_cast<std::size_t>(indent - chars.begin()) == first;
  }();
  const auto context = codetext::trim_white_space(line.substr(0, token_byte));

  std::vector<Candidate> candidates;
  const auto allow_keyword = [this](std::string_view keyword) {
    return !features.limited || features.limited->keywords.contains(keyword);
  };
  const auto build = [&] {
    if (token_class == codetext::CharClass::Other &&
        (token.starts_with('<') || token.starts_with('=') || token.starts_with('>'))) {
      if (context.size() >= 3 && (context.starts_with("var") || context.starts_with("seq"))) return;
      if (token == "==") {
        candidates.push_back({"is", "", {}});
        return;
      }
      TokenScorer scorer(token);
      const bool comparisons = !features.limited || features.limited->comparisons;
      const std::span<const std::string_view> offered = k_comparisons;
      for (const auto text : comparisons ? offered : offered.first(1)) {
        auto score = scorer.score(text);
        if (text == "is" && token == "=") score.exact = 1.0;
        candidates.push_back({text, "", score});
      }
      sort_by_score(candidates);
      return;
    }
    if (!token.empty() && codetext::is_numeric_char(chars[first])) return;

    if (context.size() >= 3) {
      const auto name = codetext::trim_white_space(token);
      if (context.ends_with("var")) {
        if (!name.empty()) candidates.push_back({name, " = ", {}});
        return;
      }
      if (context.ends_with("seq")) {
        if (!name.empty()) candidates.push_back({token, "[] = ", {}});
        return;
      }
      if (context.ends_with("fun")) {
        if (!name.empty()) candidates.push_back({token, "()", {}});
        return;
      }
      if (context.size() >= 4 && context.ends_with("else")) {
        candidates.push_back({"if", "", {}});
        return;
      }
    }

    // The vocabulary's own order (see Vocabulary) decides between equal scores.
    for (const auto& [name, kind] : vocabulary) candidates.push_back({name, suffix_of(kind), {}});
    if (line_start) {
      std::ranges::stable_partition(candidates,
                                    [](const Candidate& c) { return c.suffix == "()"; });
    }
    const std::span<const std::string_view> keywords =
        line_start ? std::span<const std::string_view>(k_line_start_keywords)
                   : std::span<const std::string_view>(k_mid_line_keywords);
    for (const auto keyword : keywords) {
      if (allow_keyword(keyword)) candidates.push_back({keyword, "", {}});
    }

    TokenScorer scorer(token);
    for (auto& candidate : candidates) candidate.score = scorer.score(candidate.text);
    if (token_class != codetext::CharClass::Space) {
      std::erase_if(candidates, [](const Candidate& c) {
        return !(c.score.parts >= 0.5 || c.score.best >= 0.5);
      });
    }
    sort_by_score(candidates);
    if (!candidates.empty() && candidates.front().score.parts > 0.0) {
      std::erase_if(candidates, [](const Candidate& c) { return c.score.parts <= 0.0; });
    }
    // With nothing typed, "pause" would only get in the way of the names a line starts with.
    if (token.empty()) {
      std::erase_if(candidates, [](const Candidate& c) {
        return std::string_view("pause()").starts_with(c.text);
      });
    }
  };
  build();

  suggestions.clear();
  for (const auto& candidate : candidates) {
    if (suggestions.size() == k_max_suggestions) break;
    suggestions.push_back(std::string(candidate.text) + std::string(candidate.suffix));
  }
  suggestion_anchor = {token_class == codetext::CharClass::Space ? cursor.col : first, cursor.line};
  suggestion_index = 0;
  suggestion_moved = false;
}

void TextEntry::apply_suggestion() {
  if (suggestion_index >= suggestions.size()) return;
  const std::string s = suggestions[suggestion_index];
  const auto anchor = suggestion_anchor;
  if (anchor.line >= lines.size()) platform::fatal("Completion list anchored outside the text");

  const std::string_view line = lines[anchor.line];
  const auto from = codetext::char_to_byte(line, anchor.col);
  auto to = from;
  const auto chars = codetext::decode_chars(line);
  if (anchor.col < chars.size()) {
    const auto run_class = codetext::char_class(chars[anchor.col]);
    auto run_end = anchor.col;
    while (run_end < chars.size() && codetext::char_class(chars[run_end]) == run_class) ++run_end;
    to = codetext::char_to_byte(line, run_end);
    if (run_class == codetext::CharClass::Word) {
      // What completion would write after the name anyway is taken in, not doubled.
      const auto rest = line.substr(to);
      const bool assigns = s.ends_with(" = ");
      if (assigns && rest.starts_with(" = ")) {
        to += 3;
      } else if (rest.starts_with("()") || rest.starts_with("[]")) {
        to += 2;
      } else if (assigns && rest.starts_with(" =")) {
        to += 2;
      }
    }
  }
  const bool new_line =
      codetext::is_one_of(s, k_line_enders) ||
      (s.ends_with(')') && codetext::trim_white_space_start(line).starts_with("fun "));

  lines.make_mut()[anchor.line].replace(from, to - from, s);
  cursor.col = anchor.col + codetext::char_count(s);
  // The selection's columns no longer match the changed line.
  selection.reset();
  close_suggestions();
  if (new_line) char_typed(U'\r', Autocomplete::no);
}

void TextEntry::accept_suggestion() {
  start_edit();
  apply_suggestion();
  finish_edit();
}

std::optional<std::uint64_t> TextEntry::suggestion_at(float x, float y, std::uint32_t width,
                                                      std::uint32_t height) const {
  if (suggestions.empty()) return std::nullopt;
  const auto layout = constrained();
  const auto place = codetext::display_place(layout, suggestion_anchor);
  auto column = place.col;
  if (place.row < layout.rows.size()) {
    const auto& row = layout.rows[place.row];
    column = std::min(column, codetext::char_count(row.text)) + row.indent;
  }

  const float px = compute::common::pixel_x(x, width);
  const float py = compute::common::pixel_y(y, height);
  const auto gap = row_gap_px();
  const auto step = row_step_px();
  const auto top = static_cast<float>(text_top_px) +
                   (static_cast<float>(place.row) + 1.0F - static_cast<float>(scroll)) * step -
                   gap / 2.0F;
  std::uint64_t widest = 0;
  for (const auto& suggestion : suggestions)
    widest = std::max(widest, codetext::char_count(suggestion));
  const auto pad = static_cast<float>(pad_px);
  const auto at_anchor = pad + static_cast<float>(column) * advance;
  const auto left = at_anchor - autocomplete_hpad * advance;
  const auto right =
      autocomplete_hpad * advance + std::min(pad + static_cast<float>(columns) * advance,
                                             at_anchor + static_cast<float>(widest) * advance);
  if (!(py >= top && left <= px && px <= right)) return std::nullopt;
  const auto row = compute::common::saturating_cast<std::uint64_t>(
      std::floor(std::max(py - top - gap / 2.0F, 0.0F) / step));
  if (row >= suggestions.size()) return std::nullopt;
  return row;
}

}  // namespace tessarine::compute::codeinput
