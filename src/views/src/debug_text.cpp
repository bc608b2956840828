// The debug text's content, place and drawing. Main thread.
#include "views/debug_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tessarine_compute/state.hpp"

namespace tessarine::views {
namespace {

// The text's height as a fraction of the window's smaller side.
constexpr float k_size_fraction = 0.012F;
// From the window's right edge and top, in pixels at UI scale 1.
constexpr float k_right_margin = 5.0F;
constexpr float k_top = 80.0F;

}  // namespace

std::string debug_text(std::uint32_t fps, std::uint32_t cps, std::string_view vendor,
                       std::string_view renderer) {
  return fmt::format("{} fps\n{} cps\n\n{}\n{}", fps, cps, vendor, renderer);
}

// Places the text by its top right corner. The two scales do separate jobs: the graphics scale
// sizes the glyphs, the state's scale moves the margins. The section borrows the text, so the
// characters must outlive it.
font::TextSection debug_text_section(std::string_view text, float width, float height,
                                     float graphics_ui_scale, float state_ui_scale) {
  // The smaller side sets the size: 1920 x 1080 at scale 1 gives 12.96, rounded to 13 pixels.
  const float px = std::round(std::min(width, height) * graphics_ui_scale * k_size_fraction);
  font::TextSection section;
  section.position = {width - k_right_margin * state_ui_scale, k_top * state_ui_scale};
  // Long driver names wrap at a third of the window's width, while the unbounded height leaves
  // room for however many lines that makes.
  section.bounds = {width / 3.0F, std::numeric_limits<float>::infinity()};
  section.layout = {.wrap = true,
                    .breaks = font::LineBreaks::Unicode,
                    .horizontal = font::HorizontalAlign::Right,
                    .vertical = font::VerticalAlign::Top};
  section.texts.push_back({text, {px, px}, 0, k_debug_text_color, 0.0F});
  return section;
}

// The brush is built on the first draw, so nothing is created for a text that is never shown.
void DebugText::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  if (!brush_) {
    brush_.emplace(*graphics.device, font::FontList{font::DEJAVU_SANS_MONO.get()},
                   draw::TextBrushSettings{.position_tolerance = draw::k_whole_pixel_tolerance});
  }
  // Kept in a member because the queued section only views these characters; it has to be filled
  // before queueing and left alone until the draw below.
  text_ = debug_text(frame.fps, frame.state.turns_per_second, frame.gl_vendor, frame.gl_renderer);
  brush_->queue(debug_text_section(text_, frame.window_size[0], frame.window_size[1],
                                   graphics.ui_scale, frame.state.ui_scale));
  graphics.draw_queued_text(*brush_);
}

}  // namespace tessarine::views
