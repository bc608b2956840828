// The start-up splash's timing and place: its clock begins with the first frame that draws it,
// however late after the compute side began counting, and runs the splash's whole time from
// there; the picture fades in from that frame, stays up for the splash's time and fades out as
// the black cover lifts; a skip ends it early; and it sits centred at its own size in pixels.
// Frames are fed at chosen times, never the machine's clock. Test thread.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "views/splash_view.hpp"

namespace tessarine::views {
namespace {

constexpr double k_fade = 0.5;    // splash_fade_s
constexpr double k_length = 5.0;  // splash_s

TEST(SplashView, CoverAndPictureFadeAtTheirTimes) {
  const SplashTimes times{95.0, 100.5};  // five seconds up, then half a second to lift the cover
  const struct {
    double now;
    float cover;
    float picture;
  } cases[] = {
      {94.0, 1.0F, 0.0F},                            // before the splash: covered, no picture
      {95.0, 1.0F, 0.0F},                            // the fade-in starts with the splash
      {95.25, 1.0F, 0.875F},                         // halfway through it (cubic out)
      {95.5, 1.0F, 1.0F},                            // fully in
      {97.0, 1.0F, 1.0F},       {99.9, 1.0F, 1.0F},  // up for the splash's whole time
      {100.0, 1.0F, 1.0F},                           // the fade-out and the cover's lift start
      {100.25, 0.875F, 0.125F},                      // halfway (cover cubic in, picture cubic out)
      {100.5, 0.0F, 0.0F},                           // both gone at the end
      {101.0, 0.0F, 0.0F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    EXPECT_NEAR(splash_cover_alpha(c.now, times.end, k_fade), c.cover, 1e-6);
    EXPECT_NEAR(splash_picture_alpha(c.now, times, k_fade), c.picture, 1e-6);
  }
}

// What frames at 60 a second, the first at `first`, showed of a splash the compute side began
// at `began` (its end asked for until that end, then not asked for any more).
struct Shown {
  std::optional<double> first;  // the first frame that drew the splash
  std::optional<double> first_up;
  std::optional<double> last_up;
  bool gap = false;  // a frame between the first and the last with the picture showed none
  std::optional<double> over;  // the first frame that drew no splash after it had begun
};

Shown frames_of(double began, double first, double skip_at = -1.0) {
  SplashClock clock;
  Shown shown;
  std::optional<double> asked = began + k_length;
  bool was_up = false;
  for (int n = 0; n < 60 * 12; ++n) {
    const double now = first + n / 60.0;
    if (skip_at >= 0.0 && now >= skip_at && asked && *asked > skip_at + k_fade) {
      asked = skip_at + k_fade;  // as a press during the splash asks for
    }
    // The compute side stops asking once its own count is over.
    const std::optional<double> asking = asked && now <= *asked ? asked : std::nullopt;
    const std::optional<SplashTimes> times = clock.at(now, asking, k_length, k_fade);
    if (!times) {
      if (shown.first && !shown.over) shown.over = now;
      continue;
    }
    if (!shown.first) shown.first = now;
    const bool up = splash_picture_alpha(now, *times, k_fade) > 0.0F;
    if (up) {
      if (!shown.first_up) shown.first_up = now;
      if (!was_up && shown.last_up) shown.gap = true;
      shown.last_up = now;
    }
    was_up = up;
    EXPECT_EQ(clock.showing(now), true);
  }
  return shown;
}

TEST(SplashClock, ThePictureIsUpForTheSplashsWholeTimeFromTheFirstFrameThatDrawsIt) {
  const struct {
    const char* name;
    double late;  // how long after the compute side began the first frame came
  } cases[] = {
      {"at once", 0.0},
      {"a frame late", 1.0 / 60.0},
      {"late as on a loaded machine", 0.3},
      {"later than the picture's fade-in", 0.8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Shown shown = frames_of(10.0, 10.0 + c.late);
    ASSERT_TRUE(shown.first && shown.first_up && shown.last_up && shown.over);
    EXPECT_EQ(*shown.first, 10.0 + c.late) << "the splash begins with the first frame";
    EXPECT_NEAR(*shown.first_up - *shown.first, 1.0 / 60.0, 1e-9)
        << "its picture comes in from that frame, at the start of its fade-in";
    EXPECT_GE(*shown.last_up - *shown.first, k_length) << "up for its whole time";
    EXPECT_FALSE(shown.gap);
    EXPECT_GE(*shown.over - *shown.first, k_length + k_fade) << "and the cover lifts after it";
    EXPECT_LT(*shown.over - *shown.first, k_length + k_fade + 1.0 / 30.0);
  }
}

TEST(SplashClock, ASkipEndsItAFadeLater) {
  const Shown shown = frames_of(10.0, 10.1, 12.0);
  ASSERT_TRUE(shown.first && shown.over);
  EXPECT_GE(*shown.over, 12.0 + k_fade);
  EXPECT_LT(*shown.over, 12.0 + k_fade + 1.0 / 30.0);
}

TEST(SplashClock, WhileHeldThePictureStaysUpAndFadesOutAfter) {
  SplashClock clock;
  ASSERT_TRUE(clock.at(10.0, 15.0, k_length, k_fade));
  // The start's pictures still load when the splash's time is over: it holds.
  const auto held = clock.at(20.0, std::nullopt, k_length, k_fade, SplashHold::yes);
  ASSERT_TRUE(held);
  EXPECT_EQ(splash_picture_alpha(20.0, *held, k_fade), 1.0F);
  EXPECT_TRUE(clock.showing(20.4));
  // Once they are there it fades out over a fade.
  const auto after = clock.at(20.25, std::nullopt, k_length, k_fade);
  ASSERT_TRUE(after);
  EXPECT_NEAR(splash_picture_alpha(20.25, *after, k_fade), 0.125F, 1e-6);
  EXPECT_FALSE(clock.at(20.5, std::nullopt, k_length, k_fade));
}

TEST(SplashClock, NoSplashAskedForShowsNone) {
  SplashClock clock;
  EXPECT_FALSE(clock.at(1.0, std::nullopt, k_length, k_fade));
  EXPECT_FALSE(clock.showing(1.0));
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
