// The title layer's rules: its fade after the title closes, the logo banner's place in wide and
// narrow windows, hover colours and the current slot's underline.
#include <gtest/gtest.h>

#include "tessarine_compute_common/easing.hpp"
#include "views/screens/profile_view.hpp"

namespace tessarine::views::screens {
namespace {

TEST(ProfileFade, OpaqueWhileOpenThenEasesOut) {
  EXPECT_EQ(title_fade(true, 100.0, 10.0, 0.5), 1.0F);
  EXPECT_EQ(title_fade(false, 9.0, 10.0, 0.5), 1.0F);
  EXPECT_NEAR(*title_fade(false, 10.25, 10.0, 0.5),
              compute::common::ease_cubic_out(0.25, 1.0, -1.0, 0.5), 1e-6);
  EXPECT_EQ(title_fade(false, 10.5, 10.0, 0.5), 0.0F);
  EXPECT_EQ(title_fade(false, 10.51, 10.0, 0.5), std::nullopt);
}

TEST(ProfileLogo, CentredBelowTheTopAndShrunkInNarrowWindows) {
  // 1920 x 1080, UI scale 1: 0.2 of 1080 = 216 px tall, 1709 px wide, 54 px below the top.
  const compute::common::GlRect wide = logo_rect(1920.0F, 1080.0F, 1.0F, 0.2F, 0.05F);
  const float width = 216.0F * k_logo_aspect;
  EXPECT_NEAR(wide.left, -width / 1920.0F, 1e-5F);
  EXPECT_NEAR(wide.right, width / 1920.0F, 1e-5F);
  EXPECT_NEAR(wide.top, 1.0F - 2.0F * 54.0F / 1080.0F, 1e-6F);
  EXPECT_NEAR(wide.bottom, 1.0F - 2.0F * (216.0F + 54.0F) / 1080.0F, 1e-6F);
  // 1000 x 1080: narrower than the banner, which takes the whole width at its own aspect.
  const compute::common::GlRect narrow = logo_rect(1000.0F, 1080.0F, 1.0F, 0.3F, 0.0F);
  EXPECT_FLOAT_EQ(narrow.left, -1.0F);
  EXPECT_FLOAT_EQ(narrow.right, 1.0F);
  EXPECT_NEAR(narrow.bottom, 1.0F - 2.0F * (1000.0F / k_logo_aspect) / 1080.0F, 1e-5F);
}

TEST(ProfileColours, HoverBrightensAndTheFadeScalesAlpha) {
  const compute::style::StyleColor grey{0.2F, 0.2F, 0.2F, 1.0F, 0.0F};
  const compute::common::Rgba lit = title_hover_colour(grey, true, 1.8F, 0.5F);
  EXPECT_NEAR(lit[0], 0.36F, 1e-6F);
  EXPECT_FLOAT_EQ(lit[3], 0.5F);
  EXPECT_FLOAT_EQ(title_hover_colour(grey, false, 1.8F, 1.0F)[0], 0.2F);
  const compute::style::StyleColor light{0.7F, 0.9F, 1.0F, 1.0F, 0.0F};
  EXPECT_EQ(title_hover_colour(light, true, 1.8F, 1.0F)[1], 1.0F);
}

TEST(ProfileUnderline, IsAtLeastOnePixel) {
  EXPECT_EQ(underline_thickness(1080.0F, 0.003F), 3.0F);
  EXPECT_EQ(underline_thickness(1080.0F, 0.0001F), 1.0F);
  EXPECT_EQ(underline_thickness(1080.0F, 0.0F), 1.0F);
}

}  // namespace
}  // namespace tessarine::views::screens
