// Frames of the real renderer at 1920 x 1080 showing the floor: the first level with its
// highlighted start and exit, the exit's glow and decals; one level of each later area; the
// pulsing cells of a dark stage at a fixed time; and variable labels after a run. Each is
// matched against its goldens: the whole frame shrunk, and the start with the robot, the exit,
// the cells or the labels at full resolution. Test thread.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gl_session.hpp"
#include "golden.hpp"
#include "scene_screenshot.hpp"
#include "tessarine_compute/codeinput/code_entry_view.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/progress/saved_choices.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/codeable/robot.hpp"
#include "tessarine_compute/world/level.hpp"
#include "tessarine_compute/world/level_stage.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::views::floor_scene_tests {
namespace {

namespace cw = compute::world;
namespace ci = compute::codeinput;
using gpu::test_support::gl_device;
using gpu::test_support::GoldenRegion;
using gpu::test_support::matches_golden;
using gpu::test_support::PixelRect;
using gpu::test_support::RgbaImage;
using gpu::test_support::whole_frame;
using test_support::scene_screenshot;
using test_support::SceneOptions;

// The frame of a floor scene: the stage's place and colours.
GoldenRegion floor_frame() {
  return whole_frame({.channel = 3, .outliers = 8});
}

// A part of the floor compared pixel by pixel.
GoldenRegion floor_detail(const char* name, PixelRect rect) {
  return {name, rect, 1, {.channel = 3, .outliers = 10}};
}

// The game's style applied, as the running game has it, and the robot's teleport-in over, so
// the frame shows it standing on its start. The snow is off: the floor is these frames' subject,
// and the snow has a frame of its own.
void settle(compute::State& state) {
  state.apply_style();
  state.menus.settings.snowfall = compute::progress::Snowfall::Off;
  state.world->current().bot.teleport.reset();
}

TEST(GlTileScene, TheFloorOfEachArea) {
  // The first level at full resolution where the robot stands on its highlighted start and
  // where the exit glows; the later areas' floors where their robots stand.
  const struct {
    const char* level;
    std::vector<GoldenRegion> details;
  } cases[] = {
      {"9ea0",
       {floor_detail("start", {1200, 420, 220, 240}), floor_detail("exit", {1200, 100, 240, 260})}},
      {"4c71", {floor_detail("start", {840, 420, 180, 160})}},
      {"cab9", {floor_detail("start", {1100, 420, 180, 160})}},
      {"def4", {floor_detail("start", {1360, 420, 180, 160})}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    SceneOptions options;
    options.level = c.level;
    options.time = 12.5;
    options.adjust = settle;
    const RgbaImage image = scene_screenshot(gl_device(), options);
    std::vector<GoldenRegion> regions{floor_frame()};
    regions.insert(regions.end(), c.details.begin(), c.details.end());
    EXPECT_TRUE(matches_golden(image, std::string("scene_tiles_") + c.level, regions));
  }
}

TEST(GlTileScene, ADarkStagePulsesAsUnknownCells) {
  SceneOptions options;
  options.time = 20.0;
  options.adjust = [](compute::State& state) {
    // The first level with a dark stage, the camera on that stage.
    for (const cw::Level& level : state.world->levels) {
      if (level.dark_stages.empty()) continue;
      state.world->select_level(level.id.view(), 1920, 1080);
      break;
    }
    settle(state);
    const cw::Level& level = state.world->current();
    ASSERT_FALSE(level.dark_stages.empty());
    const cw::StageBounds bounds = cw::stage_bounds(*level.dark_stages.front());
    const float panel_half = state.zoom * (1920.0F / 1080.0F) * state.code_panel_edge;
    state.camera_x = (bounds.min.x + bounds.max.x) * 0.5F - panel_half;
    state.camera_y = (bounds.min.y + bounds.max.y) * 0.5F;
  };
  const RgbaImage image = scene_screenshot(gl_device(), options);
  EXPECT_TRUE(matches_golden(image, "scene_tiles_dark_stage",
                             {floor_frame(), floor_detail("cells", {880, 300, 480, 200})}));
}

TEST(GlTileScene, LabelsNameTheVariablesHoldingALocation) {
  SceneOptions options;
  options.level = "9ea0";
  options.adjust = settle;
  options.adjust_snapshot = [](compute::State& state) {
    const cw::Bot& bot = state.world->current().bot;
    ASSERT_TRUE(bot.level);
    // Two locations handed out by the run: the start and the exit.
    bot.level->tile_ids.store(bot.tile_key, 1200);
    cw::GridPos exit_pos{};
    for (const auto& [pos, tile] : *bot.level->tiles) {
      if (std::holds_alternative<cw::tile_kind::Exit>(tile.variant)) exit_pos = pos;
    }
    bot.level->tile_ids.store(exit_pos, 4711);
    ci::CodeEntryView entry;
    auto names = std::make_shared<ci::OrderedNames>();
    auto locations = std::make_shared<ci::LocationMap>();
    for (const char* name : {"home", "goal", "a_rather_long_variable"}) names->insert(name);
    (*locations)[1200].insert("home");
    (*locations)[4711].insert("goal");
    (*locations)[4711].insert("a_rather_long_variable");
    entry.location_names = names;
    entry.locations = locations;
    state.code_input->entries[compute::robo_api::CodeableKind::Robot] = entry;
  };
  const RgbaImage image = scene_screenshot(gl_device(), options);
  EXPECT_TRUE(matches_golden(image, "scene_tiles_labels",
                             {floor_frame(), floor_detail("labels", {1160, 240, 280, 380})}));
}

}  // namespace
}  // namespace tessarine::views::floor_scene_tests
