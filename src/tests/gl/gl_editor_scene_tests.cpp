// Whole frames of the real renderer at 1920 x 1080 showing the code editor panel and the world
// screen's controls: the first level's starting code with its caret and first lesson, an entry
// with a wrapped line, a selection, an error with its explanation box and an open completion
// list, the list of saved solutions open, and a level with a probe's second text area, each
// matched against its golden. Test thread.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "gl_session.hpp"
#include "golden.hpp"
#include "platform/clock.hpp"
#include "scene_screenshot.hpp"
#include "tessarine_compute/progress/progress.hpp"

namespace tessarine::views {
namespace {

namespace ci = compute::codeinput;
using gpu::test_support::gl_device;
using gpu::test_support::matches_golden;
using gpu::test_support::RgbaImage;
using test_support::scene_screenshot;
using test_support::SceneOptions;

constexpr int k_tolerance = 3;
constexpr std::size_t k_outliers = 60;

std::string golden(const std::string& name) {
  return std::string(TESSARINE_GOLDEN_DIR) + "/" + name + ".png";
}

// The state as a fresh profile plays it: the style read, the editor loaded for the level and
// the robot's text area holding the keyboard with a caret that has just moved.
void play_fresh_profile(compute::State& state) {
  state.apply_style();
  state.profiles->profiles.push_back(compute::progress::Progress::create());
  state.load_editor_level();
  state.code_inputs().focus = compute::robo_api::CodeableKind::Robot;
  state.code_inputs().entries.at(compute::robo_api::CodeableKind::Robot).text.last_action =
      ci::EditorClock::now();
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
  EXPECT_TRUE(matches_golden(image, golden("scene_editor_starting_code"), k_tolerance, k_outliers));
}

TEST(GlEditorScene, WrappedLineSelectionErrorAndCompletions) {
  SceneOptions options;
  options.level = "9ea0";
  options.adjust = [](compute::State& state) {
    play_fresh_profile(state);
    ci::CodeEntry& entry = robot_entry(state);
    entry.text.set_lines(ci::SharedLines(std::vector<std::string>{
        "# walk to the exit, then look around the whole room before leaving it for good",
        "loop",
        "    robo_forward()",
        "",
        "    robo_lef",
        "robo_scan",
    }));
    entry.text.selection = ci::Selection{{4, 1}, {8, 2}};
    entry.text.cursor = {9, 5};
    auto error = std::make_shared<ci::CodeError>();
    error->cursor = entry.text.cursor;
    error->error.message =
        "id `robo_scan` not found in scope, available: {robo_scan(), robo_forward(), "
        "robo_left()}";
    error->error.span = {6, 1, 6, 10};
    entry.error = error;
    entry.text.cursor = {12, 4};
    entry.text.suggestions = {"robo_left()", "robo_location()", "robo_listen()"};
    entry.text.suggestion_anchor = {4, 4};
    entry.text.suggestion_index = 1;
  };
  const RgbaImage image = scene_screenshot(gl_device(), options);
  EXPECT_TRUE(
      matches_golden(image, golden("scene_editor_error_and_completions"), k_tolerance, k_outliers));
}

TEST(GlEditorScene, BranchListOpen) {
  SceneOptions options;
  options.level = "9ea0";
  options.adjust = [](compute::State& state) {
    play_fresh_profile(state);
    state.code_inputs().branch_select.open = true;
    state.code_inputs().branch_select.name = "my branch";
    state.code_inputs().branch_select.name_edited_at = 10.0;
  };
  const RgbaImage image = scene_screenshot(gl_device(), options);
  EXPECT_TRUE(matches_golden(image, golden("scene_editor_branch_list"), k_tolerance, k_outliers));
}

TEST(GlEditorScene, ProbeLevelWithTwoTextAreas) {
  SceneOptions options;
  options.level = "def4";
  options.adjust = [](compute::State& state) {
    play_fresh_profile(state);
    auto& probe = state.code_inputs().entries.at(compute::robo_api::CodeableKind::Probe);
    probe.text.set_lines(ci::SharedLines(std::vector<std::string>{
        "# the probe scouts ahead", "loop", "    probo_forward()", "    probo_scan()"}));
  };
  const RgbaImage image = scene_screenshot(gl_device(), options);
  EXPECT_TRUE(matches_golden(image, golden("scene_editor_probe_level"), k_tolerance, k_outliers));
}

}  // namespace
}  // namespace tessarine::views
