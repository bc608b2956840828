// Completion: the similarity on hand-computed pairs (where this variant differs from the usual
// one), the four-part score, the list built for each kind of token, applying a suggestion, and
// the list row under the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "codeinput/entry/completion.hpp"
#include "codeinput_test_support.hpp"

namespace tessarine::compute::codeinput {
namespace {

using test_support::Lines;
using test_support::ManualClock;

using Suggestions = std::vector<std::string>;

// Values worked out by hand to six places.
constexpr double k_tolerance = 1e-6;

struct SimilarityCase {
  const char* name;
  std::u32string a;
  std::u32string b;
  double want;
};

TEST(Completion, JaroWinklerOnHandComputedPairs) {
  const SimilarityCase cases[] = {
      {"both empty", U"", U"", 1.0},
      {"one empty", U"a", U"", 0.0},
      {"one equal character", U"a", U"a", 1.0},
      {"one different character", U"a", U"b", 0.0},
      // m 1, t 0: (1 + 1/2 + 1) / 3 = 0.833333, one common leading character.
      {"operator and its longer form", U"<", U"<=", 0.85},
      // Window 5; r at 0, f at 5: (1 + 2/12 + 1) / 3 = 0.722222, then + 0.1 x 0.277778.
      {"shorthand against its function", U"rf", U"robo_forward", 0.75},
      // Window 0 for two characters: nothing matches, however alike the texts are.
      {"swapped pair outside the window", U"ab", U"ba", 0.0},
      // One match found left of the previous one counts one transposition: (7/8 + 2) / 3. The
      // half-count of out-of-order matches would give 2 and 0.916667.
      {"transpositions counted by backward steps", U"dabcwxyz", U"abcdwxyz", 0.958333},
      // Eight leading characters in common, all counted: 0.888889 + 0.8 x 0.111111.
      {"no cap on the common prefix", U"robo_for", U"robo_forward", 0.977778},
      // Eleven leading characters take the bonus past 1.
      {"capped at one", U"robo_forwar", U"robo_forward_location", 1.0},
      // Characters, not bytes: as the "<" pair.
      {"multi-byte letters", U"ä", U"äb", 0.85},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(jaro_winkler(c.a, c.b), c.want, k_tolerance);
  }
}

TEST(Completion, MatchScoreParts) {
  const auto shorthand = TokenScorer("rf").score("robo_forward");
  EXPECT_EQ(shorthand.exact, 1.0);
  EXPECT_EQ(shorthand.parts, 0.0);  // no "_" in the token
  // The whole name (0.75) beats its parts "robo" (0.625) and "forward" (0.595238).
  EXPECT_NEAR(shorthand.best, 0.75, k_tolerance);
  EXPECT_NEAR(shorthand.whole, 0.75, k_tolerance);

  // ro ~ robo 0.866667, fo ~ forward 0.809524.
  const auto parts = TokenScorer("ro_fo").score("robo_forward");
  EXPECT_NEAR(parts.parts, (0.866667 + 0.809524) / 2, k_tolerance);
  EXPECT_EQ(parts.exact, 0.0);

  EXPECT_EQ(TokenScorer("ro_fo").score("robofo").parts, 0.0)
      << "fewer '_' in the text than the token";
  EXPECT_EQ(TokenScorer("a_b_c").score("a_bc").parts, 0.0);
  EXPECT_EQ(TokenScorer("rf").score("rfx").exact, 0.0) << "only a game function's own name";
  EXPECT_EQ(TokenScorer("").score("robo_forward"), MatchScore{}) << "empty token";
  EXPECT_EQ(TokenScorer("abcd").score("abc"), MatchScore{}) << "text shorter than the token";
  EXPECT_EQ(TokenScorer("ää").score("abc"), MatchScore{}) << "four bytes against three";
}

// An entry of a level where the robot may call three functions, on a manual clock.
class CompletionTest : public testing::Test {
 protected:
  TextEntry entry(const Lines& lines, codetext::Position cursor, LanguageFeatures features = {}) {
    TextEntry e(clock_.source());
    for (const auto* name : {"robo_forward", "robo_left", "robo_scan"})
      e.available_functions.push_back(*robo_api::api_by_name(name));
    e.features = std::move(features);
    e.set_lines(codetext::SharedLines(lines));
    e.cursor = cursor;
    return e;
  }

  // The list that Ctrl+Space opens.
  Suggestions complete(const Lines& lines, codetext::Position cursor,
                       LanguageFeatures features = {}) {
    auto e = entry(lines, cursor, std::move(features));
    e.refresh_suggestions();
    return e.suggestions;
  }

  ManualClock clock_;
};

LanguageFeatures limited(bool comparisons, bool pause,
                         std::set<std::string, std::less<>> keywords) {
  return {LimitedFeatures{comparisons, pause, std::move(keywords)}};
}

struct ListCase {
  const char* name;
  Lines lines;
  codetext::Position cursor;
  Suggestions want;
  codetext::Position want_anchor = {};
};

TEST_F(CompletionTest, Lists) {
  // The vocabulary here: pause, robo_forward, robo_left, robo_scan (functions), plus what each
  // text declares.
  const ListCase cases[] = {
      {"comparison: best first, ties in list order",
       {"x <"},
       {3, 0},
       {"<", "<=", "is", ">", ">="},
       {2, 0}},
      {"== offers only is", {"a =="}, {4, 0}, {"is"}, {2, 0}},
      {"no operators after var", {"var x ="}, {7, 0}, {}},
      {"no operators after seq", {"seq x >"}, {7, 0}, {}},
      {"var: the name with its assignment", {"var cnt = 5"}, {7, 0}, {"cnt = "}, {4, 0}},
      {"var ending a longer word", {"invar cnt"}, {9, 0}, {"cnt = "}, {6, 0}},
      {"var with nothing after it", {"var "}, {4, 0}, {}},
      {"seq: the name with an empty sequence", {"seq path"}, {8, 0}, {"path[] = "}, {4, 0}},
      {"fun: the name called", {"fun turn"}, {8, 0}, {"turn()"}, {4, 0}},
      {"else: if, whatever was typed", {"else i"}, {6, 0}, {"if"}, {5, 0}},
      {"else before a space", {"    else "}, {9, 0}, {"if"}, {9, 0}},
      // "if" (0.666667) outranks the parts "robo" (0.625) of the other functions.
      {"shorthand puts its function first",
       {"rf"},
       {2, 0},
       {"robo_forward()", "if", "robo_left()", "robo_scan()", "return", "break"}},
      {"a number gives nothing", {"x = 9"}, {5, 0}, {}},
      {"a non-ASCII digit gives nothing", {"x = ٣"}, {5, 0}, {}},
      {"empty line: functions first, no pause, cut to six",
       {"", "var speed = 1", "fun turn()"},
       {0, 0},
       {"robo_forward()", "robo_left()", "robo_scan()", "turn()", "speed", "loop"}},
      {"line of spaces: pause stays",
       {"    ", "var speed = 1"},
       {4, 0},
       {"pause()", "robo_forward()", "robo_left()", "robo_scan()", "speed", "loop"},
       {4, 0}},
      {"mid-line space: names in vocabulary order, then mid-line keywords",
       {"x = ", "var speed = 1"},
       {4, 0},
       {"pause()", "robo_forward()", "robo_left()", "robo_scan()", "speed", "is"},
       {4, 0}},
      // "a" against "pause": the "a" at index 1 lies in the window, 0.733333.
      {"column 0 completes the first character's token",
       {"abc", "var abcd = 1"},
       {0, 0},
       {"abcd", "pause()"},
       {0, 0}},
      {"caret past the end completes the last word",
       {"x = äöü", "var äöüß = 1"},
       {20, 0},
       {"äöüß"},
       {4, 0}},
      {"non-ASCII names", {"äö", "var äöüß = 1"}, {2, 0}, {"äöüß"}, {0, 0}},
      {"a word ending before the caret is the token",
       {"robo_fo x"},
       {7, 0},
       {"robo_forward()", "robo_left()", "robo_scan()"},
       {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = entry(c.lines, c.cursor);
    e.refresh_suggestions();
    EXPECT_EQ(e.suggestions, c.want);
    if (!c.want.empty()) {
      EXPECT_EQ(e.suggestion_anchor, c.want_anchor);
    }
    EXPECT_EQ(e.suggestion_index, 0U);
    EXPECT_FALSE(e.suggestion_moved);
  }
}

TEST_F(CompletionTest, PartsOfAnUnderscoredTokenDropCandidatesWithoutParts) {
  const auto list = complete({"ro_fo", "var robot = 1"}, {5, 0});
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front(), "robo_forward()");
  for (const auto& s : list) EXPECT_NE(s.find('_'), std::string::npos) << s;
}

TEST_F(CompletionTest, LimitedFeatures) {
  EXPECT_EQ(complete({"x <"}, {3, 0}, limited(false, false, {})), Suggestions{"is"});
  EXPECT_EQ(complete({"x <"}, {3, 0}, limited(true, false, {})),
            (Suggestions{"<", "<=", "is", ">", ">="}));
  // Only the allowed keywords, and no pause without its flag; a line of spaces keeps pause out
  // of the filter's reach, so its absence comes from the vocabulary.
  EXPECT_EQ(complete({"    "}, {4, 0}, limited(false, false, {"while", "if"})),
            (Suggestions{"robo_forward()", "robo_left()", "robo_scan()", "if", "while"}));
  EXPECT_EQ(complete({"    "}, {4, 0}, limited(false, true, {})),
            (Suggestions{"pause()", "robo_forward()", "robo_left()", "robo_scan()"}));
}

TEST_F(CompletionTest, EqualScoresFollowTheVocabularyOrder) {
  // The same text always gives the same list: names in the vocabulary's order (by name).
  const Lines text = {"", "var zeta = 1", "var alpha = 2", "var mid = 3"};
  const auto first = complete(text, {0, 0});
  EXPECT_EQ(first,
            (Suggestions{"robo_forward()", "robo_left()", "robo_scan()", "alpha", "mid", "zeta"}));
  EXPECT_EQ(complete(text, {0, 0}), first);
}

struct ApplyCase {
  const char* name;
  Lines lines;
  codetext::Position cursor;
  std::string pick;  // the suggestion highlighted before applying
  Lines want_lines;
  codetext::Position want_cursor;
};

TEST_F(CompletionTest, Apply) {
  const ApplyCase cases[] = {
      {"operator replaced", {"a =="}, {4, 0}, "is", {"a is"}, {4, 0}},
      {"an existing assignment is taken in",
       {"var cnt = 5"},
       {7, 0},
       "cnt = ",
       {"var cnt = 5"},
       {10, 0}},
      {"a half assignment is completed",
       {"var cnt =5"},
       {7, 0},
       "cnt = ",
       {"var cnt = 5"},
       {10, 0}},
      {"an existing call is taken in",
       {"robo_fo()"},
       {7, 0},
       "robo_forward()",
       {"robo_forward()"},
       {14, 0}},
      {"the whole word at the anchor goes",
       {"abc", "var abcd = 1"},
       {0, 0},
       "abcd",
       {"abcd", "var abcd = 1"},
       {4, 0}},
      {"non-ASCII letters: the caret counts characters",
       {"x = grö", "var größe = 1"},
       {7, 0},
       "größe",
       {"x = größe", "var größe = 1"},
       {9, 0}},
      {"loop ends the line", {"lo"}, {2, 0}, "loop", {"loop", "    "}, {4, 1}},
      {"a declared function ends the line",
       {"fun turn"},
       {8, 0},
       "turn()",
       {"fun turn()", "    "},
       {4, 1}},
      {"on a line of spaces the suggestion goes at the caret",
       {"    "},
       {4, 0},
       "robo_left()",
       {"    robo_left()"},
       {15, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = entry(c.lines, c.cursor);
    e.refresh_suggestions();
    const auto found = std::ranges::find(e.suggestions, c.pick);
    ASSERT_NE(found, e.suggestions.end()) << testing::PrintToString(e.suggestions);
    e.suggestion_index = static_cast<std::uint64_t>(found - e.suggestions.begin());
    e.accept_suggestion();
    EXPECT_EQ(*e.lines, c.want_lines);
    EXPECT_EQ(e.cursor, c.want_cursor);
    EXPECT_TRUE(e.suggestions.empty());
  }
}

TEST_F(CompletionTest, ASymbolAfterTheWordStays) {
  // The symbol does not lex, so the names are those known before it was typed.
  auto e = entry({"rob"}, {3, 0});
  e.set_lines(codetext::SharedLines(Lines{"rob→"}));
  e.refresh_suggestions();
  e.suggestion_index = static_cast<std::uint64_t>(
      std::ranges::find(e.suggestions, "robo_forward()") - e.suggestions.begin());
  e.accept_suggestion();
  EXPECT_EQ(*e.lines, Lines{"robo_forward()→"});
  EXPECT_EQ(e.cursor, (codetext::Position{14, 0}));
}

TEST_F(CompletionTest, AcceptIsOneUndoStepWithItsNewLine) {
  auto e = entry({"lo"}, {2, 0});
  e.refresh_suggestions();
  ASSERT_EQ(e.suggestions.front(), "loop");
  e.accept_suggestion();
  ASSERT_EQ(*e.lines, (Lines{"loop", "    "}));
  e.undo();
  EXPECT_EQ(*e.lines, Lines{"lo"});
  EXPECT_TRUE(e.history.undo_steps().empty());
}

TEST_F(CompletionTest, ApplyWithoutAHighlightedRowDoesNothing) {
  auto e = entry({"x <"}, {3, 0});
  e.refresh_suggestions();
  e.suggestion_index = e.suggestions.size();
  e.apply_suggestion();
  EXPECT_EQ(*e.lines, Lines{"x <"});
}

TEST_F(CompletionTest, ApplyDropsASelectionTheReplacementInvalidates) {
  auto e = entry({"lo x"}, {2, 0});
  e.selection = codetext::Selection{{3, 0}, {4, 0}};
  e.refresh_suggestions();
  ASSERT_EQ(e.suggestions.front(), "loop");
  e.apply_suggestion();
  // The new line would otherwise have cut the "p" that now stands where the selection was.
  EXPECT_EQ(*e.lines, (Lines{"loop", "     x"}));
  EXPECT_EQ(e.selection, std::nullopt);
}

// The list's geometry: rows 22 px apart (16 px text, 6 px gap), text from 10 px, columns of
// 8 px, a hit area widened by half a column, in an 800 x 600 window.
TEST_F(CompletionTest, SuggestionAtPointer) {
  auto e = entry({"    ab"}, {6, 0});
  e.ascent = 12.0F;
  e.descent = -4.0F;
  e.pad_px = 10;
  e.text_top_px = 20;
  e.advance = 8.0F;
  e.columns = 40;
  e.autocomplete_hpad = 0.5F;
  e.suggestions = {"abc", "abcdef"};
  e.suggestion_anchor = {4, 0};
  // The list: top 20 + 22 - 3 = 39, rows from 42 every 22 px; left 10 + 32 - 4 = 38, right
  // 4 + min(330, 90) = 94.
  const auto at = [&](float px, float py) {
    return e.suggestion_at(px / 400.0F - 1.0F, 1.0F - py / 300.0F, 800, 600);
  };
  EXPECT_EQ(at(50.0F, 50.0F), 0U);
  EXPECT_EQ(at(39.0F, 50.0F), 0U) << "left of the text by less than the widening";
  EXPECT_EQ(at(93.0F, 70.0F), 1U);
  EXPECT_EQ(at(50.0F, 40.0F), 0U) << "in the half gap above the first row";
  EXPECT_EQ(at(37.0F, 50.0F), std::nullopt);
  EXPECT_EQ(at(95.0F, 50.0F), std::nullopt);
  EXPECT_EQ(at(50.0F, 38.0F), std::nullopt) << "above the list";
  EXPECT_EQ(at(50.0F, 90.0F), std::nullopt) << "below the last row";

  e.scroll = 1;  // the anchor row scrolled out: the list moves up with it, top at 17
  EXPECT_EQ(at(50.0F, 45.0F), 1U);
  EXPECT_EQ(at(50.0F, 16.0F), std::nullopt);

  e.suggestions.clear();
  EXPECT_EQ(at(50.0F, 50.0F), std::nullopt) << "closed list";
}

}  // namespace
}  // namespace tessarine::compute::codeinput
