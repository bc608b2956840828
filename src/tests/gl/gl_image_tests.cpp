// Pictures drawn with the image brush on Mesa's software rasterizer and read back: DXT1 and DXT5
// sRGB blocks come out as their colours (decoded from sRGB and encoded again), flips turn the
// picture, a new colour keeps transparent parts transparent, fully transparent texels still
// write depth, noise replaces whole cells, and a picture loaded in the wrong block format is
// refused by the GPU. Test thread.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "draw/image_brush.hpp"
#include "draw/ktx_texture.hpp"
#include "gl_harness.hpp"
#include "gl_pixels.hpp"
#include "gl_session.hpp"
#include "ktx_fixture.hpp"
#include "platform/fatal.hpp"

namespace tessarine::draw {
namespace {

using gpu::test_support::dxt1_block;
using gpu::test_support::dxt5_block;
using gpu::test_support::gl_device;
using gpu::test_support::k_gl_dxt1;
using gpu::test_support::k_gl_dxt5;
using gpu::test_support::ktx_file;
using gpu::test_support::level_of;
using gpu::test_support::lz4_framed;
using gpu::test_support::near_bytes;
using gpu::test_support::Pixels;
using gpu::test_support::Rgb565;
using gpu::test_support::srgb_byte;
using gpu::test_support::srgb_to_linear;

constexpr std::uint16_t k_image_size = 64;
constexpr Rgb565 k_ochre{20, 40, 10};  // decodes to (165, 162, 82)
constexpr Rgb565 k_red{31, 0, 0};
constexpr Rgb565 k_green{0, 63, 0};
constexpr Rgb565 k_blue{0, 0, 31};
constexpr Rgb565 k_white{31, 63, 31};

// The stored byte of `byte` (an sRGB value) drawn with `alpha` over a cleared target.
std::uint8_t over_clear(std::uint8_t byte, float alpha) {
  return srgb_byte(srgb_to_linear(byte) * alpha);
}

class GlImageTest : public ::testing::Test {
 protected:
  GlImageTest()
      : device_(&gl_device(), [](gpu::Device*) {}),
        targets_(
            gpu::test_support::make_offscreen_targets(gl_device(), k_image_size, k_image_size)),
        graphics_(device_, targets_.color, targets_.depth, GraphicsSettings{}) {
    clear();
  }

  void clear() {
    gl_device().clear_color(*targets_.color, {0, 0, 0, 0});
    gl_device().clear_depth(*targets_.depth, 1.0F);
    gl_device().clear_stencil(*targets_.depth, 0);
  }

  // The picture of one level of `blocks_x` x `blocks_y` blocks, uploaded, with its brush.
  template <typename F>
  ImageBrush brush_of(std::uint32_t internal_format, std::uint32_t blocks_x, std::uint32_t blocks_y,
                      F&& block_at, gpu::Filter filter) {
    const auto frame = lz4_framed(ktx_file(blocks_x * 4, blocks_y * 4, internal_format,
                                           {level_of(blocks_x, blocks_y, block_at)}));
    KtxTexture texture = load_ktx_texture(
        gl_device(), compute::common::decode_embedded_image(frame), Mipmaps::BaseOnly,
        internal_format == k_gl_dxt1 ? gpu::Format::Bc1RgbaSrgb : gpu::Format::Bc3RgbaSrgb);
    return ImageBrush(graphics_, brush_image(texture), 2.5F, filter, gpu::Wrap::Clamp);
  }

  Pixels read() { return Pixels(*targets_.color); }

  std::shared_ptr<gpu::Device> device_;
  gpu::test_support::OffscreenTargets targets_;
  GfxContext graphics_;
};

TEST_F(GlImageTest, DxtBlocksSampleToTheirSrgbColours) {
  const std::array<std::uint8_t, 3> ochre = k_ochre.bytes();
  const struct {
    const char* name;
    std::uint32_t format;
    std::uint8_t alpha;
  } cases[] = {{"DXT1", k_gl_dxt1, 255},
               {"DXT5 opaque", k_gl_dxt5, 255},
               {"DXT5 with alpha 200", k_gl_dxt5, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    ImageBrush brush =
        c.format == k_gl_dxt1
            ? brush_of(
                  c.format, 2, 2, [](auto, auto) { return dxt1_block(k_ochre); },
                  gpu::Filter::Nearest)
            : brush_of(
                  c.format, 2, 2, [&](auto, auto) { return dxt5_block(k_ochre, c.alpha); },
                  gpu::Filter::Nearest);
    brush.draw(graphics_, ImageDrawParams{});
    const float alpha = c.alpha / 255.0F;
    const std::array<std::uint8_t, 4> expected{over_clear(ochre[0], alpha),
                                               over_clear(ochre[1], alpha),
                                               over_clear(ochre[2], alpha), c.alpha};
    const Pixels pixels = read();
    for (const std::uint32_t at : {0U, 31U, 63U}) {
      EXPECT_TRUE(near_bytes(pixels.at(at, at), expected)) << "pixel " << at;
    }
  }
}

TEST_F(GlImageTest, FlipsTurnThePicture) {
  // Quadrants: red top left, green top right, blue bottom left, white bottom right.
  ImageBrush brush = brush_of(
      k_gl_dxt1, 2, 2,
      [](std::uint32_t bx, std::uint32_t by) {
        const Rgb565 quadrant[2][2] = {{k_red, k_green}, {k_blue, k_white}};
        return dxt1_block(quadrant[by][bx]);
      },
      gpu::Filter::Nearest);
  const auto red = std::array<std::uint8_t, 4>{255, 0, 0, 255};
  const auto green = std::array<std::uint8_t, 4>{0, 255, 0, 255};
  const auto blue = std::array<std::uint8_t, 4>{0, 0, 255, 255};
  const auto white = std::array<std::uint8_t, 4>{255, 255, 255, 255};
  const struct {
    bool flip_x, flip_y;
    std::array<std::array<std::uint8_t, 4>, 4>
        corners;  // top left, top right, bottom left, bottom right
  } cases[] = {{false, false, {red, green, blue, white}},
               {true, false, {green, red, white, blue}},
               {false, true, {blue, white, red, green}},
               {true, true, {white, blue, green, red}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flip_x << c.flip_y);
    clear();
    ImageDrawParams params;
    params.fit = ImageFit{ImageFit::Full{c.flip_x, c.flip_y}};
    brush.draw(graphics_, params);
    const Pixels pixels = read();
    EXPECT_TRUE(near_bytes(pixels.at(8, 8), c.corners[0]));
    EXPECT_TRUE(near_bytes(pixels.at(56, 8), c.corners[1]));
    EXPECT_TRUE(near_bytes(pixels.at(8, 56), c.corners[2]));
    EXPECT_TRUE(near_bytes(pixels.at(56, 56), c.corners[3]));
  }
}

TEST_F(GlImageTest, ANewColourKeepsTransparentPartsTransparent) {
  // The left half is transparent, the right half opaque.
  ImageBrush brush = brush_of(
      k_gl_dxt5, 2, 1,
      [](std::uint32_t bx, std::uint32_t) { return dxt5_block(k_green, bx == 0 ? 0 : 255); },
      gpu::Filter::Nearest);
  ImageDrawParams params;
  params.new_color = std::array<float, 4>{1.0F, 0.0F, 0.0F, 1.0F};
  params.multiply_color = {0.0F, 0.0F, 0.0F, 0.0F};  // ignored with a new colour
  brush.draw(graphics_, params);
  const Pixels pixels = read();
  EXPECT_TRUE(near_bytes(pixels.at(10, 32), {0, 0, 0, 0}));
  EXPECT_TRUE(near_bytes(pixels.at(54, 32), {255, 0, 0, 255}));
}

TEST_F(GlImageTest, TransparentTexelsStillWriteDepth) {
  ImageBrush clear_picture = brush_of(
      k_gl_dxt5, 1, 1, [](auto, auto) { return dxt5_block(k_green, 0); }, gpu::Filter::Nearest);
  ImageBrush opaque = brush_of(
      k_gl_dxt1, 1, 1, [](auto, auto) { return dxt1_block(k_red); }, gpu::Filter::Nearest);
  // The transparent picture covers the left half nearer; the opaque one, drawn later and
  // further away, shows only on the right.
  ImageDrawParams front;
  front.rect = {-1, 1, 0, -1};
  front.z = 0.2F;
  clear_picture.draw(graphics_, front);
  ImageDrawParams back;
  back.z = 0.5F;
  opaque.draw(graphics_, back);
  const Pixels pixels = read();
  EXPECT_TRUE(near_bytes(pixels.at(10, 32), {0, 0, 0, 0}));
  EXPECT_TRUE(near_bytes(pixels.at(54, 32), {255, 0, 0, 255}));
}

TEST_F(GlImageTest, NoiseReplacesWholeCells) {
  ImageBrush brush = brush_of(
      k_gl_dxt1, 4, 4, [](auto, auto) { return dxt1_block(k_white); }, gpu::Filter::Nearest);
  ImageDrawParams params;
  params.noise = 0.5F;
  params.noise_grid = {4, 4};      // cells of 16 x 16 pixels
  params.noise_brightness = 0.0F;  // noisy texels come out black
  brush.draw(graphics_, params);
  const Pixels pixels = read();
  std::set<bool> kinds;
  for (std::uint32_t cy = 0; cy < 4; ++cy) {
    for (std::uint32_t cx = 0; cx < 4; ++cx) {
      const auto first = pixels.at(cx * 16, cy * 16);
      const bool noisy = first[0] == 0;
      kinds.insert(noisy);
      for (std::uint32_t y = cy * 16; y < cy * 16 + 16; ++y) {
        for (std::uint32_t x = cx * 16; x < cx * 16 + 16; ++x) {
          ASSERT_EQ(pixels.at(x, y)[0] == 0, noisy) << "pixel " << x << ", " << y;
          ASSERT_EQ(pixels.at(x, y)[3], 255);
        }
      }
    }
  }
  EXPECT_EQ(kinds.size(), 2U) << "all cells alike";
}

TEST_F(GlImageTest, APictureInTheWrongFormatIsRefusedByTheGpu) {
  // A DXT1 file loaded as DXT5: its level holds half the bytes the format needs.
  const auto frame = lz4_framed(
      ktx_file(8, 8, k_gl_dxt1, {level_of(2, 2, [](auto, auto) { return dxt1_block(k_red); })}));
  try {
    (void)load_ktx_texture(gl_device(), compute::common::decode_embedded_image(frame),
                           Mipmaps::BaseOnly, gpu::Format::Bc3RgbaSrgb);
    ADD_FAILURE() << "no failure";
  } catch (const platform::FatalError& error) {
    EXPECT_TRUE(error.failure().message.starts_with("GPU texture upload failed: "))
        << error.failure().message;
  }
}

}  // namespace
}  // namespace tessarine::draw
