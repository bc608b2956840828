// The buttons view's rules as tables: icon scale keys and scales, hover brightening, the stage
// buttons' light, size and viewed stage, the speed indicators, the step button's look and the
// naming caret's blink.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "views/hud/button_rules.hpp"

namespace tessarine::views::hud {
namespace {

using compute::common::GlRect;
using compute::world::StageOutcome;
using Outcomes = std::vector<std::optional<StageOutcome>>;

TEST(IconScale, KeysRoundSizesAndSaturate) {
  // The rectangle's fields run left, top, right, bottom, so this one measures 0.25 by 0.2, and the
  // key holds ten-thousandths: 2500 and 2000. In float 0.9 - 0.7 falls just below 0.2, so cutting
  // off instead of rounding would give equal buttons different keys.
  const auto key = icon_scale_key({-0.5F, 0.5F, -0.25F, 0.3F}, 1920, 1080);
  EXPECT_EQ(key.width, 2500U);
  EXPECT_EQ(key.height, 2000U);
  EXPECT_EQ(key.window_width, 1920);
  // Two buttons of equal size share a key wherever they are; a new window size is a new key.
  EXPECT_EQ(key, icon_scale_key({0.1F, 0.9F, 0.35F, 0.7F}, 1920, 1080));
  EXPECT_NE(key, icon_scale_key({-0.5F, 0.5F, -0.25F, 0.3F}, 1280, 720));
  // Inverted and NaN rectangles give zero sizes rather than wrapping around.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Right minus left is -0.5 here. Converting a negative or NaN float to an unsigned integer is
  // undefined in C++, so both have to be caught before the conversion.
  EXPECT_EQ(icon_scale_key({0.5F, 0.0F, 0.0F, 0.5F}, 10, 10).width, 0U);
  EXPECT_EQ(icon_scale_key({nan, nan, nan, nan}, 10, 10).height, 0U);
}

TEST(IconScale, TheStopSquareFillsTheShorterSide) {
  // A 100 x 50 pixel button in a 1000 x 1000 window; the square measures 20 x 20 at size 24.
  const GlRect button{0.0F, 0.0F, 0.2F, -0.1F};
  const compute::common::PixelRect square{0, 0, 20, 20};
  // GL coordinates span 2 across the window, so 0.2 is 100 pixels and 0.1 is 50. The shorter side
  // decides: 50 / 20 = 2.5 times the size at which the square was measured.
  EXPECT_FLOAT_EQ(icon_scale_for(button, square, 1000, 1000), 2.5F * 24.0F);
  // Never below one pixel, NaN included.
  EXPECT_EQ(icon_scale_for({0, 0, 0, 0}, square, 1000, 1000), 1.0F);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN compares false with every number, so a plain "less than one" test would let it through.
  // This case holds the lower bound for it as well.
  EXPECT_EQ(icon_scale_for({nan, nan, nan, nan}, square, 1000, 1000), 1.0F);
}

TEST(HoverColor, BrightensWithinRangeAndKeepsAlpha) {
  const struct {
    compute::font::Rgba in;
    float factor;
    compute::font::Rgba out;
  } cases[] = {{{0.5F, 0.2F, 0.1F, 0.4F}, 1.5F, {0.75F, 0.3F, 0.15F, 0.4F}},
               {{0.8F, 0.9F, 1.0F, 1.0F}, 2.0F, {1.0F, 1.0F, 1.0F, 1.0F}},
               {{0.5F, 0.5F, 0.5F, 1.0F}, -1.0F, {0.0F, 0.0F, 0.0F, 1.0F}}};
  // The factor multiplies red, green and blue, and each result is held to 0..1: 0.8 * 2 gives 1,
  // and a negative factor gives 0. Alpha is passed on as it came.
  for (const auto& c : cases) EXPECT_EQ(hover_color(c.in, c.factor), c.out);
}

TEST(StageButtons, LightOfEachButton) {
  const auto S = StageOutcome::Success;
  const auto F = StageOutcome::Fell;
  const auto T = StageOutcome::Stopped;
  const std::optional<StageOutcome> none;
  const struct {
    const char* name;
    Outcomes normal;
    Outcomes dark;
    // An index equal to the number of normal stages means the dark button, which stands for all
    // dark stages together: with two normal stages that is index 2.
    std::size_t index;
    // The second member is the dimming. It is set for the dark button until every normal stage has
    // succeeded, and after that while its own stages are undecided. A stopped stage leaves a
    // normal button plain but turns the dark one red.
    StageButtonLight light;
  } cases[] = {
      {"a stage that fell is red", {S, F}, {}, 1, {StageLight::failed, false}},
      {"a stopped stage keeps the plain colour", {T}, {}, 0, {StageLight::other, false}},
      {"an undecided stage keeps the plain colour", {none, S}, {}, 0, {StageLight::other, false}},
      {"dark button dimmed while a normal stage is open",
       {S, none},
       {S},
       2,
       {StageLight::other, true}},
      {"dark button dimmed while a normal stage fell", {F, S}, {S}, 2, {StageLight::other, true}},
      {"dark button lit by its stages once the normal ones succeeded",
       {S, S},
       {S, F},
       2,
       {StageLight::failed, false}},
      {"dark button green when every dark stage succeeded",
       {S},
       {S, S},
       1,
       {StageLight::success, false}},
      {"dark button still dimmed while a dark stage is undecided",
       {S},
       {S, none},
       1,
       {StageLight::other, true}},
      {"dark button red when a dark stage stopped, unlike one not played",
       {S, S},
       {T, none},
       2,
       {StageLight::failed, false}},
      {"dark button red when a later dark stage stopped",
       {S},
       {S, T},
       1,
       {StageLight::failed, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stage_button_light(c.index, c.normal, c.dark), c.light);
  }
}

TEST(StageButtons, FailuresOverrideEarlierUndecidedStages) {
  const std::optional<StageOutcome> none;
  // A failure wins on either side of an undecided stage, so the search may not end at the first
  // undecided one. With no stages nothing speaks against success.
  EXPECT_EQ(stage_light(Outcomes{none, StageOutcome::Fell}), StageLight::failed);
  EXPECT_EQ(stage_light(Outcomes{StageOutcome::Fell, none}), StageLight::failed);
  EXPECT_EQ(stage_light(Outcomes{}), StageLight::success);
}

TEST(StageButtons, ViewedStageAndSize) {
  const struct {
    float camera_y;
    std::size_t buttons;
    std::size_t viewed;
  } cases[] = {{5.0F, 3, 0},   {0.0F, 3, 0},    {-14.0F, 3, 0}, {-16.0F, 3, 1},
               {-60.0F, 3, 2}, {-600.0F, 3, 2}, {-60.0F, 0, 0}};
  // The view passes from stage 0 to stage 1 between -14 and -16. Positions beyond either end stay
  // on the first or last button, and zero buttons give 0, where an unsigned count minus one would
  // wrap around.
  for (const auto& c : cases) EXPECT_EQ(viewed_stage(c.camera_y, c.buttons), c.viewed);

  const GlRect r{-0.5F, 0.5F, 0.5F, -0.5F};
  // The sides of r are 1 long, so the expected sizes are the factors themselves: the first flag
  // keeps the full size, without it the button shrinks to 0.6, or to 0.7 with the second flag set.
  EXPECT_EQ(stage_button_rect(r, true, false), r);
  const GlRect small = stage_button_rect(r, false, false);
  EXPECT_FLOAT_EQ(small.right - small.left, 0.6F);
  const GlRect hovered = stage_button_rect(r, false, true);
  EXPECT_FLOAT_EQ(hovered.top - hovered.bottom, 0.7F);
}

TEST(SpeedIndicator, GlyphsAcrossTheIndicator) {
  const GlRect area{0.0F, 1.0F, 1.0F, 0.0F};
  const auto paused = speed_indicator(0, area);
  ASSERT_EQ(paused.size(), 1U);
  EXPECT_EQ(paused[0].glyph, icon::pause);
  // A pause glyph at 65 %: half of that width, one step in from its left.
  EXPECT_NEAR(paused[0].rect.left, 0.175F + 0.1625F, 1e-6);
  EXPECT_NEAR(paused[0].rect.right - paused[0].rect.left, 0.325F, 1e-6);
  // The 65 % glyph leaves a margin of 0.35 / 2 = 0.175 on each side, so its top is at 1 - 0.175.
  EXPECT_NEAR(paused[0].rect.top, 0.825F, 1e-6);

  const auto fastest = speed_indicator(5, area);
  ASSERT_EQ(fastest.size(), 5U);
  for (const auto& glyph : fastest) {
    EXPECT_EQ(glyph.glyph, icon::speed_step);
    EXPECT_NEAR(glyph.rect.right - glyph.rect.left, 0.5F, 1e-6);
  }
  // The last glyph starts at 1 - 0.5 = 0.5, so five glyphs of half the width overlap.
  EXPECT_NEAR(fastest.front().rect.left, 0.0F, 1e-6);
  EXPECT_NEAR(fastest.back().rect.right, 1.0F, 1e-6);  // spread across the whole indicator

  const struct {
    std::uint8_t index;
    float first_left;
  } firsts[] = {{1, 0.25F}, {2, 0.125F}, {3, 0.0F}, {4, 0.0F}};
  // Apart from 0, the index is also the number of glyphs. Up to three they are centred 0.25 apart:
  // two cover 0.75, which leaves 0.125 on the left. Four at that distance would need 1.25, so they
  // have to move closer together.
  for (const auto& c : firsts) {
    const auto glyphs = speed_indicator(c.index, area);
    EXPECT_EQ(glyphs.size(), c.index);
    EXPECT_NEAR(glyphs.front().rect.left, c.first_left, 1e-6);
  }
}

TEST(StepButton, GlyphAndColour) {
  const struct {
    // A pulse comes before the other glyph rules and shows step_over in both of its rows.
    // Otherwise alt needs active for step_over, and pause appears just when run_active stands
    // alone. In each row active decides between the success and the normal colour.
    bool pulse, alt, active, run_active;
    StepLook look;
  } cases[] = {
      {false, true, true, false, {icon::step_over, StepColor::success, true}},
      {false, true, false, false, {icon::step, StepColor::normal, true}},
      {false, false, true, true, {icon::step, StepColor::success, true}},
      {false, false, false, true, {icon::pause, StepColor::normal, true}},
      {false, false, false, false, {icon::step, StepColor::normal, true}},
      {true, false, true, false, {icon::step_over, StepColor::pulse_success, false}},
      {true, true, false, true, {icon::step_over, StepColor::pulse_normal, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(step_look(c.pulse, c.alt, c.active, c.run_active), c.look);
  }
  EXPECT_TRUE(enlarged_step_glyph(icon::step));
  EXPECT_TRUE(enlarged_step_glyph(icon::step_over));
  EXPECT_FALSE(enlarged_step_glyph(icon::pause));
}

TEST(BranchSelect, NamingCaretBlinks) {
  const struct {
    double since;
    bool lit;
  } cases[] = {{0.0, true}, {0.44, true}, {0.46, false}, {0.89, false}, {0.91, true}, {1.4, false}};
  // The caret is lit for 0.45 s and dark for 0.45 s: 1.4 is 0.5 into the second period, hence
  // dark. The samples keep clear of the exact switching times.
  for (const auto& c : cases) EXPECT_EQ(naming_caret_lit(c.since), c.lit) << c.since;
}

}  // namespace
}  // namespace tessarine::views::hud
