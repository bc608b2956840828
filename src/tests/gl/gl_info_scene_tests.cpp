// Frames of the real renderer at 1920 x 1080 with the information panel: the first level's
// opening notice while it scans, half decoded and fully revealed; the longest notice of all at
// 1920 x 1080 and 1280 x 720, with its heading and button in the window, and scrolled to its
// end; and the Code Reference opened at the robot's left turn for a world where the first two
// levels are solved. Each is matched
// against its goldens (the whole frame shrunk, the panel's text at full or half resolution) and
// probed where the picture must show something. The snow is off: flakes would cross the text.
// The Message Archive and a German page are drawn smaller, by the panel and the world's components
// alone, and only probed; the Code Reference's close message is probed for its arrow beside the
// close button. Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "gl_pixels.hpp"
#include "gl_session.hpp"
#include "golden.hpp"
#include "scene_screenshot.hpp"
#include "tessarine_compute/progress/saved_choices.hpp"
#include "tessarine_compute/reference/demo_scene.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/reference/unlock_panel.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_translation/document_ids.hpp"
#include "tessarine_translation/language.hpp"
#include "views/hud/overlay_anchors.hpp"
#include "views/hud/overlay_layout.hpp"
#include "views/hud/stats_texts.hpp"
#include "views/screens/demo_block.hpp"
#include "views/screens/info_view.hpp"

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

// The band of a notice's last paragraph, where the layout put it.
PixelBox last_paragraph(const compute::State& state) {
  PixelBox band{0, 0, 0, 0};
  for (const compute::markup::MarkupElement& element : *state.info_panel->notice()) {
    const auto* text = std::get_if<compute::markup::MarkupElement::Parts::Text>(&element.value);
    if (text == nullptr) continue;
    const auto top = static_cast<std::uint32_t>(text->section.position.y);
    band = {static_cast<std::uint32_t>(text->section.position.x), top,
            static_cast<std::uint32_t>(text->section.position.x + text->section.bounds.width),
            top + static_cast<std::uint32_t>(text->height)};
  }
  return band;
}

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
                                        state.ui_scale, translation::Language::En, shown_at);
  };
  return options;
}

// A button's rectangle in pixels.
PixelBox button_box(const compute::State& state, const compute::common::Button& button) {
  const auto& rect = button.rect;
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
  EXPECT_GT(bright_pixels(image, last_paragraph(state), 80), 20U);
  EXPECT_EQ(bright_pixels(image, last_paragraph(state), 200), 0U);
  EXPECT_GT(pixels_near(image, button_box(state, state.info_panel->button()),
                        stored_style(state.style.button_disabled), 10),
            4U)
      << "the check mark waits";
}

TEST(GlInfoScene, TheOpeningNoticeRevealedTurnsTheCheckMarkGreen) {
  const SceneOptions options = opening_notice(60.0);
  const compute::State state = test_support::scene_state(options);
  const RgbaImage image = scene_screenshot(gl_device(), options);
  EXPECT_TRUE(matches_golden(image, "scene_notice_revealed", k_notice_regions));
  EXPECT_GT(pixels_near(image, button_box(state, state.info_panel->button()),
                        stored_style(state.style.button_success), 10),
            4U);
  EXPECT_GT(bright_pixels(image, last_paragraph(state), 200), 100U) << "the last paragraph reads";
}

// The notice whose content reaches furthest of every notice of the embedded levels, as the
// panel lays each out in the state's window: the one the panel must keep in the window first.
std::pair<compute::world::UnlockList, std::size_t> longest_notice(compute::State& state) {
  std::pair<compute::world::UnlockList, std::size_t> longest{nullptr, 0};
  double furthest = 0.0;
  compute::reference::InfoPanel& panel = *state.info_panel;
  for (const compute::world::Level& level : state.world->levels) {
    for (const compute::world::UnlockList& list : {level.pre_scan_unlocks, level.unlocks}) {
      for (std::size_t read = 0; read < list->size(); ++read) {
        panel.set_scan_progress(list, read, false, list->size(), state.width, state.height,
                                state.ui_scale, translation::Language::En, k_now);
        double content = 0.0;
        for (const compute::markup::MarkupElement& element : *panel.notice()) {
          content += element.height();
        }
        if (content <= furthest) continue;
        furthest = content;
        longest = {list, read};
      }
    }
  }
  return longest;
}

// The longest notice at UI scale 1.15 in a `width` x `height` window, revealed whole, its body
// scrolled down by `wheel_steps` steps of the wheel.
SceneOptions longest_notice_scene(std::uint16_t width, std::uint16_t height, int wheel_steps) {
  SceneOptions options;
  options.level = "cab9";
  options.width = width;
  options.height = height;
  options.time = k_now;
  options.adjust = [wheel_steps](compute::State& state) {
    state.ui_scale = 1.15F;
    state.apply_style();
    state.menus.settings.snowfall = compute::progress::Snowfall::Off;
    const auto [list, read] = longest_notice(state);
    if (!list) return;
    const double shown_at = k_now - 60.0 - state.style.unlock_scanning_duration;
    state.info_panel->set_scan_progress(list, read, false, list->size(), state.width, state.height,
                                        state.ui_scale, translation::Language::En, shown_at);
    for (int i = 0; i < wheel_steps; ++i) state.info_panel->scroll_wheel(true);
  };
  return options;
}

// The band of a notice's frame above its separator, in pixels: the text column's width, from
// the window's top down to the pad above the content.
PixelBox heading_band(const compute::State& state) {
  const compute::reference::InfoPanel& panel = *state.info_panel;
  const auto w = static_cast<float>(state.width);
  const float a = panel.style().max_width;
  const float pad = std::round(a * w * state.style.unlock_pad);
  return {static_cast<std::uint32_t>((1.0F - a) * w / 2.0F), 0,
          static_cast<std::uint32_t>((1.0F + a) * w / 2.0F),
          static_cast<std::uint32_t>(static_cast<float>(panel.notice_top()) - pad - 1.0F)};
}

// The rows of `box` holding a pixel within `tolerance` of `colour`: the first and the last.
std::optional<std::pair<std::uint32_t, std::uint32_t>> rows_near(const RgbaImage& image,
                                                                 const PixelBox& box,
                                                                 std::array<std::uint8_t, 4> colour,
                                                                 int tolerance) {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> rows;
  for (std::uint32_t y = box.y0; y < std::min(box.y1, image.height); ++y) {
    if (pixels_near(image, {box.x0, y, box.x1, y + 1}, colour, tolerance) == 0) continue;
    if (!rows) rows = std::pair{y, y};
    rows->second = y;
  }
  return rows;
}

// The longest notice is the launcher letter of Leap Of Faith; at UI scale 1.15 it is taller
// than a 1920 x 1080 window and a 1280 x 720 one. Its heading stands whole inside the window
// above the content, the acknowledge button inside it below; the body scrolls between them,
// and scrolled to its end its last line shows above the button while nothing of it crosses into
// the heading.
TEST(GlInfoScene, TheLongestNoticeKeepsItsHeadingAndButtonInTheWindow) {
  const struct {
    const char* golden;
    std::uint16_t width;
    std::uint16_t height;
    int wheel_steps;
  } cases[] = {
      {"scene_notice_longest_1080", 1920, 1080, 0},
      {"scene_notice_longest_1080_end", 1920, 1080, 1000},
      {"scene_notice_longest_720", 1280, 720, 0},
      {"scene_notice_longest_720_end", 1280, 720, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    const SceneOptions options = longest_notice_scene(c.width, c.height, c.wheel_steps);
    const compute::State state = test_support::scene_state(options);
    const compute::reference::InfoPanel& panel = *state.info_panel;
    ASSERT_TRUE(panel.reading());
    const auto& unlock = (*panel.entries())[panel.scans_read()];
    const auto* letter = std::get_if<compute::world::unlock::Message>(&unlock.kind);
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->id, translation::ColonyId::Launch) << "the launcher letter";
    ASSERT_GT(panel.notice_max_scroll(), 0) << "taller than the window";
    EXPECT_EQ(panel.notice_scroll(), c.wheel_steps > 0 ? panel.notice_max_scroll() : 0);

    const RgbaImage image = scene_screenshot(gl_device(), options);
    EXPECT_TRUE(matches_golden(image, c.golden, {whole_frame({.channel = 3, .outliers = 8})}));

    // "Message recovered" above the content, whole: its strokes lie below the window's top rows.
    const PixelBox band = heading_band(state);
    const auto heading = rows_near(image, band, stored_style(state.style.unlock_head_color), 12);
    ASSERT_TRUE(heading.has_value()) << "no heading in the window";
    EXPECT_GE(heading->first, 4U) << "the heading reaches the window's top edge";
    EXPECT_GT(pixels_near(image, band, stored_style(state.style.unlock_head_color), 12), 30U);
    // The button with its check mark, lit once all is revealed, inside the window.
    const PixelBox button = button_box(state, panel.button());
    EXPECT_LE(button.y1, state.height);
    EXPECT_GT(pixels_near(image, button, stored_style(state.style.button_success), 10), 4U);
    // Nothing of the body in the heading's band, however far it is scrolled.
    EXPECT_EQ(bright_pixels(image, band, 220), 0U) << "the body crosses into the heading";
    if (c.wheel_steps > 0) {
      // The letter's last line (its signature) shows just above the button's padding.
      const PixelBox signature = last_paragraph(state);
      const auto scroll = static_cast<std::uint32_t>(panel.notice_scroll());
      EXPECT_GT(
          bright_pixels(image,
                        {signature.x0, signature.y0 - scroll, signature.x1, signature.y1 - scroll},
                        200),
          20U)
          << "the end of the letter shows";
    }
  }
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
    if (demo == nullptr || !views::demo_visible(demo->rect, page.scroll, h)) continue;
    const auto robot = compute::reference::demo_robot(*demo);
    if (!robot) continue;
    const views::DemoCamera camera =
        views::demo_camera(demo->rect, page.scroll, compute::world::stage_bounds(*demo->stage), w,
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
  // The close button in the bottom strip shows its icon, bright on the dark panel.
  EXPECT_GT(bright_pixels(image, button_box(state, state.reference->close_button()), 120), 20U);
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
    state.menus.language = translation::Language::De;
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

// The Code Reference's close message points at the close button from beside it in the button
// bar, which a mask keeps the page's text out of: its arrow shows there, in front of the mask.
TEST(GlInfoScene, TheCloseMessagesArrowShowsInTheButtonBar) {
  namespace font = compute::font;
  using hud::TutorialOverlay;
  SceneOptions options;
  options.level = "c434";
  options.time = 30.0;  // both messages faded in
  options.adjust = [](compute::State& state) {
    state.menus.settings.snowfall = compute::progress::Snowfall::Off;
    open_reference(state, compute::ReferenceTab::CodeReference);
    state.overlay = compute::overlay::CurrentOverlay{
        .kind = TutorialOverlay::CloseCodeReference, .since = 1.0, .level_id = "c434"};
  };
  const compute::State state = test_support::scene_state(options).snapshot();
  const float w = 1920.0F;
  const float h = 1080.0F;
  font::GlyphCalculator overlay(hud::overlay_fonts());
  font::GlyphCalculator stats(hud::stats_fonts());
  font::GlyphCalculator summary(font::markup_text_fonts());
  font::GlyphCalculator page(font::reference_fonts());
  const hud::KeepClearMeasurers measurers{.stats = stats, .summary = summary, .page = page};
  const TutorialOverlay kind = TutorialOverlay::CloseCodeReference;
  const hud::OverlayPlan plan = hud::overlay_plan(
      kind, hud::overlay_anchors(state, kind, w, h, state.ui_scale, measurers),
      hud::message_look(state, w, h, state.ui_scale, overlay.font_metrics(0)), overlay, 1.0F, 1.0F);
  ASSERT_EQ(plan.shown().size(), 2U);
  const hud::OverlayItem& close = plan.shown()[1];
  ASSERT_EQ(close.target, compute::overlay::HintTarget::reference_close);
  const auto& style = state.reference->style();
  const float bar_top =
      (1.0F - screens::button_bar_top(style.button_size, style.button_vpad, w, h)) * h / 2.0F;
  ASSERT_GE(close.arrow_box.top, bar_top) << "the arrow lies in the button bar";
  const RgbaImage image = scene_screenshot(gl_device(), options);
  const PixelBox arrow{static_cast<std::uint32_t>(close.arrow_box.left),
                       static_cast<std::uint32_t>(close.arrow_box.top),
                       static_cast<std::uint32_t>(close.arrow_box.right),
                       static_cast<std::uint32_t>(close.arrow_box.bottom)};
  EXPECT_GT(bright_pixels(image, arrow, 180), 30U) << "the arrow is drawn";
}

}  // namespace
}  // namespace tessarine::views::info_scene
