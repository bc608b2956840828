// Syntax colouring of program text: splits a text into consecutive slices, each with one colour,
// by looking at single words and at the character after each word, so partial and wrong programs
// colour alike. Used wherever code is drawn (the editor, reference pages, mails). Pure functions
// over the caller's text; any thread.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "tessarine_compute_common/rgba.hpp"

namespace tessarine::compute::codetext {

using common::Rgba;

inline constexpr Rgba k_keyword_color{0.6F, 0.25F, 0.75F, 1.0F};
inline constexpr Rgba k_number_color{0.85F, 0.6F, 0.25F, 1.0F};  // also the empty word
inline constexpr Rgba k_comment_color{0.2F, 0.2F, 0.2F, 1.0F};
inline constexpr Rgba k_function_color{0.2F, 0.55F, 0.9F, 1.0F};  // a word followed by "("
inline constexpr Rgba k_sequence_color{0.3F, 0.65F, 0.2F, 1.0F};  // a word followed by "["
inline constexpr Rgba k_default_color{0.8F, 0.8F, 0.8F, 1.0F};  // other words, blanks, punctuation

// A slice of the coloured text with its colour.
struct ColoredSection {
  std::string_view text;
  Rgba color;

  friend bool operator==(const ColoredSection&, const ColoredSection&) = default;
};

// The colour of `word` (possibly empty) given the first non-blank character after it, if any.
[[nodiscard]] Rgba token_color(std::string_view word, std::optional<char32_t> next);

// Non-empty sections in text order that cover `text` exactly. A word starting with "#" colours
// the rest of the text as comment, so callers colour one line at a time.
[[nodiscard]] std::vector<ColoredSection> syntax_color(std::string_view text);

}  // namespace tessarine::compute::codetext
