// The debug text: frame rate, turn rate and the GPU's vendor and renderer names, small and green
// in the top-right corner while the snapshot's debug flag is set. Its text brush is made on the
// first frame that shows it, so a run without the flag never builds one. Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "draw/text_brush.hpp"
#include "views/component.hpp"

namespace tessarine::views {

namespace font = compute::font;

// The debug text's colour: straight RGBA.
inline constexpr font::Rgba k_debug_text_color{0.3F, 1.0F, 0.3F, 1.0F};

// The four lines of the debug text: "{fps} fps", "{cps} cps", an empty one, the vendor, the
// renderer.
[[nodiscard]] std::string debug_text(std::uint32_t fps, std::uint32_t cps, std::string_view vendor,
                                     std::string_view renderer);

// The section the debug text is drawn as (its one run borrows `text`): font 0 at
// round(min(width, height) x graphics_ui_scale x 0.012) pixels, right-aligned at
// (width − 5 s, 80 s) with s the snapshot's UI scale, wrapping within a third of the width.
[[nodiscard]] font::TextSection debug_text_section(std::string_view text, float width, float height,
                                                   float graphics_ui_scale, float state_ui_scale);

// The debug text component.
class DebugText final : public Component {
 public:
  DebugText() = default;

  void update_targets(draw::GfxContext& /*graphics*/) override {}
  // Draws the text now (the renderer calls it only while the flag is set).
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;

  // Whether the text brush was made.
  [[nodiscard]] bool built() const { return brush_.has_value(); }

 private:
  std::optional<draw::TextBrush> brush_;
  std::string text_;  // kept between frames
};

}  // namespace tessarine::views
