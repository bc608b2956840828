// Sprite sheets drawn on Mesa's software rasterizer and read back: an asymmetric fixture atlas
// shows row 0 at the top and each cell the right way round (and mirrored when the instance
// says so); a transparent texel or an instance of alpha 0 leaves colour, depth and stencil as
// they were; a shadow drawn where no floor was drawn leaves no mark; the robot component with the
// game's pictures stands centred on its position. Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "draw/gfx_context.hpp"
#include "gl_harness.hpp"
#include "gl_pixels.hpp"
#include "gl_session.hpp"
#include "ktx_fixture.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/world/world.hpp"
#include "views/frame.hpp"
#include "views/world/robot_sprites.hpp"
#include "views/world/sprite_frames.hpp"
#include "views/world/sprite_sheet.hpp"

namespace tessarine::views::world {
namespace {

using gpu::test_support::dxt5_block;
using gpu::test_support::gl_device;
using gpu::test_support::k_gl_dxt5;
using gpu::test_support::ktx_file;
using gpu::test_support::level_of;
using gpu::test_support::lz4_framed;
using gpu::test_support::near_bytes;
using gpu::test_support::Pixels;
using gpu::test_support::Rgb565;

constexpr std::uint16_t k_size = 64;
constexpr Rgb565 k_red{31, 0, 0};
constexpr Rgb565 k_green{0, 63, 0};
constexpr Rgb565 k_blue{0, 0, 31};
constexpr Rgb565 k_white{31, 63, 31};
constexpr Rgb565 k_yellow{31, 63, 0};
constexpr Rgb565 k_cyan{0, 63, 31};
constexpr Rgb565 k_black{0, 0, 0};

constexpr std::array<std::uint8_t, 4> k_nothing{0, 0, 0, 0};

std::array<std::uint8_t, 4> opaque(Rgb565 colour) {
  const auto b = colour.bytes();
  return {b[0], b[1], b[2], 255};
}

class GlSpriteTest : public ::testing::Test {
 protected:
  GlSpriteTest()
      : device_(&gl_device(), [](gpu::Device*) {}),
        targets_(gpu::test_support::make_offscreen_targets(gl_device(), k_size, k_size)),
        graphics_(device_, targets_.color, targets_.depth, draw::GraphicsSettings{}) {
    gl_device().clear_color(*targets_.color, {0, 0, 0, 0});
    gl_device().clear_depth(*targets_.depth, 1.0F);
    gl_device().clear_stencil(*targets_.depth, 0);
  }

  // A sheet of one level of `blocks_x` x `blocks_y` DXT5 blocks in `rows` x `cols` cells whose
  // drawn quad is `width` x 2 device units, left edge at `left`, covering the full height.
  template <typename F>
  SpriteSheet sheet_of(std::uint32_t blocks_x, std::uint32_t blocks_y, std::uint8_t rows,
                       std::uint8_t cols, F&& block_at, const StencilPreset& stencil,
                       float left = -1.0F, float width = 2.0F) {
    const auto picture = lz4_framed(
        ktx_file(blocks_x * 4, blocks_y * 4, k_gl_dxt5, {level_of(blocks_x, blocks_y, block_at)}));
    SheetParams params;
    params.width = width;
    params.height = 2.0F;
    params.x_offset = left + width * 0.5F;
    params.y_offset = -1.0F;
    params.row_count = rows;
    params.col_count = cols;
    params.filter = gpu::Filter::Nearest;
    params.stencil_front = stencil.face;
    params.stencil_back = stencil.face;
    params.stencil_ref = {stencil.ref, stencil.ref};
    return SpriteSheet(graphics_, picture, params);
  }

  SpriteSheet solid(Rgb565 colour, std::uint8_t alpha, const StencilPreset& stencil,
                    float left = -1.0F, float width = 2.0F) {
    return sheet_of(
        2, 2, 1, 1, [&](auto, auto) { return dxt5_block(colour, alpha); }, stencil, left, width);
  }

  void draw(SpriteSheet& sheet, const SpriteInstance& instance) {
    const Mat4 identity = compute::common::k_mat4_identity;
    sheet.draw_now(graphics_, identity, identity, instance);
  }

  Pixels read() { return Pixels(*targets_.color); }

  std::shared_ptr<gpu::Device> device_;
  gpu::test_support::OffscreenTargets targets_;
  draw::GfxContext graphics_;
};

TEST_F(GlSpriteTest, RowZeroIsTheTopAndCellsKeepTheirOrientation) {
  // Two by two cells of two by two blocks. Cell (0, 0) has a red top left, green top right,
  // blue bottom left and white bottom right; cell (0, 1) is yellow, (1, 0) cyan, (1, 1) black.
  SpriteSheet sheet = sheet_of(
      4, 4, 2, 2,
      [](std::uint32_t bx, std::uint32_t by) {
        const Rgb565 cell00[2][2] = {{k_red, k_green}, {k_blue, k_white}};
        if (bx < 2 && by < 2) return dxt5_block(cell00[by][bx], 255);
        if (by < 2) return dxt5_block(k_yellow, 255);
        return dxt5_block(bx < 2 ? k_cyan : k_black, 255);
      },
      k_stencil_none);
  const struct {
    const char* name;
    Mat4 model;
    std::uint8_t row;
    std::uint8_t col;
    std::array<Rgb565, 4> quadrants;  // top left, top right, bottom left, bottom right
  } cases[] = {
      {"cell (0, 0) as stored",
       compute::common::k_mat4_identity,
       0,
       0,
       {k_red, k_green, k_blue, k_white}},
      {"cell (0, 0) mirrored", half_turn_y(), 0, 0, {k_green, k_red, k_white, k_blue}},
      {"cell (0, 0) upside down about its middle",
       about(0.0F, half_turn_x()),
       0,
       0,
       {k_blue, k_white, k_red, k_green}},
      {"row 0, column 1",
       compute::common::k_mat4_identity,
       0,
       1,
       {k_yellow, k_yellow, k_yellow, k_yellow}},
      {"row 1, column 0", compute::common::k_mat4_identity, 1, 0, {k_cyan, k_cyan, k_cyan, k_cyan}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gl_device().clear_color(*targets_.color, {0, 0, 0, 0});
    gl_device().clear_depth(*targets_.depth, 1.0F);
    draw(sheet, sprite_instance(c.model, c.row, c.col));
    const Pixels pixels = read();
    EXPECT_TRUE(near_bytes(pixels.at(12, 12), opaque(c.quadrants[0])));
    EXPECT_TRUE(near_bytes(pixels.at(52, 12), opaque(c.quadrants[1])));
    EXPECT_TRUE(near_bytes(pixels.at(12, 52), opaque(c.quadrants[2])));
    EXPECT_TRUE(near_bytes(pixels.at(52, 52), opaque(c.quadrants[3])));
  }
}

TEST_F(GlSpriteTest, DiscardedTexelsLeaveColourDepthAndStencil) {
  // The left half of the picture is transparent, the right half opaque red; drawn nearest
  // (z -0.5), marking the floor where it draws.
  SpriteSheet half = sheet_of(
      2, 2, 1, 1,
      [](std::uint32_t bx, std::uint32_t) { return dxt5_block(k_red, bx == 0 ? 0 : 255); },
      k_stencil_write_floor);
  draw(half, sprite_instance(translation(0, 0, -0.5F), 0, 0));
  // An opaque instance of alpha 0 draws nothing either.
  SpriteSheet white = solid(k_white, 255, k_stencil_write_floor);
  draw(white, sprite_instance(translation(0, 0, -0.8F), 0, 0, 0.0F));
  Pixels pixels = read();
  EXPECT_TRUE(near_bytes(pixels.at(10, 32), k_nothing)) << "colour";
  EXPECT_TRUE(near_bytes(pixels.at(54, 32), opaque(k_red)));

  // Farther blue: it shows where nothing was drawn (depth untouched), not over the red.
  SpriteSheet blue = solid(k_blue, 255, k_stencil_none);
  draw(blue, sprite_instance(translation(0, 0, 0.0F), 0, 0));
  pixels = read();
  EXPECT_TRUE(near_bytes(pixels.at(10, 32), opaque(k_blue))) << "depth";
  EXPECT_TRUE(near_bytes(pixels.at(54, 32), opaque(k_red)));

  // A near shadow on the floor: only where the red marked it (stencil untouched elsewhere).
  SpriteSheet shadow = solid(k_green, 255, k_stencil_on_floor);
  draw(shadow, sprite_instance(translation(0, 0, -0.9F), 0, 0));
  pixels = read();
  EXPECT_TRUE(near_bytes(pixels.at(10, 32), opaque(k_blue))) << "stencil";
  EXPECT_TRUE(near_bytes(pixels.at(54, 32), opaque(k_green)));
}

TEST_F(GlSpriteTest, AShadowWithoutFloorLeavesNoMark) {
  SpriteSheet shadow = solid(k_black, 128, k_stencil_on_floor);
  draw(shadow, sprite_instance(translation(0, 0, 0.5F), 0, 0));
  Pixels pixels = read();
  for (const std::uint32_t x : {2U, 32U, 61U}) {
    EXPECT_TRUE(near_bytes(pixels.at(x, 32), k_nothing)) << x;
  }
  // Floor on the left half only, farther than the shadow: the shadow shows there alone.
  SpriteSheet floor = solid(k_white, 255, k_stencil_write_floor, -1.0F, 1.0F);
  draw(floor, sprite_instance(translation(0, 0, 0.9F), 0, 0));
  draw(shadow, sprite_instance(translation(0, 0, 0.5F), 0, 0));
  pixels = read();
  // Black at alpha 128/255 over white: the white scaled by 1 - alpha in linear light.
  const float left = 1.0F - 128.0F / 255.0F;
  const auto shaded = gpu::test_support::stored(left, left, left, 1.0F);
  EXPECT_TRUE(near_bytes(pixels.at(16, 32), shaded, 2));
  EXPECT_TRUE(near_bytes(pixels.at(48, 32), k_nothing));
}

// The robot component with the game's own pictures and style: the standing robot's opaque
// pixels are centred on its position plus its facing's nudge, in every facing; its shadow shows
// only where floor was drawn (here: a stencil cleared to the floor mark), never over the void.
TEST(GlRobotSprites, TheStandingRobotIsCentredAndCastsNoShadowWithoutFloor) {
  constexpr std::uint16_t k_width = 640;
  constexpr std::uint16_t k_height = 360;
  constexpr float k_zoom = 1.0F;
  std::shared_ptr<gpu::Device> device(&gl_device(), [](gpu::Device*) {});
  const auto targets = gpu::test_support::make_offscreen_targets(gl_device(), k_width, k_height);
  draw::GfxContext graphics(device, targets.color, targets.depth, draw::GraphicsSettings{});
  RobotSprites robot(graphics);
  compute::State state = compute::State::create(k_width, k_height, compute::Fullscreen::no);
  state.apply_style();
  cw::Bot& bot = state.world->current().bot;
  bot.teleport.reset();
  bot.moves.reset();
  bot.api_process.reset();
  bot.fallen = false;
  const float pixels_per_unit = k_height * 0.5F / k_zoom;

  // Draws the robot over a stencil of `stencil` and measures what shows.
  struct Drawn {
    int left = k_width;
    int right = -1;
    int visible = 0;
  };
  const auto draw_over = [&](std::uint8_t stencil) {
    gl_device().clear_color(*targets.color, {0, 0, 0, 0});
    gl_device().clear_depth(*targets.depth, 1.0F);
    gl_device().clear_stencil(*targets.depth, stencil);
    FrameContext frame{state,
                       1.0,
                       {},
                       {},
                       compute::common::k_mat4_identity,
                       world_projection(bot.pos.x, bot.pos.y, k_zoom, k_width, k_height),
                       {k_width, k_height},
                       256};
    robot.draw(graphics, frame);
    const Pixels pixels(*targets.color);
    Drawn drawn;
    for (std::uint32_t y = 0; y < k_height; ++y) {
      for (std::uint32_t x = 0; x < k_width; ++x) {
        const std::uint8_t alpha = pixels.at(x, y)[3];
        if (alpha > 0) ++drawn.visible;
        if (alpha < 128) continue;
        drawn.left = std::min(drawn.left, static_cast<int>(x));
        drawn.right = std::max(drawn.right, static_cast<int>(x));
      }
    }
    return drawn;
  };
  for (const cw::Facing facing :
       {cw::Facing::North, cw::Facing::NorthEast, cw::Facing::SouthEast, cw::Facing::South,
        cw::Facing::SouthWest, cw::Facing::NorthWest}) {
    SCOPED_TRACE(static_cast<int>(facing));
    bot.facing = facing;
    const Drawn void_below = draw_over(0);
    ASSERT_GE(void_below.right, 0) << "nothing drawn";
    const cw::Vec2 nudge = robot_walk_nudge(state.style, facing);
    const float centre_x = k_width * 0.5F + nudge.x * pixels_per_unit;
    EXPECT_NEAR((void_below.left + void_below.right + 1) * 0.5F, centre_x, 2.0F);
    const Drawn on_floor = draw_over(1);
    EXPECT_GT(on_floor.visible, void_below.visible) << "the shadow shows only on floor";
  }
}

}  // namespace
}  // namespace tessarine::views::world
