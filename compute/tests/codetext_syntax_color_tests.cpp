// Syntax colouring: the colour of a word by the first rule that applies, and sections that
// cover the text exactly.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tessarine_compute/codetext/syntax_color.hpp"

namespace tessarine::compute::codetext {
namespace {

// The colour's class name, so that failures read as words.
std::string class_of(const Rgba& color) {
  // The comparisons run in order, so two palette constants with the same value would both be
  // reported under the earlier name.
  if (color == k_keyword_color) return "keyword";
  if (color == k_number_color) return "number";
  if (color == k_comment_color) return "comment";
  if (color == k_function_color) return "function";
  if (color == k_sequence_color) return "sequence";
  if (color == k_default_color) return "default";
  return "unknown";
}

using Sections = std::vector<std::pair<std::string, std::string>>;

// Checks each section while copying it. The running byte offset says where the next section must
// start: for "turn(1)" the sections are 4, 1, 1 and 1 bytes long, so they start at 0, 4, 5 and 6,
// and the offset ends at 7, the size of the text.
Sections sections_of(std::string_view text) {
  Sections out;
  std::size_t covered = 0;
  for (const auto& section : syntax_color(text)) {
    // Consecutive, non-empty slices of the text itself.
    EXPECT_EQ(section.text.data(), text.data() + covered);
    // An empty section would not move the offset, so the pointer check alone would let it through.
    EXPECT_FALSE(section.text.empty());
    covered += section.text.size();
    out.emplace_back(section.text, class_of(section.color));
  }
  // Catches text lost after the last section, which the check inside the loop cannot see.
  EXPECT_EQ(covered, text.size());
  return out;
}

// Several rows meet more than one rule and so fix the order: "if" before a bracket stays a
// keyword, and "42" before a bracket stays a number. The empty word counts as a number, while one
// letter in "4a" is enough to lose that colour.
TEST(TokenColor, FirstRuleThatApplies) {
  const struct {
    const char* word;
    std::optional<char32_t> next;
    const char* color;
  } cases[] = {
      {"var", std::nullopt, "keyword"},
      {"if", U'(', "keyword"},
      {"continue", U'[', "keyword"},
      {"Var", std::nullopt, "default"},
      {"", std::nullopt, "number"},
      {"#", std::nullopt, "comment"},
      {"#note", U'(', "comment"},
      {"a#b", std::nullopt, "default"},
      {"42", U'(', "number"},
      {"٣٤", std::nullopt, "number"},  // Arabic-Indic digits
      {"½", std::nullopt, "number"},
      {"Ⅻ", std::nullopt, "number"},  // a letter number
      {"4a", std::nullopt, "default"},
      {"turn", U'(', "function"},
      {"path", U'[', "sequence"},
      {"speed", U'=', "default"},
      {"speed", std::nullopt, "default"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(class_of(token_color(c.word, c.next)), c.color);
  }
}

// Neighbouring pieces of one colour form one section, as " x = " does in "var x = 3". Spaces
// between a word and its bracket do not stop "turn  (x)" from being a function, a no-break space
// ends a word, and a comment runs on past a line break.
TEST(SyntaxColor, SectionsCoverTheText) {
  const struct {
    const char* text;
    Sections sections;
  } cases[] = {
      {"", {}},
      {"   ", {{"   ", "default"}}},
      {"var x = 3", {{"var", "keyword"}, {" x = ", "default"}, {"3", "number"}}},
      {"turn(1)", {{"turn", "function"}, {"(", "default"}, {"1", "number"}, {")", "default"}}},
      {"turn  (x)", {{"turn", "function"}, {"  (x)", "default"}}},
      {"path[2]", {{"path", "sequence"}, {"[", "default"}, {"2", "number"}, {"]", "default"}}},
      {"x #note more", {{"x ", "default"}, {"#note more", "comment"}}},
      {"a#b c", {{"a#b c", "default"}}},
      {"a*b", {{"a*b", "default"}}},
      {"12ab", {{"12ab", "default"}}},
      {"x = ٣٤", {{"x = ", "default"}, {"٣٤", "number"}}},
      {"if(x)", {{"if", "keyword"}, {"(x)", "default"}}},
      {"var\u00A0x", {{"var", "keyword"}, {"\u00A0x", "default"}}},
      {"1+2", {{"1", "number"}, {"+", "default"}, {"2", "number"}}},
      {"# all\nof it", {{"# all\nof it", "comment"}}},
      {"x:y'z\"", {{"x:y'z\"", "default"}}},
      {"ä(1)", {{"ä", "function"}, {"(", "default"}, {"1", "number"}, {")", "default"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(sections_of(c.text), c.sections);
  }
}

}  // namespace
}  // namespace tessarine::compute::codetext
