// Button sizes from style sections: numbers of every form, missing or mistyped keys that keep
// the caller's values, and the UI scale acting on the paddings. Test thread.
#include <gtest/gtest.h>

#include "style/button_style.hpp"

namespace tessarine::compute::style {
namespace {

// Feeds short YAML texts to the style readers and checks which fields change. The readers write
// into a style the caller already holds, so a missing or mistyped key shows as an old value that
// survives. This helper reports a text that fails to parse and goes on with a null value.
YamlValue yaml(std::string_view text) {
  auto parsed = parse_yaml(text);
  EXPECT_TRUE(parsed) << text;
  return parsed ? std::move(*parsed) : YamlValue{};
}

TEST(ButtonStyleReader, ReadsEveryNumberFormAndKeepsWhatIsMissing) {
  common::ButtonStyle style{1.0F, 2.0F, 3.0F, 7.0F};
  read_button_style(style, yaml("size: 1\nsize_hpad: -2\nsize_vpad: 0.5"), 1.0F);
  EXPECT_EQ(style, (common::ButtonStyle{1.0F, -2.0F, 0.5F, 7.0F}));
  // The same style goes through three reads: "big" is no number, so size stays 1 from the first,
  // and the list after it changes nothing.
  read_button_style(style, yaml("size: big\naspect: 3.4"), 1.0F);
  EXPECT_EQ(style, (common::ButtonStyle{1.0F, -2.0F, 0.5F, 3.4F}));
  read_button_style(style, yaml("[1, 2]"), 1.0F);
  EXPECT_EQ(style, (common::ButtonStyle{1.0F, -2.0F, 0.5F, 3.4F}));
}

TEST(ButtonStyleReader, TheUiScaleActsOnSizeAndPaddingsButNotTheAspect) {
  common::ButtonStyle style;
  read_button_style(style, yaml("size: 0.1\nsize_hpad: 0.2\nsize_vpad: 0.2\naspect: 2"), 1.5F);
  EXPECT_FLOAT_EQ(style.size, 0.15F);
  EXPECT_FLOAT_EQ(style.size_hpad, 0.3F);
  EXPECT_FLOAT_EQ(style.aspect, 2.0F);
  // The layout multiplies the scaled padding by the scaled size: the scale acts twice.
  const common::ButtonExtent extent = common::button_extent(style, 1000, 1000);
  // The size 0.15 gives 150 of 1000 and the width 0.6, so the product is 0.18. At scale 1 it would
  // be 0.2 × 0.4 = 0.08, smaller by 1.5 squared.
  EXPECT_FLOAT_EQ(style.size_hpad * extent.width, 0.3F * 2.0F * 2.0F * 150.0F / 1000.0F);
}

TEST(ButtonStyleReader, TheSpeedSwitchScalesOnlyItsButtons) {
  common::SpeedSwitch speed_switch;
  read_speed_switch(speed_switch,
                    yaml("speed_switch:\n  size_hpad: 0.2\n  icon_width_factor: 1.9\n  button:\n"
                         "    size: 0.025\n    size_vpad: 0.1\n"),
                    2.0F);
  EXPECT_FLOAT_EQ(speed_switch.style.size, 0.05F);
  EXPECT_FLOAT_EQ(speed_switch.style.size_vpad, 0.2F);
  // Lies outside the button section, so it stays 0.2 while the button's 0.1 doubles.
  EXPECT_FLOAT_EQ(speed_switch.size_hpad, 0.2F);
  EXPECT_FLOAT_EQ(speed_switch.icon_width_factor, 1.9F);
}

TEST(ButtonStyleReader, TheCreditsDurationDefaultsToTwoSeconds) {
  EXPECT_EQ(overlay_style(yaml("credits:\n  duration_s: 80.0")), 80.0);
  EXPECT_EQ(overlay_style(yaml("credits:\n  duration_s: 12")), 12.0);
  EXPECT_EQ(overlay_style(yaml("credits:\n  duration_s: long")), 2.0);
  EXPECT_EQ(overlay_style(yaml("other: 1")), 2.0);
  EXPECT_EQ(overlay_style(yaml("credits:\n  duration_s: 0")), 2.0)
      << "the credits would stop at once";
  EXPECT_EQ(overlay_style(yaml("credits:\n  duration_s: -5")), 2.0);
  // NaN is not above zero either, so it gets the default too.
  EXPECT_EQ(overlay_style(yaml("credits:\n  duration_s: .nan")), 2.0);
}

}  // namespace
}  // namespace tessarine::compute::style
