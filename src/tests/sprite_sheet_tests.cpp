// Sprite sheets without a GPU: the sort of a flush (mirrored before unmirrored, equal keys in
// queue order, keys that are not numbers last), the constant blocks, the sampler and mip choice,
// the instance buffer growing to exactly the batch, and the launcher's and the robot's
// flushes with the game's pictures (a deep plate under the chevrons, a fall shown for one
// second), and when the robot and the probe hide behind other screens, on the recording device.
// Test thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "draw/gfx_context.hpp"
#include "embedded/picture_deep_tile_sheet.hpp"
#include "ktx_fixture.hpp"
#include "recording_device.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "views/frame.hpp"
#include "views/world/launcher_sprites.hpp"
#include "views/world/probe_sprites.hpp"
#include "views/world/robot_sprites.hpp"
#include "views/world/sprite_frames.hpp"
#include "views/world/sprite_sheet.hpp"

namespace tessarine::views::world {
namespace {

using gpu::test_support::dxt5_block;
using gpu::test_support::k_gl_dxt5;
using gpu::test_support::ktx_file;
using gpu::test_support::lz4_framed;
using gpu::test_support::RecordedCall;
using gpu::test_support::RecordingDevice;
using gpu::test_support::repeated;

// An instance told apart by its alpha, with `model`.
SpriteInstance marked(const Mat4& model, float marker) {
  // Row and column stay 0 and the marker rides in alpha, so the markers read back after a sort
  // tell which instance ended up where.
  return sprite_instance(model, 0, 0, marker);
}

// The key is element 10 of the model matrix, the z scale on the diagonal. A translation leaves it
// at 1, a half turn about x or y makes it -1, and a uniform scale sets it to its factor. In the
// equal-key case the depths 0.1, 0.9 and 0.5 differ and still must not reorder anything.
TEST(SpriteSort, KeysOrderTheQueueStably) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Mat4 not_a_number = translation(0, 0, 0);
  // NaN compares false with every number, so a bare less-than would not be the strict weak
  // ordering that the standard sorts require. The NaN is therefore put straight into the key's
  // element to show that such instances have a defined place.
  not_a_number[10] = nan;
  const struct {
    const char* name;
    std::vector<SpriteInstance> queue;
    std::vector<float> order;  // markers after the sort
  } cases[] = {
      {"mirrored (-1) before unmirrored (1)",
       {marked(translation(1, 2, 0.5F), 1), marked(half_turn_x(), 2)},
       {2, 1}},
      {"a half turn about y sorts like one about x",
       {marked(translation(0, 0, 0), 1), marked(half_turn_y(), 2), marked(half_turn_x(), 3)},
       {2, 3, 1}},
      {"equal keys keep their queue order",
       {marked(translation(5, 0, 0.1F), 1), marked(translation(-5, 0, 0.9F), 2),
        marked(translation(0, 3, 0.5F), 3)},
       {1, 2, 3}},
      {"a scale sorts by its factor",
       {marked(uniform_scale(1.4F), 1), marked(translation(0, 0, 0), 2),
        marked(uniform_scale(0.8F), 3)},
       {3, 2, 1}},
      {"keys that are not numbers go last, in queue order",
       {marked(not_a_number, 1), marked(translation(0, 0, 0), 2), marked(not_a_number, 3),
        marked(half_turn_x(), 4)},
       {4, 2, 1, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The sort works in place and the cases are const, so it gets a copy.
    std::vector<SpriteInstance> queue = c.queue;
    sort_sprites(queue);
    std::vector<float> order;
    for (const SpriteInstance& instance : queue) order.push_back(instance.alpha);
    EXPECT_EQ(order, c.order);
  }
}

// The expected numbers are those of the walking robot's sheet: a cell 0.3895 wide and 0.8018 high,
// its lower edge 0.1265 below the origin.
TEST(SpriteSheetBlocks, SheetInfoAndParamsComeFromTheGeometryTable) {
  const SheetParams params =
      sheet_params(PictureId::RobotWalk, gpu::Filter::Trilinear, k_stencil_none);
  EXPECT_EQ(params.row_count, 6);
  EXPECT_EQ(params.col_count, 24);
  const SheetInfo info = sheet_info(params);
  EXPECT_EQ(info.row_count, 6);
  EXPECT_EQ(info.col_count, 24);
  // The cell is centred on x, so it runs from -0.19475 to 0.19475. In y it runs from 0.8018 -
  // 0.1265 = 0.6753 down to -0.1265, which keeps the full height of 0.8018.
  EXPECT_FLOAT_EQ(info.corners[0], -0.3895F * 0.5F);
  EXPECT_FLOAT_EQ(info.corners[1], 0.8018F - 0.1265F);
  EXPECT_FLOAT_EQ(info.corners[2], 0.3895F * 0.5F);
  EXPECT_FLOAT_EQ(info.corners[3], -0.1265F);
  // One cell's share of the picture, 1/24 by 1/6, starting at the origin. The comparison is exact,
  // so the block must hold the very floats these divisions give.
  EXPECT_EQ(info.tex_corners, (std::array<float, 4>{0.0F, 0.0F, 1.0F / 24.0F, 1.0F / 6.0F}));

  const SheetParams shadow =
      sheet_params(PictureId::RobotShadow, gpu::Filter::Bilinear, k_stencil_on_floor);
  // Both faces are checked because a half turn about x or y shows the back of a flat sprite, and a
  // mirrored shadow must pass the same test as an unmirrored one. With Equal and a reference of 1,
  // the shadow lands only where the stencil already holds 1.
  EXPECT_EQ(shadow.stencil_front.compare, gpu::Compare::Equal);
  EXPECT_EQ(shadow.stencil_back.compare, gpu::Compare::Equal);
  EXPECT_EQ(shadow.stencil_ref, (std::array<std::uint8_t, 2>{1, 1}));
  const SheetParams plate =
      sheet_params(PictureId::LauncherPlate, gpu::Filter::Trilinear, k_stencil_write_floor);
  EXPECT_EQ(plate.stencil_front.compare, gpu::Compare::GreaterEqual);
  // Replace stores the reference value where the test passes, and Keep leaves the stencil
  // untouched where the stencil test fails.
  EXPECT_EQ(plate.stencil_front.pass, gpu::StencilOp::Replace);
  EXPECT_EQ(plate.stencil_front.fail, gpu::StencilOp::Keep);
}

TEST(SpriteSheetBlocks, ASheetNeedsNoLevelLargerThanItsCellsAtTheClosestZoom) {
  // The extent is the whole sheet in pixels, rounded up: 24 * 0.3895 * 200 = 1869.6 gives 1870,
  // and 6 * 0.8018 * 200 = 962.16 gives 963.
  const SheetParams walk =
      sheet_params(PictureId::RobotWalk, gpu::Filter::Trilinear, k_stencil_none);
  // 24 cells of 0.3895 and 6 of 0.8018 world units, 200 pixels a unit at the closest zoom.
  EXPECT_EQ(sheet_shown(walk, 1080), (draw::ShownExtent{1870, 963}));
  // Level 1 is 2460 by 1266 and still covers 1870 by 963, while level 2, at 1230 by 633, would
  // not, so the base is 1. At twice the window height about 3740 by 1925 pixels are shown, more
  // than level 1 holds, and the base falls back to 0.
  EXPECT_EQ(draw::shown_lod_base(4920, 2532, 12, sheet_shown(walk, 1080)), 1U);
  EXPECT_EQ(draw::shown_lod_base(4920, 2532, 12, sheet_shown(walk, 2160)), 0U)
      << "a window twice as high shows every texel";
  const SheetParams tiles =
      sheet_params(PictureId::TileSheet, gpu::Filter::Trilinear, k_stencil_write_floor);
  // Level 1 would be only 1285 by 514, too few texels for the floor at this zoom, so the full
  // picture is kept.
  EXPECT_EQ(draw::shown_lod_base(2570, 1028, 11, sheet_shown(tiles, 1080)), 0U)
      << "the floor's texels come closest to one a pixel";
}

// Nearest and Bilinear read a single level, so a chain would be of no use to them; the other three
// choose or blend between levels.
TEST(SpriteSheetBlocks, OnlyMipSamplingFiltersTakeTheChain) {
  const struct {
    gpu::Filter filter;
    bool chain;
  } cases[] = {{gpu::Filter::Nearest, false},
               {gpu::Filter::Bilinear, false},
               {gpu::Filter::Mipmap, true},
               {gpu::Filter::Trilinear, true},
               {gpu::Filter::Anisotropic, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(samples_mip_levels(c.filter), c.chain) << static_cast<int>(c.filter);
  }
  SheetParams params;
  params.filter = gpu::Filter::Trilinear;
  const gpu::SamplerDesc sampler = sprite_sampler(params);
  // Clamp on all three axes keeps filtering at the sheet's border from pulling in texels of the
  // opposite edge.
  EXPECT_EQ(sampler.wrap,
            (std::array<gpu::Wrap, 3>{gpu::Wrap::Clamp, gpu::Wrap::Clamp, gpu::Wrap::Clamp}));
  // -1000 and 1000 are OpenGL's own default limits, so the sampler does not restrict the level of
  // detail.
  EXPECT_EQ(sampler.lod_min, -1000.0F);
  EXPECT_EQ(sampler.lod_max, 1000.0F);
}

// Each test gets its own recording device and a graphics context drawing to its 320 by 200 window
// targets. Tests clear the device's calls just before the step they measure, so that construction
// and earlier draws are not counted.
class SpriteSheetTest : public ::testing::Test {
 protected:
  SpriteSheetTest()
      : device_(std::make_shared<RecordingDevice>()),
        targets_(device_->window_targets(320, 200)),
        graphics_(device_, targets_.color, targets_.depth, draw::GraphicsSettings{}) {}

  // The picture is 8 by 8 texels, which is four DXT5 blocks of 4 by 4, one for each cell of the 2
  // by 2 sheet. It has a single level.
  SpriteSheet make_sheet() {
    const auto picture =
        lz4_framed(ktx_file(8, 8, k_gl_dxt5, {repeated(dxt5_block({31, 0, 0}, 255), 4)}));
    SheetParams params;
    params.width = 1.0F;
    params.height = 1.0F;
    params.row_count = 2;
    params.col_count = 2;
    return SpriteSheet(graphics_, picture, params);
  }

  std::size_t count(RecordedCall::Kind kind) const { return device_->of_kind(kind).size(); }

  // Members are initialised in the order of declaration, and the constructor reads the device for
  // the targets and both for the context, so this order must stay.
  std::shared_ptr<RecordingDevice> device_;
  gpu::WindowTargets targets_;
  draw::GfxContext graphics_;
};

TEST_F(SpriteSheetTest, FlushDrawsOnceAndGrowsTheBufferToExactlyTheBatch) {
  SpriteSheet sheet = make_sheet();
  const Mat4 identity = compute::common::k_mat4_identity;
  // Drops what building the sheet recorded; otherwise the check for no calls after the empty flush
  // would mean nothing.
  device_->calls.clear();

  // An empty queue uploads and draws nothing.
  sheet.flush(graphics_, identity, identity);
  EXPECT_TRUE(device_->calls.empty());

  const struct {
    std::size_t batch;
    std::size_t new_buffers;  // made by this flush
  } steps[] = {{1, 0}, {5, 1}, {3, 0}, {5, 0}, {6, 1}};
  // The same sheet goes through all steps, so their order matters. The first buffer already holds
  // 1; 5 needs a new one of exactly 5, which then serves 3 and 5 again; 6 no longer fits and gets
  // a buffer of exactly 6.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.batch);
    device_->calls.clear();
    for (std::size_t i = 0; i < step.batch; ++i) {
      sheet.queue.push_back(sprite_instance(translation(static_cast<float>(i), 0, 0.5F), 1, 1));
    }
    sheet.flush(graphics_, identity, identity);
    // The flush must empty the queue, or the instances of one step would add to the batch of the
    // next.
    EXPECT_TRUE(sheet.queue.empty());
    const auto created = device_->of_kind(RecordedCall::Kind::CreateBuffer);
    // Asserted rather than expected, because the size check below indexes the first entry.
    ASSERT_EQ(created.size(), step.new_buffers);
    if (step.new_buffers == 1) {
      EXPECT_EQ(created[0]->size, step.batch * sizeof(SpriteInstance));
    }
    const auto draws = device_->of_kind(RecordedCall::Kind::Draw);
    ASSERT_EQ(draws.size(), 1U);
    // One instanced draw: the quad's four vertices from the start, repeated once for each instance
    // in the batch.
    EXPECT_EQ(draws[0]->slice.count, 4U);
    EXPECT_EQ(draws[0]->slice.start, 0U);
    EXPECT_EQ(draws[0]->slice.instances, step.batch);
    // The instances went up as the GPU reads them, one upload at offset 0.
    bool uploaded = false;
    for (const RecordedCall* update : device_->of_kind(RecordedCall::Kind::UpdateBuffer)) {
      // The size picks out the instance upload, since a flush may update other buffers too.
      if (update->size == step.batch * sizeof(SpriteInstance)) {
        EXPECT_EQ(update->offset, 0U);
        uploaded = true;
      }
    }
    EXPECT_TRUE(uploaded);
  }
}

TEST_F(SpriteSheetTest, TheFlushUploadsTheSortedQueue) {
  SpriteSheet sheet = make_sheet();
  const Mat4 identity = compute::common::k_mat4_identity;
  // Queued first with key 1, while the half turn after it has key -1, so the sort has to swap them
  // before the upload.
  sheet.queue.push_back(sprite_instance(translation(0, 0, 0.5F), 0, 1, 0.25F));
  sheet.queue.push_back(sprite_instance(half_turn_x(), 1, 0, 0.75F));
  device_->calls.clear();
  sheet.flush(graphics_, identity, identity);
  const RecordedCall* upload = nullptr;
  for (const RecordedCall* update : device_->of_kind(RecordedCall::Kind::UpdateBuffer)) {
    if (update->size == 2 * sizeof(SpriteInstance)) upload = update;
  }
  ASSERT_NE(upload, nullptr);
  SpriteInstance first;
  // The record holds raw bytes, so the instance is copied out of them instead of being read
  // through a cast pointer.
  std::memcpy(&first, upload->bytes.data(), sizeof(first));
  EXPECT_EQ(first.alpha, 0.75F);
  EXPECT_EQ(first.row, 1);
  EXPECT_EQ(first.col, 0);
}

// One launcher object runs through all cases in order, and the last case depends on it: tile (2,
// 1) has no charge there, yet its chevrons still show because the launcher remembers the charge
// from the earlier cases.
TEST_F(SpriteSheetTest, LauncherPlatesLieUnderTheChevrons) {
  LauncherSprites launcher(graphics_);
  SpriteSheet deep_tiles(
      graphics_, pictures::picture_deep_tile_sheet_bytes(),
      sheet_params(PictureId::DeepTileSheet, gpu::Filter::Trilinear, k_stencil_write_floor));
  const compute::State state = compute::State::create(320, 200, compute::Fullscreen::no);
  FrameContext frame{state, 3.0, {}, {}, {}, {}, {320, 200}, 256};
  compute::world::TriangleTile tile;
  tile.pos = {2, 1};
  const struct {
    const char* name;
    LevelArea area;
    float charge;
    compute::world::GridPos pos;
    std::size_t draws;
    std::size_t deep_queued;  // the deep plate waiting for the tile view's flush
  } cases[] = {
      {"charging: plate, then chevrons", LevelArea::Shallow, 0.5F, {2, 1}, 2, 0},
      {"deep and charging: the deep plate is flushed before the chevrons",
       LevelArea::Deep,
       0.5F,
       {2, 1},
       2,
       0},
      {"another deep launcher without charge: its plate waits in the deep sheet",
       LevelArea::Deep,
       0.0F,
       {5, 1},
       0,
       1},
      {"the charged one fading: chevrons over its flushed plate",
       LevelArea::Deep,
       0.0F,
       {2, 1},
       2,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The third case leaves its plate waiting here, and the next case must start from an empty
    // queue.
    deep_tiles.queue.clear();
    device_->calls.clear();
    tile.pos = c.pos;
    const auto burst =
        launcher.draw_launcher(graphics_, frame, c.area, tile, 1, c.charge, 0.9F, deep_tiles);
    EXPECT_FALSE(burst.has_value());
    // The deep sheet draws on the same device, so its early flush counts: one draw for the plate
    // and one for the chevrons make 2.
    EXPECT_EQ(device_->of_kind(RecordedCall::Kind::Draw).size(), c.draws);
    EXPECT_EQ(deep_tiles.queue.size(), c.deep_queued);
  }
}

// One robot object sees all frames in turn, because the start of a fall is remembered between
// draws. From a start at 2.0, the frame at 2.9 is 0.9 seconds in and is drawn, while 3.01 is just
// past the second.
TEST_F(SpriteSheetTest, AFallenRobotIsDrawnForOneSecondFromWhenItWasFirstSeen) {
  RobotSprites robot(graphics_);
  compute::State state = compute::State::create(320, 200, compute::Fullscreen::no);
  // A reference into the state's own world, so setting the fallen flag in the loop changes what
  // the next frame shows.
  compute::world::Bot& bot = state.world->current().bot;
  bot.teleport.reset();
  bot.moves.reset();
  bot.api_process.reset();
  const struct {
    const char* name;
    bool fallen;
    double time;
    std::size_t draws;  // shadow and body, or nothing
    std::optional<double> fall_start;
  } frames[] = {
      {"standing", false, 1.0, 2, std::nullopt},
      {"first seen fallen", true, 2.0, 2, 2.0},
      {"still falling", true, 2.9, 2, 2.0},
      {"gone after a second", true, 3.01, 0, 2.0},
      {"back on its feet: the fall is forgotten", false, 4.0, 2, std::nullopt},
      {"fallen again: a new fall", true, 5.0, 2, 5.0},
  };
  for (const auto& f : frames) {
    SCOPED_TRACE(f.name);
    bot.fallen = f.fallen;
    device_->calls.clear();
    robot.draw(graphics_, FrameContext{state, f.time, {}, {}, {}, {}, {320, 200}, 256});
    EXPECT_EQ(device_->of_kind(RecordedCall::Kind::Draw).size(), f.draws);
    // The start stays at 2.0 even when nothing is drawn any more. If it were dropped then, the
    // next frame would count as a new fall and the robot would reappear.
    EXPECT_EQ(robot.fall_start(), f.fall_start);
  }
}

// The robot and the probe of a level whose robot stands still on its first stage, drawn under
// each combination of screens in front; each draws a shadow and a body when shown.
TEST_F(SpriteSheetTest, TheRobotAndTheProbeHideBehindFullScreensAndTheReference) {
  RobotSprites robot(graphics_);
  ProbeSprites probe(graphics_);
  const struct {
    const char* name;
    void (*change)(compute::State&);
    std::size_t robot_draws;
    std::size_t probe_draws;
  } cases[] = {
      {"nothing in front", [](compute::State&) {}, 2, 2},
      {"the title screen", [](compute::State& s) { s.title->showing = true; }, 0, 0},
      {"the facility", [](compute::State& s) { s.facility->viewing = true; }, 0, 0},
      {"the code reference",
       [](compute::State& s) { s.reference->toggle(compute::ReferenceTab::CodeReference); }, 0, 0},
      {"the message archive",
       [](compute::State& s) { s.reference->toggle(compute::ReferenceTab::MessageArchive); }, 0, 0},
      {"a menu over the world",
       [](compute::State& s) { s.menus.screen = compute::MenuScreen::GameMenu; }, 2, 2},
      {"a dark stage",
       [](compute::State& s) {
         // The bot's stage is a pointer to const, so a default-constructed stage is swapped in
         // rather than the old one edited.
         s.world->current().bot.level = std::make_shared<const compute::world::LevelStage>();
       },
       0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state for each case, since flags set by one would carry into the next, and toggling
    // opens the reference only when it is closed.
    compute::State state = compute::State::create(320, 200, compute::Fullscreen::no);
    compute::world::Level& level = state.world->current();
    level.bot.teleport.reset();
    level.bot.moves.reset();
    level.bot.api_process.reset();
    // Gives the level a probe whatever the new state came with, so that a count of 0 can only come
    // from the screen or stage under test.
    level.probe = compute::world::Probe{};
    c.change(state);
    // The snapshot is taken after the change, so both sprites draw from the changed state.
    const compute::State drawn = state.snapshot();
    const FrameContext frame{drawn, 1.0, {}, {}, {}, {}, {320, 200}, 256};
    device_->calls.clear();
    robot.draw(graphics_, frame);
    EXPECT_EQ(count(RecordedCall::Kind::Draw), c.robot_draws);
    // Cleared between the two draws so that the probe's count does not include the robot's.
    device_->calls.clear();
    probe.draw(graphics_, frame);
    EXPECT_EQ(count(RecordedCall::Kind::Draw), c.probe_draws);
  }
}

TEST_F(SpriteSheetTest, ASolvedStageShowsItsRobotUntilTheUnlockScanEnds) {
  RobotSprites robot(graphics_);
  compute::State state = compute::State::create(320, 200, compute::Fullscreen::no);
  compute::world::Level& level = state.world->current();
  level.bot.teleport.reset();
  level.bot.moves.reset();
  level.bot.api_process.reset();
  // The copy is changed while still mutable, then placed both in the level's list and under the
  // bot, so the two agree on one solved stage.
  auto solved = std::make_shared<compute::world::LevelStage>(*level.bot.level);
  solved->outcome = compute::world::StageOutcome::Success;
  level.stages.front() = solved;
  level.bot.level = solved;
  // Draws one frame at time 1.0 from the given state and returns only that frame's draw calls.
  const auto draws_at = [&](const compute::State& snapshot) {
    device_->calls.clear();
    robot.draw(graphics_, FrameContext{snapshot, 1.0, {}, {}, {}, {}, {320, 200}, 256});
    return count(RecordedCall::Kind::Draw);
  };
  EXPECT_EQ(draws_at(state), 0U) << "hidden once the scan has ended";
  compute::State scanning = compute::State::create(320, 200, compute::Fullscreen::no);
  // The second state takes over the same solved world, so the running scan is what sets it apart
  // from the first.
  scanning.world = state.world;
  // A list of one default unlock, enough for the panel to have something to scan.
  const compute::world::UnlockList notice =
      std::make_shared<const std::vector<compute::world::LevelUnlock>>(
          1, compute::world::LevelUnlock{});
  scanning.info_panel->set_scan_progress(notice, 0, false, 1, 320, 200, 1.0F,
                                         translation::Language::En, 1.0);
  // The same robot object was hidden a moment ago, so being hidden must not stick.
  EXPECT_EQ(draws_at(scanning), 2U) << "shown while the scan runs";
}

TEST_F(SpriteSheetTest, AFallKeepsItsStartWhileAFullScreenHidesIt) {
  RobotSprites robot(graphics_);
  compute::State state = compute::State::create(320, 200, compute::Fullscreen::no);
  compute::world::Bot& bot = state.world->current().bot;
  bot.teleport.reset();
  bot.moves.reset();
  bot.api_process.reset();
  bot.fallen = true;
  robot.draw(graphics_, FrameContext{state, 2.0, {}, {}, {}, {}, {320, 200}, 256});
  ASSERT_EQ(robot.fall_start(), 2.0);
  state.title->showing = true;
  device_->calls.clear();
  // Half a second into the fall, so the lack of draws comes from the title screen and not from the
  // fall running out.
  robot.draw(graphics_, FrameContext{state, 2.5, {}, {}, {}, {}, {320, 200}, 256});
  EXPECT_EQ(count(RecordedCall::Kind::Draw), 0U);
  EXPECT_EQ(robot.fall_start(), 2.0);
  // The robot gets up while the title screen still covers it. A visible frame would forget the
  // fall here; a hidden one leaves the start at 2.0.
  bot.fallen = false;
  robot.draw(graphics_, FrameContext{state, 2.6, {}, {}, {}, {}, {320, 200}, 256});
  EXPECT_EQ(robot.fall_start(), 2.0) << "a hidden frame forgets nothing";
}

}  // namespace
}  // namespace tessarine::views::world
