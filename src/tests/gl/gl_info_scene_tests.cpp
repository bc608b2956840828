// Whole frames of the real renderer at 1920 x 1080 with the information panel: the first
// level's opening notice while it scans, half decoded and fully revealed, and the Code Reference
// opened at the robot's left turn for a world where the first two levels are solved. Each is
// matched against its golden and probed where the picture must show something. Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gl_pixels.hpp"
#include "gl_session.hpp"
#include "golden.hpp"
#include "scene_screenshot.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/reference/unlock_panel.hpp"

namespace tessarine::views::info_scene {
namespace {

using gpu::test_support::gl_device;
using gpu::test_support::matches_golden;
using gpu::test_support::RgbaImage;
using gpu::test_support::stored;
using test_support::scene_screenshot;
using test_support::SceneOptions;

// At most 0.5% of the pixels may be off by more than 16 of 255.
constexpr int k_tolerance = 16;
constexpr std::size_t k_outliers = 1920 * 1080 / 200;
constexpr double k_now = 10.0;

std::string golden(const std::string& name) {
  return std::string(TESSARINE_GOLDEN_DIR) + "/" + name + ".png";
}

// A pixel box: columns x0 .. x1, rows y0 .. y1 from the top, ends excluded.
struct PixelBox {
  std::uint32_t x0, y0, x1, y1;
};

// How many pixels of `box` lie within `tolerance` of `colour` in every colour channel.
std::size_t pixels_near(const RgbaImage& image, const PixelBox& box,
                        std::array<std::uint8_t, 4> colour, int tolerance) {
  std::size_t count = 0;
  for (std::uint32_t y = box.y0; y < std::min(box.y1, image.height); ++y) {
    for (std::uint32_t x = box.x0; x < std::min(box.x1, image.width); ++x) {
      const std::size_t i = (std::size_t{y} * image.width + x) * 4;
      bool near = true;
      for (std::size_t c = 0; c < 3; ++c) {
        near = near && std::abs(int{image.rgba[i + c]} - int{colour[c]}) <= tolerance;
      }
      count += near ? 1 : 0;
    }
  }
  return count;
}

// How many pixels of `box` are brighter than `level` in every colour channel.
std::size_t bright_pixels(const RgbaImage& image, const PixelBox& box, int level) {
  std::size_t count = 0;
  for (std::uint32_t y = box.y0; y < std::min(box.y1, image.height); ++y) {
    for (std::uint32_t x = box.x0; x < std::min(box.x1, image.width); ++x) {
      const std::size_t i = (std::size_t{y} * image.width + x) * 4;
      count += (image.rgba[i] > level && image.rgba[i + 1] > level && image.rgba[i + 2] > level);
    }
  }
  return count;
}

// The band of the opening notice's last paragraph at 1920 x 1080.
constexpr PixelBox k_last_paragraph{440, 770, 1450, 800};

// The first level's opening notice shown `since_scan_end` seconds after its scan ended (a
// negative value: still scanning).
SceneOptions opening_notice(double since_scan_end) {
  SceneOptions options;
  options.level = "9ea0";
  options.time = k_now;
  options.adjust = [since_scan_end](compute::State& state) {
    state.apply_style();
    const compute::world::Level& level = state.world.current();
    const double shown_at = k_now - since_scan_end - state.style.unlock_scanning_duration;
    state.info_panel->set_scan_progress(level.pre_scan_unlocks, 0, false,
                                        level.pre_scan_unlocks->size(), state.width, state.height,
                                        state.ui_scale, 0, shown_at);
  };
  return options;
}

// The button's rectangle in pixels.
PixelBox button_box(const compute::State& state) {
  const auto& rect = state.info_panel->button().rect;
  const auto w = static_cast<float>(state.width);
  const auto h = static_cast<float>(state.height);
  return {static_cast<std::uint32_t>((rect.left + 1.0F) * w / 2.0F),
          static_cast<std::uint32_t>((1.0F - rect.top) * h / 2.0F),
          static_cast<std::uint32_t>((rect.right + 1.0F) * w / 2.0F) + 1,
          static_cast<std::uint32_t>((1.0F - rect.bottom) * h / 2.0F) + 1};
}

std::array<std::uint8_t, 4> stored_style(const compute::style::StyleColor& c) {
  return stored(c.red, c.green, c.blue, 1.0F);
}

TEST(GlInfoScene, TheOpeningNoticeScans) {
  const SceneOptions options = opening_notice(-0.5);
  const compute::State state = test_support::scene_state(options);
  ASSERT_TRUE(state.info_panel->reading());
  const RgbaImage image = scene_screenshot(gl_device(), options);
  EXPECT_TRUE(matches_golden(image, golden("scene_notice_scanning"), k_tolerance, k_outliers));
  // The panel alone: the scanning text stands in the window's middle band; the notice's body is
  // not drawn yet.
  SceneOptions alone = options;
  alone.parts = RendererParts{};
  alone.parts.info = game_renderer_parts().info;
  const RgbaImage panel = scene_screenshot(gl_device(), alone);
  EXPECT_GT(bright_pixels(panel, {760, 500, 1160, 580}, 120), 50U);
  EXPECT_EQ(bright_pixels(panel, {0, 0, 1920, 440}, 120), 0U);
  EXPECT_EQ(bright_pixels(panel, {0, 640, 1920, 1080}, 120), 0U);
}

TEST(GlInfoScene, TheOpeningNoticeHalfDecodedShowsCodedCharacters) {
  const SceneOptions options = opening_notice(0.6);
  const compute::State state = test_support::scene_state(options);
  const RgbaImage image = scene_screenshot(gl_device(), options);
  EXPECT_TRUE(matches_golden(image, golden("scene_notice_half"), k_tolerance, k_outliers));
  // The last paragraph is still wholly coded: dim coded characters, no plain white text.
  EXPECT_GT(bright_pixels(image, k_last_paragraph, 80), 20U);
  EXPECT_EQ(bright_pixels(image, k_last_paragraph, 200), 0U);
  EXPECT_GT(pixels_near(image, button_box(state), stored_style(state.style.button_disabled), 10),
            4U)
      << "the check mark waits";
}

TEST(GlInfoScene, TheOpeningNoticeRevealedTurnsTheCheckMarkGreen) {
  const SceneOptions options = opening_notice(60.0);
  const compute::State state = test_support::scene_state(options);
  const RgbaImage image = scene_screenshot(gl_device(), options);
  EXPECT_TRUE(matches_golden(image, golden("scene_notice_revealed"), k_tolerance, k_outliers));
  EXPECT_GT(pixels_near(image, button_box(state), stored_style(state.style.button_success), 10),
            4U);
  EXPECT_GT(bright_pixels(image, k_last_paragraph, 200), 100U) << "the last paragraph reads";
}

TEST(GlInfoScene, TheCodeReferenceOpensAtTheLeftTurn) {
  SceneOptions options;
  options.level = "9ea0";
  options.adjust = [](compute::State& state) {
    for (compute::world::Level& level : state.world.levels) {
      if (level.id.view() != "9ea0" && level.id.view() != "24ee") continue;
      level.succeeded = true;
      level.pre_scans_read = level.pre_scan_unlocks->size();
      level.scans_read = level.unlocks->size();
    }
    state.apply_style();
    state.rebuild_reference();
    state.reference->toggle(compute::reference::ReferenceTab::CodeReference);
    state.reference->open_at("robo_left()");
  };
  const compute::State state = test_support::scene_state(options);
  ASSERT_TRUE(state.reference->sections().contains("robo_left()"));
  ASSERT_GT(state.reference->reference_page().scroll, 0);
  const RgbaImage image = scene_screenshot(gl_device(), options);
  EXPECT_TRUE(matches_golden(image, golden("scene_reference_robo_left"), k_tolerance, k_outliers));
  // The scroll thumb at the right edge, in the scaffold's thumb colour.
  EXPECT_GT(pixels_near(image, {1914, 0, 1918, 1080},
                        stored_style(state.style.scaffold_reference_scroll), 10),
            10U);
  // A code block's border somewhere in the pane.
  EXPECT_GT(pixels_near(image, {960, 0, 1910, 1080},
                        stored_style(state.style.code_block_border_color), 6),
            20U);
}

}  // namespace
}  // namespace tessarine::views::info_scene
