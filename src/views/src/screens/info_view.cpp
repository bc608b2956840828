// The information panel's layout numbers and its drawing from the published state. Main thread.
#include "views/screens/info_view.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "draw/quad.hpp"
#include "embedded/picture_code_cover.hpp"
#include "embedded/picture_debugging_icon.hpp"
#include "embedded/picture_not_found.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute/codetext/constrain.hpp"
#include "tessarine_compute/markup/markup.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/reference/reference_pages.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/embedded_image.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "tessarine_translation/language.hpp"
#include "views/depth_layers.hpp"
#include "views/hud/code_lines_draw.hpp"

namespace tessarine::views::screens {
namespace {

namespace ref = compute::reference;
namespace markup = compute::markup;
using compute::style::StyleColor;

// Font slots of the panel's brush: the reference fonts, the scanning and code obliques, the icons.
constexpr font::FontId k_heading_font = 1;
constexpr font::FontId k_chinese_font = 3;
constexpr font::FontId k_scanning_font = 4;
constexpr font::FontId k_icon_font = 6;
// The glyph cache starts large: a notice holds a few hundred distinct glyphs.
constexpr std::uint16_t k_cache_side = 1024;
// The scanning text's shadow lies just behind it.
constexpr float k_shadow_depth_step = k_shadow_step;
// The check mark's height as a fraction of its button's height.
constexpr float k_check_mark_fraction = 0.6F;
// The heading sits this many pads above the middle of its area.
constexpr float k_heading_lift = 1.1F;
// A demo fading in: the brightness of its noise cells and how many cells cross and run down it.
constexpr float k_demo_noise_brightness = 0.7F;
constexpr std::array<float, 2> k_demo_noise_grid{200.0F, 100.0F};
// The fading demo's noise seed: fixed, so that a frame at a given moment of the reveal is drawn
// the same on every run (the noise still moves with the reveal).
constexpr float k_demo_noise_seed = 3.7F;

constexpr std::string_view k_check_mark = "\xEF\x80\x8C";  // U+F00C

// The picture a page shows in place of one it does not know.
constexpr std::string_view k_not_found = "not-found";
// The markup pictures besides "not-found", by the names pages give them.
struct MarkupPicture {
  std::string_view name;
  std::span<const std::byte> (*bytes)() noexcept;
};
constexpr std::array k_markup_pictures{
    MarkupPicture{"debugging-bc3.ktx", &pictures::picture_debugging_icon_bytes}};
// Animated pictures were dropped from the pages; a name of one is a fault of the content.
constexpr std::string_view k_animated_suffix = "anim1.png";

// Font slot of a live program's notes.
constexpr font::FontId k_live_note_font = 5;
// Depths of a live program's layers, nearest first: its text lies over its run marks, the marks
// over the block's frame.
constexpr hud::CodeDepths k_live_code_depths{.completion = k_live_completion_depth,
                                             .completion_shadow = k_live_error_box_depth,
                                             .error_box = k_live_error_box_depth,
                                             .text = k_live_text_depth,
                                             .highlight = k_live_highlight_depth,
                                             .selection = k_live_selected_depth,
                                             .background = k_panel_text_depth};
// The run marks of a live program: the calls it is inside, and the phrase it evaluates.
constexpr font::Rgba k_live_call_colour{0.05F, 0.05F, 0.07F, 1.0F};
constexpr font::Rgba k_live_phase_colour{0.02F, 0.06F, 0.03F, 1.0F};

font::Rgba rgba_of(const StyleColor& c) {
  return {c.red, c.green, c.blue, c.alpha};
}

std::string translated(std::string_view english) {
  return translation::with_current_language([english](std::string_view language) {
    return std::string(translation::translate(language, english));
  });
}

void queue_quad(draw::GfxContext& graphics, const StyleColor& colour, const Box& rect, float z,
                bool pixels, bool cut_corners = false) {
  const draw::Rgba c{colour.red, colour.green, colour.blue, colour.alpha};
  draw::Quad{.top_color = c,
             .bottom_color = std::nullopt,
             .rect = rect,
             .z = z,
             .noise_factor = colour.noise_factor,
             .shader_mode = 0,
             .pixel_coords = pixels,
             .cut_corners = cut_corners}
      .queue(graphics.quad_brush);
}

font::TextSection single_line(std::string_view text, font::FontId font, float size,
                              const font::Rgba& colour, float x, float y,
                              font::VerticalAlign vertical) {
  font::TextSection section;
  section.position = {x, y};
  section.layout = {.wrap = false,
                    .breaks = font::LineBreaks::Unicode,
                    .horizontal = font::HorizontalAlign::Left,
                    .vertical = vertical};
  section.texts.push_back({text, {size, size}, font, colour, k_panel_text_depth});
  return section;
}

float width_of(draw::TextBrush& brush, const font::TextSection& section) {
  const auto bounds = brush.measure(section);
  return bounds ? bounds->right - bounds->left : 0.0F;
}

std::unique_ptr<draw::ImageBrush> picture_brush(draw::GfxContext& graphics,
                                                std::span<const std::byte> bytes,
                                                gpu::Format format, float noise_seed) {
  const draw::Picture picture = draw::load_picture(graphics, {bytes, draw::Mipmaps::Chain, format},
                                                   draw::PictureWhen::Background);
  return std::make_unique<draw::ImageBrush>(graphics, draw::brush_image(picture), noise_seed,
                                            gpu::Filter::Trilinear, gpu::Wrap::Clamp);
}

// A page rectangle in pixels, moved up by `scroll`, in device units.
std::array<float, 4> page_device_rect(const markup::PixelRect& rect, float scroll, float w,
                                      float h) {
  return {static_cast<float>(rect.x0) * 2.0F / w - 1.0F,
          1.0F - (static_cast<float>(rect.y0) - scroll) * 2.0F / h,
          static_cast<float>(rect.x1) * 2.0F / w - 1.0F,
          1.0F - (static_cast<float>(rect.y1) - scroll) * 2.0F / h};
}

// Queues an owned section moved up by `scroll`, at the text depth, its colours through `paint`.
template <typename Paint>
void queue_owned(draw::TextBrush& brush, const markup::OwnedTextSection& owned, float scroll,
                 Paint&& paint) {
  font::TextSection section = markup::section_view(owned);
  section.position.y -= scroll;
  for (font::TextRun& run : section.texts) {
    run.colour = paint(run.colour);
    run.z = k_panel_text_depth;
  }
  brush.queue(section);
}

// The frame's width: the lines' wrapping width, which the layout made the block's text width.
float code_text_width(const markup::MarkupElement::Parts::CodeBlock& block) {
  for (const auto& line : block.lines) {
    if (std::isfinite(line.bounds.width)) return line.bounds.width;
  }
  return 0.0F;
}

void queue_code_frame(draw::GfxContext& graphics, const compute::style::Style& style,
                      const markup::MarkupElement::Parts::CodeBlock& block, float scroll,
                      float fade) {
  if (block.lines.empty()) return;
  const font::Point first = block.lines.front().position;
  const CodeBlockFrame frame =
      code_block_frame(first.x, first.y, block.pad_x, block.pad_y, code_text_width(block),
                       block.height, scroll, style.code_block_border);
  queue_quad(graphics, faded_colour(style.code_block_border_color, fade), frame.border,
             k_panel_back_depth, true, true);
  queue_quad(graphics, faded_colour(style.code_block_background, fade), frame.background,
             k_panel_back_depth, true);
}

}  // namespace

float fade_in(double now, double start) {
  if (!(now > start)) return 0.0F;
  const double t = std::min((now - start) / k_panel_fade_s, 1.0);
  return static_cast<float>(1.0 - (1.0 - t) * (1.0 - t));
}

StyleColor faded_colour(const StyleColor& colour, float fade) {
  StyleColor out = colour;
  out.alpha *= fade;
  return out;
}

CodeBlockFrame code_block_frame(float x, float y, float pad_x, float pad_y, float text_width,
                                float height, float scroll, float border_factor) {
  const float m = std::max(std::round(border_factor * pad_x), 1.0F);
  const float left = x - pad_x;
  const float top = y - pad_y - scroll;
  const float right = x + text_width + pad_x;
  const float bottom = top + height;
  return {{left - m, top - m, right + m, bottom + m}, {left, top, right, bottom}};
}

std::optional<Box> scroll_thumb(std::int32_t scroll, std::int32_t max_scroll, float w, float h,
                                float ui_scale, float bar_top) {
  const std::optional<float> length = ref::scrollbar_thumb(max_scroll, h);
  if (!length || w <= 0.0F) return std::nullopt;
  const float b = std::max(std::round(ui_scale * 3.0F * w / 1920.0F), 3.0F);
  const float t = 2.0F * *length / h;
  const float f =
      std::clamp(static_cast<float>(scroll) / static_cast<float>(max_scroll), 0.0F, 1.0F);
  const float top = (bar_top + t) * f + (1.0F - f);
  return Box{1.0F - (b + 2.0F) * 2.0F / w, top, 1.0F - 4.0F / w, top - t};
}

float button_bar_top(float button_size, float vpad, float w, float h) {
  if (h <= 0.0F) return -1.0F;
  const float d = 2.0F * std::round(std::min(w, h) * button_size) / h;
  return vpad * d * 1.5F + d - 1.0F;
}

hud::CodeMetrics live_code_metrics(const markup::OwnedTextSection& first, float units,
                                   float line_gap, float x_advance, float scroll,
                                   float window_height) {
  const font::Scale scale =
      first.texts.empty() ? font::Scale{0.0F, 0.0F} : first.texts.front().scale;
  hud::CodeMetrics m;
  m.line_height = std::ceil(scale.y);
  m.line_gap = units != 0.0F ? std::ceil(line_gap * scale.y / units + scale.y / 3.0F) : 0.0F;
  m.char_width = x_advance;
  m.origin_x = first.position.x;
  m.origin_y = first.position.y - scroll;
  m.clip_bottom = window_height;
  m.font_scale_x = scale.x;
  m.font_scale_y = scale.y;
  return m;
}

bool page_image_visible(const markup::PixelRect& rect, std::int32_t scroll, float window_height) {
  const std::int64_t top = std::int64_t{rect.y0} - scroll;
  const std::int64_t bottom = std::int64_t{rect.y1} - scroll;
  return static_cast<float>(top) < window_height && bottom >= 1;
}

NoticeFrame notice_frame(float half_width, float content_top, float heading_area, float pad,
                         float border, float button_bottom, float w, float h) {
  NoticeFrame frame;
  frame.panel_top_px = std::round(content_top - heading_area);
  const float p = pad * 2.0F / w;
  const float q = pad * 2.0F / h;
  const float bx = border * 2.0F / w;
  const float by = border * 2.0F / h;
  const float left = -half_width - p;
  const float right = half_width + p;
  const float top = std::min(1.0F - frame.panel_top_px * 2.0F / h + q, 1.0F);
  const float bottom = button_bottom - q;
  frame.background = {left, top, right, bottom};
  frame.border = {left - bx, top + by, right + bx, bottom - by};
  const float line = 1.0F - content_top * 2.0F / h + q;
  frame.separator = {left, line + by, right, line};
  return frame;
}

InfoView::InfoView(draw::GfxContext& graphics) {
  font::FontList fonts = font::reference_fonts();
  fonts.push_back(font::DEJAVU_SANS_MONO_OBLIQUE.get());
  fonts.push_back(font::DEJAVU_SANS_MONO_OBLIQUE.get());
  fonts.push_back(font::FONT_AWESOME.get());
  text_ = std::make_unique<draw::TextBrush>(*graphics.device, std::move(fonts),
                                            draw::TextBrushSettings{.cache_side = k_cache_side});
  images_.emplace(
      std::string(k_not_found),
      picture_brush(graphics, pictures::picture_not_found_bytes(), gpu::Format::Bc3RgbaSrgb, 1.0F));
  code_cover_ = picture_brush(graphics, pictures::picture_code_cover_bytes(),
                              gpu::Format::Bc1RgbaSrgb, draw::random_noise_seed());
  demos_ = std::make_unique<DemoScenes>(graphics);
}

InfoView::~InfoView() = default;

void InfoView::update_targets(draw::GfxContext& graphics) {
  // The text and quad brushes draw into the context's current views at every draw.
  for (auto& [name, brush] : images_) brush->update_targets(graphics);
  code_cover_->update_targets(graphics);
  demos_->update_targets(graphics);
  // The copy target was made anew with the window's views.
  offscreen_demo_.reset();
}

void InfoView::draw_info(draw::GfxContext& graphics, const FrameContext& frame,
                         const WorldComponents& world) {
  demos_->use_world(dynamic_cast<world::TileView*>(&world.tiles),
                    dynamic_cast<world::RobotSprites*>(&world.robots),
                    dynamic_cast<world::ProbeSprites*>(&world.probes));
  draw(graphics, frame);
  demos_->use_world(nullptr, nullptr, nullptr);
}

draw::ImageBrush& InfoView::image_brush(draw::GfxContext& graphics, std::string_view name) {
  if (name.ends_with(k_animated_suffix)) platform::fatal("animated pngs no longer supported");
  if (const auto found = images_.find(name); found != images_.end()) return *found->second;
  for (const MarkupPicture& picture : k_markup_pictures) {
    if (picture.name != name) continue;
    auto brush = picture_brush(graphics, picture.bytes(), gpu::Format::Bc3RgbaSrgb,
                               draw::random_noise_seed());
    return *images_.emplace(std::string(name), std::move(brush)).first->second;
  }
  // The layout names only known pictures; anything else shows as missing.
  return *images_.find(k_not_found)->second;
}

void InfoView::queue_live_code(draw::GfxContext& graphics, const compute::style::Style& style,
                               const markup::MarkupElement::Parts::CodeBlock& block,
                               const ref::DemoView& demo, float scroll, float h) {
  if (block.lines.empty() || !demo.entry.text.annotations) return;
  draw::TextBrush& brush = *text_;
  const markup::OwnedTextSection& first = block.lines.front();
  const font::FontMetrics metrics = brush.font_metrics(0);
  const font::Scale scale =
      first.texts.empty() ? font::Scale{0.0F, 0.0F} : first.texts.front().scale;
  const hud::CodeMetrics m = live_code_metrics(
      first, static_cast<float>(metrics.height()), static_cast<float>(metrics.line_gap),
      brush.h_advance(0, brush.glyph_id(0, U'x'), scale), scroll, h);
  const compute::codetext::ConstrainedLines lines = compute::codetext::constrain_lines(
      *demo.entry.text.lines, *demo.entry.text.annotations, demo.entry.text.columns);
  const float right = first.position.x + code_text_width(block);
  hud::queue_code_lines(graphics.quad_brush, brush, k_live_note_font, right, m, lines, 0,
                        lines.rows.size(),
                        {.indent_marker = rgba_of(style.code_indent_marker),
                         .indent_marker_noise = style.code_indent_marker.noise_factor,
                         .decoration = rgba_of(style.decoration_color)},
                        k_live_code_depths);
  if (const auto& phase = demo.entry.phase) {
    for (const kestrel::SourceSpan& span : phase->call_stack) {
      if (span.start_line == phase->span.start_line) continue;
      hud::draw_selection(span, graphics.quad_brush, right, m, lines, k_live_call_colour,
                          k_live_highlight_depth);
    }
    hud::draw_selection(phase->span, graphics.quad_brush, right, m, lines, k_live_phase_colour,
                        k_live_highlight_depth);
  }
}

void InfoView::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  const compute::State& state = frame.state;
  last_outcome_.reset();
  const bool panel_open = state.info_panel->reading();
  if (!panel_open) loops_.stop_all(state.cue_requests);
  // Over the title screen the panel is hidden, but its loops play on as they were.
  if (state.front.title) return;
  if (panel_open) {
    last_outcome_ = draw_unlock_panel(graphics, frame);
    loops_.follow(*last_outcome_, state.cue_requests);
  }
  if (state.front.reference_tab != compute::ReferenceTab::Closed) {
    draw_reference_page(graphics, frame);
  }
}

ref::UnlockPanelOutcome InfoView::draw_unlock_panel(draw::GfxContext& graphics,
                                                    const FrameContext& frame) {
  const compute::State& state = frame.state;
  const compute::style::Style& style = state.style;
  const ref::InfoPanel& panel = *state.info_panel;
  draw::TextBrush& brush = *text_;
  const float w = frame.window_size[0];
  const float h = frame.window_size[1];
  const float s = std::min(w, h) * state.ui_scale;
  const double now = frame.time;
  const bool cjk = panel.cjk();

  const float a = w > h ? panel.style().max_width : panel.style().max_width_narrow;
  const float border = std::round(a * w * style.unlock_border_thickness);
  const float pad = std::round(a * w * style.unlock_pad);

  queue_quad(graphics, faded_colour(style.unlock_mask, fade_in(now, panel.scan_start())),
             {-1.0F, 1.0F, 1.0F, -1.0F}, k_panel_back_depth, false);

  const double scanning_s = style.unlock_scanning_duration;
  const double end = ref::scan_end(panel.scan_start(), panel.skip_scan_phase(), scanning_s);
  if (end > now) {
    const std::string whole = translated("Scanning ...");
    const std::string shown = ref::scanning_text(whole, now, panel.scan_start(), scanning_s);
    float size = std::round(s * style.unlock_scanning_size);
    font::FontId font = k_scanning_font;
    if (cjk) {
      size *= panel.style().cjk_scale;
      font = k_chinese_font;
    }
    const font::Rgba colour =
        rgba_of(faded_colour(style.unlock_scanning_color, fade_in(now, panel.scan_start())));
    const float width = width_of(
        brush, single_line(whole, font, size, colour, 0.0F, 0.0F, font::VerticalAlign::Top));
    const float x = w / 2.0F - width / 2.0F;
    const float gap = std::max(style.overlay_shadow_gap * style.overlay_scale * s, 1.0F);
    font::TextSection shadow = single_line(shown, font, size, colour, x + gap, h / 2.0F + gap,
                                           font::VerticalAlign::Center);
    shadow.texts[0].colour = {style.overlay_shadow.red, style.overlay_shadow.green,
                              style.overlay_shadow.blue, colour[3] * style.overlay_shadow.alpha};
    shadow.texts[0].z = k_panel_text_depth + k_shadow_depth_step;
    brush.queue(shadow);
    brush.queue(single_line(shown, font, size, colour, x, h / 2.0F, font::VerticalAlign::Center));
    graphics.quad_brush.flush(*graphics.device);
    graphics.draw_queued_text(brush);
    return {.scanning = true};
  }

  const float scan_fade = fade_in(now, end);
  const auto& entries = *panel.entries();
  const std::size_t read = panel.scans_read();
  const ref::NoticeHeading heading_kind =
      ref::notice_heading(read < entries.size() ? &entries[read] : nullptr);
  const std::string heading = translated(heading_kind.text);
  float head_size = std::round(s * style.unlock_head_size);
  font::FontId head_font = k_heading_font;
  if (cjk) {
    head_size *= panel.style().cjk_scale;
    head_font = k_chinese_font;
  }
  const font::Rgba head_colour = rgba_of(faded_colour(style.unlock_head_color, scan_fade));
  const auto content_top = static_cast<float>(panel.notice_top());
  const auto head_bounds = brush.measure(single_line(heading, head_font, head_size, head_colour,
                                                     0.0F, 0.0F, font::VerticalAlign::Top));
  float heading_area = 0.0F;
  float heading_width = 0.0F;
  if (head_bounds) {
    heading_area = (head_bounds->bottom - head_bounds->top) + 2.0F * pad;
    heading_width = head_bounds->right - head_bounds->left;
  }
  const float heading_y = content_top - heading_area / 2.0F - k_heading_lift * pad;

  const StyleColor& background = heading_kind.background == ref::NoticeBackground::Primer
                                     ? style.unlock_primer_background
                                 : heading_kind.background == ref::NoticeBackground::Function
                                     ? style.unlock_function_background
                                     : style.unlock_background;
  const NoticeFrame box =
      notice_frame(a, content_top, heading_area, pad, border, panel.button().rect.bottom, w, h);
  queue_quad(graphics, faded_colour(style.unlock_border, scan_fade), box.border, k_panel_back_depth,
             false, true);
  queue_quad(graphics, faded_colour(background, scan_fade), box.background, k_panel_back_depth,
             false);
  queue_quad(graphics, faded_colour(style.unlock_border, scan_fade), box.separator,
             k_panel_text_depth, false);
  graphics.quad_brush.flush(*graphics.device);

  const double r0 = ref::reveal_start(end, panel.dismissed_at());
  const std::size_t budget =
      ref::reveal_budget(now, r0, style.reveal_acceleration_factor, style.unlock_character_reveal);
  const auto scroll = static_cast<float>(panel.notice_scroll());
  const auto& notice = *panel.notice();
  const ref::NoticeReveal reveal =
      ref::walk_notice(notice, *panel.garbled_notice(), budget, panel.notice_scroll(), h);

  const font::Rgba quote = rgba_of(faded_colour(style.unlock_message_quote_color, scan_fade));
  const font::Rgba coded = rgba_of(faded_colour(style.coded_characters_color, scan_fade));
  std::vector<const ref::ElementReveal*> images;
  for (const ref::ElementReveal& shown : reveal.elements) {
    if (shown.index >= notice.size()) continue;
    const auto& element = notice[shown.index].value;
    if (shown.kind == ref::ElementReveal::Kind::Text) {
      const auto* text = std::get_if<markup::MarkupElement::Parts::Text>(&element);
      if (text == nullptr) continue;
      font::TextSection section = markup::section_view(text->section);
      section.position.y -= scroll;
      section.texts.clear();
      for (const ref::RevealedRun& run : shown.runs) {
        font::Rgba colour = run.run.colour;
        colour[3] *= scan_fade;
        if (run.role == ref::RunRole::Quote) colour = quote;
        if (run.role == ref::RunRole::Coded) colour = coded;
        section.texts.push_back(
            {run.run.text, run.run.scale, run.run.font, colour, k_panel_text_depth});
      }
      brush.queue(section);
    } else if (shown.kind == ref::ElementReveal::Kind::CodeBlock) {
      const auto* block = std::get_if<markup::MarkupElement::Parts::CodeBlock>(&element);
      if (block == nullptr || block->lines.empty()) continue;
      queue_code_frame(graphics, style, *block, scroll, scan_fade);
      if (const auto live = panel.demos().find(shown.index); live != panel.demos().end()) {
        queue_live_code(graphics, style, *block, live->second, scroll, h);
      } else {
        for (const auto& line : block->lines) {
          queue_owned(brush, line, scroll, [scan_fade](font::Rgba c) {
            c[3] *= scan_fade;
            return c;
          });
        }
      }
      if (shown.fraction < 1.0F) {
        // Code not yet decoded lies under a scrambled cover that clears as it is revealed.
        const font::Point first = block->lines.front().position;
        const CodeBlockFrame covered =
            code_block_frame(first.x, first.y, block->pad_x, block->pad_y, code_text_width(*block),
                             block->height, scroll, style.code_block_border);
        graphics.quad_brush.flush(*graphics.device);
        draw::ImageDrawParams cover;
        cover.rect = {covered.border[0] * 2.0F / w - 1.0F, 1.0F - covered.border[1] * 2.0F / h,
                      covered.border[2] * 2.0F / w - 1.0F, 1.0F - covered.border[3] * 2.0F / h};
        cover.z = k_code_cover_depth;
        cover.alpha = (1.0F - shown.fraction) * scan_fade;
        cover.noise_brightness = 1.0F;
        code_cover_->draw(graphics, cover);
      }
    } else if (shown.kind == ref::ElementReveal::Kind::Demo) {
      const auto* demo = std::get_if<markup::MarkupElement::Parts::Demo>(&element);
      if (demo == nullptr) continue;
      graphics.quad_brush.flush(*graphics.device);
      if (shown.fraction >= 1.0F) {
        demos_->draw(graphics, frame, *demo, panel.notice_scroll(), DemoPlace::Notice);
        continue;
      }
      // Until its share of the reveal is spent the scene comes in through noise: drawn alone
      // into the copy target, then laid over the window.
      demos_->draw_offscreen(graphics, frame, *demo, panel.notice_scroll(), DemoPlace::Notice);
      if (!offscreen_demo_) {
        offscreen_demo_.emplace(graphics, draw::brush_image(graphics.image_target),
                                k_demo_noise_seed, gpu::Filter::Nearest, gpu::Wrap::Clamp);
      }
      draw::ImageDrawParams over;
      over.rect = {-1.0F, -1.0F, 1.0F, 1.0F};  // the copy's rows run from the bottom
      over.z = k_panel_text_depth;
      over.alpha = scan_fade;
      over.noise = 1.0F - shown.fraction;
      over.noise_alpha = scan_fade;
      over.noise_brightness = k_demo_noise_brightness;
      over.noise_grid = k_demo_noise_grid;
      offscreen_demo_->draw(graphics, over);
    } else if (shown.kind == ref::ElementReveal::Kind::Image) {
      if (std::get_if<markup::MarkupElement::Parts::Image>(&element) != nullptr) {
        images.push_back(&shown);
      }
    }
  }

  for (const ref::ElementReveal* shown : images) {
    const auto& image = std::get<markup::MarkupElement::Parts::Image>(notice[shown->index].value);
    draw::ImageBrush& picture = image_brush(graphics, image.name);
    graphics.quad_brush.flush(*graphics.device);
    draw::ImageDrawParams params;
    params.rect = page_device_rect(image.rect, scroll, w, h);
    params.z = k_panel_text_depth;
    params.alpha = std::min(2.0F * shown->fraction + 0.1F, 1.0F) * scan_fade;
    params.noise = 1.0F - shown->fraction;
    picture.draw(graphics, params);
  }

  const ref::HeadingReveal head = ref::heading_reveal(now, r0, style.general_character_reveal);
  if (head_bounds) {
    if (head.decoding) {
      const std::string decoding = translated("Decoding ...");
      const float width = width_of(brush, single_line(decoding, head_font, head_size, head_colour,
                                                      0.0F, 0.0F, font::VerticalAlign::Top));
      brush.queue(single_line(decoding, head_font, head_size, head_colour, w / 2.0F - width / 2.0F,
                              heading_y, font::VerticalAlign::Center));
    } else {
      brush.queue(single_line(ref::first_characters(heading, head.characters), head_font, head_size,
                              head_colour, w / 2.0F - heading_width / 2.0F, heading_y,
                              font::VerticalAlign::Center));
    }
  }

  const compute::common::Button& button = panel.button();
  StyleColor mark = reveal.all_revealed ? style.button_success : style.button_disabled;
  if (button.hover) {
    mark.red = std::clamp(mark.red * style.button_hover_factor, 0.0F, 1.0F);
    mark.green = std::clamp(mark.green * style.button_hover_factor, 0.0F, 1.0F);
    mark.blue = std::clamp(mark.blue * style.button_hover_factor, 0.0F, 1.0F);
    mark.noise_factor = 0.0F;
  }
  const float button_h = (button.rect.top - button.rect.bottom) * h / 2.0F;
  const float mark_size = std::round(button_h * k_check_mark_fraction);
  font::TextSection check = single_line(
      k_check_mark, k_icon_font, mark_size, rgba_of(faded_colour(mark, scan_fade)),
      (button.rect.left + button.rect.right + 2.0F) * w / 4.0F,
      (2.0F - button.rect.top - button.rect.bottom) * h / 4.0F, font::VerticalAlign::Center);
  check.layout.horizontal = font::HorizontalAlign::Center;
  brush.queue(check);

  graphics.quad_brush.flush(*graphics.device);
  graphics.draw_queued_text(brush);
  return {.scanning = false, .decoding = reveal.decoding, .fading_in = reveal.fading_in};
}

void InfoView::draw_reference_page(draw::GfxContext& graphics, const FrameContext& frame) {
  const compute::State& state = frame.state;
  const compute::style::Style& style = state.style;
  const ref::Reference& reference = *state.reference;
  const ref::ReferencePage& page = reference.tab() == compute::ReferenceTab::CodeReference
                                       ? reference.reference_page()
                                       : reference.archive_page();
  draw::TextBrush& brush = *text_;
  const float w = frame.window_size[0];
  const float h = frame.window_size[1];
  const float left = 2.0F * state.code_panel_edge - 1.0F;
  const auto scroll = static_cast<float>(page.scroll);
  std::vector<const markup::MarkupElement::Parts::Image*> images;

  queue_quad(graphics, style.reference_background, {left, 1.0F, 1.0F, -1.0F}, k_panel_back_depth,
             false);
  graphics.quad_brush.flush(*graphics.device);

  const float bar_top =
      button_bar_top(reference.style().button_size, reference.style().button_vpad, w, h);
  queue_quad(graphics, StyleColor{0.0F, 0.0F, 0.0F, 0.0F, 0.0F}, {left, bar_top, 1.0F, -1.0F},
             k_menu_backdrop_depth, false);
  graphics.quad_brush.flush(*graphics.device);

  if (const auto thumb =
          scroll_thumb(page.scroll, page.max_scroll, w, h, state.ui_scale, bar_top)) {
    const compute::world::Level& level = state.world->current();
    // The scaffold's levels take the reference's own thumb colour, the levels below the editor's.
    const StyleColor& colour =
        level.area == 0 ? style.scaffold_reference_scroll : style.code_input_scroll;
    queue_quad(graphics, colour, *thumb, k_panel_back_depth, false);
  }

  // The tab's live program, when its demo runs on a block of the page shown.
  const bool code_tab = reference.tab() == compute::ReferenceTab::CodeReference;
  const std::optional<ref::DemoView>& live = reference.demo();
  const std::vector<markup::MarkupElement>& elements = *page.elements;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const auto& value = elements[index].value;
    if (const auto* text = std::get_if<markup::MarkupElement::Parts::Text>(&value)) {
      queue_owned(brush, text->section, scroll, [](font::Rgba c) { return c; });
    } else if (const auto* rule = std::get_if<markup::MarkupElement::Parts::Rule>(&value)) {
      queue_quad(graphics, style.message_horizontal_line,
                 {static_cast<float>(rule->rect.x0), static_cast<float>(rule->rect.y0) - scroll,
                  static_cast<float>(rule->rect.x1), static_cast<float>(rule->rect.y1) - scroll},
                 k_panel_text_depth, true);
    } else if (const auto* block = std::get_if<markup::MarkupElement::Parts::CodeBlock>(&value)) {
      if (code_tab && live && reference.demo_element() == index && !block->lines.empty()) {
        const float top = block->lines.front().position.y - block->pad_y;
        if (top + block->height < scroll || top - scroll > h) continue;
        queue_code_frame(graphics, style, *block, scroll, 1.0F);
        queue_live_code(graphics, style, *block, *live, scroll, h);
        continue;
      }
      queue_code_frame(graphics, style, *block, scroll, 1.0F);
      for (const auto& line : block->lines) {
        queue_owned(brush, line, scroll, [](font::Rgba c) { return c; });
      }
    } else if (const auto* image = std::get_if<markup::MarkupElement::Parts::Image>(&value)) {
      if (page_image_visible(image->rect, page.scroll, h)) images.push_back(image);
    } else if (const auto* demo = std::get_if<markup::MarkupElement::Parts::Demo>(&value)) {
      graphics.quad_brush.flush(*graphics.device);
      demos_->draw(graphics, frame, *demo, page.scroll, DemoPlace::ReferencePage);
    }
  }

  for (const markup::MarkupElement::Parts::Image* image : images) {
    draw::ImageBrush& picture = image_brush(graphics, image->name);
    graphics.quad_brush.flush(*graphics.device);
    draw::ImageDrawParams params;
    params.rect = page_device_rect(image->rect, scroll, w, h);
    params.z = k_panel_text_depth;
    picture.draw(graphics, params);
  }

  graphics.quad_brush.flush(*graphics.device);
  graphics.draw_queued_text(brush);
}

}  // namespace tessarine::views::screens
