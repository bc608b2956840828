// Frames of the real renderer at 1920 x 1080 with the robot, the probe and a launcher posed
// through the snapshot: the robot walking in each facing, the probe in four views, the scan and
// detect-three animations halfway through, and a launcher charging and bursting, each matched
// against its goldens: the whole frame shrunk and the sprite at full resolution. Call animations
// and launchers are drawn by the tile view in the tiles slot, over the real floor. Test thread.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gl_session.hpp"
#include "golden.hpp"
#include "scene_screenshot.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/codeable/robot.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::views {
namespace {

namespace cw = compute::world;
using gpu::test_support::gl_device;
using gpu::test_support::GoldenRegion;
using gpu::test_support::matches_golden;
using gpu::test_support::PixelRect;
using gpu::test_support::RgbaImage;
using gpu::test_support::whole_frame;
using test_support::scene_screenshot;
using test_support::SceneOptions;

// A sprite scene's goldens: the frame, and the sprite where it stands at full resolution.
std::vector<GoldenRegion> sprite_regions(PixelRect sprite) {
  return {whole_frame({.channel = 3, .outliers = 6}),
          {"sprite", sprite, 1, {.channel = 3, .outliers = 10}}};
}

// A frame of the sprites over the floor and the clear colour: the scenery behind them has frames
// of its own.
SceneOptions sprite_scene() {
  SceneOptions options;
  options.parts = test_support::world_only_parts();
  options.parts[Slot::Background] = nullptr;
  options.parts[Slot::Foreground] = nullptr;
  options.parts[Slot::Menu] = nullptr;  // the sprites alone, without the menu button
  return options;
}

// The game's style applied, as the running game has it, and the robot's teleport-in over, so the
// frame shows its body.
cw::Bot& settled_bot(compute::State& state) {
  state.apply_style();
  cw::Bot& bot = state.world->current().bot;
  bot.teleport.reset();
  return bot;
}

// A call in progress, `done` of `delay` time units spent.
cw::ApiProcess call(std::string_view signature, double done, std::uint64_t delay) {
  const auto api = compute::robo_api::api_by_signature_text(signature);
  cw::ApiProcess process;
  if (api) {
    process.api = *api;
  } else {
    ADD_FAILURE() << api.error();
  }
  process.delay = delay;
  process.max_time_use = delay;
  process.done = done;
  return process;
}

// The first launcher of the robot's stage, if it has one.
const cw::TriangleTile* first_launcher(const cw::Bot& bot) {
  if (!bot.level || !bot.level->tiles) return nullptr;
  for (const auto& [pos, tile] : *bot.level->tiles) {
    if (std::holds_alternative<cw::tile_kind::Launcher>(tile.variant)) return &tile;
  }
  return nullptr;
}

TEST(GlSpriteScene, TheRobotWalksInEachFacing) {
  const struct {
    const char* name;
    cw::Facing facing;
  } cases[] = {{"north", cw::Facing::North},          {"north_east", cw::Facing::NorthEast},
               {"south_east", cw::Facing::SouthEast}, {"south", cw::Facing::South},
               {"south_west", cw::Facing::SouthWest}, {"north_west", cw::Facing::NorthWest}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneOptions options = sprite_scene();
    options.adjust = [&c](compute::State& state) {
      cw::Bot& bot = settled_bot(state);
      bot.facing = c.facing;
      // Inside the second segment of a forward move, the walk shows the robot's own facing.
      cw::MoveChain chain;
      chain.reason = cw::MoveReason::ApiCallForward;
      chain.start = bot.pos;
      chain.moves = {{bot.pos, 100}, {bot.pos, 500}};
      chain.moved = 300.0;
      chain.max_time_use = 600;
      bot.moves = chain;
    };
    const RgbaImage image = scene_screenshot(gl_device(), options);
    EXPECT_TRUE(matches_golden(image, std::string("scene_robot_walk_") + c.name,
                               sprite_regions({1220, 400, 180, 200})));
  }
}

TEST(GlSpriteScene, TheProbeHangsInFourViews) {
  const struct {
    const char* name;
    cw::Facing facing;
  } cases[] = {{"north", cw::Facing::North},
               {"south_east", cw::Facing::SouthEast},
               {"south", cw::Facing::South},
               {"north_west", cw::Facing::NorthWest}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneOptions options = sprite_scene();
    options.parts[Slot::Robots] = nullptr;  // the probe alone, where the robot would stand
    options.adjust = [&c](compute::State& state) {
      cw::Bot& bot = settled_bot(state);
      cw::Probe probe = cw::Probe::create(bot.level);
      probe.facing = c.facing;
      probe.pos = bot.pos;
      state.world->current().probe = probe;
    };
    const RgbaImage image = scene_screenshot(gl_device(), options);
    EXPECT_TRUE(matches_golden(image, std::string("scene_probe_") + c.name,
                               sprite_regions({1260, 360, 100, 100})));
  }
}

TEST(GlSpriteScene, CallAnimationsHalfwayThrough) {
  const struct {
    const char* name;
    const char* signature;
    PixelRect sprite;  // the robot and the tiles the animation covers
  } cases[] = {{"scan", "robo_scan()", {1280, 420, 300, 290}},
               {"detect_3", "robo_detect_3()", {1280, 420, 400, 290}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneOptions options = sprite_scene();
    options.adjust = [&c](compute::State& state) {
      cw::Bot& bot = settled_bot(state);
      bot.facing = cw::Facing::NorthEast;
      bot.api_process = call(c.signature, 120.0, 240);  // step 12 of 24
    };
    const RgbaImage image = scene_screenshot(gl_device(), options);
    EXPECT_TRUE(matches_golden(image, std::string("scene_call_") + c.name + "_step_12",
                               sprite_regions(c.sprite)));
  }
}

TEST(GlSpriteScene, ALauncherChargesAndBursts) {
  const struct {
    const char* name;
    std::uint64_t charge;                // confirmed time units on the launcher
    std::optional<double> launch_moved;  // the launch chain's age, when thrown
  } cases[] = {{"charging", cw::LAUNCH_CHARGE / 2, std::nullopt},
               {"bursting", 0, 200.0}};  // half of the burst: step 4
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneOptions options = sprite_scene();
    options.level = "cab9";
    options.parts[Slot::Robots] = nullptr;  // the launcher alone
    if (c.launch_moved) {
      // The frame before, the robot stood fully charged on the launcher.
      options.previous = [](compute::State& state) {
        cw::Bot& bot = state.world->current().bot;
        bot.moves.reset();
        bot.launcher_charge = cw::LauncherCharge{.last_api_call = std::nullopt,
                                                 .confirmed_charge = cw::LAUNCH_CHARGE};
      };
    }
    options.adjust = [&c](compute::State& state) {
      cw::Bot& bot = settled_bot(state);
      const cw::TriangleTile* launcher = first_launcher(bot);
      ASSERT_NE(launcher, nullptr);
      bot.tile_key = launcher->pos;
      if (c.charge > 0)
        bot.launcher_charge =
            cw::LauncherCharge{.last_api_call = std::nullopt, .confirmed_charge = c.charge};
      if (c.launch_moved) {
        cw::MoveChain chain;
        chain.reason = cw::MoveReason::Launched;
        chain.start = bot.pos;
        chain.moves = {{bot.pos, 1000}};
        chain.moved = *c.launch_moved;
        chain.max_time_use = 1000;
        bot.moves = chain;
      }
    };
    const RgbaImage image = scene_screenshot(gl_device(), options);
    EXPECT_TRUE(matches_golden(image, std::string("scene_launcher_") + c.name,
                               sprite_regions({1220, 540, 180, 200})));
  }
}

}  // namespace
}  // namespace tessarine::views
