// The title screen's own layer: a near-black backdrop over the scene, the logo banner at the top,
// the three profile slots with their labels, delete and confirm icons, the continue label and,
// when the current slot cannot be saved, its notice. It shows while the title screen is open and
// fades out after it closed. Main thread.
#pragma once

#include <array>
#include <optional>

#include "draw/gfx_context.hpp"
#include "draw/image_brush.hpp"
#include "draw/text_brush.hpp"
#include "tessarine_compute/style/style_color.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_compute_common/rgba.hpp"
#include "views/component.hpp"

namespace tessarine::views::screens {

// The logo banner's width over its height.
inline constexpr float k_logo_aspect = 2208.0F / 279.0F;

// The layer's opacity: 1 while the title is open, easing out over `fade_s` seconds after it
// closed at `hidden_at`; none once the fade is over (nothing is drawn then).
[[nodiscard]] std::optional<float> title_fade(bool open, double now, double hidden_at,
                                              double fade_s);

// The logo banner's rectangle in device units for a window of
// `width` x `height`: `logo_h` of u = ui_scale x min(width, height) tall, `logo_vpad` of the
// shorter side below the top, centred, shrunk to the window's width when it would not fit.
[[nodiscard]] compute::common::GlRect logo_rect(float width, float height, float ui_scale,
                                                float logo_h, float logo_vpad);

// A title colour, brightened by `factor` while hovered (each channel held within 0 ... 1),
// with its alpha times the layer's opacity `c`.
[[nodiscard]] compute::common::Rgba title_hover_colour(const compute::style::StyleColor& colour,
                                                       bool hovered, float factor, float c);

// The current slot's underline in whole pixels, at least one.
[[nodiscard]] float underline_thickness(float u, float factor);

// The profile layer.
class ProfileView final : public Component {
 public:
  // The text brush and the logo banner.
  explicit ProfileView(draw::GfxContext& graphics);

  void update_targets(draw::GfxContext& graphics) override;
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;

 private:
  draw::TextBrush text_;
  std::optional<draw::ImageBrush> logo_;
};

}  // namespace tessarine::views::screens
