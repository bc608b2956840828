// The scenery's pixels on Mesa's software rasterizer: a constant image stays constant through
// any blur, a pass with blur factor 0 copies, the window copy is exact and upright, a weak blur's
// last pass is blended at its alpha, the company and menu backdrops blur the scene; the deep
// shimmer moves only red parts and stands still at a fixed time; flakes repeat exactly for a fixed
// fall distance and a post pass without blur samples copies the flake layer. Then frames of the
// renderer: one backdrop per area and the snow over a surface level, matched against their
// goldens. Test thread.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draw/gfx_context.hpp"
#include "draw/quad.hpp"
#include "draw/screen_gauss.hpp"
#include "gl_harness.hpp"
#include "gl_pixels.hpp"
#include "gl_session.hpp"
#include "golden.hpp"
#include "ktx_fixture.hpp"
#include "platform/clock.hpp"
#include "scene_screenshot.hpp"
#include "tessarine_compute/state.hpp"
#include "views/screens/company_view.hpp"
#include "views/screens/menu_view.hpp"
#include "views/world/background_view.hpp"
#include "views/world/snow_brush.hpp"

namespace tessarine::views::world {
namespace {

using gpu::test_support::gl_device;
using gpu::test_support::near_bytes;
using gpu::test_support::Pixels;
using gpu::test_support::srgb_byte;
using gpu::test_support::srgb_to_linear;
using gpu::test_support::stored;

// A budget large enough that the effect targets take the window's size (no second one).
constexpr double k_full_budget = 1e12;

// Offscreen window targets of one size with a graphics context over them.
class GlBackdropTest : public ::testing::Test {
 protected:
  void open(std::uint16_t width, std::uint16_t height, double budget) {
    device_ = std::shared_ptr<gpu::Device>(&gl_device(), [](gpu::Device*) {});
    targets_ = gpu::test_support::make_offscreen_targets(gl_device(), width, height);
    graphics_ = std::make_unique<draw::GfxContext>(device_, targets_.color, targets_.depth,
                                                   draw::GraphicsSettings{budget, 1.0F});
    graphics_->clear();
    width_ = width;
    height_ = height;
  }

  void fill(const std::array<float, 4>& color) {
    gl_device().clear_color(*targets_.color, color);
    gl_device().clear_depth(*targets_.depth, 1.0F);
  }

  [[nodiscard]] std::array<float, 2> window() const {
    return {static_cast<float>(width_), static_cast<float>(height_)};
  }

  std::shared_ptr<gpu::Device> device_;
  gpu::test_support::OffscreenTargets targets_;
  std::unique_ptr<draw::GfxContext> graphics_;
  std::uint16_t width_ = 0;
  std::uint16_t height_ = 0;
};

// ---- Screen blur -----------------------------------------------------------------------------

TEST_F(GlBackdropTest, AConstantImageStaysConstantThroughAnyBlur) {
  const struct {
    const char* name;
    double budget;
  } sizes[] = {{"effect targets of the window's size", k_full_budget},
               {"smaller effect targets", 64.0 * 48.0 / 4.0}};
  for (const auto& size : sizes) {
    open(64, 48, size.budget);
    for (std::uint8_t quality = 0; quality < 3; ++quality) {
      for (const float factor : {1.0F, 3.0F}) {
        SCOPED_TRACE(testing::Message()
                     << size.name << ", quality " << int{quality} << ", factor " << factor);
        fill({0.25F, 0.5F, 0.75F, 1.0F});
        draw::ScreenGaussBrush gauss(*graphics_);
        draw::GaussProps props;
        props.blur_factor = factor;
        draw::BlurBackdrop{gauss, props, std::nullopt, 0.0F, quality, nullptr, {}}.draw(*graphics_,
                                                                                        window());
        const Pixels pixels(*targets_.color);
        for (std::uint32_t y = 0; y < 48; y += 7) {
          for (std::uint32_t x = 0; x < 64; x += 7) {
            ASSERT_TRUE(near_bytes(pixels.at(x, y), stored(0.25F, 0.5F, 0.75F, 1.0F), 2))
                << x << ", " << y;
          }
        }
      }
    }
  }
}

TEST_F(GlBackdropTest, TheWindowCopyIsExactAndUprightAndFactorZeroCopiesIt) {
  open(64, 48, k_full_budget);
  fill({0.0F, 0.0F, 0.0F, 1.0F});
  // A picture whose orientation shows: a red band at the top, a green block bottom left, a
  // gradient of blues across the middle.
  const auto quad = [&](draw::PixelRect rect, draw::Rgba color) {
    draw::Quad q;
    q.top_color = color;
    q.rect = rect;
    q.z = 0.5F;
    q.queue(graphics_->quad_brush);
  };
  quad({0, 0, 64, 6}, {1.0F, 0.0F, 0.0F, 1.0F});
  quad({0, 40, 10, 48}, {0.0F, 1.0F, 0.0F, 1.0F});
  for (int x = 0; x < 64; x += 4) {
    quad({static_cast<float>(x), 20, static_cast<float>(x + 4), 28},
         {0.1F, 0.2F, static_cast<float>(x) / 64.0F, 1.0F});
  }
  graphics_->quad_brush.flush(gl_device());
  const Pixels shown(*targets_.color);
  EXPECT_TRUE(near_bytes(shown.at(30, 2), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(near_bytes(shown.at(3, 45), {0, 255, 0, 255}, 0));

  ASSERT_TRUE(gl_device().copy_to_texture(*targets_.color, *graphics_->image_target.texture));
  const Pixels copy(*graphics_->image_target.target_view);
  EXPECT_EQ(copy.bytes(), shown.bytes());

  const auto second = gpu::test_support::make_offscreen_targets(gl_device(), 64, 48);
  gl_device().clear_color(*second.color, {0.0F, 0.0F, 0.0F, 0.0F});
  draw::ScreenGaussBrush gauss(*graphics_);
  draw::GaussProps props;
  props.resolution = window();
  props.blur_direction = {5.0F, 0.0F};
  props.blur_factor = 0.0F;
  gauss.pass_onto(*graphics_, props, *second.color);
  EXPECT_EQ(Pixels(*second.color).bytes(), shown.bytes());
}

TEST_F(GlBackdropTest, AWeakBlurBlendsItsLastPassAtItsAlpha) {
  open(64, 48, k_full_budget);
  fill({1.0F, 1.0F, 1.0F, 1.0F});
  ASSERT_TRUE(gl_device().copy_to_texture(*targets_.color, *graphics_->image_target.texture));
  fill({0.0F, 0.0F, 0.0F, 1.0F});
  draw::GaussProps start;
  start.blur_factor = 0.05F;
  const draw::GaussPassList passes =
      draw::blur_backdrop_passes(start, 0, graphics_->fx_target.size(), window(), false);
  ASSERT_GT(passes.count, 0U);
  draw::GaussProps last = passes.passes[passes.count - 1].props;
  last.use_sm = 0;  // the white copy, over the black window
  draw::ScreenGaussBrush gauss(*graphics_);
  gauss.pass_onto(*graphics_, last, *targets_.color);
  const std::uint8_t sixty = srgb_byte(0.6F);
  EXPECT_TRUE(near_bytes(Pixels(*targets_.color).at(32, 24), {sixty, sixty, sixty, 255}, 1));
}

// The company screen's and the menu's backdrops blur a hard edge, and lay a clear tint without
// changing what lies far from it.
TEST_F(GlBackdropTest, CompanyAndMenuBackdropsBlurTheScene) {
  const struct {
    const char* name;
    std::function<void(draw::GfxContext&, draw::ScreenGaussBrush&)> backdrop;
  } cases[] = {
      {"company",
       [](draw::GfxContext& graphics, draw::ScreenGaussBrush& gauss) {
         screens::CompanyBackdrop backdrop;
         backdrop.strength = 0.6F;
         backdrop.tint = {0.0F, 0.0F, 0.0F, 0.0F, 0.0F};
         screens::draw_company_backdrop(graphics, gauss, backdrop);
       }},
      {"menu",
       [](draw::GfxContext& graphics, draw::ScreenGaussBrush& gauss) {
         screens::draw_menu_backdrop(graphics, gauss, 1.0, 0, {0.0F, 0.0F, 0.0F, 0.0F}, 0.0F, 0.5F);
       }},
  };
  open(64, 48, k_full_budget);
  draw::ScreenGaussBrush gauss(*graphics_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fill({0.0F, 0.0F, 0.0F, 1.0F});
    draw::Quad white;
    white.top_color = {1.0F, 1.0F, 1.0F, 1.0F};
    white.rect = draw::PixelRect{0.0F, 0.0F, 32.0F, 48.0F};
    white.z = 0.5F;
    white.queue(graphics_->quad_brush);  // still queued: the backdrop draws it first
    c.backdrop(*graphics_, gauss);
    const Pixels pixels(*targets_.color);
    EXPECT_TRUE(near_bytes(pixels.at(1, 24), {255, 255, 255, 255}, 3));
    EXPECT_TRUE(near_bytes(pixels.at(62, 24), {0, 0, 0, 255}, 3));
    for (const std::uint32_t x : {31U, 32U}) {
      const std::uint8_t red = pixels.at(x, 24)[0];
      EXPECT_GT(red, 40) << "x " << x;
      EXPECT_LT(red, 240) << "x " << x;
    }
  }
}

// ---- Deep shimmer ----------------------------------------------------------------------------

// A DXT1 picture of 4-pixel stripes: blue and green on the left half, red and yellow on the right.
std::vector<std::byte> striped_picture(std::uint32_t blocks_x, std::uint32_t blocks_y) {
  using gpu::test_support::dxt1_block;
  using gpu::test_support::Rgb565;
  return gpu::test_support::lz4_framed(gpu::test_support::ktx_file(
      blocks_x * 4, blocks_y * 4, gpu::test_support::k_gl_dxt1,
      {gpu::test_support::level_of(blocks_x, blocks_y, [&](std::uint32_t bx, std::uint32_t) {
        const bool red_half = bx >= blocks_x / 2;
        const bool odd = bx % 2 == 1;
        if (red_half) return dxt1_block(odd ? Rgb565{31, 63, 0} : Rgb565{31, 0, 0});
        return dxt1_block(odd ? Rgb565{0, 63, 0} : Rgb565{0, 0, 31});
      })}));
}

TEST_F(GlBackdropTest, TheDeepShimmerMovesOnlyRedPartsAndStandsStillAtAFixedTime) {
  open(256, 64, k_full_budget);
  const std::vector<std::byte> picture = striped_picture(64, 16);
  DeepBackground deep(*graphics_, gpu::Filter::Bilinear, gpu::Wrap::Clamp, picture);
  draw::ImageDrawParams params;
  params.z = 0.5F;
  const auto frame_at = [&](double time) {
    fill({0.0F, 0.0F, 0.0F, 0.0F});
    deep.draw(*graphics_, time, params);
    return Pixels(*targets_.color);
  };
  const Pixels first = frame_at(0.0);
  const Pixels again = frame_at(0.0);
  const Pixels later = frame_at(0.3);
  EXPECT_EQ(first.bytes(), again.bytes());
  std::size_t moved_red = 0;
  for (std::uint32_t y = 0; y < 64; ++y) {
    for (std::uint32_t x = 0; x < 256; ++x) {
      if (x < 127) {
        ASSERT_EQ(first.at(x, y), later.at(x, y)) << x << ", " << y;
      } else if (first.at(x, y) != later.at(x, y)) {
        ++moved_red;
      }
    }
  }
  EXPECT_GT(moved_red, 100U);
}

// ---- Snow ------------------------------------------------------------------------------------

SnowParams front_like_layer() {
  SnowParams params;
  params.speed = 120.0;
  params.z = 0.5F;
  params.alpha = 1.0F;
  params.size = 0.7F;
  params.spacing = 0.35F;
  params.layers = 3.0F;
  params.smoothness = 0.8F;
  params.blur_samples = 8.0F;
  return params;
}

TEST_F(GlBackdropTest, FlakesRepeatExactlyForAFixedFallDistance) {
  open(320, 180, k_full_budget);
  const compute::State state = compute::State::create(320, 180, compute::Fullscreen::no);
  SnowBrush snow(*graphics_);
  const auto frame_at = [&](double time) {
    fill({0.0F, 0.0F, 0.0F, 0.0F});
    const FrameContext frame{state, time, "", "", {}, {}, window(), 256};
    snow.draw(*graphics_, frame, front_like_layer());
    return Pixels(*targets_.color);
  };
  // Each draw comes after a long pause, so each starts from the initial pattern.
  const double now = platform::seconds_since_start();
  const Pixels first = frame_at(now + 100.0);
  EXPECT_EQ(snow.motion().fall_distance, 0.0);
  const Pixels second = frame_at(now + 200.0);
  EXPECT_EQ(first.bytes(), second.bytes());
  std::size_t flakes = 0;
  for (std::size_t i = 3; i < first.bytes().size(); i += 4) flakes += first.bytes()[i] > 0 ? 1 : 0;
  EXPECT_GT(flakes, 50U);
  // A moment later the field has fallen on.
  const Pixels moved = frame_at(now + 200.5);
  EXPECT_GT(snow.motion().fall_distance, 0.0);
  EXPECT_NE(moved.bytes(), first.bytes());
}

TEST_F(GlBackdropTest, APostPassWithoutBlurSamplesCopiesTheFlakeLayer) {
  open(320, 180, k_full_budget);
  const compute::State state = compute::State::create(320, 180, compute::Fullscreen::no);
  SnowBrush snow(*graphics_);
  fill({0.0F, 0.0F, 0.0F, 0.0F});
  SnowParams params = front_like_layer();
  params.blur_samples = 0.0F;
  params.speed = 500.0;  // above 200, where a blurring pass would lower the alpha
  const FrameContext frame{state, platform::seconds_since_start() + 100.0, "", "", {}, {}, window(),
                           256};
  snow.draw(*graphics_, frame, params);
  const Pixels layer(*graphics_->fx_target.target_view);
  const Pixels out(*targets_.color);
  std::size_t flakes = 0;
  for (std::uint32_t y = 0; y < 180; ++y) {
    for (std::uint32_t x = 0; x < 320; ++x) {
      const auto texel = layer.at(x, y);
      const float alpha = static_cast<float>(texel[3]) / 255.0F;
      if (texel[3] > 0) ++flakes;
      // Blended over a transparent window: the colour times its alpha, the alpha unchanged.
      const std::array<std::uint8_t, 4> expected{
          srgb_byte(srgb_to_linear(texel[0]) * alpha), srgb_byte(srgb_to_linear(texel[1]) * alpha),
          srgb_byte(srgb_to_linear(texel[2]) * alpha), texel[3]};
      ASSERT_TRUE(near_bytes(out.at(x, y), expected, 1)) << x << ", " << y;
    }
  }
  EXPECT_GT(flakes, 50U);
}

// ---- Scenes ----------------------------------------------------------------------------------

using gpu::test_support::GoldenRegion;
using gpu::test_support::matches_golden;
using gpu::test_support::RgbaImage;
using gpu::test_support::whole_frame;
using test_support::scene_screenshot;
using test_support::SceneOptions;

// A scenery scene's goldens: the frame for the pictures' fit and colours, and a patch at full
// resolution near the right edge, where every area's backdrop has detail (the mip level, the
// flakes' shapes).
const std::vector<GoldenRegion> k_scenery_regions{
    whole_frame({.channel = 3, .outliers = 10}),
    {"patch", {1760, 400, 128, 128}, 1, {.channel = 3, .outliers = 10}},
};

// A scene of the scenery alone: the tiles are another layer's subject.
SceneOptions scenery_scene(const char* level, compute::progress::Snowfall snowfall) {
  SceneOptions options;
  options.level = level;
  options.parts[Slot::Tiles] = nullptr;
  options.adjust = [snowfall](compute::State& state) { state.menus.settings.snowfall = snowfall; };
  return options;
}

TEST(GlBackdropScene, OneBackdropPerArea) {
  const struct {
    const char* level;
    const char* name;
  } cases[] = {{"9ea0", "scene_backdrop_scaffold"},
               {"4c71", "scene_backdrop_shallow"},
               {"cab9", "scene_backdrop_underground"},
               {"def4", "scene_backdrop_deep"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    // Snow off; the deep shimmer frozen at the scene's fixed time.
    const RgbaImage image =
        scene_screenshot(gl_device(), scenery_scene(c.level, compute::progress::Snowfall::Off));
    EXPECT_TRUE(matches_golden(image, c.name, k_scenery_regions));
  }
}

TEST(GlBackdropScene, SnowOnAtMediumOverTheSurface) {
  SceneOptions options = scenery_scene("9ea0", compute::progress::Snowfall::On);
  // Long after the brushes were made, so both layers start from their initial pattern at their
  // target speeds; nothing else in the frame moves with time.
  options.parts[Slot::Robots] = nullptr;
  options.parts[Slot::Probes] = nullptr;
  options.time = platform::seconds_since_start() + 1000.0;
  const RgbaImage image = scene_screenshot(gl_device(), options);
  EXPECT_TRUE(matches_golden(image, "scene_snow_medium", k_scenery_regions));
}

}  // namespace
}  // namespace tessarine::views::world
