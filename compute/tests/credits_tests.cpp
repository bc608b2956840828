// The credits: the built text, its split after the role lines, the roll's fades and scroll,
// and the roll's length on the game state.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "tessarine_compute/credits/credits.hpp"
#include "tessarine_compute/state.hpp"

namespace tessarine::compute::credits {
namespace {

// The list is split at line breaks, each name is trimmed, blank lines are dropped and the rest
// joined with ", ". So "Ann\nBo\r\nCy\n" gives "Ann, Bo, Cy", with neither the carriage return nor
// the final line feed leaving a trace. Every occurrence of the placeholder is replaced, and an
// empty list leaves nothing in its place.
TEST(CreditsText, TranslatorsAreJoinedIntoThePlaceholder) {
  const struct {
    std::string_view template_text;
    std::string_view translators;
    std::string expected;
  } cases[] = {
      {"A\n$translation_credits\nB", "Ann\nBo\r\nCy\n", "A\nAnn, Bo, Cy\nB"},
      {"$translation_credits", "  \n Ann \n", "Ann"},
      {"x $translation_credits y $translation_credits", "Ann", "x Ann y Ann"},
      {"no placeholder", "Ann", "no placeholder"},
      {"[$translation_credits]", "", "[]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(build_credits_text(c.template_text, c.translators), c.expected) << c.template_text;
  }
}

TEST(CreditsText, TheGamesTextSplitsAfterItsFourRoleLines) {
  const std::string_view text = credits_text();
  EXPECT_EQ(std::ranges::count(text, ':'), 4);
  EXPECT_EQ(text.find(k_translation_placeholder), std::string_view::npos);
  EXPECT_NE(text.find("Translations\n"), std::string_view::npos);
  const CreditsParts parts = split_credits(text);
  EXPECT_EQ(std::ranges::count(parts.roles, ':'), 4);
  EXPECT_TRUE(parts.rest.starts_with('\n'));
  EXPECT_EQ(std::ranges::count(parts.rest, ':'), 0);
  // The two parts must join back into the exact text, so the line feed at the cut stays at the
  // front of the rest.
  EXPECT_EQ(std::string(parts.roles) + std::string(parts.rest), text);
  EXPECT_TRUE(parts.roles.starts_with("Game design & programming: "));
  EXPECT_TRUE(parts.roles.ends_with("Writing: the Tessarine contributors"));
  // The translator list reads as one line of names separated by ", ".
  const std::size_t names = text.find("Translations\n") + 13;
  // 13 is the length of "Translations\n". If no line feed followed, the huge count would be cut to
  // the end of the text by substr.
  const std::string_view line = text.substr(names, text.find('\n', names) - names);
  EXPECT_FALSE(line.ends_with(", "));
  // Nine commas stand for ten names, as long as no name contains a comma itself.
  EXPECT_EQ(std::ranges::count(line, ','), 9);
  EXPECT_FALSE(maker_line().empty());
  EXPECT_EQ(maker_line().find('\n'), std::string_view::npos);
}

// The cut falls just before the line feed, so a carriage return ahead of it stays with the roles.
TEST(CreditsText, SplitTakesTheLineFeedAfterTheLastColon) {
  EXPECT_EQ(split_credits("a: b\nc: d\r\n\nrest"), (CreditsParts{"a: b\nc: d\r", "\n\nrest"}));
}

// The fades follow 1 - (1 - t)³: halfway through, 0.875 is reached. The maker line fades in from
// 1.0 to 1.5, then gives way to the text between 7.75 and 8.25, so at 8.0 they stand at 0.125 and
// 0.875. A negative time counts as not started.
TEST(CreditsTiming, FadesAtTheDocumentsTimes) {
  const CreditsTimes times;
  const struct {
    double elapsed;
    double backdrop, maker, text;
  } cases[] = {
      {0.0, 0.0, 0.0, 0.0},    {0.5, 0.875, 0.0, 0.0},   {1.0, 1.0, 0.0, 0.0},
      {1.25, 1.0, 0.875, 0.0}, {1.5, 1.0, 1.0, 0.0},     {7.75, 1.0, 1.0, 0.0},
      {7.7499, 1.0, 1.0, 0.0}, {8.0, 1.0, 0.125, 0.875}, {8.25, 1.0, 0.0, 1.0},
      {40.0, 1.0, 0.0, 1.0},   {80.0, 1.0, 0.0, 1.0},    {-1.0, 0.0, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(backdrop_alpha(c.elapsed, times), c.backdrop, 1e-12) << c.elapsed;
    EXPECT_NEAR(maker_alpha(c.elapsed, times), c.maker, 1e-12) << c.elapsed;
    EXPECT_NEAR(text_alpha(c.elapsed, times), c.text, 1e-12) << c.elapsed;
  }
  EXPECT_EQ(fade_out_alpha(0.0, times), 1.0);
  EXPECT_NEAR(fade_out_alpha(0.5, times), 0.125, 1e-12);
  EXPECT_EQ(fade_out_alpha(1.0, times), 0.0);
}

TEST(CreditsTiming, TheStyleDocumentGivesTheDefaultTimes) {
  State state = State::create(1920, 1080, Fullscreen::no);
  state.apply_style();
  const CreditsTimes times = credits_times(state.style);
  EXPECT_DOUBLE_EQ(times.text_fade_s, 0.5);
  EXPECT_DOUBLE_EQ(times.background_s, 1.0);
  EXPECT_DOUBLE_EQ(times.main_start_s, 8.25);
  EXPECT_NEAR(backdrop_alpha(0.5, times), 0.875, 1e-6);
  // The text starts fading in at 8.25 - 0.5 = 7.75, so at 7.7 it is still exactly 0.
  EXPECT_EQ(text_alpha(7.7, times), 0.0);
  EXPECT_EQ(text_alpha(8.25, times), 1.0);
}

// The offset is progress × (text height + half the screen height), rounded down: 0.3333 × (3000 +
// 540) = 1179.88 gives 1179.
TEST(CreditsTiming, ScrollGrowsInWholePixels) {
  EXPECT_EQ(scroll_offset(0.0, 3000.0F, 1080.0F), 0.0F);
  EXPECT_EQ(scroll_offset(0.5, 3000.0F, 1080.0F), 1770.0F);
  EXPECT_EQ(scroll_offset(0.3333, 3000.0F, 1080.0F), 1179.0F);
  EXPECT_EQ(scroll_offset(1.0, 3001.0F, 1080.0F), 3541.0F);
}

// Applying the style sets only the length; the time left stays 0 until start_credits fills it.
TEST(CreditsState, DurationComesFromTheStyleDocument) {
  State state = State::create(1920, 1080, Fullscreen::no);
  state.apply_style();
  EXPECT_EQ(state.credits_duration, 80.0);
  EXPECT_EQ(state.credits_left, 0.0);
  state.start_credits();
  EXPECT_EQ(state.credits_left, 80.0);
}

}  // namespace
}  // namespace tessarine::compute::credits
