// The tooltip view's drawing. Main thread.
#include "views/screens/tooltip_view.hpp"

#include <algorithm>
#include <cmath>

#include "draw/quad.hpp"
#include "tessarine_translation/language.hpp"
#include "views/depth_layers.hpp"
#include "views/screens/menu_rules.hpp"

namespace tessarine::views::screens {
namespace {

namespace font = compute::font;

constexpr font::FontId k_label_font = 0;
constexpr font::FontId k_shortcut_font = 1;
constexpr font::FontId k_tooltip_cjk_font = 2;
constexpr std::uint16_t k_tooltip_cache_side = 512;

}  // namespace

TooltipView::TooltipView(draw::GfxContext& graphics)
    : glyphs_(*graphics.device,
              font::FontList{font::OPEN_SANS_LIGHT.get(), font::OPEN_SANS_LIGHT_ITALIC.get(),
                             font::WENQUANYI_MICRO_HEI.get()},
              draw::TextBrushSettings{.cache_side = k_tooltip_cache_side}) {}

void TooltipView::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  const TooltipSources sources = tooltip_sources(frame.state);
  const std::span<const ShownTooltip> shown =
      tracker_.update(frame.time, sources.last_wheel_time, sources.last_button_time,
                      [&sources](std::uint8_t kind) { return tooltip_hover(kind, sources); });
  for (const ShownTooltip& tooltip : shown) draw_one(graphics, frame, tooltip);
}

void TooltipView::draw_one(draw::GfxContext& graphics, const FrameContext& frame,
                           const ShownTooltip& shown) {
  if (shown.alpha <= 0.0F) return;
  const compute::State& state = frame.state;
  const compute::style::Style& style = state.style;
  const auto [w, h] = frame.window_size;
  const float s = std::min(w, h) * graphics.ui_scale;
  const float g = style.tooltip_scale * s;
  const float q = style.tooltip_distance * s;
  const float padding = g * style.tooltip_padding;
  const bool cjk = uses_cjk_font(state.menus.language);
  const float label_size = cjk ? g * style.cjk_scale : g;

  const TooltipText text = tooltip_text(shown.kind);
  const std::string_view label = translation::with_current_language(
      [&text](std::string_view tag) { return translation::translate(tag, text.label); });
  const Rgba colour = faded(style.tooltip_text, shown.alpha);
  const TooltipPlacement place = tooltip_placement(shown.x, shown.y, w, h, q);
  font::TextSection section;
  section.position = place.position;
  section.layout = {.wrap = false,
                    .breaks = font::LineBreaks::Unicode,
                    .horizontal = place.horizontal,
                    .vertical = place.vertical};
  section.texts.push_back({label,
                           {label_size, label_size},
                           cjk ? k_tooltip_cjk_font : k_label_font,
                           colour,
                           k_tooltip_depth});
  if (!text.shortcut.empty()) {
    section.texts.push_back({" ", {g, g}, k_shortcut_font, colour, k_tooltip_depth});
    section.texts.push_back({text.shortcut, {g, g}, k_shortcut_font, colour, k_tooltip_depth});
  }
  const std::optional<font::Rect> bounds = glyphs_.measure(section);
  if (bounds) {
    draw::Quad back;
    back.top_color = faded(style.tooltip_background, shown.alpha);
    back.rect = {std::floor(bounds->left - padding), std::floor(bounds->top - padding),
                 std::ceil(bounds->right + padding), std::ceil(bounds->bottom + padding)};
    back.z = k_tooltip_depth;
    back.pixel_coords = true;
    back.cut_corners = true;
    back.queue(graphics.quad_brush);
    graphics.quad_brush.flush(*graphics.device);
    glyphs_.queue(section);
  }
  graphics.draw_queued_text(glyphs_);
}

}  // namespace tessarine::views::screens
