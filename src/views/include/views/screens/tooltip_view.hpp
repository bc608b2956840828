// The tooltip view: a small label beside the pointer when it rests on one of the interface's
// buttons, with the button's shortcut, faded in after a wait and out when the pointer leaves.
// Drawn after the menu, each tooltip at once so that it lies over everything before it.
// Main thread.
#pragma once

#include "draw/gfx_context.hpp"
#include "draw/text_brush.hpp"
#include "views/component.hpp"
#include "views/screens/tooltip_rules.hpp"

namespace tessarine::views::screens {

// The tooltip view.
class TooltipView final : public Component {
 public:
  // The text brush; no tooltip yet.
  explicit TooltipView(draw::GfxContext& graphics);

  void update_targets(draw::GfxContext& /*graphics*/) override {}
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;

 private:
  void draw_one(draw::GfxContext& graphics, const FrameContext& frame, const ShownTooltip& shown);

  draw::TextBrush glyphs_;
  TooltipTracker tracker_;
};

}  // namespace tessarine::views::screens
