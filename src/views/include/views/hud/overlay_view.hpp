// The guidance drawn over the world screen: the tutorial overlay the compute side chose, fading
// in, the ones that just stopped being current, fading out, and once an early level is solved a
// coding hint. Each piece is a handwritten message beside a hand-drawn arrow pointing at a part
// of the interface, placed by the overlay layout clear of the text the player needs and kept
// where it was placed while it shows (the overlay keeper). The view keeps its brushes, its
// measurers and the keeper. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "draw/image_brush.hpp"
#include "draw/text_brush.hpp"
#include "views/component.hpp"
#include "views/hud/overlay_anchors.hpp"
#include "views/hud/overlay_keeper.hpp"
#include "views/hud/overlay_layout.hpp"
#include "views/hud/overlay_rules.hpp"

namespace tessarine::compute::world {
struct Level;
}  // namespace tessarine::compute::world

namespace tessarine::views::hud {

// The coding hint of a solved level (0 loops, 1 conditions), for the levels that teach them while
// their syntax requirement still stands; none once it is met.
[[nodiscard]] std::optional<std::uint8_t> level_hint(const compute::world::Level& level);

// The coding hint a frame of `state` shows instead of the tutorial overlays, in English: that of
// a level just solved, while no screen is in front. Empty where the level's robot has no text
// area to point it at: such a frame shows no guidance.
[[nodiscard]] std::optional<std::string_view> coding_hint_shown(const compute::State& state);

// The fade-in alphas of the current tutorial overlay's messages at `now`, each after its delay in
// the hint's row (those that wait for the notices counted from their last change); both 0
// without an overlay.
struct OverlayAlphas {
  float first = 0.0F;
  float second = 0.0F;
};
[[nodiscard]] OverlayAlphas current_overlay_alphas(const compute::State& state, double now);

// Where the guidance over the world of `state` goes placed afresh, before the overlays fading
// out: the coding hint of a solved level, else the current tutorial overlay at the alphas of
// `now`.
[[nodiscard]] OverlayPlan guidance_plan(const compute::State& state, float width, float height,
                                        float ui_scale, double now, const MessageLook& look,
                                        compute::font::TextMeasurer& overlay,
                                        const KeepClearMeasurers& measurers);

// Where that guidance lies, its arrows' and texts' boxes in window pixels, for what keeps clear
// of it; `overlay` measures over the overlay's fonts.
[[nodiscard]] std::vector<compute::common::PixelRect> guidance_boxes(
    const compute::State& state, float width, float height, float ui_scale,
    compute::font::TextMeasurer& overlay, const KeepClearMeasurers& measurers);

// The overlay component.
class OverlayView final : public Component {
 public:
  // Builds the text brush, the four arrow brushes and the measurers of what it keeps clear of.
  explicit OverlayView(draw::GfxContext& graphics);

  void update_targets(draw::GfxContext& graphics) override;
  // Draws the hint or the current overlay, then the fading ones.
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;

  // The plans fading out, oldest first.
  [[nodiscard]] std::span<const FadingPlan> fading() const { return keeper_.fading(); }
  // The guidance drawn in the last frame before the fading plans, at the alphas drawn.
  [[nodiscard]] const OverlayPlan& guidance() const { return keeper_.current(); }

 private:
  // Draws the messages of `plan` at their alphas.
  void draw_plan(draw::GfxContext& graphics, const compute::style::Style& style,
                 const MessageLook& look, const OverlayPlan& plan);
  // The message's text and shadow, then its arrow and the arrow's shadow.
  void draw_message(draw::GfxContext& graphics, const compute::style::Style& style,
                    const MessageLook& look, const OverlayItem& item);
  [[nodiscard]] draw::ImageBrush& arrow_brush(ArrowPicture picture);

  draw::TextBrush glyphs_;
  draw::ImageBrush icon_left_arrow_;
  draw::ImageBrush icon_curved_arrow_;
  draw::ImageBrush icon_up_arrow_;
  draw::ImageBrush icon_long_arrow_;
  compute::font::GlyphCalculator stats_measurer_;
  compute::font::GlyphCalculator summary_measurer_;
  compute::font::GlyphCalculator page_measurer_;
  GuidanceKeeper keeper_;  // where the guidance stays from frame to frame
  std::string scratch_;    // a joined text of the message being drawn
};

}  // namespace tessarine::views::hud
