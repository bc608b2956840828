// The start-up splash. Main thread.
#include "views/splash_view.hpp"

#include <algorithm>

#include "draw/quad.hpp"
#include "embedded/picture_splash.hpp"
#include "tessarine_compute_common/easing.hpp"
#include "views/depth_layers.hpp"

namespace tessarine::views {
namespace {

namespace easing = compute::common;

// The picture starts fading in this long after the splash began.
constexpr double k_fade_in_delay = 0.15;

}  // namespace

float splash_cover_alpha(double now, double end, double fade) {
  const double start = end - fade;
  if (now <= start) return 1.0F;
  if (now >= end) return 0.0F;
  return static_cast<float>(easing::ease_cubic_in(now - start, 1.0, -1.0, fade));
}

float splash_picture_alpha(double now, double end, double fade, double length) {
  const double in_start = end - length + k_fade_in_delay;
  double fade_in = 0.0;
  if (now >= in_start + fade) {
    fade_in = 1.0;
  } else if (now > in_start) {
    fade_in = easing::ease_cubic_out(now - in_start, 0.0, 1.0, fade);
  }
  const double out_start = end - 2.0 * fade;
  double fade_out = 1.0;
  if (now >= out_start + fade) {
    fade_out = 0.0;
  } else if (now > out_start) {
    fade_out = easing::ease_cubic_out(now - out_start, 1.0, -1.0, fade);
  }
  return static_cast<float>(std::min(fade_in, fade_out));
}

compute::common::GlRect splash_rect(std::uint32_t picture_width, std::uint32_t picture_height,
                                    float window_width, float window_height) {
  const float half_width = static_cast<float>(picture_width) / window_width;
  const float half_height = static_cast<float>(picture_height) / window_height;
  return {-half_width, half_height, half_width, -half_height};
}

SplashView::SplashView(draw::GfxContext& graphics, double now)
    : end_time_(now + k_splash_own_time) {
  draw::KtxTexture texture =
      draw::load_embedded_texture(*graphics.device, pictures::picture_splash_bytes(),
                                  draw::Mipmaps::Chain, gpu::Format::Bc3RgbaSrgb);
  image_.emplace(graphics, draw::brush_image(texture), draw::random_noise_seed(),
                 gpu::Filter::Trilinear, gpu::Wrap::Clamp);
}

void SplashView::update_targets(const draw::GfxContext& graphics) {
  if (image_) image_->update_targets(graphics);
}

void SplashView::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  if (!image_) return;
  const compute::State& state = frame.state;
  if (!state.splash_until) {
    // A splash still due keeps its picture however late the first frame came.
    if (!state.splash_due && frame.time > end_time_) image_.reset();
    return;
  }
  const double end = *state.splash_until;
  const double fade = state.style.splash_fade_s;
  const double length = state.style.splash_s;

  draw::Quad cover;
  cover.top_color = {0.0F, 0.0F, 0.0F, splash_cover_alpha(frame.time, end, fade)};
  cover.rect = draw::GlRect{-1.0F, 1.0F, 1.0F, -1.0F};
  cover.z = k_front_depth;
  cover.queue(graphics.quad_brush);
  graphics.quad_brush.flush(*graphics.device);

  draw::ImageDrawParams params;
  params.rect =
      splash_rect(image_->width(), image_->height(), frame.window_size[0], frame.window_size[1]);
  params.z = k_front_depth;
  params.alpha = splash_picture_alpha(frame.time, end, fade, length);
  image_->draw(graphics, params);
}

}  // namespace tessarine::views
