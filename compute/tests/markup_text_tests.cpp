// The inline markup grammar: runs of code spans, headings, quotes and pieces, as tables of the
// texts and styles that come out.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/codetext/syntax_color.hpp"
#include "tessarine_compute/markup/markup_text.hpp"

namespace tessarine::compute::markup {
namespace {

// Fonts tell the styles apart: body 1, quote 2, heading 3, code 4.
SectionTemplate styled(std::vector<TextPiece> pieces) {
  SectionTemplate source;
  source.pieces = std::move(pieces);
  // The numbers double as indices into the letters of runs_of, so the two must change together.
  // Font 0 is left unused and would show as "?".
  source.body.font = 1;
  source.quote.font = 2;
  source.heading.font = 3;
  source.code.font = 4;
  // Checked on each run in runs_of. 0.25 is exact in binary, so plain equality works.
  source.depth = 0.25F;
  return source;
}

// A run as "B:text" (body), "Q:", "H:" or "C:" (code).
std::vector<std::string> runs_of(const font::TextSection& section) {
  std::vector<std::string> runs;
  for (const auto& run : section.texts) {
    // Picks the style letter by font number, 1 to 4; a larger number has no letter.
    runs.push_back(std::string(1, "?BQHC"[run.font]) + ":" + std::string(run.text));
    EXPECT_EQ(run.z, 0.25F);
  }
  return runs;
}

TEST(MarkupText, InlineGrammarGivesTheseRuns) {
  const struct {
    const char* name;
    // The flag after a text puts the piece on a new line. It takes effect from the second piece
    // on, as a body run holding just a line feed.
    std::vector<TextPiece> pieces;
    // Code spans are split further by token, so "robo_left()" gives "C:robo_left" and "C:()". The
    // line feed after a heading goes to the body that follows. A quote runs to the end of its
    // piece, with its first marker as a separate run, but a heading after it turns it back into
    // body. A "- " becomes a bullet at the start of a line, yet not right after a code span, where
    // a heading marker still counts.
    std::vector<std::string> runs;
  } cases[] = {
      {"no pieces", {}, {}},
      {"plain prose", {{"hello"}}, {"B:hello"}},
      {"the available-functions line",
       {{"Available:"}, {" "}, {"`robo_left()`"}, {", "}, {"`robo_forward()`"}},
       {"B:Available:", "B: ", "C:robo_left", "C:()", "B:, ", "C:robo_forward", "C:()"}},
      {"four backticks make two code parts", {{"a`b`c`d`e"}}, {"B:a", "C:b", "B:c", "C:d", "B:e"}},
      {"an unpaired backtick makes the rest code", {{"a`b`c`d"}}, {"B:a", "C:b", "B:c", "C:d"}},
      {"a new-line piece gets a line feed; the first piece's flag is ignored",
       {{"one", true}, {"two", true}, {"three"}},
       {"B:one", "B:\n", "B:two", "B:three"}},
      {"heading with CRLF keeps the CR in the body after it",
       {{"# Title\r\nbody"}},
       {"H:Title", "B:\r\nbody"}},
      {"two headings with text around them",
       {{"intro\n# One\nmiddle\n# Two\nend"}},
       {"B:intro\n", "H:One", "B:\nmiddle\n", "H:Two", "B:\nend"}},
      {"no heading without the blank", {{"#\n#Title\n"}}, {"B:#\n#Title\n"}},
      {"an empty heading leaves no run", {{"# \nafter"}}, {"B:\nafter"}},
      {"quote tail keeps later markers",
       {{"said\n > one\n > two"}},
       {"B:said", "Q:\n > ", "Q:one\n > two"}},
      {"quote before a heading stays body", {{"x\n > q\n# H\ny"}}, {"B:x\n > q\n", "H:H", "B:\ny"}},
      {"a heading right after a code span", {{"`a`# H"}}, {"C:a", "H:H"}},
      {"list items are drawn with bullets",
       {{"items:\n- `x`: one\n- two"}},
       {"B:items:\n", "B:\u2022 ", "C:x", "B:: one\n", "B:\u2022 ", "B:two"}},
      {"a list item first in a piece", {{"- one"}}, {"B:\u2022 ", "B:one"}},
      {"a minus inside a line or without its blank is no item",
       {{"a - b\n-1 is no item"}},
       {"B:a - b\n-1 is no item"}},
      {"no item right after a code span", {{"`a`- b"}}, {"C:a", "B:- b"}},
      {"no item in a piece that goes on a line; one in a piece on a new line",
       {{"x"}, {"- y"}, {"- z", true}},
       {"B:x", "B:- y", "B:\n", "B:\u2022 ", "B:z"}},
      {"a list item between a heading and a quote",
       {{"# H\n- a\n > - q"}},
       {"H:H", "B:\n", "B:\u2022 ", "B:a", "Q:\n > ", "Q:- q"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto source = styled(c.pieces);
    const auto section = markup_text_sections(source);
    EXPECT_EQ(runs_of(section), c.runs);
    EXPECT_TRUE(section.layout.wrap);
  }
}

// A scan's answers as its page lists them: the item that begins with a negative number shows
// that number's minus sign once, after the bullet.
TEST(MarkupText, AListItemThatBeginsWithANegativeNumberShowsOneMinus) {
  // The minus signs stand inside code spans, not followed by a blank, so they are text. Just the
  // "- " at the start of each line becomes a bullet.
  const auto section = markup_text_sections(styled({{"- `-1`: a gap\n- `-999`: unreadable"}}));
  std::string drawn;
  // Joins the runs regardless of style, so the check does not depend on how the number is split
  // into tokens.
  for (const auto& run : section.texts) drawn += run.text;
  EXPECT_EQ(drawn, "\u2022 -1: a gap\n\u2022 -999: unreadable");
}

TEST(MarkupText, CodeRunsTakeTheirTokenColours) {
  const auto source = styled({{"`robo_left() # turn`"}});
  const auto section = markup_text_sections(source);
  // The same text without its backticks, coloured directly, gives the expected runs: one per token
  // and in the same order.
  const auto tokens = codetext::syntax_color("robo_left() # turn");
  // Asserted because the loop uses one index for both lists.
  ASSERT_EQ(section.texts.size(), tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    EXPECT_EQ(section.texts[i].text, tokens[i].text);
    EXPECT_EQ(section.texts[i].colour, tokens[i].color);
    // 4 is the code font set in styled; the colour varies by token but the font does not.
    EXPECT_EQ(section.texts[i].font, 4U);
  }
}

}  // namespace
}  // namespace tessarine::compute::markup
