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

}  // namespace

// Turns the asked end time into a start and an end. asked_ holds the last value seen, so the same
// request repeated each frame changes nothing; only a new value starts the splash or shortens it.
std::optional<SplashTimes> SplashClock::at(double now, std::optional<double> asked, double length,
                                           double fade, SplashHold hold) {
  if (asked && asked != asked_) {
    if (!times_) {
      // The compute side began counting a turn and a frame or more before this frame.
      const double start = std::max(now, *asked - length);
      // With length 3, fade 1, now 8 and 10 asked, the start is max(8, 7) = 8 and the end 12, so a
      // late first frame cuts nothing off the splash.
      times_ = SplashTimes{start, start + length + fade};
    } else {
      // A skip asks for an earlier end; a later one is never a second splash.
      times_->end = std::min(times_->end, std::max(*asked, now));
    }
  }
  // An empty request leaves asked_ alone, so the same end time coming back after a gap is not
  // taken for a new one.
  if (asked) asked_ = asked;
  // Held, the picture stays up: its fade-out can begin no earlier than now.
  if (hold == SplashHold::yes && times_) times_->end = std::max(times_->end, now + fade);
  if (!showing(now)) return std::nullopt;
  return times_;
}

// With end 10 and fade 2 the cover is opaque up to 8 and gone at 10. A fade of 0 is settled by the
// two returns, so the easing gets no zero duration.
float splash_cover_alpha(double now, double end, double fade) {
  const double start = end - fade;
  if (now <= start) return 1.0F;
  if (now >= end) return 0.0F;
  return static_cast<float>(easing::ease_cubic_in(now - start, 1.0, -1.0, fade));
}

// The two ramps are worked out separately and the lower one wins, so a splash cut short during its
// fade-in turns round without a jump.
float splash_picture_alpha(double now, const SplashTimes& times, double fade) {
  if (now <= times.start || now >= times.end) return 0.0F;
  double fade_in = 1.0;
  if (now < times.start + fade) fade_in = easing::ease_cubic_out(now - times.start, 0.0, 1.0, fade);
  const double out_start = times.end - fade;
  double fade_out = 1.0;
  if (now > out_start) fade_out = easing::ease_cubic_out(now - out_start, 1.0, -1.0, fade);
  return static_cast<float>(std::min(fade_in, fade_out));
}

// Clip space is 2 wide, so picture over window is the half extent that shows one picture pixel per
// window pixel: 512 in a 1024 window gives -0.5 to 0.5.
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

void SplashView::draw(draw::GfxContext& graphics, const FrameContext& frame, SplashHold hold) {
  if (!image_) return;
  const compute::State& state = frame.state;
  const double fade = state.style.splash_fade_s;
  const std::optional<SplashTimes> times =
      clock_.at(frame.time, state.splash_until, state.style.splash_s, fade, hold);
  // No times can mean not started yet or already over, so the picture is dropped only when nothing
  // is due or asked and end_time_ has passed. After the reset, draw and update_targets do nothing.
  if (!times) {
    // A splash still due keeps its picture however late the first frame came.
    if (!state.splash_due && !state.splash_until && frame.time > end_time_) image_.reset();
    return;
  }

  draw::Quad cover;
  cover.top_color = {0.0F, 0.0F, 0.0F, splash_cover_alpha(frame.time, times->end, fade)};
  cover.rect = draw::GlRect{-1.0F, 1.0F, 1.0F, -1.0F};
  cover.z = k_front_depth;
  cover.queue(graphics.quad_brush);
  // Flushed at once because the picture follows at the same depth and has to land on top of the
  // cover.
  graphics.quad_brush.flush(*graphics.device);

  draw::ImageDrawParams params;
  params.rect =
      splash_rect(image_->width(), image_->height(), frame.window_size[0], frame.window_size[1]);
  params.z = k_front_depth;
  params.alpha = splash_picture_alpha(frame.time, *times, fade);
  image_->draw(graphics, params);
}

}  // namespace tessarine::views
