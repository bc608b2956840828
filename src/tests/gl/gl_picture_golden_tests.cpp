// The game's own pictures drawn with the image brush on Mesa's software rasterizer and compared
// with stored screenshots: the start-up splash at its own size in the middle of a black frame,
// and a backdrop cropped to a wide target by a Cover fit. Test thread.
#include <gtest/gtest.h>

#include <memory>

#include "draw/image_brush.hpp"
#include "draw/ktx_texture.hpp"
#include "embedded/picture_backdrop_shallow.hpp"
#include "embedded/picture_splash.hpp"
#include "gl_harness.hpp"
#include "gl_pixels.hpp"
#include "gl_session.hpp"
#include "golden.hpp"
#include "views/splash_view.hpp"

namespace tessarine::draw {
namespace {

using gpu::test_support::gl_device;
using gpu::test_support::matches_golden;
using gpu::test_support::Pixels;
using gpu::test_support::RgbaImage;
using gpu::test_support::whole_frame;

class GlPictureGolden : public ::testing::Test {
 protected:
  void draw(std::span<const std::byte> picture, gpu::Format format, std::uint16_t width,
            std::uint16_t height, const std::function<ImageDrawParams(const ImageBrush&)>& params) {
    targets_ = gpu::test_support::make_offscreen_targets(gl_device(), width, height);
    graphics_.emplace(device_, targets_.color, targets_.depth, GraphicsSettings{});
    gl_device().clear_color(*targets_.color, {0, 0, 0, 1});
    gl_device().clear_depth(*targets_.depth, 1.0F);
    KtxTexture texture = load_ktx_texture(
        gl_device(), compute::common::decode_embedded_image(picture), Mipmaps::Chain, format);
    ImageBrush brush(*graphics_, brush_image(texture), 1.0F, gpu::Filter::Trilinear,
                     gpu::Wrap::Clamp);
    brush.draw(*graphics_, params(brush));
  }

  RgbaImage read() {
    const Pixels pixels(*targets_.color);
    return {targets_.color->width(), targets_.color->height(), pixels.bytes()};
  }

  std::shared_ptr<gpu::Device> device_{&gl_device(), [](gpu::Device*) {}};
  gpu::test_support::OffscreenTargets targets_;
  std::optional<GfxContext> graphics_;
};

TEST_F(GlPictureGolden, TheSplashSitsAtItsOwnSizeInTheMiddle) {
  draw(pictures::picture_splash_bytes(), gpu::Format::Bc3RgbaSrgb, 480, 360,
       [](const ImageBrush& brush) {
         ImageDrawParams params;
         params.rect = views::splash_rect(brush.width(), brush.height(), 480.0F, 360.0F);
         return params;
       });
  // Small enough to compare whole at full resolution.
  EXPECT_TRUE(matches_golden(read(), "splash", {whole_frame({.channel = 2, .outliers = 0}, 1)}));
}

TEST_F(GlPictureGolden, ABackdropIsCroppedToAWideTarget) {
  draw(pictures::picture_backdrop_shallow_bytes(), gpu::Format::Bc1RgbaSrgb, 320, 180,
       [](const ImageBrush&) {
         ImageDrawParams params;
         params.z = 1.0F;
         params.fit = ImageFit{ImageFit::Cover{0.2F, 0.95F, 0.1F}};
         return params;
       });
  EXPECT_TRUE(matches_golden(read(), "backdrop_shallow_cover",
                             {whole_frame({.channel = 2, .outliers = 0}, 1)}));
}

}  // namespace
}  // namespace tessarine::draw
