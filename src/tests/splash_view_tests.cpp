// The start-up splash's timing and place: the black cover lifts over the last fade, the picture
// fades in 0.15 s after the splash began and out two fades before its end, and it sits centred
// at its own size in pixels. Test thread.
#include <gtest/gtest.h>

#include "views/splash_view.hpp"

namespace tessarine::views {
namespace {

constexpr double k_end = 100.0;   // the snapshot's splash end time
constexpr double k_fade = 0.5;    // splash_fade_s
constexpr double k_length = 5.0;  // splash_s

TEST(SplashView, CoverAndPictureFadeAtTheirTimes) {
  const struct {
    double now;
    float cover;
    float picture;
  } cases[] = {
      {94.0, 1.0F, 0.0F},                         // before the splash: covered, no picture
      {95.15, 1.0F, 0.0F},                        // the fade-in starts
      {95.4, 1.0F, 0.875F},                       // halfway through it (cubic out)
      {95.65, 1.0F, 1.0F},                        // fully in
      {97.0, 1.0F, 1.0F},    {99.0, 1.0F, 1.0F},  // the fade-out starts two fades before the end
      {99.25, 1.0F, 0.125F},                      // halfway through it (cubic out)
      {99.5, 1.0F, 0.0F},                         // the picture is gone; the cover starts to lift
      {99.75, 0.875F, 0.0F},                      // halfway (cubic in)
      {100.0, 0.0F, 0.0F},                        // lifted at the end
      {101.0, 0.0F, 0.0F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    EXPECT_NEAR(splash_cover_alpha(c.now, k_end, k_fade), c.cover, 1e-6);
    EXPECT_NEAR(splash_picture_alpha(c.now, k_end, k_fade, k_length), c.picture, 1e-6);
  }
}

TEST(SplashView, ThePictureSitsCentredAtItsOwnSize) {
  const auto rect = splash_rect(398, 318, 1920.0F, 1080.0F);
  EXPECT_FLOAT_EQ(rect.left, -398.0F / 1920.0F);
  EXPECT_FLOAT_EQ(rect.top, 318.0F / 1080.0F);
  EXPECT_FLOAT_EQ(rect.right, 398.0F / 1920.0F);
  EXPECT_FLOAT_EQ(rect.bottom, -318.0F / 1080.0F);
  // In pixels: 398 wide and 318 high, centred.
  EXPECT_FLOAT_EQ((rect.right - rect.left) * 0.5F * 1920.0F, 398.0F);
  EXPECT_FLOAT_EQ((rect.top - rect.bottom) * 0.5F * 1080.0F, 318.0F);
}

}  // namespace
}  // namespace tessarine::views
