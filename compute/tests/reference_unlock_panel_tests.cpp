// The unlock notice panel's rules as tables: the reveal budget, the scanning text's dots, the
// heading and its reveal around the decoding threshold, cuts that never split a character, and
// the walk that spends the budget over a notice's elements.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "tessarine_compute/reference/unlock_panel.hpp"

namespace tessarine::compute::reference {
namespace {

using Parts = markup::MarkupElement::Parts;
namespace unlock = world::unlock;

// A time before the start must give 0, because the budget is unsigned and a negative product has
// no place in it. At 990 seconds the formula would give about 62.9 million characters, so the last
// row shows that the cap takes over from the growth.
TEST(UnlockPanel, TheRevealBudgetGrowsFasterAndStopsAtTheFullNotice) {
  struct Case {
    const char* name;
    double now;
    double start;
    std::size_t budget;
  } cases[] = {
      {"before the start", 9.0, 10.0, 0},
      {"at the start", 10.0, 10.0, 0},
      {"one second", 11.0, 10.0, 192},    // 1 × (1 + 0.5) × 128
      {"two seconds", 12.0, 10.0, 512},   // 2 × (1 + 1) × 128
      {"half a second", 10.5, 10.0, 80},  // 0.5 × 1.25 × 128
      {"long after", 1000.0, 10.0, k_full_reveal_characters},
  };
  for (const Case& c : cases) {
    // The 0.5 is the growth of the rate per second and 128 the characters per second at the start.
    // Every uncapped row comes to a whole number, so exact comparison holds.
    EXPECT_EQ(reveal_budget(c.now, c.start, 0.5, 128.0), c.budget) << c.name;
  }
}

TEST(UnlockPanel, TheRevealStartsAtTheLaterOfScanEndAndAcknowledgement) {
  // The flag drops the scan altogether: without it the end is 10 + 1.75, with it the start itself.
  EXPECT_EQ(scan_end(10.0, false, 1.75), 11.75);
  EXPECT_EQ(scan_end(10.0, true, 1.75), 10.0);
  EXPECT_EQ(reveal_start(11.75, 5.0), 11.75);
  EXPECT_EQ(reveal_start(11.75, 20.0), 20.0);
  // Not a number stands for no acknowledgement time here, and the scan end must win. NaN compares
  // false with everything, so a maximum that takes its operands in the other order could return
  // NaN.
  EXPECT_EQ(reveal_start(11.75, std::numeric_limits<double>::quiet_NaN()), 11.75);
  EXPECT_EQ(reveal_fade(11.0, 11.75), 0.0F);
  EXPECT_EQ(reveal_fade(12.5, 11.75), 1.0F);
  // A quarter second into the half-second fade; a linear fade would give exactly 0.5, which the
  // strict comparison rejects.
  const float halfway = reveal_fade(12.0, 11.75);
  EXPECT_GT(halfway, 0.5F) << "eased out: fast first";
  EXPECT_LT(halfway, 1.0F);
}

// With p as the elapsed share of the half second, alpha is 1 - (1 - p)². At 10.25 p is 0.5, which
// gives 1 - 0.25 = 0.75; outside the half second alpha stays at 0 or 1.
TEST(UnlockPanel, TheFadeRisesWithAQuadraticEaseOutOverHalfASecond) {
  const struct {
    double now;
    float alpha;
  } cases[] = {{9.0, 0.0F}, {10.0, 0.0F}, {10.25, 0.75F}, {10.5, 1.0F}, {12.0, 1.0F}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    EXPECT_FLOAT_EQ(reveal_fade(c.now, 10.0), c.alpha);
  }
  EXPECT_EQ(reveal_fade(10.2, std::nan("")), 0.0F) << "a start that is not a number never shows";
}

// The rows fit one rule: the first third hides two trailing marks, the second hides one and the
// last hides none. Three full stops therefore begin with one showing, while two ellipsis
// characters begin with none. An ellipsis is several bytes in UTF-8 and has to go as a whole.
TEST(UnlockPanel, TheScanningDotsAppearOneThirdAtATime) {
  struct Case {
    const char* name;
    const char* text;
    double elapsed;  // of a 3 s scan
    const char* shown;
  } cases[] = {
      {"first third", "Scanning ...", 0.5, "Scanning ."},
      {"second third", "Scanning ...", 1.5, "Scanning .."},
      {"last third", "Scanning ...", 2.5, "Scanning ..."},
      {"ellipses, first third", "扫描中……", 0.5, "扫描中"},
      {"ellipses, second third", "扫描中……", 1.5, "扫描中…"},
      {"ellipses, last third", "扫描中……", 2.5, "扫描中……"},
      {"no dots at the end", "Scan", 0.5, "Scan"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scanning_text(c.text, 10.0 + c.elapsed, 10.0, 3.0), c.shown) << c.name;
  }
}

TEST(UnlockPanel, TheHeadingDecodesForThirtyCharactersThenShowsByCharacter) {
  struct Case {
    const char* name;
    double elapsed;  // at 10 characters a second
    // Whether the heading is still decoding, then how many of its characters show.
    HeadingReveal reveal;
  } cases[] = {
      {"not begun", 0.0, {true, 0}},
      {"c = 30", 3.0, {true, 0}},
      {"c = 31", 3.1, {false, 1}},
      {"c = 45", 4.5, {false, 15}},
      {"capped at 1000", 1000.0, {false, 970}},
  };
  for (const Case& c : cases) {
    // The count c is elapsed time × 10. Up to and including 30 the heading only decodes; after
    // that c - 30 characters show, so 4.5 s gives 45 - 30 = 15. The cap applies to c before the
    // subtraction, hence 970 and not 1000.
    EXPECT_EQ(heading_reveal(20.0 + c.elapsed, 20.0, 10.0), c.reveal) << c.name;
  }
}

TEST(UnlockPanel, EachKindHasItsHeadingAndBackground) {
  struct Case {
    world::UnlockKind kind;
    const char* heading;
    NoticeBackground background;
  } cases[] = {
      {unlock::Message{}, "Message recovered", NoticeBackground::Message},
      {unlock::Primer{}, "Primer section recovered", NoticeBackground::Primer},
      {unlock::Function{{}, false}, "Function unlocked", NoticeBackground::Function},
      {unlock::Function{{}, true}, "Functions unlocked", NoticeBackground::Function},
      {unlock::FunctionUpdate{}, "Function update", NoticeBackground::Function},
      {unlock::FunctionUnavailable{}, "Functions not available", NoticeBackground::Function},
      {unlock::Debugging{}, "Paused execution unlocked", NoticeBackground::Message},
      {unlock::FunctionLost{}, "Functions inoperable", NoticeBackground::Function},
      {unlock::FunctionRestored{}, "Functions restored", NoticeBackground::Function},
  };
  for (const Case& c : cases) {
    const world::LevelUnlock entry{c.kind, ""};
    EXPECT_EQ(notice_heading(&entry), (NoticeHeading{c.heading, c.background})) << c.heading;
  }
  // A null entry is allowed and takes the heading of a message.
  EXPECT_EQ(notice_heading(nullptr).text, "Message recovered");
}

TEST(UnlockPanel, CutsNeverSplitACharacter) {
  // Eleven bytes but five characters, so counting bytes would fail at once. The final b is a
  // character of its own because \U takes exactly eight hex digits.
  const std::string text = "a\u00e9\u20ac\U0001F600b";  // one, two, three and four bytes
  EXPECT_EQ(character_count(text), 5U);
  struct Case {
    std::size_t characters;
    std::string shown;
  } cases[] = {
      {0, ""},   {1, "a"},  {2, "a\u00e9"}, {3, "a\u00e9\u20ac"}, {4, "a\u00e9\u20ac\U0001F600"},
      {5, text}, {9, text},
  };
  // Asking for more characters than the text has, as the row with 9 does, returns the whole text.
  for (const Case& c : cases) {
    EXPECT_EQ(first_characters(text, c.characters), c.shown) << c.characters;
  }
}

// Only text and colour are set, so colour is what tells a quoted run from a plain one in these
// tests: the default white reads as plain, the grey in sample_notice as a quote.
markup::OwnedTextRun run_of(std::string text, font::Rgba colour = {1.0F, 1.0F, 1.0F, 1.0F}) {
  markup::OwnedTextRun run;
  run.text = std::move(text);
  run.colour = colour;
  return run;
}

markup::MarkupElement text_of(std::vector<markup::OwnedTextRun> runs) {
  Parts::Text text;
  text.section.texts = std::move(runs);
  return {text};
}

// A notice of a text of two runs (five characters, the second run quoted), a space, a code
// block of six characters, an image at pixels 100 to 200 and a demo; and its garbled twin.
struct Notice {
  // The two lists run in parallel: the element at an index in one is the counterpart of the
  // element at that index in the other, so they need equal lengths.
  std::vector<markup::MarkupElement> plain;
  std::vector<markup::MarkupElement> garbled;
};

Notice sample_notice() {
  Notice notice;
  notice.plain.push_back(text_of({run_of("abc"), run_of("d\u00e9", {0.5F, 0.5F, 0.5F, 1.0F})}));
  notice.plain.push_back({Parts::Space{10.0F}});
  Parts::CodeBlock block;
  block.code = "abcdef";
  notice.plain.push_back({block});
  notice.plain.push_back({Parts::Image{{0, 100, 50, 200}, "picture"}});
  notice.plain.push_back({Parts::Demo{}});
  // Each garbled run has as many characters as its plain one, but the two-byte character sits
  // first here and last in the plain run. A cut after one character is therefore at byte 1 in one
  // and byte 2 in the other, which catches a cut position shared in bytes.
  notice.garbled.push_back(text_of({run_of("xyz"), run_of("\u00fcv")}));
  // Fillers that keep the garbled list at five elements; only the text has a garbled form.
  for (int i = 0; i < 4; ++i) notice.garbled.push_back({Parts::Space{0.0F}});
  return notice;
}

// Text costs the characters it shows. The code block fades in over its 6 characters, image and
// demo over 100 each, but each passes on only half of that, so the next begins when it is half in.
// With budget 108 the text takes 5, the block 3 and the image 50, leaving the demo 50 of 100, or
// 0.5.
TEST(UnlockPanel, TheWalkSpendsTheBudgetInOrder) {
  using Kind = ElementReveal::Kind;
  struct Case {
    const char* name;
    std::size_t budget;
    std::int32_t scroll;
    std::vector<std::string> texts;  // the text's runs as drawn
    std::vector<float> fractions;    // code block, image (when on screen), demo
    bool all_revealed;
    bool decoding;
    bool fading_in;
    // Blocks count in full even before they show, so budget 0 already gives 0 + 3 + 50 + 50 = 103.
    // Scrolling by 300 puts the image, which ends at 200, above the view and takes its 50 off: 108
    // - 50 = 58.
    std::size_t consumed;
  } cases[] = {
      {"nothing yet",
       0,
       0,
       {"", "xyz", "", "\u00fcv"},
       {0.0F, 0.0F, 0.0F},
       false,
       true,
       false,
       103},
      {"the text whole", 5, 0, {"abc", "d\u00e9"}, {0.0F, 0.0F, 0.0F}, false, false, false, 108},
      {"cut before a two-byte character",
       4,
       0,
       {"abc", "d", "v"},
       {0.0F, 0.0F, 0.0F},
       false,
       true,
       false,
       107},
      {"code block half in", 8, 0, {"abc", "d\u00e9"}, {0.5F, 0.0F, 0.0F}, false, false, true, 108},
      {"demo half in", 108, 0, {"abc", "d\u00e9"}, {1.0F, 1.0F, 0.5F}, false, false, true, 108},
      {"all in", 158, 0, {"abc", "d\u00e9"}, {1.0F, 1.0F, 1.0F}, true, false, false, 108},
      {"an image scrolled away costs nothing",
       108,
       300,
       {"abc", "d\u00e9"},
       {1.0F, 1.0F},
       true,
       false,
       false,
       58},
  };
  const Notice notice = sample_notice();
  for (const Case& c : cases) {
    const NoticeReveal walk =
        walk_notice(notice.plain, notice.garbled, c.budget, c.scroll, 1000.0F);
    std::vector<std::string> texts;
    std::vector<float> fractions;
    // Flattens the walk into two lists. The space yields no element and neither does an image out
    // of view, so the fractions hold three entries or two. A run not fully shown gives its clear
    // part, even when empty, and then its garbled rest.
    for (const ElementReveal& element : walk.elements) {
      if (element.kind == Kind::Text) {
        for (const RevealedRun& run : element.runs) texts.push_back(run.run.text);
      } else {
        fractions.push_back(element.fraction);
      }
    }
    EXPECT_EQ(texts, c.texts) << c.name;
    EXPECT_EQ(fractions, c.fractions) << c.name;
    EXPECT_EQ(walk.all_revealed, c.all_revealed) << c.name;
    EXPECT_EQ(walk.decoding, c.decoding) << c.name;
    EXPECT_EQ(walk.fading_in, c.fading_in) << c.name;
    EXPECT_EQ(walk.consumed, c.consumed) << c.name;
  }
}

// Budget 4 shows "abc" and "d", leaving "v" garbled. That rest is marked as coded although it
// belongs to the quoted run.
TEST(UnlockPanel, QuotedRunsAndCodedRestsAreMarked) {
  const Notice notice = sample_notice();
  const NoticeReveal walk = walk_notice(notice.plain, notice.garbled, 4, 0, 1000.0F);
  // These two checks stop the test before front() or an index reaches past the end of a vector.
  ASSERT_FALSE(walk.elements.empty());
  const std::vector<RevealedRun>& runs = walk.elements.front().runs;
  ASSERT_EQ(runs.size(), 3U);
  EXPECT_EQ(runs[0].role, RunRole::Plain);
  EXPECT_EQ(runs[1].role, RunRole::Quote);
  EXPECT_EQ(runs[2].role, RunRole::Coded);
}

}  // namespace
}  // namespace tessarine::compute::reference
