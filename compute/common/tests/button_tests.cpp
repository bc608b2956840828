// Buttons, sliders and the speed switch's layout: inclusive edges, hovers that keep their
// start, clicks outside that leave an earlier click, the slider's widened grab and rounding.
// Test thread.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tessarine_compute_common/button.hpp"

namespace tessarine::compute::common {
namespace {

// The four numbers run left, top, right, bottom with y pointing up, so a point is inside when both
// its coordinates lie in [-0.5, 0.5].
constexpr GlRect k_rect{-0.5F, 0.5F, 0.5F, -0.5F};

TEST(Button, EdgesBelongToTheButton) {
  struct Case {
    float x;
    float y;
    bool inside;
  };
  // The left edge, the top right corner and the bottom edge count as inside; the last two points
  // miss by 0.0001, one to the right and one below.
  const std::vector<Case> cases = {{-0.5F, 0.0F, true},
                                   {0.5F, 0.5F, true},
                                   {0.0F, -0.5F, true},
                                   {0.5001F, 0.0F, false},
                                   {0.0F, -0.5001F, false}};
  for (const Case& c : cases) {
    // A fresh button for each case, because a miss leaves an earlier click in place and would hide
    // a wrong result.
    Button button{.rect = k_rect};
    EXPECT_EQ(button.click(c.x, c.y, 3), c.inside) << c.x << ", " << c.y;
    EXPECT_EQ(button.clicked.has_value(), c.inside);
    button.on_hover(c.x, c.y, 0);
    EXPECT_EQ(button.hover.has_value(), c.inside);
  }
}

TEST(Button, AHoverKeepsItsStartWhileThePointerMovesWithin) {
  Button button{.rect = k_rect};
  button.on_hover(0.1F, 0.1F, 1);
  // Copied before the next call, so the comparison covers the whole record although position and
  // third argument both change.
  const PointerRest first = *button.hover;
  button.on_hover(0.2F, -0.2F, 2);
  EXPECT_EQ(button.hover, first);
  button.on_hover(0.9F, 0.0F, 2);
  EXPECT_FALSE(button.hover.has_value());
}

TEST(Button, AClickOutsideLeavesAnEarlierClickUntaken) {
  Button button{.rect = k_rect};
  ASSERT_TRUE(button.click(0.0F, 0.0F, 4));
  const double time = button.click_time;
  EXPECT_FALSE(button.click(2.0F, 0.0F, 8));
  // An accepted click stores its third argument, so 4 and not 8 shows that the miss wrote nothing.
  EXPECT_EQ(button.clicked, 4U);
  EXPECT_EQ(button.click_time, time);
  // Taking a click consumes it: the first call reports it, the second finds none.
  EXPECT_TRUE(button.take_click());
  EXPECT_FALSE(button.take_click());
}

TEST(Button, SlidersAreNeverClicked) {
  MenuItem button = Button{.rect = k_rect};
  MenuItem slider = Slider{.rect = k_rect};
  EXPECT_TRUE(click_menu_item(button, 0.0F, 0.0F, 0));
  EXPECT_FALSE(click_menu_item(slider, 0.0F, 0.0F, 0));
}

// A track from 0 to 1 that is 0.2 high.
constexpr GlRect k_track{0.0F, 0.1F, 1.0F, -0.1F};

TEST(Slider, TheGrabReachesHalfTheHeightBeyondTheTrack) {
  Slider slider{.value = 0.5, .rect = k_track};
  // Half of the 0.2 height widens the grab by 0.1 at each end, so x may run from -0.1 to 1.1,
  // edges included.
  EXPECT_TRUE(slider.grab_at(-0.1F, 0.0F, 0));
  // The grab lies left of the track, so the value is held at the lower end, 0, instead of going
  // negative.
  EXPECT_EQ(slider.value_at(slider.grab->x), 0.0);
  EXPECT_TRUE(slider.changed);
  Slider other{.rect = k_track};
  EXPECT_FALSE(other.grab_at(-0.1001F, 0.0F, 0));
  EXPECT_FALSE(other.grab.has_value());
  EXPECT_TRUE(other.grab_at(1.1F, 0.1F, 0));
  EXPECT_EQ(other.value_at(other.grab->x), 1.0);
}

TEST(Slider, StepsRoundHalvesAwayFromZero) {
  Slider slider{.step = 0.1, .rect = k_track};
  EXPECT_NEAR(slider.value_at(0.26F), 0.3, 1e-9);
  // 0.25 / 0.1 is 2.5 steps, which rounds up to 3 and gives 0.3; 0.24 is 2.4 steps and falls to
  // 0.2.
  EXPECT_NEAR(slider.value_at(0.25F), 0.3, 1e-9);
  EXPECT_NEAR(slider.value_at(0.24F), 0.2, 1e-9);
  EXPECT_EQ(Slider{.rect = k_track}.value_at(std::numeric_limits<float>::quiet_NaN()), 0.0);
}

TEST(Slider, DragsMarkAChangeOnlyWhenTheShownValueMoves) {
  Slider slider{.value = 0.5, .rect = k_track};
  slider.drag_to(0.9F, 0.0F, 0);
  EXPECT_FALSE(slider.grab.has_value());
  ASSERT_TRUE(slider.grab_at(0.5F, 0.0F, 0));
  // The grab lands exactly where the value 0.5 is already shown, so nothing has moved yet.
  EXPECT_FALSE(slider.changed);
  slider.drag_to(0.5F, 0.05F, 0);
  EXPECT_FALSE(slider.changed);
  slider.drag_to(0.7F, 0.0F, 0);
  EXPECT_TRUE(slider.changed);
  EXPECT_EQ(slider.value, 0.5);  // the menu commits it on release
}

TEST(SpeedSwitch, LaysOutLeftwardsFromTheRightEdge) {
  SpeedSwitch speed_switch;
  speed_switch.style = {0.1F, 0.5F, 0.25F, 2.0F};
  speed_switch.size_hpad = 1.0F;
  speed_switch.icon_width_factor = 1.5F;
  // The window is twice as wide as high, so 50 pixels span 0.1 across but 0.2 down.
  speed_switch.layout(1.0F, 1.0F, 1000, 500);
  // s = 50 pixels: W = 2 × 2 × 50 / 1000 = 0.2, H = 2 × 50 / 500 = 0.2.
  EXPECT_FLOAT_EQ(speed_switch.faster.rect.right, 0.8F);
  EXPECT_FLOAT_EQ(speed_switch.faster.rect.left, 0.6F);
  EXPECT_FLOAT_EQ(speed_switch.faster.rect.top, 0.95F);
  EXPECT_FLOAT_EQ(speed_switch.faster.rect.bottom, 0.75F);
  EXPECT_FLOAT_EQ(speed_switch.slower.rect.right, 0.5F);
  EXPECT_FLOAT_EQ(speed_switch.slower.rect.left, 0.3F);
  EXPECT_FLOAT_EQ(speed_switch.icon.right, 0.2F);
  // The icon is 1.5 button widths wide: 1.5 × 0.2 = 0.3, and 0.2 - 0.3 = -0.1.
  EXPECT_FLOAT_EQ(speed_switch.icon.left, -0.1F);
}

}  // namespace
}  // namespace tessarine::compute::common
