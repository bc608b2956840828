// The function summaries above the code entries. Main thread.
#include "views/hud/api_summary_view.hpp"

#include <algorithm>
#include <cmath>

#include "draw/quad.hpp"
#include "tessarine_compute/codeinput/api_summary_layout.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "views/depth_layers.hpp"
#include "views/hud/hud_colors.hpp"
#include "views/hud/screen_flags.hpp"

namespace tessarine::views::hud {
namespace font = compute::font;
namespace {

// The markup text's code font; the others are body faces.
constexpr font::FontId k_summary_code_font = 0;

}  // namespace

// Text in a body face takes text_color whole. A code run keeps its own colour while its text is in
// highlighted, and is otherwise blended towards mix.
font::Rgba summary_run_color(const font::TextRun& run,
                             std::span<const std::string_view> highlighted,
                             const font::Rgba& text_color, const font::Rgba& mix) {
  if (run.font != k_summary_code_font) return text_color;
  if (std::ranges::find(highlighted, run.text) != highlighted.end()) return run.colour;
  // The alpha of mix is the blend weight, not an opacity. With weight 0.25, a channel of 1.0 and a
  // mix channel of 0.2 give 0.75 + 0.05 = 0.8. The run keeps its own alpha.
  const float f = mix[3];
  const auto blend = [f](float c, float m) { return c * (1.0F - f) + m * f; };
  return {blend(run.colour[0], mix[0]), blend(run.colour[1], mix[1]), blend(run.colour[2], mix[2]),
          run.colour[3]};
}

// The band starts at the window's left edge and ends one pixel short of the panel edge: a 1000
// pixel window with panel_edge 0.5 gives a right side of 499. Its bottom stays half the text
// padding above the entry's code.
compute::common::PixelRect summary_band(const compute::codeinput::CodeEntryView& entry,
                                        float window_width, float panel_edge) {
  const auto text_top = static_cast<float>(entry.text.text_top_px);
  const auto half_margin = static_cast<float>(entry.text.pad_px / 2);
  return {0.0F, std::trunc(entry.api_summary.top_px), std::floor(window_width * panel_edge) - 1.0F,
          text_top - half_margin};
}

ApiSummaryView::ApiSummaryView(draw::GfxContext& graphics)
    : brush_(*graphics.device, font::markup_text_fonts(),
             draw::TextBrushSettings{.cache_side = 256}) {}

void ApiSummaryView::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  const compute::State& state = frame.state;
  // Returns before anything is queued, so a hidden world screen leaves no text or bands behind.
  if (state.screens_in_front().world_screen_hidden()) return;
  const compute::style::Style& style = state.style;
  const font::Rgba text_color = rgba(style.api_summary_text_color);
  const font::Rgba mix = rgba(style.api_summary_code_mix_color);
  for (const auto& [kind, entry] : state.code_input->entries) {
    const compute::codeinput::ApiSummary& summary = entry.api_summary;
    // The list is a member reused for each entry. Without the clear, a name hovered in one entry
    // would also light up equal runs in the next.
    highlighted_.clear();
    for (const auto& name : summary.names) {
      if (name.button.hover) highlighted_.emplace_back(name.name);
    }
    font::TextSection section = compute::codeinput::api_summary_section(summary);
    for (auto& run : section.texts) {
      // The layout supplies the runs; depth and final colour are set here, before the section is
      // queued.
      run.z = k_buttons_depth;
      run.colour = summary_run_color(run, highlighted_, text_color, mix);
    }
    brush_.queue(section);

    draw::Quad band;
    band.top_color = rgba(style.api_summary_background);
    band.noise_factor = style.api_summary_background.noise_factor;
    band.rect = summary_band(entry, static_cast<float>(state.width), state.code_input->panel_edge);
    band.z = k_editor_band_depth;
    band.queue(graphics.quad_brush);
  }
  graphics.draw_queued_text(brush_);  // flushes the bands first
}

}  // namespace tessarine::views::hud
