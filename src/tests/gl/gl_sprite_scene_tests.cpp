// Whole frames of the real renderer at 1920 x 1080 with the robot, the probe and a launcher posed
// through the snapshot: the robot walking in each facing, the probe in four views, the scan and
// detect-three animations halfway through, and a launcher charging and bursting, each matched
// against its golden. Call animations and launchers belong to the tile view, so those frames put
// a small layer drawing only them in the tiles slot. Test thread.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "gl_session.hpp"
#include "golden.hpp"
#include "ktx_fixture.hpp"
#include "scene_screenshot.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "views/world/launcher_sprites.hpp"
#include "views/world/probe_sprites.hpp"
#include "views/world/sprite_frames.hpp"
#include "views/world/sprite_sheet.hpp"

namespace tessarine::views {
namespace {

namespace cw = compute::world;
using gpu::test_support::gl_device;
using gpu::test_support::matches_golden;
using gpu::test_support::RgbaImage;
using test_support::scene_screenshot;
using test_support::SceneOptions;

constexpr int k_tolerance = 3;
constexpr std::size_t k_outliers = 40;

std::string golden(const std::string& name) {
  return std::string(TESSARINE_GOLDEN_DIR) + "/" + name + ".png";
}

// The robot's teleport-in is over, so the frame shows its body.
cw::Bot& settled_bot(compute::State& state) {
  cw::Bot& bot = state.world.current().bot;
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

// Draws only the robot's call animation, as the tile view does for the call in progress.
class CallLayer final : public Component {
 public:
  explicit CallLayer(draw::GfxContext& graphics) : calls_(graphics) {}
  void update_targets(draw::GfxContext& graphics) override { calls_.update_targets(graphics); }
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override {
    calls_.draw_robot_call(graphics, frame, frame.state.world.current().bot, world::k_call_depth);
  }

 private:
  world::CallSprites calls_;
};

// The first launcher of the robot's stage, if it has one.
const cw::TriangleTile* first_launcher(const cw::Bot& bot) {
  if (!bot.level || !bot.level->tiles) return nullptr;
  for (const auto& [pos, tile] : *bot.level->tiles) {
    if (std::holds_alternative<cw::tile_kind::Launcher>(tile.variant)) return &tile;
  }
  return nullptr;
}

// A one-cell transparent sheet: the deep-area tile sheet the launcher draw asks for, unused on
// the other areas.
world::SpriteSheet transparent_sheet(draw::GfxContext& graphics) {
  using namespace gpu::test_support;
  const auto picture = lz4_framed(ktx_file(8, 8, k_gl_dxt5, {level_of(2, 2, [](auto, auto) {
                                             return dxt5_block({0, 0, 0}, 0);
                                           })}));
  world::SheetParams params;
  params.row_count = 1;
  params.col_count = 1;
  return world::SpriteSheet(graphics, picture, params);
}

// Draws the plate of the stage's first launcher with the robot's charge on it, and its burst
// while the robot is being thrown, as the tile view does.
class LauncherLayer final : public Component {
 public:
  explicit LauncherLayer(draw::GfxContext& graphics)
      : launchers_(graphics), deep_tiles_(transparent_sheet(graphics)) {}
  void update_targets(draw::GfxContext& graphics) override {
    launchers_.update_targets(graphics);
    deep_tiles_.update_targets(graphics);
  }
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override {
    const cw::Level& level = frame.state.world.current();
    const cw::TriangleTile* tile = first_launcher(level.bot);
    if (tile == nullptr) return;
    const auto direction =
        static_cast<std::uint8_t>(std::get<cw::tile_kind::Launcher>(tile->variant).side);
    const float charge =
        level.bot.launcher_charge ? level.bot.launcher_charge->fraction(std::nullopt, false) : 0.0F;
    (void)launchers_.draw_launcher(graphics, frame, world::level_area(level.area), *tile, direction,
                                   charge, k_tile_depth, deep_tiles_);
    if (level.bot.moves && level.bot.moves->reason == cw::MoveReason::Launched) {
      const cw::Vec2 origin = world::tile_origin(tile->pos, tile->level_offset);
      launchers_.draw_burst(graphics, frame,
                            {level.bot.moves->moved,
                             world::translation(origin.x, origin.y, k_tile_depth), direction});
    }
  }

 private:
  static constexpr float k_tile_depth = 21.0F / 23.0F;
  world::LauncherSprites launchers_;
  world::SpriteSheet deep_tiles_;
};

TEST(GlSpriteScene, TheRobotWalksInEachFacing) {
  const struct {
    const char* name;
    cw::Facing facing;
  } cases[] = {{"north", cw::Facing::North},          {"north_east", cw::Facing::NorthEast},
               {"south_east", cw::Facing::SouthEast}, {"south", cw::Facing::South},
               {"south_west", cw::Facing::SouthWest}, {"north_west", cw::Facing::NorthWest}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneOptions options;
    options.parts.menu = nullptr;  // the sprites alone, without the menu button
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
    EXPECT_TRUE(matches_golden(image, golden(std::string("scene_robot_walk_") + c.name),
                               k_tolerance, k_outliers));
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
    SceneOptions options;
    options.parts.menu = nullptr;    // the sprites alone, without the menu button
    options.parts.robots = nullptr;  // the probe alone, where the robot would stand
    options.adjust = [&c](compute::State& state) {
      cw::Bot& bot = settled_bot(state);
      cw::Probe probe = cw::Probe::create(bot.level);
      probe.facing = c.facing;
      probe.pos = bot.pos;
      state.world.current().probe = probe;
    };
    const RgbaImage image = scene_screenshot(gl_device(), options);
    EXPECT_TRUE(matches_golden(image, golden(std::string("scene_probe_") + c.name), k_tolerance,
                               k_outliers));
  }
}

TEST(GlSpriteScene, CallAnimationsHalfwayThrough) {
  const struct {
    const char* name;
    const char* signature;
  } cases[] = {{"scan", "robo_scan()"}, {"detect_3", "robo_detect_3()"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneOptions options;
    options.parts.menu = nullptr;  // the sprites alone, without the menu button
    options.parts.tiles = [](draw::GfxContext& graphics) {
      return std::make_unique<CallLayer>(graphics);
    };
    options.adjust = [&c](compute::State& state) {
      cw::Bot& bot = settled_bot(state);
      bot.facing = cw::Facing::NorthEast;
      bot.api_process = call(c.signature, 120.0, 240);  // step 12 of 24
    };
    const RgbaImage image = scene_screenshot(gl_device(), options);
    EXPECT_TRUE(matches_golden(image, golden(std::string("scene_call_") + c.name + "_step_12"),
                               k_tolerance, k_outliers));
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
    SceneOptions options;
    options.parts.menu = nullptr;  // the sprites alone, without the menu button
    options.level = "cab9";
    options.parts.robots = nullptr;  // the launcher alone
    options.parts.tiles = [](draw::GfxContext& graphics) {
      return std::make_unique<LauncherLayer>(graphics);
    };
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
    EXPECT_TRUE(matches_golden(image, golden(std::string("scene_launcher_") + c.name), k_tolerance,
                               k_outliers));
  }
}

}  // namespace
}  // namespace tessarine::views
