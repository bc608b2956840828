// The tooltip view: a small label beside the pointer when it rests on one of the interface's
// buttons, with the button's shortcut, faded in after a wait and out when the pointer leaves.
// Drawn after the menu, each tooltip at once so that it lies over everything before it, nearer
// its button than any other control and off the text the player reads where there is room. Main
// thread.
#pragma once

#include <optional>

#include "draw/gfx_context.hpp"
#include "draw/text_brush.hpp"
#include "tessarine_compute_font/text_measurer.hpp"
#include "views/component.hpp"
#include "views/hud/overlay_anchors.hpp"
#include "views/screens/tooltip_rules.hpp"

namespace tessarine::views::screens {

// One tooltip laid out: its text and the box behind it (none when the text shows nothing).
struct TooltipLayout {
  compute::font::TextSection section;
  std::optional<compute::common::PixelRect> box;
  float padding = 0.0F;
};

// Tooltip `shown` of `state` in a `width` x `height` window at `ui_scale`, measured with
// `glyphs` over the view's fonts: beside the pointer towards the window's middle, or the best
// place beside its button: nearer it than any other control, so that it reads as its label, and
// where it can be, off the text the player reads (measured with `measurers`), off the guidance
// on screen (measured with `overlay` over the overlay's fonts) and off the other controls.
[[nodiscard]] TooltipLayout tooltip_layout(const compute::State& state, const ShownTooltip& shown,
                                           float width, float height, float ui_scale,
                                           compute::font::TextMeasurer& glyphs,
                                           compute::font::TextMeasurer& overlay,
                                           const hud::KeepClearMeasurers& measurers);

// The tooltip view's fonts. ORDER: its label, shortcut and CJK faces.
[[nodiscard]] compute::font::FontList tooltip_fonts();

// The tooltip view.
class TooltipView final : public Component {
 public:
  // The text brush and the measurers of the texts it keeps off; no tooltip yet.
  explicit TooltipView(draw::GfxContext& graphics);

  void update_targets(draw::GfxContext& /*graphics*/) override {}
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;

 private:
  void draw_one(draw::GfxContext& graphics, const FrameContext& frame, const ShownTooltip& shown);

  draw::TextBrush glyphs_;
  compute::font::GlyphCalculator stats_measurer_;
  compute::font::GlyphCalculator summary_measurer_;
  compute::font::GlyphCalculator page_measurer_;
  compute::font::GlyphCalculator overlay_measurer_;
  TooltipTracker tracker_;
};

}  // namespace tessarine::views::screens
