// The display check of the game's start: any named display, or a video driver chosen on purpose,
// lets the game start; none at all gets the line that says how to get one. Test thread.
#include <gtest/gtest.h>

#include "window/display_check.hpp"

namespace tessarine::window {
namespace {

TEST(DisplayCheck, OnlyNoDisplayAndNoChosenDriverStopsTheStart) {
  const struct {
    const char* name;
    const char* display;
    const char* wayland;
    const char* driver;
    bool stops;
  } cases[] = {
      {"nothing set", nullptr, nullptr, nullptr, true},
      {"all empty", "", "", "", true},
      {"an X display", ":0", nullptr, nullptr, false},
      {"a Wayland display", nullptr, "wayland-0", nullptr, false},
      {"a driver chosen on purpose", nullptr, nullptr, "offscreen", false},
      {"an empty display beside a driver", "", nullptr, "x11", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto message = missing_display_message(c.display, c.wayland, c.driver);
    ASSERT_EQ(message.has_value(), c.stops);
    if (message) {
      EXPECT_TRUE(message->starts_with("No display found")) << *message;
      EXPECT_NE(message->find("DISPLAY=:0"), std::string::npos) << "says how to get one";
    }
  }
}

}  // namespace
}  // namespace tessarine::window
