// The tooltip view's drawing. Main thread.
#include "views/screens/tooltip_view.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "draw/quad.hpp"
#include "tessarine_translation/language.hpp"
#include "views/depth_layers.hpp"
#include "views/hud/overlay_layout.hpp"
#include "views/hud/overlay_view.hpp"
#include "views/hud/stats_texts.hpp"
#include "views/screens/menu_rules.hpp"

namespace tessarine::views::screens {
namespace {

namespace font = compute::font;

// These ids are positions in the list from tooltip_fonts(), so the two have to change together.
constexpr font::FontId k_label_font = 0;
constexpr font::FontId k_shortcut_font = 1;
constexpr font::FontId k_tooltip_cjk_font = 2;
constexpr std::uint16_t k_tooltip_cache_side = 512;

compute::common::PixelRect pixels(const compute::common::GlRect& r, float width, float height) {
  // GL's y points up and the pixels' y down, hence the subtraction from the height: at height 800
  // a top of 0.5 becomes 200 and a bottom of 0.25 becomes 300, which keeps top below bottom in
  // value.
  return {(r.left + 1.0F) / 2.0F * width, height - (r.top + 1.0F) / 2.0F * height,
          (r.right + 1.0F) / 2.0F * width, height - (r.bottom + 1.0F) / 2.0F * height};
}

// Whether `r` is `button` itself, or one of the records drawn over it.
bool over(const compute::common::PixelRect& r, const compute::common::PixelRect& button) {
  // With strict comparisons a neighbour that merely touches the button's edge still counts as
  // another control.
  return r.left < button.right && r.right > button.left && r.top < button.bottom &&
         r.bottom > button.top;
}

}  // namespace

font::FontList tooltip_fonts() {
  return {font::OPEN_SANS_LIGHT.get(), font::OPEN_SANS_LIGHT_ITALIC.get(),
          font::WENQUANYI_MICRO_HEI.get()};
}

TooltipView::TooltipView(draw::GfxContext& graphics)
    : glyphs_(*graphics.device, tooltip_fonts(),
              draw::TextBrushSettings{.cache_side = k_tooltip_cache_side}),
      stats_measurer_(hud::stats_fonts()),
      summary_measurer_(font::markup_text_fonts()),
      page_measurer_(font::reference_fonts()),
      overlay_measurer_(hud::overlay_fonts()) {}

// Gathers the sources once for the frame, lets the tracker query them, and draws what it lists in
// that order. The tracker has to be updated even when nothing is hovered, because fades move on
// and end through that call.
void TooltipView::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  const TooltipSources sources = tooltip_sources(frame.state);
  const std::span<const ShownTooltip> shown =
      tracker_.update(frame.time, sources.last_wheel_time, sources.last_button_time,
                      [&sources](std::uint8_t kind) { return tooltip_hover(kind, sources); });
  for (const ShownTooltip& tooltip : shown) draw_one(graphics, frame, tooltip);
}

// Builds the text, measures it at trial places and settles on one. `glyphs` has to measure with
// the fonts of tooltip_fonts(), since the section refers to them by id.
TooltipLayout tooltip_layout(const compute::State& state, const ShownTooltip& shown, float width,
                             float height, float ui_scale, font::TextMeasurer& glyphs,
                             font::TextMeasurer& overlay,
                             const hud::KeepClearMeasurers& measurers) {
  const compute::style::Style& style = state.style;
  // Sizes follow the window's shorter side: 1600 by 900 at a ui_scale of 1 gives s = 900.
  const float s = std::min(width, height) * ui_scale;
  const float g = style.tooltip_scale * s;
  const float q = style.tooltip_distance * s;
  const bool cjk = uses_cjk_font(state.menus.language);
  // The CJK scale applies to the label alone; the shortcut keeps size g and its own font.
  const float label_size = cjk ? g * style.cjk_scale : g;

  const TooltipText text = tooltip_text(shown.kind);
  const std::string_view label = translation::with_current_language(
      [&text](std::string_view tag) { return translation::translate(tag, text.label); });
  const Rgba colour = faded(style.tooltip_text, shown.alpha);
  TooltipLayout layout;
  layout.padding = g * style.tooltip_padding;
  font::TextSection& section = layout.section;
  section.layout = {.wrap = false, .breaks = font::LineBreaks::Unicode};
  section.texts.push_back({label,
                           {label_size, label_size},
                           cjk ? k_tooltip_cjk_font : k_label_font,
                           colour,
                           k_tooltip_depth});
  if (!text.shortcut.empty()) {
    section.texts.push_back({" ", {g, g}, k_shortcut_font, colour, k_tooltip_depth});
    section.texts.push_back({text.shortcut, {g, g}, k_shortcut_font, colour, k_tooltip_depth});
  }
  const auto placed = [&](const TooltipPlacement& place) {
    // Works on a copy, so trial places leave the layout's section untouched until the final one is
    // chosen.
    font::TextSection at = section;
    at.position = place.position;
    at.layout.horizontal = place.horizontal;
    at.layout.vertical = place.vertical;
    return at;
  };
  const TooltipBox box =
      [&](const TooltipPlacement& place) -> std::optional<compute::common::PixelRect> {
    const std::optional<compute::common::PixelRect> bounds =
        hud::section_bounds(glyphs, placed(place));
    if (!bounds) return std::nullopt;
    // The padding belongs to the measured box, so the placement keeps the whole background clear
    // and not just the text. It has to be set before the first call.
    return compute::common::PixelRect{bounds->left - layout.padding, bounds->top - layout.padding,
                                      bounds->right + layout.padding,
                                      bounds->bottom + layout.padding};
  };
  const compute::common::PixelRect button = pixels(shown.button, width, height);
  // The text the player reads, the guidance on screen and the controls around the button: the
  // editor's and, while the level shows, the world's, as the hints keep clear of them (not the
  // editor's edge, which a tooltip may cross). An open menu covers the world screen: nothing of
  // it shows.
  std::vector<compute::common::PixelRect> read;
  std::vector<compute::common::PixelRect> controls;
  if (!state.screens_in_front().menu_open()) {
    for (const hud::KeepClear& k : hud::overlay_keep_clear(state, width, height, measurers)) {
      if (k.what == hud::ClearOf::all) read.push_back(k.rect);
      // The button's own record is left out; otherwise it would compete with itself for the label
      // and count as a covered control.
      if (k.what == hud::ClearOf::control && k.control != hud::Control::divider &&
          !over(k.rect, button)) {
        controls.push_back(k.rect);
      }
    }
    for (const compute::common::PixelRect& r :
         hud::guidance_boxes(state, width, height, ui_scale, overlay, measurers)) {
      read.push_back(r);
    }
  }
  // The surroundings refer to the two local lists, which are complete by now and outlive the call.
  const TooltipPlacement place =
      tooltip_placement_clear(shown.x, shown.y, width, height, q, button, box, {read, controls});
  section = placed(place);
  // Measured again at the chosen place, as the search returns a placement without its box.
  layout.box = box(place);
  return layout;
}

void TooltipView::draw_one(draw::GfxContext& graphics, const FrameContext& frame,
                           const ShownTooltip& shown) {
  if (shown.alpha <= 0.0F) return;
  const compute::State& state = frame.state;
  const auto [w, h] = frame.window_size;
  const TooltipLayout layout = tooltip_layout(
      state, shown, w, h, graphics.ui_scale, glyphs_.calculator(), overlay_measurer_,
      {.stats = stats_measurer_, .summary = summary_measurer_, .page = page_measurer_});
  // Without a measured box neither the background nor the text is queued.
  if (layout.box) {
    draw::Quad back;
    back.top_color = faded(state.style.tooltip_background, shown.alpha);
    // Rounded outwards to whole pixels, so the background does not end short of the padded text:
    // 10.4 to 50.2 becomes 10 to 51.
    back.rect = draw::PixelRect{std::floor(layout.box->left), std::floor(layout.box->top),
                                std::ceil(layout.box->right), std::ceil(layout.box->bottom)};
    back.z = k_tooltip_depth;
    back.cut_corners = true;
    back.queue(graphics.quad_brush);
    // The background is flushed before the text is drawn, so that the text comes after it, and a
    // later tooltip's background after this one's text.
    graphics.quad_brush.flush(*graphics.device);
    glyphs_.queue(layout.section);
  }
  graphics.draw_queued_text(glyphs_);
}

}  // namespace tessarine::views::screens
