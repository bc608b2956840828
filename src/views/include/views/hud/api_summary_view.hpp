// The line of game functions above each code entry's text: the summary the compute side laid
// out, rebuilt from the snapshot with the markup grammar and drawn on a band of its own, its body
// text in the summary colour and its function names dimmed unless the pointer rests on them.
// Main thread.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "draw/text_brush.hpp"
#include "tessarine_compute/codeinput/code_entry_view.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_compute_font/text_section.hpp"
#include "views/component.hpp"

namespace tessarine::views::hud {

// The colour of one run of a summary: body text (any font but the code font) takes
// `text_color`; a code run keeps its syntax colour when its text is one of the `highlighted`
// names, else its red, green and blue move towards `mix` by mix's fourth value.
[[nodiscard]] compute::font::Rgba summary_run_color(const compute::font::TextRun& run,
                                                    std::span<const std::string_view> highlighted,
                                                    const compute::font::Rgba& text_color,
                                                    const compute::font::Rgba& mix);

// The band behind an entry's summary in window pixels (left, top, right, bottom): from the
// summary's top row down to where the entry's text area begins, across the panel, whose right
// edge lies at `panel_edge` of the window's `window_width`.
[[nodiscard]] compute::common::PixelRect summary_band(
    const compute::codeinput::CodeEntryView& entry, float window_width, float panel_edge);

// The summaries component.
class ApiSummaryView final : public Component {
 public:
  // Builds the text brush over the markup text fonts.
  explicit ApiSummaryView(draw::GfxContext& graphics);

  void update_targets(draw::GfxContext& /*graphics*/) override {}
  // Queues every entry's summary and band and draws them; nothing over the title screen or the
  // facility.
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;

 private:
  draw::TextBrush brush_;
  std::vector<std::string_view> highlighted_;  // scratch, kept between frames
};

}  // namespace tessarine::views::hud
