// Frames of the real renderer at 1920 x 1080 showing the code editor panel and the world
// screen's controls: the first level's starting code with its caret and first lesson, an entry
// with a wrapped line, a selection, an error with its explanation box and an open completion
// list, the list of saved solutions open, and a level with a probe's second text area, each
// matched against its goldens: the whole frame shrunk and the panel's text at full resolution.
// Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "gl_session.hpp"
#include "golden.hpp"
#include "platform/clock.hpp"
#include "scene_screenshot.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"

namespace tessarine::views {
namespace {

namespace ci = compute::codeinput;
namespace ct = compute::codetext;
using gpu::test_support::gl_device;
using gpu::test_support::GoldenRegion;
using gpu::test_support::matches_golden;
using gpu::test_support::RgbaImage;
using gpu::test_support::whole_frame;
using test_support::scene_screenshot;
using test_support::SceneOptions;

// The frame of an editor scene: the panel's layout and the world beside it.
GoldenRegion editor_frame() {
  return whole_frame({.channel = 3, .outliers = 8});
}

// The run and step buttons at the panel's foot.
const GoldenRegion k_run_buttons{
    "run_buttons", {600, 1010, 120, 70}, 1, {.channel = 3, .outliers = 6}};

// The state as a fresh profile plays it: the style read, the editor loaded for the level and
// the robot's text area holding the keyboard with a caret that has just moved. The snow is off:
// its drift after a run depends on the frame clock, and the editor is what these frames show.
void play_fresh_profile(compute::State& state) {
  state.apply_style();
  state.menus.settings.snowfall = compute::progress::Snowfall::Off;
  state.profiles->profiles.push_back(compute::progress::Progress::create());
  state.load_editor_level();
  state.code_inputs().focus = compute::robo_api::CodeableKind::Robot;
  // A tenth of a second before the frame (drawn at 10 s): the caret is lit.
  state.code_inputs().entries.at(compute::robo_api::CodeableKind::Robot).text.last_action =
      platform::start_instant() + std::chrono::milliseconds(9900);
}

ci::CodeEntry& robot_entry(compute::State& state) {
  return state.code_inputs().entries.at(compute::robo_api::CodeableKind::Robot);
}

TEST(GlEditorScene, StartingCodeCaretAndFirstLesson) {
  SceneOptions options;
  options.level = "9ea0";
  options.adjust = [](compute::State& state) {
    play_fresh_profile(state);
    // The first lesson has been on screen long enough to have faded in.
    state.overlay = compute::overlay::CurrentOverlay{
        .kind = compute::progress::Overlay::TypeHere, .since = 1.0, .level_id = "9ea0"};
  };
  const RgbaImage image = scene_screenshot(gl_device(), options);
  // The function summary, the caret and the lesson's words.
  EXPECT_TRUE(matches_golden(image, "scene_editor_starting_code",
                             {editor_frame(),
                              {"code", {0, 0, 880, 140}, 1, {.channel = 3, .outliers = 10}},
                              k_run_buttons}));
}

TEST(GlEditorScene, WrappedLineSelectionErrorAndCompletions) {
  SceneOptions options;
  options.level = "9ea0";
  options.adjust = [](compute::State& state) {
    play_fresh_profile(state);
    ci::CodeEntry& entry = robot_entry(state);
    entry.text.set_lines(ct::SharedLines(std::vector<std::string>{
        "# walk to the exit, then look around the whole room before leaving it for good, and "
        "keep an eye on the probe that follows behind",
        "loop",
        "    robo_forward()",
        "    robo_lef",
        "",
        "",
        "",
        "robo_scan",
    }));
    entry.text.selection = ct::Selection{{4, 1}, {8, 2}};
    entry.text.cursor = {12, 3};
    auto error = std::make_shared<ci::CodeError>();
    error->cursor = entry.text.cursor;  // unmoved since the error: its explanation shows
    error->error.message =
        "id `robo_scan` not found in scope, available: {robo_scan(), robo_forward(), "
        "robo_left()}";
    error->error.span = {8, 1, 8, 10};
    entry.error = error;
    entry.text.suggestions = {"robo_left()", "robo_location()", "robo_listen()"};
    entry.text.suggestion_anchor = {4, 3};
    entry.text.suggestion_index = 1;
  };
  const RgbaImage image = scene_screenshot(gl_device(), options);
  // The code with its selection, the completion list and the error's explanation.
  EXPECT_TRUE(matches_golden(
      image, "scene_editor_error_and_completions",
      {editor_frame(), {"code", {0, 0, 720, 380}, 1, {.channel = 3, .outliers = 10}}}));
}

// How many pixels of `image` in the pixel rectangle differ from `background` by more than a
// little in any channel.
std::size_t marked_pixels(const RgbaImage& image, int left, int top, int right, int bottom,
                          const std::array<std::uint8_t, 3>& background) {
  std::size_t count = 0;
  for (int y = std::max(top, 0); y < std::min<int>(bottom, static_cast<int>(image.height)); ++y) {
    for (int x = std::max(left, 0); x < std::min<int>(right, static_cast<int>(image.width)); ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
      for (int c = 0; c < 3; ++c) {
        if (std::abs(int{image.rgba[at + c]} - int{background[c]}) > 40) {
          ++count;
          break;
        }
      }
    }
  }
  return count;
}

std::array<std::uint8_t, 3> pixel(const RgbaImage& image, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}

TEST(GlEditorScene, FirstLevelShowsCodeRunGlyphAndLessonWhereTheyBelong) {
  SceneOptions options;
  options.level = "9ea0";
  options.adjust = [](compute::State& state) {
    play_fresh_profile(state);
    state.overlay = compute::overlay::CurrentOverlay{
        .kind = compute::progress::Overlay::TypeHere, .since = 1.0, .level_id = "9ea0"};
  };
  const compute::State state = test_support::scene_state(options).snapshot();
  const RgbaImage image = scene_screenshot(gl_device(), options);
  const auto& text = state.code_input->entries.at(compute::robo_api::CodeableKind::Robot).text;

  // Text pixels in the first code row of the left panel.
  const int row_top = static_cast<int>(text.text_top_px);
  const int row_bottom = row_top + static_cast<int>(text.row_step_px());
  const int panel_right = static_cast<int>(state.code_input->panel_edge * 1920.0F) - 8;
  const auto panel = pixel(image, panel_right - 4, 600);
  EXPECT_GT(
      marked_pixels(image, static_cast<int>(text.pad_px), row_top, panel_right, row_bottom, panel),
      50U);

  // The run glyph inside the run button's rectangle.
  const auto& run = state.code_input->run_button.rect;
  const int left = static_cast<int>((run.left + 1) * 960.0F);
  const int right = static_cast<int>((run.right + 1) * 960.0F);
  const int top = static_cast<int>((1 - run.top) * 540.0F);
  const int bottom = static_cast<int>((1 - run.bottom) * 540.0F);
  const auto around = pixel(image, std::max(left - 3, 0), std::max(top - 3, 0));
  EXPECT_GT(marked_pixels(image, left, top, right, bottom, around), 20U);
  EXPECT_LT(marked_pixels(image, left - 40, top - 40, left - 2, top - 2, around), 5U);

  // The lesson's text starts right of its arrow, its first line level with the arrow's tip at
  // (column 23, row 1) of the robot's text: nothing written above the rule less 4 pixels.
  const float pitch = text.line_height_px();
  const float code_top = static_cast<float>(text.text_top_px) - static_cast<float>(text.pad_px / 2);
  const int anchor_x = static_cast<int>(std::round(23 * text.advance));
  const int anchor_y = static_cast<int>(std::round(code_top + text.row_gap_px() + pitch));
  const float s = 1080.0F * state.style.overlay_scale;  // the handwriting size at UI scale 1
  const float iw = s * 84 * 0.0125F;
  const float ih = iw * 39 / 84;
  const float text_top = std::round(static_cast<float>(anchor_y) - ih / 2) - 0.175F * s;
  const auto text_left = static_cast<int>(static_cast<float>(anchor_x) + iw);
  const auto ground = pixel(image, panel_right - 4, 600);
  // The first words only: the execution rate switch sits further right at the panel's top.
  const int words_right = text_left + 250;
  EXPECT_GT(marked_pixels(image, text_left, static_cast<int>(text_top) - 4, words_right,
                          static_cast<int>(text_top + s), ground),
            100U);
  // Above it only the function summary may be written, which ends where the code begins.
  const auto& summary =
      state.code_input->entries.at(compute::robo_api::CodeableKind::Robot).api_summary.bottom_px;
  const int clear_top = summary ? static_cast<int>(std::ceil(*summary)) : 0;
  EXPECT_LT(marked_pixels(image, text_left, clear_top, words_right, static_cast<int>(text_top) - 4,
                          ground),
            10U);
}

TEST(GlEditorScene, TheFirstLessonAtSmallAndLargeInterfaceScales) {
  // The code and the lesson's first line at full resolution, the whole lesson at half.
  const struct {
    const char* name;
    float ui_scale;
    gpu::test_support::PixelRect code;
    gpu::test_support::PixelRect lesson;
  } cases[] = {{"0_8", 0.8F, {0, 0, 580, 120}, {120, 60, 460, 200}},
               {"1_5", 1.5F, {0, 0, 520, 220}, {240, 140, 840, 340}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneOptions options;
    options.level = "9ea0";
    options.adjust = [&c](compute::State& state) {
      state.ui_scale = c.ui_scale;
      play_fresh_profile(state);
      auto& entry = robot_entry(state);
      entry.text.set_lines(
          ct::SharedLines(std::vector<std::string>{"robo_forward()", "robo_forward()"}));
      entry.text.cursor = {14, 1};
      state.overlay = compute::overlay::CurrentOverlay{
          .kind = compute::progress::Overlay::AddSomeLines, .since = 1.0, .level_id = "9ea0"};
    };
    const RgbaImage image = scene_screenshot(gl_device(), options);
    EXPECT_TRUE(matches_golden(image, std::string("scene_editor_ui_scale_") + c.name,
                               {editor_frame(),
                                {"code", c.code, 1, {.channel = 3, .outliers = 10}},
                                {"lesson", c.lesson, 2, {.channel = 3, .outliers = 6}}}));
  }
}

TEST(GlEditorScene, BranchListOpen) {
  SceneOptions options;
  options.level = "9ea0";
  options.adjust = [](compute::State& state) {
    play_fresh_profile(state);
    auto& select = state.code_inputs().branch_select;
    for (const char* name : {"first try", "the loop version"}) {
      select.add_user_branch(name, std::make_shared<const compute::world::CodeMap>());
    }
    select.open = true;
    select.name = "my branch";
    select.name_edited_at = 10.0;  // typed just now: the naming caret is lit
    select.relayout();
  };
  const RgbaImage image = scene_screenshot(gl_device(), options);
  // The open list with the name being typed, beside the function summary.
  EXPECT_TRUE(matches_golden(
      image, "scene_editor_branch_list",
      {editor_frame(), {"list", {0, 0, 720, 100}, 1, {.channel = 3, .outliers = 10}}}));
}

TEST(GlEditorScene, ProbeLevelWithTwoTextAreas) {
  SceneOptions options;
  options.level = "def4";
  options.adjust = [](compute::State& state) {
    play_fresh_profile(state);
    auto& probe = state.code_inputs().entries.at(compute::robo_api::CodeableKind::Probe);
    probe.text.set_lines(ct::SharedLines(std::vector<std::string>{
        "# the probe scouts ahead", "loop", "    probo_forward()", "    probo_scan()"}));
  };
  const RgbaImage image = scene_screenshot(gl_device(), options);
  EXPECT_TRUE(matches_golden(image, "scene_editor_probe_level",
                             {editor_frame(),
                              {"robot_code", {0, 0, 720, 120}, 1, {.channel = 3, .outliers = 10}},
                              {"probe_code", {0, 560, 500, 220}, 1, {.channel = 3, .outliers = 10}},
                              k_run_buttons}));
}

}  // namespace
}  // namespace tessarine::views
