// How completion ranks a candidate against the token being typed: the editor's own Jaro-Winkler
// similarity and the four-part score built on it. Pure functions; any thread.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessarine::compute::codeinput {

// The similarity of a typed text `a` to a candidate text `b`, from 0 to 1, both read as
// characters. Jaro with a match window of max(|a|, |b|) / 2 - 1, counting as a transposition
// every match found left of the previous one; then a bonus of 0.1 per leading character in
// common, with no cap on their number, capped at 1 in total.
[[nodiscard]] double jaro_winkler(std::u32string_view a, std::u32string_view b);

// How well a candidate fits the token; compared field by field in this order, greater first.
struct MatchScore {
  double exact = 0.0;  // 1 when the token is the shorthand of the game function named so
  double parts = 0.0;  // for a token with "_": the mean best similarity of its parts to the parts
                       // of the candidate
  double best = 0.0;   // the best similarity to the candidate or to one of its "_"-parts
  double whole = 0.0;  // the similarity to the whole candidate

  friend auto operator<=>(const MatchScore&, const MatchScore&) = default;
};

// Scores candidates against one token, decoding the token once.
class TokenScorer {
 public:
  explicit TokenScorer(std::string_view token);

  // The score of `text`, all zero when the token is empty or longer (in bytes) than `text`.
  [[nodiscard]] MatchScore score(std::string_view text);

 private:
  std::string_view token_;
  std::u32string token_chars_;
  std::vector<std::u32string_view> token_parts_;  // split at "_"; empty without one
  std::vector<std::string_view> shorthand_of_;    // game functions whose shorthand the token is
  std::u32string text_chars_;                     // reused for every candidate
  std::vector<std::u32string_view> text_parts_;   // likewise
};

}  // namespace tessarine::compute::codeinput
