// The company screens' rules: the awaiting-mail intro's timeline at a 12-second intro, the runs
// of its text, the piece-by-piece reveal of a laid-out mail, the acknowledge strip's fade and the
// mail's placement above it. Test thread.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "views/screens/company_rules.hpp"
#include "views/screens/company_view.hpp"

namespace tessarine::views::screens {
namespace {

using compute::font::TextRun;

// Feeds tables of times, texts and counts to the free functions behind the company screens and
// compares what they return, with no device or state involved. Times are absolute seconds: the
// intro cases add an offset to one start time, while the reveal cases list the moment each piece
// was revealed. The fades are cubic, so cases halfway through one expect 0.125 or 0.875, depending
// on the curve and its direction. An empty optional means that nothing is to be drawn, which the
// tests keep apart from a fade of 0.
constexpr double k_t0 = 100.0;

// Uses a default IntroStyle rather than an applied stylesheet, so the expected numbers below rest
// on that type's own defaults.
IntroTimes twelve_seconds() {
  return intro_times(k_t0, 12.0, IntroStyle{});
}

TEST(AwaitingMailIntro, TimelineOfATwelveSecondIntro) {
  const IntroTimes t = twelve_seconds();
  EXPECT_NEAR(t.typing_start, k_t0 + 1.2, 1e-9);
  EXPECT_NEAR(t.typing_end, k_t0 + 6.6, 1e-9);
  EXPECT_NEAR(t.pause, 1.08, 1e-9);
  EXPECT_NEAR(t.typing, 2.04, 1e-9);
  // At 9.6 s the text is 3.0 s into its 5.4 s fade, with 0.4444 of it left; cubed, that gives
  // 0.0878. The backdrop is still whole, since its own fade only starts there.
  const struct {
    double at;
    float text;
    float backdrop;
  } cases[] = {{0.0, 1.0F, 1.0F},
               {6.6, 1.0F, 1.0F},
               {9.6, 0.087791F, 1.0F},
               {12.0, 0.0F, 0.0F},
               {13.0, 0.0F, 0.0F}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_NEAR(intro_text_alpha(k_t0 + c.at, t), c.text, 1e-5);
    EXPECT_NEAR(intro_backdrop_alpha(k_t0 + c.at, t), c.backdrop, 1e-6);
  }
  // The text fades from 6.6 s to 12 s, the backdrop from 9.6 s (cubic in: slow at first).
  const float text_mid = intro_text_alpha(k_t0 + 9.3, t);
  // 9.3 s is halfway from 6.6 to 12 s, where half cubed gives 0.125, inside these bounds.
  EXPECT_GT(text_mid, 0.0F);
  EXPECT_LT(text_mid, 0.2F);
  const float backdrop_mid = intro_backdrop_alpha(k_t0 + 10.8, t);
  // 10.8 s is halfway from 9.6 to 12 s: 1 - 0.5 cubed = 0.875.
  EXPECT_NEAR(backdrop_mid, 0.875F, 1e-5);
}

TEST(AwaitingMailIntro, LinesAreTypedOneAfterAnother) {
  const IntroTimes t = twelve_seconds();
  // The 60 characters share the 2.04 s of typing, 0.034 s each, so a line's time grows with its
  // length.
  const std::array<std::size_t, 3> counts{10, 20, 30};  // 0.34, 0.68 and 1.02 s of typing
  const double d1 = 0.34;
  const double d2 = 0.68;
  // The pause of 1.08 s follows the first and second lines. The second line thus starts at 1.2 +
  // 0.34 + 1.08 = 2.62 s and has 10 of its 20 characters at 2.96 s; the last character comes at
  // 5.4 s, well before the text starts to fade at 6.6 s.
  const struct {
    const char* name;
    double at;
    std::array<std::size_t, 3> typed;
  } cases[] = {
      {"before the typing", 1.0, {0, 0, 0}},
      {"at its start", 1.2, {0, 0, 0}},
      {"half of the first line", 1.2 + d1 / 2.0, {5, 0, 0}},
      {"first line done, pausing", 1.2 + d1 + 0.5, {10, 0, 0}},
      {"half of the second line", 1.2 + d1 + 1.08 + d2 / 2.0, {10, 10, 0}},
      {"all typed", 1.2 + d1 + 1.08 + d2 + 1.08 + 1.02, {10, 20, 30}},
      {"long after", 6.0, {10, 20, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(intro_typed(k_t0 + c.at, t, counts), c.typed);
  }
}

TEST(AwaitingMailIntro, TextIsCutIntoThreeRuns) {
  // The cuts fall after the first newline and after the last, and each newline stays with the run
  // it ends. With a single newline both cuts coincide and the middle run is empty; with none the
  // whole text is the first run.
  const struct {
    std::string_view text;
    std::array<std::string_view, 3> runs;
  } cases[] = {{"one\ntwo\nthree", {"one\n", "two\n", "three"}},
               {"a\nb\nc\nd", {"a\n", "b\nc\n", "d"}},
               {"a\nb", {"a\n", "", "b"}},
               {"single", {"single", "", ""}}};
  for (const auto& c : cases) EXPECT_EQ(intro_runs(c.text), c.runs) << c.text;
}

TEST(AwaitingMailIntro, CharactersAreCountedAsScalars) {
  // Nine bytes for five characters: two of one byte, two of two and one of three. A prefix of 3 is
  // therefore 1 + 1 + 2 = 4 bytes, and a count beyond the end gives the whole text.
  const std::string text = "Zd\xD1\x80\xD0\xB0\xE4\xBD\xA0";  // "Zdра你"
  EXPECT_EQ(scalar_count(text), 5U);
  EXPECT_EQ(scalar_prefix_bytes(text, 0), 0U);
  EXPECT_EQ(scalar_prefix_bytes(text, 3), 4U);
  EXPECT_EQ(scalar_prefix_bytes(text, 4), 6U);
  EXPECT_EQ(scalar_prefix_bytes(text, 9), text.size());
}

TEST(CompanyMailReveal, PieceBoundariesOverTheWholeText) {
  // A boundary is the offset of a newline: the second one of a paragraph break, or the one just
  // before a list line. In the second list case the newlines at 1 and 5 each precede a list line.
  // A text has one piece more than it has boundaries.
  const struct {
    std::string_view text;
    std::vector<std::size_t> bounds;
  } cases[] = {{"one", {}},
               {"a\n\nb", {2}},
               {"a\n -b\n -c", {1, 5}},
               {"a\n\n -b", {2}},  // a paragraph break before a list line is one boundary
               {"a\n\nb\n\nc", {2, 5}}};
  for (const auto& c : cases) EXPECT_EQ(piece_boundaries(c.text), c.bounds) << c.text;
}

std::string joined(const std::vector<TextRun>& runs) {
  std::string out;
  for (const auto& run : runs) out.append(run.text);
  return out;
}

// The alpha of each character of the revealed runs.
std::vector<float> alphas(const std::vector<TextRun>& runs) {
  std::vector<float> out;
  // One entry per byte of the run, which is one per character here because the test's text is
  // ASCII.
  for (const auto& run : runs) out.insert(out.end(), run.text.size(), run.colour[3]);
  return out;
}

TEST(CompanyMailReveal, NewestPieceFadesAndLaterOnesKeepTheirPlace) {
  // Two runs as the layout gives them (a heading and a body); pieces end at 7 and 12.
  const std::vector<TextRun> runs{{"Title\n\n", {20, 20}, 0, {0, 0, 0, 1}, 0.2F},
                                  {"Body\n\nEnd", {14, 14}, 0, {0, 0, 0, 1}, 0.2F}};
  // The second newline of a break belongs to the next piece, so the pieces cover characters 0 to
  // 5, 6 to 11 and 12 to 15. The second starts on the last character of the heading run, so a run
  // has to be cut to give its parts different alphas.
  const struct {
    const char* name;
    std::vector<double> revealed;
    double now;
    std::vector<float> expected;  // per character of "Title\n\nBody\n\nEnd"
  } cases[] = {
      {"nothing revealed", {}, 10.0, std::vector<float>(16, 0.0F)},
      {"first piece at its start", {10.0}, 10.0, std::vector<float>(16, 0.0F)},
      {"first piece halfway",
       {10.0},
       10.25,
       [] {
         // 0.25 s into a fade of 0.5 s gives 1 - 0.5 cubed = 0.875, for the first piece alone.
         std::vector<float> v(16, 0.0F);
         std::fill_n(v.begin(), 6, 0.875F);
         return v;
       }()},
      {"second piece fading in the body run",
       {10.0, 11.0},
       11.25,
       [] {
         // The first piece was revealed at 10.0 and settled at 10.5, so at 11.25 it is whole while
         // the second is halfway.
         std::vector<float> v(16, 0.0F);
         std::fill_n(v.begin(), 6, 1.0F);
         std::fill(v.begin() + 6, v.begin() + 12, 0.875F);
         return v;
       }()},
      {"all revealed and settled", {10.0, 11.0, 12.0}, 20.0, std::vector<float>(16, 1.0F)},
      {"more times than pieces", {10.0, 11.0, 12.0, 13.0}, 20.0, std::vector<float>(16, 1.0F)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = reveal_runs(runs, c.revealed, c.now, 0.5);
    // Hidden pieces stay in the output with an alpha of 0; leaving them out would shift the text
    // as it is revealed.
    EXPECT_EQ(joined(out), "Title\n\nBody\n\nEnd") << "the layout never moves";
    const auto got = alphas(out);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-5) << i;
  }
}

TEST(CompanyMailReveal, AcknowledgeStripWaitsForTheLastFade) {
  const std::vector<double> three{10.0, 11.0, 12.0};
  // The last piece, revealed at 12.0, settles at 12.5, and the strip's own fade starts from there:
  // 12.75 is halfway and gives 0.875. At 12.5 itself there is no strip yet, not one at 0. Three
  // times for two pieces also give none, although reveal_runs takes surplus times as all revealed.
  const struct {
    const char* name;
    std::size_t pieces;
    std::vector<double> revealed;
    double now;
    std::optional<float> fade;
  } cases[] = {
      {"none revealed", 3, {}, 20.0, std::nullopt},
      {"one still hidden", 3, {10.0, 11.0}, 20.0, std::nullopt},
      {"last still fading", 3, three, 12.4, std::nullopt},
      {"just settled", 3, three, 12.5, std::nullopt},
      {"rising", 3, three, 12.75, 0.875F},
      {"shown", 3, three, 14.0, 1.0F},
      {"more times than pieces", 2, three, 14.0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fade = ack_fade(c.pieces, c.revealed, c.now, 0.5);
    // Stops the test when only one side has a value, so both can be read below.
    ASSERT_EQ(fade.has_value(), c.fade.has_value());
    if (fade) {
      EXPECT_NEAR(*fade, *c.fade, 1e-5);
    }
  }
}

TEST(CompanyMailReveal, BlockStandsInTheAreaAboveTheStrip) {
  // A block of 300 under an anchor of 900 leaves 600 spare: half of it, 300, is the shift, and a
  // nudge of 0.1 adds a tenth of that half for 330. One spare pixel gives 0 rather than 0.5, and a
  // block taller than the area gives 0 rather than a negative shift.
  const struct {
    float anchor, height, nudge, shift;
  } cases[] = {{900, 300, 0.0F, 300},
               {900, 300, 1.0F, 600},
               {900, 300, 0.1F, 330},
               {900, 899, 0.0F, 0},
               {900, 1000, 0.0F, 0}};
  for (const auto& c : cases) {
    EXPECT_NEAR(mail_block_shift(c.anchor, c.height, c.nudge), c.shift, 1e-3)
        << c.height << " " << c.nudge;
  }
}

TEST(CompanyFades, RampsAndFades) {
  // The arguments are the time, the start and the length. Times outside the span are clamped: 1.0
  // lies before the start at 2.0, and 3.5 past the end at 3.0.
  EXPECT_EQ(ramp_cubic_in(1.0, 2.0, 1.0), 0.0F);
  EXPECT_NEAR(ramp_cubic_in(2.5, 2.0, 1.0), 0.125F, 1e-6);
  EXPECT_EQ(ramp_cubic_in(3.0, 2.0, 1.0), 1.0F);
  EXPECT_EQ(fade_cubic_out(2.0, 2.0, 1.0), 1.0F);
  EXPECT_NEAR(fade_cubic_out(2.5, 2.0, 1.0), 0.125F, 1e-6);
  EXPECT_EQ(fade_cubic_out(3.5, 2.0, 1.0), 0.0F);
}

TEST(CompanyFades, InboxBackdropFollowsItsToggle) {
  const double half = k_inbox_fade_s / 2.0;
  // The two ends differ: an inbox just opened has a fade of 0, while one whose closing fade has
  // run its full length has none at all.
  const struct {
    const char* name;
    bool open;
    double since;  // seconds since the toggle
    std::optional<float> fade;
  } cases[] = {
      {"just opened", true, 0.0, 0.0F},
      {"opening", true, half, 0.875F},
      {"open", true, 10.0, 1.0F},
      {"just closed", false, 0.0, 1.0F},
      {"closing", false, half, 0.125F},
      {"closed", false, k_inbox_fade_s, std::nullopt},
      {"never opened", false, 1000.0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fade = inbox_fade(c.open, 5.0, 5.0 + c.since);
    ASSERT_EQ(fade.has_value(), c.fade.has_value());
    if (fade) {
      EXPECT_NEAR(*fade, *c.fade, 1e-5);
    }
  }
}

TEST(CompanyBackdrop, QualityByEffects) {
  using compute::progress::FxResolution;
  // The raw values 4 and 255 give 2 like High and Max, so the quality stays within 0 to 2.
  const struct {
    FxResolution effects;
    std::uint8_t quality;
  } cases[] = {{FxResolution::Low, 0},
               {FxResolution::Medium, 1},
               {FxResolution::High, 2},
               {FxResolution::Max, 2},
               {static_cast<FxResolution>(4), 2},
               {static_cast<FxResolution>(255), 2}};
  for (const auto& c : cases) EXPECT_EQ(backdrop_quality(c.effects), c.quality);
}

}  // namespace
}  // namespace tessarine::views::screens
