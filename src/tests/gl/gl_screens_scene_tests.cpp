// Frames of the real renderer at 1920 x 1080 with the interface screens up: every menu screen
// over the scene (the level menu with "Exit Level" hovered, the game menu in German, the audio
// menu with and without an audio output), the frozen menu backdrop against the live one, the
// title screen with its three slots, a tooltip over the run button, the credits at two moments of
// the roll and the results of a finished level, each matched against its goldens: the whole frame
// shrunk and the parts with text at full or half resolution; and by pixel counts, the roll's last
// lines at its end, nothing of the results through what covers the world and the live scores set
// off from the pale moon behind them. Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "draw/quad.hpp"
#include "gl_session.hpp"
#include "golden.hpp"
#include "scene_screenshot.hpp"
#include "tessarine_audio/output.hpp"
#include "tessarine_compute/facility/vault_screen.hpp"
#include "tessarine_compute/progress/saved_choices.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/sound/sound.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_translation/language.hpp"
#include "views/depth_layers.hpp"
#include "views/hud/stats_texts.hpp"
#include "views/screens/menu_view.hpp"
#include "views/screens/tooltip_view.hpp"

namespace tessarine::views::screen_scenes {
namespace {

namespace common = compute::common;
using compute::MenuScreen;
using gpu::test_support::gl_device;
using gpu::test_support::GoldenRegion;
using gpu::test_support::matches_golden;
using gpu::test_support::RgbaImage;
using gpu::test_support::whole_frame;
using test_support::scene_screenshot;
using test_support::SceneOptions;

constexpr double k_now = 10.0;

// Every menu screen: the frame, and at half resolution the column of rows in the middle, from
// the widest German label to the end of the video menu's slider.
const std::vector<GoldenRegion> k_menu_regions{
    whole_frame({.channel = 3, .outliers = 8}),
    {"rows", {580, 320, 680, 440}, 2, {.channel = 3, .outliers = 4}},
};

// A pointer resting on a record since a second ago, at the centre of `rect`.
common::PointerRest resting_on(const common::GlRect& rect) {
  return {k_now - 1.0, (rect.left + rect.right) / 2.0F, (rect.top + rect.bottom) / 2.0F, 0};
}

// The scene with `screen` opened long enough ago to be fully open.
SceneOptions menu_scene(MenuScreen screen) {
  SceneOptions options;
  options.time = k_now;
  options.adjust = [screen](compute::State& state) {
    state.apply_style();
    state.set_screen(screen);
    state.menus.switched_at = k_now - 1.0;
  };
  return options;
}

struct MenuCase {
  const char* name;
  MenuScreen screen;
};

class GlMenuScreens : public testing::TestWithParam<MenuCase> {};

TEST_P(GlMenuScreens, MatchTheirGoldens) {
  const RgbaImage image = scene_screenshot(gl_device(), menu_scene(GetParam().screen));
  EXPECT_TRUE(matches_golden(image, std::string("scene_menu_") + GetParam().name, k_menu_regions));
}

INSTANTIATE_TEST_SUITE_P(Table, GlMenuScreens,
                         testing::Values(MenuCase{"facility", MenuScreen::FacilityMenu},
                                         MenuCase{"unlock", MenuScreen::UnlockMenu},
                                         MenuCase{"video", MenuScreen::VideoMenu},
                                         MenuCase{"title", MenuScreen::TitleMenu}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(GlMenuScreens, TheLevelMenuWithExitLevelHovered) {
  SceneOptions options = menu_scene(MenuScreen::LevelMenu);
  options.adjust = [](compute::State& state) {
    state.apply_style();
    state.set_screen(MenuScreen::LevelMenu);
    state.menus.switched_at = k_now - 1.0;
    common::MenuButton& exit = state.menus.page(MenuScreen::LevelMenu).button(1);
    exit.hover = resting_on(exit.rect);
  };
  EXPECT_TRUE(
      matches_golden(scene_screenshot(gl_device(), options), "scene_menu_level", k_menu_regions));
}

TEST(GlMenuScreens, TheGameMenuInGerman) {
  translation::set_language("de");
  SceneOptions options = menu_scene(MenuScreen::GameMenu);
  options.adjust = [](compute::State& state) {
    state.apply_style();
    state.set_screen(MenuScreen::GameMenu);
    state.menus.switched_at = k_now - 1.0;
    state.menus.language = translation::Language::De;
  };
  const RgbaImage image = scene_screenshot(gl_device(), options);
  translation::set_language("en");
  EXPECT_TRUE(matches_golden(image, "scene_menu_game_de", k_menu_regions));
}

TEST(GlMenuScreens, TheGameMenuInFrenchShowsTheTranslationNote) {
  SceneOptions options = menu_scene(MenuScreen::GameMenu);
  options.adjust = [](compute::State& state) {
    state.apply_style();
    state.set_screen(MenuScreen::GameMenu);
    state.menus.switched_at = k_now - 1.0;
    state.menus.language = translation::Language::Fr;
  };
  EXPECT_TRUE(
      matches_golden(scene_screenshot(gl_device(), options), "scene_menu_game_fr", k_menu_regions));
}

// The sound state as the game has it with an audio output open: a hand-pulled output stands in
// for the sound device.
void open_sound(compute::State& state) {
  EXPECT_TRUE(state.sound->init(std::make_unique<audio::ManualOutput>()));
  state.sound_disabled = !state.sound->has_output();
}

TEST(GlMenuScreens, AudioWithSoundShowsTheVolumeSliders) {
  SceneOptions options = menu_scene(MenuScreen::AudioMenu);
  options.adjust = [](compute::State& state) {
    state.apply_style();
    open_sound(state);
    state.set_screen(MenuScreen::AudioMenu);
    state.menus.switched_at = k_now - 1.0;
  };
  ASSERT_FALSE(test_support::scene_state(options).sound_disabled);
  EXPECT_TRUE(
      matches_golden(scene_screenshot(gl_device(), options), "scene_menu_audio", k_menu_regions));
}

TEST(GlMenuScreens, AudioWithoutSoundShowsTheNote) {
  SceneOptions options = menu_scene(MenuScreen::AudioMenu);
  options.adjust = [](compute::State& state) {
    state.apply_style();
    state.set_screen(MenuScreen::AudioMenu);
    state.menus.switched_at = k_now - 1.0;
    state.sound_disabled = true;
    state.menus.page(MenuScreen::AudioMenu).slider(0).value = 0.0;
  };
  ASSERT_TRUE(test_support::scene_state(options).sound_disabled);
  EXPECT_TRUE(matches_golden(scene_screenshot(gl_device(), options), "scene_menu_audio_disabled",
                             k_menu_regions));
}

// Draws the menu view several times in one frame: first live at full blur (which captures), then
// after new targets (which drop the capture and take it again), ending with the frozen copy over
// a cleared window, so that it can be compared with the live one.
class FrozenTwice final : public MenuComponent {
 public:
  explicit FrozenTwice(draw::GfxContext& graphics) : view_(graphics) {}
  void update_targets(draw::GfxContext& graphics) override { view_.update_targets(graphics); }
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override {
    view_.draw(graphics, frame);
    live = gpu::or_fatal(graphics.device->read_pixels(
        *graphics.color_target,
        {0, 0, graphics.color_target->width(), graphics.color_target->height()}));
    captured = view_.holds_backdrop();
    graphics.clear();
    view_.draw(graphics, frame);
    frozen = gpu::or_fatal(graphics.device->read_pixels(
        *graphics.color_target,
        {0, 0, graphics.color_target->width(), graphics.color_target->height()}));
    // New targets (as after a resize) drop the frozen copy until the next frame captures anew.
    view_.update_targets(graphics);
    dropped_on_new_targets = !view_.holds_backdrop();
    view_.draw(graphics, frame);
    recaptured = view_.holds_backdrop();
  }
  static inline std::vector<std::uint8_t> live;
  static inline std::vector<std::uint8_t> frozen;
  static inline bool captured = false;
  static inline bool dropped_on_new_targets = false;
  static inline bool recaptured = false;

 private:
  screens::MenuView view_;
};

// An opaque floor behind the scene, as the game's backgrounds are: the window's copy then holds
// no partly transparent pixels, which the frozen copy would show blended.
class OpaqueFloor final : public BackgroundComponent {
 public:
  void draw(draw::GfxContext& graphics, const FrameContext& /*frame*/) override {
    draw::Quad quad;
    quad.top_color = {0.05F, 0.08F, 0.12F, 1.0F};
    quad.rect = draw::GlRect{-1.0F, 1.0F, 1.0F, -1.0F};
    quad.z = 0.99F;
    quad.queue(graphics.quad_brush);
    graphics.quad_brush.flush(*graphics.device);
  }
};

TEST(GlMenuBackdrop, TheFrozenCopyEqualsTheLiveSceneAndIsUpright) {
  SceneOptions options = menu_scene(MenuScreen::LevelMenu);
  options.level = "9ea0";
  options.adjust = [](compute::State& state) {
    state.apply_style();
    state.set_screen(MenuScreen::LevelMenu);
    state.menus.switched_at = k_now - 1.0;
    // The robot, above and right of the middle, tells upright from upside down; the tint is
    // lighter so that it shows.
    state.world->current().bot.teleport.reset();
    state.style.menu_background.alpha = 0.5F;
  };
  options.parts[Slot::Menu] = [](draw::GfxContext& graphics) {
    return std::make_unique<FrozenTwice>(graphics);
  };
  options.parts[Slot::Background] = [](draw::GfxContext&) {
    return std::make_unique<OpaqueFloor>();
  };
  (void)scene_screenshot(gl_device(), options);
  EXPECT_TRUE(FrozenTwice::captured);
  EXPECT_TRUE(FrozenTwice::dropped_on_new_targets);
  EXPECT_TRUE(FrozenTwice::recaptured);
  const std::vector<std::uint8_t>& live = FrozenTwice::live;
  const std::vector<std::uint8_t>& frozen = FrozenTwice::frozen;
  ASSERT_EQ(live.size(), frozen.size());
  std::size_t off = 0;
  std::size_t bright = 0;  // the robot shows through the tint
  for (std::size_t i = 0; i < frozen.size(); ++i) {
    if (std::abs(int(frozen[i]) - int(live[i])) > 2) ++off;
    if (live[i] > 100) ++bright;
  }
  EXPECT_LT(off, frozen.size() / 1000) << "channels off";
  EXPECT_GT(bright, 1000U);
}

TEST(GlTitleScreen, ShowsTheLogoAndThreeSlots) {
  SceneOptions options;
  options.time = k_now;
  options.adjust = [](compute::State& state) {
    state.apply_style();
    compute::title::Title& title = *state.title;
    title.showing = true;
    title.label = "Continue";
    title.slots[0].select.active = true;
    title.slots[0].delete_button.active = true;
    title.slots[0].confirm.active = true;
    title.slots[1].select.hover = resting_on(title.slots[1].select.rect);
  };
  EXPECT_TRUE(matches_golden(scene_screenshot(gl_device(), options), "scene_title_slots",
                             {whole_frame({.channel = 3, .outliers = 8}),
                              {"logo", {720, 160, 480, 120}, 1, {.channel = 3, .outliers = 10}},
                              {"slots", {640, 500, 640, 280}, 1, {.channel = 3, .outliers = 10}}}));
}

// The tooltip view drawn twice a frame: the first draw finds the hovered kind, the second
// shows it as a later frame would.
class TooltipTwice final : public Component {
 public:
  explicit TooltipTwice(draw::GfxContext& graphics) : view_(graphics) {}
  void update_targets(draw::GfxContext& graphics) override { view_.update_targets(graphics); }
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override {
    view_.draw(graphics, frame);
    view_.draw(graphics, frame);
  }

 private:
  screens::TooltipView view_;
};

TEST(GlTooltip, ShowsOverTheRunButton) {
  SceneOptions options;
  options.time = k_now;
  options.adjust = [](compute::State& state) {
    state.apply_style();
    state.menus.settings.snowfall =
        compute::progress::Snowfall::Off;  // flakes would cross the tooltip
    common::Button& run = state.code_inputs().run_button;
    run.hover = resting_on(run.rect);
  };
  options.parts[Slot::Tooltip] = [](draw::GfxContext& graphics) {
    return std::make_unique<TooltipTwice>(graphics);
  };
  EXPECT_TRUE(
      matches_golden(scene_screenshot(gl_device(), options), "scene_tooltip_run",
                     {whole_frame({.channel = 3, .outliers = 8}),
                      {"tooltip", {600, 990, 200, 80}, 1, {.channel = 3, .outliers = 10}}}));
}

struct CreditsCase {
  const char* name;
  double elapsed;
  gpu::test_support::PixelRect band;  // lines compared at full resolution; the rest at half
};

class GlCredits : public testing::TestWithParam<CreditsCase> {};

TEST_P(GlCredits, MatchTheirGoldens) {
  SceneOptions options;
  options.time = k_now;
  const double elapsed = GetParam().elapsed;
  options.adjust = [elapsed](compute::State& state) {
    state.apply_style();
    state.credits_duration = 80.0;
    state.credits_left = 80.0 - elapsed;
  };
  EXPECT_TRUE(matches_golden(scene_screenshot(gl_device(), options),
                             std::string("scene_credits_") + GetParam().name,
                             {whole_frame({.channel = 3, .outliers = 10}, 2),
                              {"band", GetParam().band, 1, {.channel = 3, .outliers = 10}}}));
}

INSTANTIATE_TEST_SUITE_P(Table, GlCredits,
                         testing::Values(CreditsCase{"maker_line", 3.0, {520, 500, 880, 80}},
                                         CreditsCase{"mid_roll", 40.0, {0, 280, 1920, 200}}),
                         [](const auto& test) { return std::string(test.param.name); });

// Rows of `image` from `top` to `bottom` (ends excluded) with a pixel lighter than `level` in every
// colour channel: the white credits text on its black backdrop.
std::size_t light_pixels(const RgbaImage& image, std::uint32_t top, std::uint32_t bottom,
                         int level) {
  std::size_t count = 0;
  for (std::uint32_t y = top; y < std::min(bottom, image.height); ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::size_t i = (std::size_t{y} * image.width + x) * 4;
      count += image.rgba[i] > level && image.rgba[i + 1] > level && image.rgba[i + 2] > level;
    }
  }
  return count;
}

// The roll ends on its last lines: in its last moment the text's end stands at the window's
// middle with the lines before it above, never scrolled off to leave an empty black screen.
TEST(GlCreditsRoll, ItsLastLinesStayOnScreenToTheEnd) {
  SceneOptions options;
  options.time = k_now;
  options.adjust = [](compute::State& state) {
    state.apply_style();
    state.credits_duration = 80.0;
    state.credits_left = 0.25;
  };
  const RgbaImage image = scene_screenshot(gl_device(), options);
  const std::uint32_t h = image.height;
  EXPECT_GT(light_pixels(image, h / 4, h / 2, 200), 1000U) << "the last lines show";
  EXPECT_EQ(light_pixels(image, h * 11 / 20, h, 200), 0U) << "nothing follows below the middle";
}

namespace cw = compute::world;

// A completion of the first level at `when`: `forwards` steps forward and a turn, with the given
// phrase counts.
cw::CompletedInfo completion(double when, std::uint32_t forwards, std::uint64_t distinct,
                             std::uint64_t total) {
  using compute::robo_api::CodeableKind;
  const compute::robo_api::CallCounts calls{
      {compute::robo_api::api_by_signature_text("robo_forward()").value(), forwards},
      {compute::robo_api::api_by_signature_text("robo_left()").value(), 1}};
  return cw::completed_info(
      when, {{CodeableKind::Robot, cw::source_completed_info_from_counts(CodeableKind::Robot, calls,
                                                                         distinct, total, {})}});
}

// A histogram of `step` wide buckets with the given counts from 0 on.
cw::LevelStatSummary histogram(std::uint32_t step, std::initializer_list<std::uint32_t> counts,
                               bool finer_first = false) {
  cw::LevelStatSummary summary;
  summary.step = step;
  summary.more_accurate_first_step = finer_first;
  std::uint32_t score = 0;
  for (const std::uint32_t count : counts) {
    summary.score_counts.push_back({score, count});
    score += step;
  }
  return summary;
}

// The first level finished a while ago with a worse run than the best, the best before that, the
// score service's summary with two friends when `graphs` is set.
SceneOptions finished_scene(bool graphs) {
  SceneOptions options;
  options.level = "9ea0";
  options.time = k_now;
  options.adjust = [graphs](compute::State& state) {
    state.apply_style();
    cw::Level& level = state.world->current();
    level.completed_info = completion(k_now - 3.0, 9, 7, 24);
    cw::BestScores best;
    best.tu.info = completion(k_now - 60.0, 7, 6, 20);
    best.solution.info = best.tu.info;
    best.run.info = best.tu.info;
    best.last_best_time = completion(k_now - 90.0, 11, 8, 30);
    level.best_scores = best;
    if (!graphs) return;
    auto summaries = std::make_shared<cw::LevelStatSummaries>();
    summaries->tu = histogram(2000, {1, 4, 9, 14, 8, 5, 3, 2, 1, 1});
    summaries->solution = histogram(2, {3, 12, 20, 9, 4, 2}, true);
    summaries->run = histogram(5, {1, 6, 15, 18, 10, 6, 3, 1});
    summaries->friends = {{"76561", 9000, 6, 22}, {"76562", 14000, 9, 31}};
    level.stat_summary = cw::StatSummaryReceived{summaries};
    state.friends = std::make_shared<const compute::FriendNames>(
        compute::FriendNames{{"76561", "Wren"}, {"76562", "Lamprey"}});
    state.player_name = std::make_shared<const std::string>("Player One");
  };
  return options;
}

// The results: the frame, the score lines at full resolution and the first graph with its
// legend at half.
const std::vector<GoldenRegion> k_results_regions{
    whole_frame({.channel = 3, .outliers = 8}),
    {"scores", {1140, 20, 380, 220}, 1, {.channel = 3, .outliers = 10}},
    {"time_graph", {840, 270, 940, 240}, 2, {.channel = 3, .outliers = 10}},
};

TEST(GlStatistics, TheResultsWithGraphs) {
  EXPECT_TRUE(matches_golden(scene_screenshot(gl_device(), finished_scene(true)),
                             "scene_stats_graphs", k_results_regions));
}

TEST(GlStatistics, TheResultsWithoutASummary) {
  EXPECT_TRUE(matches_golden(scene_screenshot(gl_device(), finished_scene(false)),
                             "scene_stats_no_graphs", k_results_regions));
}

// A hint level completed without its requirement shows the retry face: the title and, half a
// second later, the message to rework the solution, hung below the world's reset button. The
// message is what differs between the face before and after its fade-in; it must lie inside the
// window, in the world area, below the button, at every window shape.
TEST(GlStatistics, TheRetryMessageHangsBelowTheResetButtonInsideTheWindow) {
  const struct {
    std::uint16_t width;
    std::uint16_t height;
  } windows[] = {{1920, 1080}, {1280, 720}, {1024, 1280}};
  constexpr std::uint8_t k_text_change = 40;  // per channel: text, not blending noise
  for (const auto& window : windows) {
    SCOPED_TRACE(std::to_string(window.width) + "x" + std::to_string(window.height));
    common::GlRect reset;
    float panel_edge = 0.0F;
    const auto face = [&](double completed_ago) {
      SceneOptions options;
      options.level = "24ee";
      options.width = window.width;
      options.height = window.height;
      options.time = k_now;
      options.adjust = [&, completed_ago](compute::State& state) {
        state.apply_style();
        cw::Level& level = state.world->current();
        EXPECT_TRUE(level.requirement.has_value()) << "a hint level";
        level.completed_info = completion(k_now - completed_ago, 3, 3, 3);
        reset = state.world->stopped_reset_button.rect;
        panel_edge = state.code_panel_edge;
      };
      return scene_screenshot(gl_device(), options);
    };
    // The title and the shade are fully in after a third of a second; the message only from
    // half a second on.
    const RgbaImage before = face(0.4);
    const RgbaImage after = face(3.0);
    ASSERT_EQ(before.rgba.size(), after.rgba.size());
    std::size_t changed = 0;
    std::uint32_t top = after.height;
    std::uint32_t bottom = 0;
    std::uint32_t left = after.width;
    for (std::uint32_t y = 0; y < after.height; ++y) {
      for (std::uint32_t x = 0; x < after.width; ++x) {
        const std::size_t i = (std::size_t{y} * after.width + x) * 4;
        bool differs = false;
        for (std::size_t c = 0; c < 3; ++c) {
          differs =
              differs || std::abs(int{after.rgba[i + c]} - int{before.rgba[i + c]}) > k_text_change;
        }
        if (!differs) continue;
        ++changed;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
      }
    }
    ASSERT_GT(changed, 100U) << "the message shows inside the window";
    const float button_bottom = window.height * (1.0F - (reset.bottom + 1.0F) / 2.0F);
    EXPECT_GE(static_cast<float>(top), button_bottom) << "below the reset button";
    EXPECT_LT(bottom, window.height);
    EXPECT_GE(static_cast<float>(left), panel_edge * window.width) << "in the world area";
  }
}

// What covers the world hides the results with it: each cover is drawn over the finished level
// and over the same level unfinished, which shows no results at all, and the world area comes out
// the same in both, pixel for pixel, so nothing of the results shows through the cover.
TEST(GlStatistics, NothingOfTheResultsShowsThroughWhatCoversTheWorld) {
  const struct {
    const char* name;
    std::function<void(compute::State&)> cover;
  } cases[] = {
      {"the code reference",
       [](compute::State& state) {
         state.reference->toggle(compute::ReferenceTab::CodeReference);
       }},
      {"the level's notices",
       [](compute::State& state) {
         const cw::Level& level = state.world->current();
         state.info_panel->set_scan_progress(
             level.pre_scan_unlocks, 0, false, level.pre_scan_unlocks->size(), state.width,
             state.height, state.ui_scale, translation::Language::En, k_now - 5.0);
       }},
      {"the credits fading in", [](compute::State& state) { state.credits_left = 79.5; }},
      {"the ending mails", [](compute::State& state) { state.vault->showing = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    float panel_edge = 0.0F;
    SceneOptions finished = finished_scene(false);
    finished.adjust = [&, results = finished.adjust](compute::State& state) {
      results(state);
      state.credits_duration = 80.0;
      c.cover(state);
      panel_edge = state.code_panel_edge;
    };
    SceneOptions unfinished;
    unfinished.level = finished.level;
    unfinished.time = k_now;
    unfinished.adjust = [&](compute::State& state) {
      state.apply_style();
      state.credits_duration = 80.0;
      c.cover(state);
    };
    const RgbaImage covered_results = scene_screenshot(gl_device(), finished);
    const RgbaImage covered_level = scene_screenshot(gl_device(), unfinished);
    ASSERT_EQ(covered_results.rgba.size(), covered_level.rgba.size());
    const auto first_column = static_cast<std::uint32_t>(panel_edge * covered_level.width) + 2;
    std::size_t differing = 0;
    for (std::uint32_t y = 0; y < covered_level.height; ++y) {
      for (std::uint32_t x = first_column; x < covered_level.width; ++x) {
        const std::size_t i = (std::size_t{y} * covered_level.width + x) * 4;
        for (std::size_t channel = 0; channel < 3; ++channel) {
          if (std::abs(int{covered_results.rgba[i + channel]} -
                       int{covered_level.rgba[i + channel]}) > 2) {
            ++differing;
            break;
          }
        }
      }
    }
    EXPECT_EQ(differing, 0U) << "pixels of the world area where the results show through";
  }
}

// One colour over the whole window, behind everything a scene draws.
class Backdrop final : public EmptyComponent {
 public:
  explicit Backdrop(const compute::common::Rgba& colour) : colour_(colour) {}
  void draw(draw::GfxContext& graphics, const FrameContext& /*frame*/) override {
    draw::Quad quad;
    quad.top_color = colour_;
    quad.rect = draw::GlRect{-1.0F, 1.0F, 1.0F, -1.0F};
    quad.z = layer_depth(22.0F);
    quad.queue(graphics.quad_brush);
    graphics.quad_brush.flush(*graphics.device);
  }

 private:
  compute::common::Rgba colour_;
};

// A channel of an sRGB pixel in linear light.
double linear(std::uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The relative luminance of an sRGB pixel, and the contrast of two such luminances.
double luminance(const std::uint8_t* pixel) {
  return 0.2126 * linear(pixel[0]) + 0.7152 * linear(pixel[1]) + 0.0722 * linear(pixel[2]);
}
double contrast(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The live scores over the pale moon of the sky, the backdrop alone behind them: every edge of
// their strokes meets a pixel that sets it off. The strokes are where the scores drawn over
// black cover their pixels (a shadow shows nothing there); a pixel of a stroke and its
// neighbour outside the text, drawn over the moon, must differ in contrast by 3 to 1, the least
// for large text to read, at four edges in five. A shadow that falls to one side only sets off
// about half of them.
TEST(GlStatistics, TheLiveScoresStandOutOverThePaleMoon) {
  const struct {
    std::uint16_t width;
    std::uint16_t height;
    float ui_scale;
  } windows[] = {{1280, 720, 0.8F}, {1920, 1080, 1.15F}, {2560, 1440, 1.5F}};
  // The moon's middle and its rim.
  const compute::common::Rgba moons[] = {{0.957F, 0.969F, 0.988F, 1.0F},
                                         {0.682F, 0.737F, 0.824F, 1.0F}};
  constexpr double k_stroke = 0.6;   // of a pixel covered by the text
  constexpr double k_outside = 0.1;  // at most
  compute::font::GlyphCalculator measurer(hud::stats_fonts());
  for (const auto& window : windows) {
    for (const compute::common::Rgba& moon : moons) {
      SCOPED_TRACE(testing::Message() << window.width << "x" << window.height << " at "
                                      << window.ui_scale << " over " << moon[0]);
      SceneOptions options;
      options.level = "psw1";
      options.width = window.width;
      options.height = window.height;
      options.time = k_now;
      options.adjust = [&](compute::State& state) {
        state.ui_scale = window.ui_scale;
        state.apply_style();
        state.live_stats_flag = true;
        state.live_scores = {.time_units = 12'345, .solution_size = 67, .run_size = 8'901};
      };
      const auto over = [&](const compute::common::Rgba& backdrop) {
        options.parts = RendererParts{};
        options.parts[Slot::Facility] = [backdrop](draw::GfxContext& /*graphics*/) {
          return std::make_unique<Backdrop>(backdrop);
        };
        options.parts[Slot::Stats] = game_renderer_parts()[Slot::Stats];
        return scene_screenshot(gl_device(), options);
      };
      const RgbaImage ink = over({0.0F, 0.0F, 0.0F, 1.0F});
      const RgbaImage seen = over(moon);
      ASSERT_EQ(ink.rgba.size(), seen.rgba.size());
      hud::LiveStatsText live;
      hud::lay_out_live_stats(live, test_support::scene_state(options).snapshot(), window.width,
                              window.height, {1.0F, 1.0F, 1.0F, 1.0F}, measurer);
      ASSERT_TRUE(live.rect);
      const auto at = [&](const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
        return &image.rgba[(std::size_t{y} * image.width + x) * 4];
      };
      const auto covered = [&](std::uint32_t x, std::uint32_t y) {
        return linear(at(ink, x, y)[1]);
      };
      std::size_t edges = 0;
      std::size_t set_off = 0;
      const auto first_x = static_cast<std::uint32_t>(std::max(1.0F, live.rect->left - 4.0F));
      const auto first_y = static_cast<std::uint32_t>(std::max(1.0F, live.rect->top - 4.0F));
      for (std::uint32_t y = first_y; y < live.rect->bottom + 4.0F && y + 1 < ink.height; ++y) {
        for (std::uint32_t x = first_x; x < live.rect->right + 4.0F && x + 1 < ink.width; ++x) {
          if (covered(x, y) < k_stroke) continue;
          const double stroke = luminance(at(seen, x, y));
          for (const auto& [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
            if (covered(nx, ny) > k_outside) continue;
            ++edges;
            if (contrast(stroke, luminance(at(seen, nx, ny))) >= 3.0) ++set_off;
          }
        }
      }
      ASSERT_GT(edges, 100U) << "the scores show";
      EXPECT_GE(set_off * 5, edges * 4) << set_off << " of " << edges << " edges set off";
    }
  }
}
}  // namespace
}  // namespace tessarine::views::screen_scenes
