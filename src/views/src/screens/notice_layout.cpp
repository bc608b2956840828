// The unlock notice's layout for one frame. Any thread.
#include "views/screens/notice_layout.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "tessarine_compute_common/rect.hpp"
#include "views/code_block_frame.hpp"

namespace tessarine::views::screens {
namespace {

namespace ref = compute::reference;
namespace markup = compute::markup;
using compute::style::StyleColor;

// The check mark's height as a fraction of its button's height.
constexpr float k_check_mark_fraction = 0.6F;
// The heading sits this many pads above the middle of its area.
constexpr float k_heading_lift = 1.1F;
// The scroll thumb is this share of the frame's right pad wide, and never shorter than this
// many of its widths.
constexpr float k_thumb_pad_share = 0.5F;
constexpr float k_thumb_min_widths = 4.0F;

// The code point is in the private use area, so it shows as a tick only in an icon face;
// check_mark pairs it with k_notice_icon_font.
constexpr std::string_view k_check_mark = "\xEF\x80\x8C";  // U+F00C

// The extent of one unwrapped line at `size` pixels of `font`; none when it has no glyphs.
std::optional<compute::common::PixelRect> line_bounds(font::TextMeasurer& measurer,
                                                      std::string_view text, font::FontId font,
                                                      float size) {
  // No position or bounds are set, so only differences between the returned edges are meaningful;
  // the callers use right minus left and bottom minus top.
  font::TextSection section;
  section.layout = {.wrap = false,
                    .breaks = font::LineBreaks::Unicode,
                    .horizontal = font::HorizontalAlign::Left,
                    .vertical = font::VerticalAlign::Top};
  section.texts.push_back({text, {size, size}, font, {}, 0.0F});
  return measurer.lay_out(section)->bounds;
}

// A line without glyphs counts as 0 wide, so a caller that centres by this width places it at the
// window's middle and needs no case of its own.
float line_width(font::TextMeasurer& measurer, std::string_view text, font::FontId font,
                 float size) {
  const auto bounds = line_bounds(measurer, text, font, size);
  return bounds ? bounds->right - bounds->left : 0.0F;
}

// A face and size of the notice's text, switched to the Chinese, Japanese and Korean face and
// its scale for those languages.
struct Face {
  font::FontId font = 0;
  float size = 0.0F;
};

// The scale is applied to the size as passed in, after any rounding by the caller, so the result
// may be fractional: 21 pixels at a scale of 0.9 becomes 18.9.
Face face_for(const NoticeInputs& in, font::FontId font, float size) {
  if (!in.cjk) return {font, size};
  return {k_notice_cjk_font, size * in.panel_style.cjk_scale};
}

// Builds the line shown while the scan runs, and its shadow. Both take their strength from the
// same reveal_fade, counted from scan_start, so they appear together.
NoticeScan scan_lines(const NoticeInputs& in, const compute::style::Style& style,
                      font::TextMeasurer& measurer, float s) {
  const float w = in.window[0];
  const float h = in.window[1];
  const double scanning_s = style.unlock_scanning_duration;
  const Face face =
      face_for(in, k_notice_scanning_font, std::round(s * style.unlock_scanning_size));
  const font::Rgba colour = panel_rgba(
      faded_colour(style.unlock_scanning_color, ref::reveal_fade(in.now, in.scan_start)));
  // The line is centred as it is when whole, so it stands still while its dots appear.
  const float width = line_width(measurer, in.scanning_text, face.font, face.size);
  const float x = w / 2.0F - width / 2.0F;
  // The gap follows the window's size but never drops below one pixel, or the shadow would vanish
  // behind its line in a small window.
  const float gap = std::max(style.overlay_shadow_gap * style.overlay_scale * s, 1.0F);
  NoticeScan scan;
  scan.line = {ref::scanning_text(in.scanning_text, in.now, in.scan_start, scanning_s),
               face.font,
               face.size,
               colour,
               {x, h / 2.0F}};
  // Copied once the line is complete, so the shadow has the same partly revealed text, face and
  // size; only its place and colour differ.
  scan.shadow = scan.line;
  scan.shadow.position = {x + gap, h / 2.0F + gap};
  // The shadow's alpha is multiplied by the line's already faded alpha: a line at 0.5 with a
  // shadow alpha of 0.6 gives 0.3.
  scan.shadow.colour = {style.overlay_shadow.red, style.overlay_shadow.green,
                        style.overlay_shadow.blue, colour[3] * style.overlay_shadow.alpha};
  return scan;
}

// The thumb of a body `view` pixels tall that begins at pixel `top` and scrolls `scroll` of
// `max_scroll` pixels, in the right pad of a frame whose background ends at device x `right`.
compute::common::GlRect scroll_thumb_rect(float top, float view, float scroll, float max_scroll,
                                          float right, float pad, float w, float h) {
  const float width = std::max(std::round(pad * k_thumb_pad_share), 1.0F);
  // The thumb's share of the view equals the view's share of the whole body. With a view of 400
  // and max_scroll 1200 it is 400 * 400 / 1600 = 100 pixels; a pad of 20 makes it 10 wide, so the
  // floor of 40 does not apply. The outer min keeps it inside a view shorter than that floor.
  const float length =
      std::min(std::max(view * view / (view + max_scroll), k_thumb_min_widths * width), view);
  // The thumb's top travels only the length it leaves free: 300 pixels in that example, so a
  // scroll of 600 puts it 150 below top. The clamp holds it in the track when scroll overshoots.
  // max_scroll must be above zero, which notice_layout checks before calling.
  const float at = top + (view - length) * std::clamp(scroll / max_scroll, 0.0F, 1.0F);
  const float middle = right - pad / w;  // the pad's middle, in device units
  // One pixel is 2 / w device units, so half of the thumb's width is width / w.
  return {middle - width / w, compute::common::gl_y(at, h), middle + width / w,
          compute::common::gl_y(at + length, h)};
}

// Returns a reference into style, so the result lives no longer than style does. Message, and a
// value outside the enum, reach the return after the switch.
const StyleColor& notice_background(const compute::style::Style& style,
                                    ref::NoticeBackground kind) {
  switch (kind) {
    case ref::NoticeBackground::Primer:
      return style.unlock_primer_background;
    case ref::NoticeBackground::Function:
      return style.unlock_function_background;
    case ref::NoticeBackground::Message:
      break;
  }
  return style.unlock_background;
}

// The revealed elements as items, in drawing order: pictures after all the rest.
void lay_out_items(const NoticeInputs& in, const compute::style::Style& style, NoticeLayout& out) {
  // Reads out.reveal, out.scroll and out.fade, so notice_layout must fill those three before it
  // calls this.
  const float w = in.window[0];
  const float h = in.window[1];
  const std::vector<markup::MarkupElement>& notice = *in.notice;
  std::vector<NoticeItem> pictures;
  for (std::size_t r = 0; r < out.reveal.elements.size(); ++r) {
    const ref::ElementReveal& shown = out.reveal.elements[r];
    // Two indices are kept apart: shown.index is the element's place in the notice, r its place in
    // out.reveal.elements. An item carries both, and entries that point past the notice are
    // skipped.
    if (shown.index >= notice.size()) continue;
    const auto& element = notice[shown.index].value;
    NoticeItem item{
        .kind = NoticeItem::Kind::Text, .element = shown.index, .reveal = r, .image = {}};
    if (shown.kind == ref::ElementReveal::Kind::Text) {
      // The reveal's kind and the element's own type must agree; when they differ the entry yields
      // no item, here and in the branches below.
      if (!std::holds_alternative<markup::MarkupElement::Parts::Text>(element)) continue;
    } else if (shown.kind == ref::ElementReveal::Kind::CodeBlock) {
      const auto* block = std::get_if<markup::MarkupElement::Parts::CodeBlock>(&element);
      if (block == nullptr || block->lines.empty()) continue;
      item.kind = NoticeItem::Kind::CodeBlock;
      // A fully revealed block gets no image at all. Until then the cover's alpha is what remains
      // of the reveal: a fraction of 0.25 at full fade leaves it at 0.75.
      if (shown.fraction < 1.0F) {
        // Code not yet decoded lies under a scrambled cover that clears as it is revealed.
        const font::Point first = block->lines.front().position;
        // The cover spans the block's outer border, not just its text, and takes the scroll into
        // account so that it moves with the code beneath it.
        const CodeBlockFrame covered =
            code_block_frame(first.x, first.y, block->pad_x, block->pad_y, code_text_width(*block),
                             block->height, out.scroll, style.code_block_border);
        item.image =
            NoticeImage{compute::common::to_gl({covered.border.left, covered.border.top,
                                                covered.border.right, covered.border.bottom},
                                               w, h),
                        (1.0F - shown.fraction) * out.fade, 0.0F};
      }
    } else if (shown.kind == ref::ElementReveal::Kind::Demo) {
      if (!std::holds_alternative<markup::MarkupElement::Parts::Demo>(element)) continue;
      item.kind = NoticeItem::Kind::Demo;
      // Until its share of the reveal is spent the scene comes in through noise: drawn alone
      // into the copy target, then laid over the window (the copy's rows run from the bottom).
      if (shown.fraction < 1.0F) {
        // The rectangle covers the whole window with top and bottom exchanged, which turns the
        // copy's bottom-up rows the right way round. The last value falls from 1 to 0 as the
        // fraction grows.
        item.image = NoticeImage{{-1.0F, -1.0F, 1.0F, 1.0F}, out.fade, 1.0F - shown.fraction};
      }
    } else if (shown.kind == ref::ElementReveal::Kind::Image) {
      const auto* image = std::get_if<markup::MarkupElement::Parts::Image>(&element);
      if (image == nullptr) continue;
      item.kind = NoticeItem::Kind::Picture;
      // Alpha starts at 0.1 and reaches full strength at a fraction of 0.45 (2 * 0.45 + 0.1 = 1),
      // while the last value keeps falling until the fraction is 1. So the picture is opaque well
      // before its reveal ends.
      item.image = NoticeImage{page_device_rect(image->rect, out.scroll, w, h),
                               std::min(2.0F * shown.fraction + 0.1F, 1.0F) * out.fade,
                               1.0F - shown.fraction};
      // Held back and appended after the loop, which puts pictures last yet keeps their order
      // among themselves. The continue stops the shared push_back from adding them a second time.
      pictures.push_back(item);
      continue;
    } else {
      continue;
    }
    out.items.push_back(item);
  }
  out.items.insert(out.items.end(), pictures.begin(), pictures.end());
}

// Converts the button from device units to pixels, since a NoticeLine is placed in pixels. The
// mark takes the success colour only once the whole notice is revealed.
NoticeLine check_mark(const NoticeInputs& in, const compute::style::Style& style, float fade,
                      bool all_revealed) {
  const float w = in.window[0];
  const float h = in.window[1];
  const compute::common::GlRect& button = in.button;
  StyleColor mark = all_revealed ? style.button_success : style.button_disabled;
  // Hovering scales the three colour channels and leaves alpha alone, so the fade applied below
  // acts the same either way. The clamp matters for factors above 1.
  if (in.button_hovered) {
    mark.red = std::clamp(mark.red * style.button_hover_factor, 0.0F, 1.0F);
    mark.green = std::clamp(mark.green * style.button_hover_factor, 0.0F, 1.0F);
    mark.blue = std::clamp(mark.blue * style.button_hover_factor, 0.0F, 1.0F);
    mark.noise_factor = 0.0F;
  }
  // Device height spans 2 units, hence the half: a button from -0.6 down to -0.8 in a window 1000
  // high is 100 pixels tall, which makes the mark 60.
  const float button_h = (button.top - button.bottom) * h / 2.0F;
  return {std::string(k_check_mark),
          k_notice_icon_font,
          std::round(button_h * k_check_mark_fraction),
          panel_rgba(faded_colour(mark, fade)),
          {(button.left + button.right + 2.0F) * w / 4.0F,
           (2.0F - button.top - button.bottom) * h / 4.0F},
          font::HorizontalAlign::Center};
}

}  // namespace

// Carries over the four channels only; a StyleColor's noise_factor has no place in an Rgba and is
// dropped.
font::Rgba panel_rgba(const StyleColor& c) {
  return {c.red, c.green, c.blue, c.alpha};
}

// Works on a copy, so the style stays unchanged from frame to frame. Only alpha is scaled: 0.8 at
// a fade of 0.5 becomes 0.4.
StyleColor faded_colour(const StyleColor& colour, float fade) {
  StyleColor out = colour;
  out.alpha *= fade;
  return out;
}

// Page pixels become window pixels by subtracting the scroll, so a top at 300 with a scroll of 100
// lands at 200. The cast comes first, so a fractional scroll is kept.
compute::common::GlRect page_device_rect(const markup::WholePixelRect& rect, float scroll, float w,
                                         float h) {
  return compute::common::to_gl({static_cast<float>(rect.x0), static_cast<float>(rect.y0) - scroll,
                                 static_cast<float>(rect.x1), static_cast<float>(rect.y1) - scroll},
                                w, h);
}

// Units are mixed here: half_width and button_bottom are in device units, the heights, pad and
// border in pixels. Multiplying by 2 / w or 2 / h converts the latter, so a pad of 20 in a window
// 1000 wide is 0.04, and a half_width of 0.5 puts the left edge at -0.54.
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
  // The background ends one pad above the panel's top but stops at the window's edge. The border
  // is built from the clamped value, so its upper strip then lies outside the window.
  const float top = std::min(compute::common::gl_y(frame.panel_top_px, h) + q, 1.0F);
  const float bottom = button_bottom - q;
  frame.background = {left, top, right, bottom};
  frame.border = {left - bx, top + by, right + bx, bottom - by};
  // The separator's lower edge is one pad above content_top, and its thickness is that of the
  // border. The first clip in notice_layout ends at this same height.
  const float line = compute::common::gl_y(content_top, h) + q;
  frame.separator = {left, line + by, right, line};
  return frame;
}

// Only a run's own colour is faded here. notice_layout has already multiplied the fade into
// out.quote and out.coded, and fading those again would make them too faint.
font::Rgba revealed_run_colour(const ref::RevealedRun& run, float fade, const font::Rgba& quote,
                               const font::Rgba& coded) {
  if (run.role == ref::RunRole::Quote) return quote;
  if (run.role == ref::RunRole::Coded) return coded;
  font::Rgba colour = run.run.colour;
  colour[3] *= fade;
  return colour;
}

// Works in two stages. While the scan runs, only the mask, scan and outcome are filled. After it
// come the frame, the reveal, the items built from the reveal, and then the heading, check mark
// and scrolling parts. Nothing is kept between calls: each frame is worked out afresh from the
// inputs and their times.
NoticeLayout notice_layout(const NoticeInputs& in, const compute::style::Style& style,
                           font::TextMeasurer& measurer) {
  const float w = in.window[0];
  const float h = in.window[1];
  const float s = std::min(w, h) * in.ui_scale;
  const double now = in.now;
  NoticeLayout out;
  out.mask = faded_colour(style.unlock_mask, ref::reveal_fade(now, in.scan_start));

  const double end = ref::scan_end(in.scan_start, in.skip_scan, style.unlock_scanning_duration);
  if (end > now) {
    out.scan = scan_lines(in, style, measurer, s);
    out.outcome = {.scanning = true};
    // The frame, items and heading keep their defaults here, so a reader must look at
    // outcome.scanning before using them.
    return out;
  }

  // The frame's measures are the ones the notice was placed by, so it stands in the window.
  const compute::unlocks::NoticeFrameMeasures measures =
      compute::unlocks::notice_frame_measures(in.panel_style, in.cjk, w, h);
  const float a = measures.half_width;
  const float border = measures.border;
  const float pad = measures.pad;
  out.fade = ref::reveal_fade(now, end);
  const Face head{measures.head_font, measures.head_size};
  const font::Rgba head_colour = panel_rgba(faded_colour(style.unlock_head_color, out.fade));
  const auto content_top = static_cast<float>(in.notice_top);
  const auto head_bounds = line_bounds(measurer, in.heading_text, head.font, head.size);
  // A heading without glyphs leaves both at zero: the panel's top then falls on content_top and no
  // heading line is made.
  float heading_area = 0.0F;
  float heading_width = 0.0F;
  if (head_bounds) {
    heading_area = (head_bounds->bottom - head_bounds->top) + 2.0F * pad;
    heading_width = head_bounds->right - head_bounds->left;
  }
  out.frame = notice_frame(a, content_top, heading_area, pad, border, in.button.bottom, w, h);
  out.border = faded_colour(style.unlock_border, out.fade);
  out.background = faded_colour(notice_background(style, in.background), out.fade);

  // The body's budget and the heading both count from r0, not from the scan's end, so the two
  // reveals start together.
  const double r0 = ref::reveal_start(end, in.dismissed_at);
  const std::size_t budget =
      ref::reveal_budget(now, r0, style.reveal_acceleration_factor, style.unlock_character_reveal);
  out.scroll = static_cast<float>(in.notice_scroll);
  out.reveal = ref::walk_notice(*in.notice, *in.garbled, budget, in.notice_scroll, h);
  out.quote = panel_rgba(faded_colour(style.unlock_message_quote_color, out.fade));
  out.coded = panel_rgba(faded_colour(style.coded_characters_color, out.fade));
  lay_out_items(in, style, out);

  if (head_bounds) {
    // With content_top 200, a heading area of 60 and a pad of 10 this is 200 - 30 - 11 = 159.
    const float heading_y = content_top - heading_area / 2.0F - k_heading_lift * pad;
    const ref::HeadingReveal shown = ref::heading_reveal(now, r0, style.general_character_reveal);
    if (shown.decoding) {
      // The decoding text is centred by its own width. The heading below uses its full width even
      // while only its first characters show, so it does not slide as it grows.
      const float width = line_width(measurer, in.decoding_text, head.font, head.size);
      out.heading = NoticeLine{std::string(in.decoding_text),
                               head.font,
                               head.size,
                               head_colour,
                               {w / 2.0F - width / 2.0F, heading_y}};
    } else {
      out.heading =
          NoticeLine{std::string(ref::first_characters(in.heading_text, shown.characters)),
                     head.font,
                     head.size,
                     head_colour,
                     {w / 2.0F - heading_width / 2.0F, heading_y}};
    }
  }

  out.check = check_mark(in, style, out.fade, out.reveal.all_revealed);
  // Besides deciding whether there is anything to scroll, this test keeps scroll_thumb_rect from
  // dividing by zero.
  if (in.notice_max_scroll > 0) {
    // The body scrolls under the separator and over the button's band; both stay clear of it.
    const float view_top = content_top - pad;
    const float view_bottom = content_top + static_cast<float>(in.notice_view_height);
    const float left = out.frame.border.left;
    const float right = out.frame.border.right;
    // One strip runs from the window's top to the separator's lower edge, the other from the end
    // of the view to the window's bottom. Both are as wide as the outer border.
    out.clips = {{left, 1.0F, right, compute::common::gl_y(view_top, h)},
                 {left, compute::common::gl_y(view_bottom, h), right, -1.0F}};
    out.thumb = scroll_thumb_rect(content_top, static_cast<float>(in.notice_view_height),
                                  out.scroll, static_cast<float>(in.notice_max_scroll),
                                  out.frame.background.right, pad, w, h);
  }
  out.outcome = {
      .scanning = false, .decoding = out.reveal.decoding, .fading_in = out.reveal.fading_in};
  return out;
}

}  // namespace tessarine::views::screens
