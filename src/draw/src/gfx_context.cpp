// The graphics context: effect sizes, effect targets, the frame's clears and the re-creation of
// targets after a change of size or budget. Main thread.
#include "draw/gfx_context.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "draw/text_brush.hpp"
#include "gpu/limits.hpp"

namespace tessarine::draw {
namespace {

// 2^-52: the budgets of the table are equal far beyond this; rounding does not reach it.
constexpr double k_budget_epsilon = std::numeric_limits<double>::epsilon();

// Clamping happens before the cast, because converting a double outside the 16-bit range is
// undefined. The lower bound of 1 keeps a very small side drawable: 0.3 rounds to 0 and comes back
// as 1.
std::uint16_t effect_side(double side) {
  const double rounded = std::round(side);  // halves away from zero
  return static_cast<std::uint16_t>(std::clamp(rounded, 1.0, double{gpu::k_max_texture_side}));
}

}  // namespace

// Equal infinities match in the first test. The second is needed because an infinite budget makes
// both the difference and the relative tolerance infinite, so it would otherwise equal every
// finite one. A NaN matches nothing, itself included.
bool same_budget(double a, double b) {
  if (a == b) return true;
  if (std::isinf(a) || std::isinf(b)) return false;
  const double difference = std::abs(a - b);
  return difference <= k_budget_epsilon ||
         difference <= k_budget_epsilon * std::max(std::abs(a), std::abs(b));
}

// Shrinks both sides by the square root of budget over area, which keeps the aspect ratio; the cap
// at 1.0 means a generous budget never enlarges. With a budget of 518400, 1920 x 1080 has a ratio
// of 0.25 and a scale of 0.5, giving 960 x 540. An area of zero skips the division, so 0 x 600
// becomes 1 x 600.
EffectSize effect_size(double budget, std::uint32_t width, std::uint32_t height) {
  const auto w = static_cast<double>(width);
  const auto h = static_cast<double>(height);
  const double area = w * h;
  const double scale = area > 0.0 ? std::sqrt(std::min(budget / area, 1.0)) : 1.0;
  return {effect_side(w * scale), effect_side(h * scale)};
}

namespace {

// Both views refer to the one texture, so what is drawn through target_view can be sampled through
// shader_view. Any refusal by the device ends in or_fatal, so callers get a complete target.
EffectTarget create_target(gpu::Device& device, EffectSize size) {
  const gpu::TextureDesc desc{
      size.width, size.height, 1, gpu::Format::Rgba8Srgb,
      gpu::TextureUsage{.shader_resource = true, .render_target = true, .transfer_dst = true}};
  EffectTarget target;
  target.texture = gpu::or_fatal(device.create_texture(desc, {}), "effect target");
  target.shader_view =
      gpu::or_fatal(device.create_shader_view(target.texture, {0, 0}), "effect target");
  target.target_view = gpu::or_fatal(device.create_render_target(target.texture), "effect target");
  return target;
}

}  // namespace

EffectTarget create_fx_target(gpu::Device& device, const gpu::RenderTarget& color_view,
                              double budget) {
  return create_target(device, effect_size(budget, color_view.width(), color_view.height()));
}

EffectTarget create_screen_target(gpu::Device& device, const gpu::RenderTarget& color_view) {
  // At least one pixel each way: a window without area still gets a target that can be made.
  return create_target(device, {std::max<std::uint16_t>(color_view.width(), 1),
                                std::max<std::uint16_t>(color_view.height(), 1)});
}

// The target initialisers read the members, not the parameters, which have been moved from by
// then.
GfxContext::GfxContext(std::shared_ptr<gpu::Device> device_handle, gpu::RenderTargetHandle color,
                       gpu::DepthTargetHandle depth, const GraphicsSettings& settings)
    : device(std::move(device_handle)),
      color_target(std::move(color)),
      depth_target(std::move(depth)),
      image_target(create_screen_target(*device, *color_target)),
      fx_target(create_fx_target(*device, *color_target, settings.fx_budget)),
      quad_brush(*device, color_target, depth_target),
      ui_scale(settings.ui_scale) {
  // The same rule as in resize_fx_targets: a second effect target exists only while the effect
  // size differs from the image target's.
  if (fx_target.size() != image_target.size()) {
    fx_target2 = create_fx_target(*device, *color_target, settings.fx_budget);
  }
}

void GfxContext::clear() {
  device->clear_color(*color_target, k_clear_color);
  device->clear_color(*image_target.target_view, k_clear_color);
  device->clear_color(*fx_target.target_view, k_clear_color);
  if (fx_target2) device->clear_color(*fx_target2->target_view, k_clear_color);
  device->clear_depth(*depth_target, 1.0F);
  device->clear_stencil(*depth_target, 0);
}

// Compares against the current image_target, so after a window change that one has to be
// re-created first, as set_main_views does.
void GfxContext::resize_fx_targets(double budget) {
  fx_target = create_fx_target(*device, *color_target, budget);
  if (fx_target.size() == image_target.size()) {
    fx_target2.reset();
  } else {
    fx_target2 = create_fx_target(*device, *color_target, budget);
  }
}

// Reads color_target and depth_target but does not replace them: the new ones must be in place
// before the call. The quad brush was handed its own handles and has to be given the new ones.
void GfxContext::set_main_views(double budget) {
  image_target = create_screen_target(*device, *color_target);
  resize_fx_targets(budget);
  quad_brush.update_targets(color_target, depth_target);
}

void GfxContext::draw_queued_text(TextBrush& brush,
                                  const std::optional<compute::common::Mat4>& transform) {
  // Pending quads go out before the text, so the glyphs are depth-tested against them.
  quad_brush.flush(*device);
  const auto width = static_cast<float>(color_target->width());
  const auto height = static_cast<float>(color_target->height());
  brush.draw(*device, transform.value_or(pixel_transform(width, height)), *color_target,
             *depth_target);
}

}  // namespace tessarine::draw
