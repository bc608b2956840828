// Edit distance between two texts, for "did you mean" suggestions. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrel {

// The Unicode scalar values of UTF-8 `text`; a byte that does not start a valid sequence reads
// as U+FFFD, like the lexer reads it.
std::u32string decode_utf8(std::string_view text);

// The unrestricted Damerau-Levenshtein distance between `a` and `b` (UTF-8), counted in
// characters: the fewest insertions, deletions, substitutions and transpositions of adjacent
// characters that turn one into the other, where a transposed pair may still be edited between.
std::size_t damerau_levenshtein(std::string_view a, std::string_view b);

}  // namespace kestrel
