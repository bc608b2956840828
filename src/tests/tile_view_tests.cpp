// The tile view on a recording device: the first level's floor takes a handful of instanced
// draws, a full screen in front (the title) leaves it undrawn, and a demonstration stage drawn
// for the information panel takes fewer draws than the same stage in the world (no decals, no
// start highlight, no labels or calls). Test thread.
#include <gtest/gtest.h>

#include <memory>

#include "draw/gfx_context.hpp"
#include "recording_device.hpp"
#include "scene_screenshot.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "views/frame.hpp"
#include "views/world/tile_view.hpp"

namespace tessarine::views::world::tile_view_tests {
namespace {

using gpu::test_support::RecordedCall;
using gpu::test_support::RecordingDevice;

class TileViewTest : public ::testing::Test {
 protected:
  TileViewTest()
      : device_(std::make_shared<RecordingDevice>()),
        targets_(device_->window_targets(1920, 1080)),
        graphics_(device_, targets_.color, targets_.depth, draw::GraphicsSettings{}),
        tiles_(graphics_) {}

  static compute::State first_level(bool title_showing) {
    test_support::SceneOptions options;
    options.level = "9ea0";
    options.adjust = [title_showing](compute::State& state) {
      state.apply_style();
      state.title->showing = title_showing;
    };
    return test_support::scene_state(options).snapshot();
  }

  static FrameContext frame_of(const compute::State& state) {
    return FrameContext{
        state,        10.0,
        {},           {},
        state.view,   world_projection(state.camera_x, state.camera_y, state.zoom, 1920, 1080),
        {1920, 1080}, 256};
  }

  std::size_t draws() const { return device_->of_kind(RecordedCall::Kind::Draw).size(); }

  std::shared_ptr<RecordingDevice> device_;
  gpu::WindowTargets targets_;
  draw::GfxContext graphics_;
  TileView tiles_;
};

TEST_F(TileViewTest, TheFloorIsAHandfulOfDrawsUnlessAFullScreenCoversIt) {
  const struct {
    const char* name;
    bool title;
    std::size_t least;
    std::size_t most;
  } cases[] = {{"world in front", false, 3, 16}, {"title screen", true, 0, 0}};
  for (const auto& c : cases) {
    const compute::State state = first_level(c.title);
    device_->calls.clear();
    tiles_.draw(graphics_, frame_of(state));
    EXPECT_GE(draws(), c.least) << c.name;
    EXPECT_LE(draws(), c.most) << c.name;
  }
}

TEST_F(TileViewTest, DemonstrationStagesDrawLessThanTheWorld) {
  const compute::State state = first_level(false);
  const compute::world::Level& level = state.world->current();
  const FrameContext frame = frame_of(state);
  device_->calls.clear();
  tiles_.draw_level(graphics_, frame, *level.stages.front(), nullptr, LevelArea::Scaffold,
                    level.id.view(), k_world_look);
  const std::size_t world = draws();
  device_->calls.clear();
  tiles_.draw_level(graphics_, frame, *level.stages.front(), nullptr, LevelArea::Shallow, "demo",
                    k_panel_look);
  const std::size_t panel = draws();
  EXPECT_GT(world, 0U);
  EXPECT_GT(panel, 0U);
  EXPECT_LT(panel, world);  // the decal sheets are never drawn
}

}  // namespace
}  // namespace tessarine::views::world::tile_view_tests
