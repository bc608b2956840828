// Frames of the real renderer at 1920 x 1080 with the information panel: the first level's
// opening notice while it scans, half decoded and fully revealed, and the Code Reference opened
// at the robot's left turn for a world where the first two levels are solved. Each is matched
// against its goldens (the whole frame shrunk, the panel's text at full or half resolution) and
// probed where the picture must show something. The snow is off: flakes would cross the text.
// The Message Archive and a German page are drawn smaller, by the panel and the world's components
// alone, and only probed. Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gl_pixels.hpp"
#include "gl_session.hpp"
#include "golden.hpp"
#include "scene_screenshot.hpp"
#include "tessarine_compute/progress/display_settings.hpp"
#include "tessarine_compute/reference/demo_scene.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/reference/unlock_panel.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_translation/language.hpp"
#include "views/screens/demo_block.hpp"

namespace tessarine::views::info_scene {
namespace {

using gpu::test_support::gl_device;
using gpu::test_support::GoldenRegion;
using gpu::test_support::matches_golden;
using gpu::test_support::RgbaImage;
using gpu::test_support::stored;
using gpu::test_support::whole_frame;
using test_support::scene_screenshot;
using test_support::SceneOptions;

constexpr double k_now = 10.0;

// The opening notice: the frame, the panel at half resolution and its first line, where the
// decoding starts, at full resolution.
const std::vector<GoldenRegion> k_notice_regions{
    whole_frame({.channel = 3, .outliers = 8}),
    {"panel", {450, 170, 1020, 680}, 2, {.channel = 3, .outliers = 6}},
    {"first_line", {450, 220, 1020, 40}, 1, {.channel = 3, .outliers = 10}},
};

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
    state.menus.settings.snowfall =
        compute::progress::Snowfall::Off;  // flakes would cross the notice
    const compute::world::Level& level = state.world->current();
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
  EXPECT_TRUE(
      matches_golden(image, "scene_notice_scanning",
                     {whole_frame({.channel = 3, .outliers = 8}),
                      {"scanning", {740, 490, 480, 100}, 1, {.channel = 3, .outliers = 10}}}));
  // The panel alone: the scanning text stands in the window's middle band; the notice's body is
  // not drawn yet.
  SceneOptions alone = options;
  alone.parts = RendererParts{};
  alone.parts[Slot::Info] = game_renderer_parts()[Slot::Info];
  const RgbaImage panel = scene_screenshot(gl_device(), alone);
  EXPECT_GT(bright_pixels(panel, {760, 500, 1160, 580}, 120), 50U);
  EXPECT_EQ(bright_pixels(panel, {0, 0, 1920, 440}, 120), 0U);
  EXPECT_EQ(bright_pixels(panel, {0, 640, 1920, 1080}, 120), 0U);
}

// How many pixels of `box` differ between two pictures by more than `tolerance` in a channel.
std::size_t changed_pixels(const RgbaImage& a, const RgbaImage& b, const PixelBox& box,
                           int tolerance) {
  std::size_t count = 0;
  for (std::uint32_t y = box.y0; y < std::min(box.y1, a.height); ++y) {
    for (std::uint32_t x = box.x0; x < std::min(box.x1, a.width); ++x) {
      const std::size_t i = (std::size_t{y} * a.width + x) * 4;
      bool differs = false;
      for (std::size_t c = 0; c < 3; ++c) {
        differs = differs || std::abs(int{a.rgba[i + c]} - int{b.rgba[i + c]}) > tolerance;
      }
      count += differs ? 1 : 0;
    }
  }
  return count;
}

// The notice's first demo comes in through noise while its share of the reveal is spent: drawn
// apart and laid over the panel, it shows before it is whole.
TEST(GlInfoScene, TheOpeningNoticesFirstDemoFadesInThroughNoise) {
  const compute::State state = test_support::scene_state(opening_notice(30.0));
  std::optional<PixelBox> demo;
  for (const compute::markup::MarkupElement& element : *state.info_panel->notice()) {
    if (const auto* scene =
            std::get_if<compute::markup::MarkupElement::Parts::Demo>(&element.value)) {
      demo = PixelBox{
          static_cast<std::uint32_t>(scene->rect.x0), static_cast<std::uint32_t>(scene->rect.y0),
          static_cast<std::uint32_t>(scene->rect.x1), static_cast<std::uint32_t>(scene->rect.y1)};
      break;
    }
  }
  ASSERT_TRUE(demo.has_value());
  // Before its share, while it is spent (its fraction about a half) and long after.
  const RgbaImage before = scene_screenshot(gl_device(), opening_notice(0.6));
  const RgbaImage fading = scene_screenshot(gl_device(), opening_notice(1.1));
  const RgbaImage whole = scene_screenshot(gl_device(), opening_notice(30.0));
  const std::size_t area = std::size_t{demo->x1 - demo->x0} * (demo->y1 - demo->y0);
  EXPECT_GT(changed_pixels(before, whole, *demo, 16), area / 10) << "the scene shows at last";
  EXPECT_GT(changed_pixels(before, fading, *demo, 16), area / 20) << "part of it shows already";
  EXPECT_GT(changed_pixels(fading, whole, *demo, 16), area / 20) << "through noise";
}

TEST(GlInfoScene, TheOpeningNoticeHalfDecodedShowsCodedCharacters) {
  const SceneOptions options = opening_notice(0.6);
  const compute::State state = test_support::scene_state(options);
  const RgbaImage image = scene_screenshot(gl_device(), options);
  EXPECT_TRUE(matches_golden(image, "scene_notice_half", k_notice_regions));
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
  EXPECT_TRUE(matches_golden(image, "scene_notice_revealed", k_notice_regions));
  EXPECT_GT(pixels_near(image, button_box(state), stored_style(state.style.button_success), 10),
            4U);
  EXPECT_GT(bright_pixels(image, k_last_paragraph, 200), 100U) << "the last paragraph reads";
}

// The first two levels solved and their notices read, the reference rebuilt and `tab` opened.
void open_reference(compute::State& state, compute::ReferenceTab tab) {
  for (compute::world::Level& level : state.world->levels) {
    if (level.id.view() != "9ea0" && level.id.view() != "24ee") continue;
    level.succeeded = true;
    level.pre_scans_read = level.pre_scan_unlocks->size();
    level.scans_read = level.unlocks->size();
  }
  state.apply_style();
  state.rebuild_reference();
  state.reference->toggle(tab);
}

// Where the robot of the first robot scene on the open reference page stands, in window pixels.
std::optional<std::array<float, 2>> demo_robot_pixel(const compute::State& state) {
  const auto& page = state.reference->reference_page();
  const auto w = static_cast<float>(state.width);
  const auto h = static_cast<float>(state.height);
  for (const auto& element : *page.elements) {
    const auto* demo = std::get_if<compute::markup::MarkupElement::Parts::Demo>(&element.value);
    if (demo == nullptr || !screens::demo_visible(demo->rect, page.scroll, h)) continue;
    const auto robot = compute::reference::demo_robot(*demo);
    if (!robot) continue;
    const screens::DemoCamera camera =
        screens::demo_camera(demo->rect, page.scroll, compute::world::stage_bounds(*demo->stage), w,
                             h, state.style.demo_tile_thickness, state.code_panel_edge);
    const float x = (robot->pos.x - camera.centre_x) / camera.half_width;
    const float y = (robot->pos.y - camera.eye_y) / camera.zoom;
    return std::array<float, 2>{(x + 1.0F) * w / 2.0F, (1.0F - y) * h / 2.0F};
  }
  return std::nullopt;
}

// The panel and the world components it draws its scenes through, nothing else.
RendererParts panel_parts() {
  const RendererParts game = game_renderer_parts();
  RendererParts parts;
  parts[Slot::Info] = game[Slot::Info];
  parts[Slot::Tiles] = game[Slot::Tiles];
  parts[Slot::Robots] = game[Slot::Robots];
  parts[Slot::Probes] = game[Slot::Probes];
  return parts;
}

TEST(GlInfoScene, TheCodeReferenceOpensAtTheLeftTurn) {
  SceneOptions options;
  options.level = "9ea0";
  options.adjust = [](compute::State& state) {
    open_reference(state, compute::ReferenceTab::CodeReference);
    state.reference->open_at("robo_left()");
  };
  const compute::State state = test_support::scene_state(options);
  ASSERT_TRUE(state.reference->sections().contains("robo_left()"));
  ASSERT_GT(state.reference->reference_page().scroll, 0);
  const RgbaImage image = scene_screenshot(gl_device(), options);
  // The page's first sections at half resolution; the left turn's words and its robot at full.
  EXPECT_TRUE(matches_golden(image, "scene_reference_robo_left",
                             {whole_frame({.channel = 3, .outliers = 8}),
                              {"page", {980, 0, 680, 680}, 2, {.channel = 3, .outliers = 6}},
                              {"left_turn", {980, 0, 680, 60}, 1, {.channel = 3, .outliers = 10}},
                              {"robot", {1160, 80, 120, 140}, 1, {.channel = 3, .outliers = 10}}}));
  // The scroll thumb at the right edge, in the scaffold's thumb colour.
  EXPECT_GT(pixels_near(image, {1914, 0, 1918, 1080},
                        stored_style(state.style.scaffold_reference_scroll), 10),
            10U);
  // A code block's border somewhere in the pane.
  EXPECT_GT(pixels_near(image, {960, 0, 1910, 1080},
                        stored_style(state.style.code_block_border_color), 6),
            20U);
  // The robot of the left turn's scene stands in its block.
  const auto robot = demo_robot_pixel(state);
  ASSERT_TRUE(robot);
  const auto rx = static_cast<std::uint32_t>((*robot)[0]);
  const auto ry = static_cast<std::uint32_t>((*robot)[1]);
  EXPECT_GT(bright_pixels(image, {rx - 30, ry - 60, rx + 30, ry + 10}, 150), 30U);
}

TEST(GlInfoScene, TheMessageArchiveAndAGermanPageDraw) {
  const auto probe = [](const RgbaImage& image, const compute::State& state) {
    const auto w = static_cast<std::uint32_t>(state.width);
    const auto h = static_cast<std::uint32_t>(state.height);
    const auto left = static_cast<std::uint32_t>(state.code_panel_edge * static_cast<float>(w));
    EXPECT_GT(bright_pixels(image, {left, 0, w, h}, 200), 200U) << "the page's text";
  };
  SceneOptions archive;
  archive.level = "9ea0";
  archive.width = 960;
  archive.height = 540;
  archive.parts = panel_parts();
  archive.adjust = [](compute::State& state) {
    open_reference(state, compute::ReferenceTab::MessageArchive);
  };
  const compute::State archive_state = test_support::scene_state(archive);
  ASSERT_GT(archive_state.reference->archive_page().elements->size(), 0U);
  probe(scene_screenshot(gl_device(), archive), archive_state);

  translation::set_language("de");
  SceneOptions german = archive;
  german.adjust = [](compute::State& state) {
    state.menus.language = 2;
    open_reference(state, compute::ReferenceTab::CodeReference);
    state.reference->open_at("robo_left()");
  };
  const compute::State german_state = test_support::scene_state(german);
  const RgbaImage image = scene_screenshot(gl_device(), german);
  translation::set_language("en");
  probe(image, german_state);
  // The page reads in German: its first text differs from the English page's.
  SceneOptions english = german;
  english.adjust = [](compute::State& state) {
    open_reference(state, compute::ReferenceTab::CodeReference);
  };
  const compute::State english_state = test_support::scene_state(english);
  const auto first_text = [](const compute::State& state) {
    for (const auto& element : *state.reference->reference_page().elements) {
      if (const auto* text =
              std::get_if<compute::markup::MarkupElement::Parts::Text>(&element.value)) {
        std::string all;
        for (const auto& run : text->section.texts) all += run.text;
        return all;
      }
    }
    return std::string();
  };
  EXPECT_NE(first_text(german_state), first_text(english_state));
}

}  // namespace
}  // namespace tessarine::views::info_scene
