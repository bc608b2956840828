// Whole frames of the real renderer at 1920 x 1080: with the debug flag set, the debug text sits
// green and right-aligned below the top-right corner on four lines at the snapshot's UI scale
// (and matches its goldens); without it the frame is the clear colour. Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gl_session.hpp"
#include "golden.hpp"
#include "scene_screenshot.hpp"

namespace tessarine::views {
namespace {

using gpu::test_support::gl_device;
using gpu::test_support::matches_golden;
using gpu::test_support::RgbaImage;
using gpu::test_support::whole_frame;
using test_support::scene_screenshot;
using test_support::SceneOptions;

// Where a pixel is green text: green well above red and blue.
bool green(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * image.width + x) * 4;
  return image.rgba[i + 1] > 80 && image.rgba[i + 1] > image.rgba[i] + 40 &&
         image.rgba[i + 1] > image.rgba[i + 2] + 40;
}

struct GreenText {
  std::uint32_t left = ~0U;
  std::uint32_t top = ~0U;
  std::uint32_t right = 0;  // exclusive
  std::uint32_t bottom = 0;
  std::size_t lines = 0;  // runs of rows with green, separated by rows without
};

GreenText green_text(const RgbaImage& image) {
  GreenText text;
  bool previous_row = false;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    bool row = false;
    for (std::uint32_t x = 0; x < image.width; ++x) {
      if (!green(image, x, y)) continue;
      row = true;
      text.left = std::min(text.left, x);
      text.top = std::min(text.top, y);
      text.right = std::max(text.right, x + 1);
      text.bottom = std::max(text.bottom, y + 1);
    }
    if (row && !previous_row) ++text.lines;
    previous_row = row;
  }
  return text;
}

// A frame without the scenery and the floor, which would lie behind the text.
SceneOptions bare_scene() {
  SceneOptions options;
  options.parts = test_support::world_only_parts();
  options.parts[Slot::Background] = nullptr;
  options.parts[Slot::Foreground] = nullptr;
  options.parts[Slot::Tiles] = nullptr;
  options.parts[Slot::Menu] = nullptr;  // the menu button draws on every screen
  return options;
}

SceneOptions debug_scene(float ui_scale) {
  SceneOptions options = bare_scene();
  options.adjust = [ui_scale](compute::State& state) {
    state.show_debug = true;
    state.ui_scale = ui_scale;
  };
  return options;
}

TEST(GlScene, TheDebugTextSitsRightAlignedBelowTheTopRightCorner) {
  const struct {
    float ui_scale;
    std::uint32_t right;  // 1920 - 5 s
    std::uint32_t top;    // 80 s
  } cases[] = {{1.0F, 1915, 80}, {2.0F, 1910, 160}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ui_scale);
    const RgbaImage image = scene_screenshot(gl_device(), debug_scene(c.ui_scale));
    const GreenText text = green_text(image);
    EXPECT_EQ(text.lines, 4U);  // fps, cps, vendor, renderer; the empty line has no ink
    EXPECT_LE(text.right, c.right + 1);
    EXPECT_GE(text.right + 3, c.right);
    EXPECT_GE(text.top + 1, c.top);
    EXPECT_LE(text.top, c.top + 8 * static_cast<std::uint32_t>(c.ui_scale));
    EXPECT_GE(text.left, 1920U - 640U);
  }
}

TEST(GlScene, TheDebugTextMatchesItsGolden) {
  const RgbaImage image = scene_screenshot(gl_device(), debug_scene(1.0F));
  // The frame, and the text's four lines at full resolution.
  EXPECT_TRUE(matches_golden(image, "scene_debug_text",
                             {whole_frame({.channel = 2, .outliers = 0}),
                              {"text", {1280, 72, 640, 96}, 1, {.channel = 2, .outliers = 0}}}));
}

TEST(GlScene, WithoutTheDebugFlagTheFrameIsTheClearColour) {
  const RgbaImage image = scene_screenshot(gl_device(), bare_scene());
  const std::vector<std::uint8_t> first(image.rgba.begin(), image.rgba.begin() + 4);
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    ASSERT_TRUE(
        std::equal(first.begin(), first.end(), image.rgba.begin() + static_cast<std::ptrdiff_t>(i)))
        << "pixel " << i / 4;
  }
}

}  // namespace
}  // namespace tessarine::views
