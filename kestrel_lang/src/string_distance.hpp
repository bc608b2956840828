// Edit distance between two texts, for "did you mean" suggestions. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// The Unicode scalar values of UTF-8 `text`; a byte that does not start a valid sequence reads
// as U+FFFD, like the lexer reads it.
std::u32string decode_utf8(std::string_view text);

// The unrestricted Damerau-Levenshtein distance between `a` and `b` (UTF-8), counted in
// characters: the fewest insertions, deletions, substitutions and transpositions of adjacent
// characters that turn one into the other, where a transposed pair may still be edited between.
std::size_t damerau_levenshtein(std::string_view a, std::string_view b);

// The same distance between texts already decoded; it fills a.size() * b.size() cells.
std::size_t damerau_levenshtein(std::u32string_view a, std::u32string_view b);

// The order a "did you mean" list gives names, and the table cells its comparisons filled.
struct SuggestionOrder {
  std::vector<std::size_t> order;  // places in the names given, nearest first
  std::uint64_t cells = 0;
};

// Orders `names` by their distance from `missing`, names equally near in their given order.
// Names are compared on their first k_suggestion_compared_characters characters, the ones
// beyond counting as many edits as the two names' lengths beyond differ; once the comparisons
// would fill more than k_suggestion_cell_budget cells, the names not compared yet follow the
// others in their given order. `cancelled` is asked before every comparison; nothing when it
// says the work is no longer wanted.
std::optional<SuggestionOrder> order_suggestions(std::string_view missing,
                                                 const std::vector<std::string>& names,
                                                 const std::function<bool()>& cancelled);

// `name` as an error message shows it: whole up to k_message_name_characters characters, else
// its first that many characters followed by "...". Never cuts a UTF-8 sequence apart.
std::string shown_name(std::string_view name);

}  // namespace kestrel
