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
#include "embedded/picture_launch_landings.hpp"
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
#include "views/code_block_frame.hpp"
#include "views/depth_layers.hpp"
#include "views/hud/code_lines_draw.hpp"

namespace tessarine::views::screens {
namespace {

namespace ref = compute::reference;
namespace markup = compute::markup;
using compute::style::StyleColor;

// The glyph cache starts large: a notice holds a few hundred distinct glyphs.
constexpr std::uint16_t k_cache_side = 1024;
// The scanning text's shadow lies just behind it.
constexpr float k_shadow_depth_step = k_shadow_step;
// A demo fading in: the brightness of its noise cells and how many cells cross and run down it.
constexpr float k_demo_noise_brightness = 0.7F;
constexpr std::array<float, 2> k_demo_noise_grid{200.0F, 100.0F};
// The fading demo's noise seed: fixed, so that a frame at a given moment of the reveal is drawn
// the same on every run (the noise still moves with the reveal).
constexpr float k_demo_noise_seed = 3.7F;

// The picture a page shows in place of one it does not know.
constexpr std::string_view k_not_found = "not-found";
// The markup pictures besides "not-found", by the names pages give them.
struct MarkupPicture {
  std::string_view name;
  // A function and not the bytes themselves: image_brush() calls it when a page first asks for the
  // picture.
  std::span<const std::byte> (*bytes)() noexcept;
};
// Names are compared whole, extension included. image_brush() loads every entry as BC3, so a
// picture in another format cannot simply be added here.
constexpr std::array k_markup_pictures{
    MarkupPicture{"debugging-bc3.ktx", &pictures::picture_debugging_icon_bytes},
    MarkupPicture{"launch-landings-bc3.ktx", &pictures::picture_launch_landings_bytes}};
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

// The English text is the lookup key. The result is copied into a string of its own, so it does
// not depend on the language data after the callback returns.
std::string translated(std::string_view english) {
  return translation::with_current_language([english](std::string_view language) {
    return std::string(translation::translate(language, english));
  });
}

// Whether a quad leaves out its four corner pixels.
enum class QuadCorners : std::uint8_t { Square, Cut };

// Gives the quad one colour over its whole area, with the noise that belongs to the style colour.
// It is only queued: the caller must flush the quad brush before anything that has to be drawn
// over it.
void queue_quad(draw::GfxContext& graphics, const StyleColor& colour, const draw::QuadRect& rect,
                float z, QuadCorners corners = QuadCorners::Square) {
  const draw::Rgba c{colour.red, colour.green, colour.blue, colour.alpha};
  draw::Quad{.top_color = c,
             .bottom_color = std::nullopt,
             .rect = rect,
             .z = z,
             .noise_factor = colour.noise_factor,
             .shader_mode = 0,
             .cut_corners = corners == QuadCorners::Cut}
      .queue(graphics.quad_brush);
}

// One line of the notice as a section at depth `z`.
font::TextSection line_section(const NoticeLine& line, float z) {
  // Wrapping is off because the notice layout has already placed the line; the position is its
  // vertical centre.
  font::TextSection section;
  section.position = line.position;
  section.layout = {.wrap = false,
                    .breaks = font::LineBreaks::Unicode,
                    .horizontal = line.horizontal,
                    .vertical = font::VerticalAlign::Center};
  section.texts.push_back({line.text, {line.size, line.size}, line.font, line.colour, z});
  return section;
}

// These pictures are loaded with a full mip chain, which the trilinear filter needs when a page
// shows them smaller than they are. The seed sets the noise pattern.
std::unique_ptr<draw::ImageBrush> picture_brush(draw::GfxContext& graphics,
                                                std::span<const std::byte> bytes,
                                                gpu::Format format, float noise_seed) {
  const draw::Picture picture = draw::load_picture(graphics, {bytes, draw::Mipmaps::Chain, format},
                                                   draw::PictureWhen::Background);
  return std::make_unique<draw::ImageBrush>(graphics, draw::brush_image(picture), noise_seed,
                                            gpu::Filter::Trilinear, gpu::Wrap::Clamp);
}

// Queues an owned section moved up by `scroll`, at the text depth, its colours through `paint`.
template <typename Paint>
void queue_owned(draw::TextBrush& brush, const markup::OwnedTextSection& owned, float scroll,
                 Paint&& paint) {
  // The shift and the new colours go into a section made for this draw; the owned one is const and
  // keeps its unscrolled place. A line at y 900 with a scroll of 250 is queued at 650.
  font::TextSection section = markup::section_view(owned);
  section.position.y -= scroll;
  for (font::TextRun& run : section.texts) {
    run.colour = paint(run.colour);
    run.z = k_panel_text_depth;
  }
  brush.queue(section);
}

// Queues only the frame; the callers add the code themselves. A fade of 1 leaves the style's
// colours at full strength.
void queue_code_frame(draw::GfxContext& graphics, const compute::style::Style& style,
                      const markup::MarkupElement::Parts::CodeBlock& block, float scroll,
                      float fade) {
  // The frame is placed from the first line's position, so a block without lines has nothing to be
  // placed from.
  if (block.lines.empty()) return;
  const font::Point first = block.lines.front().position;
  const CodeBlockFrame frame =
      code_block_frame(first.x, first.y, block.pad_x, block.pad_y, code_text_width(block),
                       block.height, scroll, style.code_block_border);
  // Border and background share one depth, so the order counts: the background is queued second,
  // over the middle of the border's quad.
  queue_quad(graphics, faded_colour(style.code_block_border_color, fade), frame.border,
             k_panel_back_depth, QuadCorners::Cut);
  queue_quad(graphics, faded_colour(style.code_block_background, fade), frame.background,
             k_panel_back_depth);
}

}  // namespace

// Places the thumb in device coordinates, where 1 is the top of the window and -1 the bottom. The
// track runs from the window's top down to `bar_top`, so the thumb never reaches into the button
// bar.
std::optional<compute::common::GlRect> scroll_thumb(std::int32_t scroll, std::int32_t max_scroll,
                                                    float w, float h, float ui_scale,
                                                    float bar_top) {
  // Without a length there is no thumb to show. A window without width is rejected too, since the
  // width is a divisor below.
  const std::optional<float> length = ref::scrollbar_thumb(max_scroll, h);
  if (!length || w <= 0.0F) return std::nullopt;
  // Three pixels wide at a width of 1920 and a scale of 1, six at 3840, and never under three: a
  // width of 960 gives 1.5, which is rounded to 2 and raised to 3.
  const float b = std::max(std::round(ui_scale * 3.0F * w / 1920.0F), 3.0F);
  const float t = 2.0F * *length / h;
  // The clamp keeps the thumb on its track when the scroll lies outside its range for a moment.
  const float f =
      std::clamp(static_cast<float>(scroll) / static_cast<float>(max_scroll), 0.0F, 1.0F);
  // Blends between the two end positions. With t 0.5 and bar_top -0.8, f 0 gives a top of 1, f 0.5
  // gives 0.35 and f 1 gives -0.3, whose lower edge is then exactly -0.8. The x values leave two
  // pixels free at the window's right edge.
  const float top = (bar_top + t) * f + (1.0F - f);
  return compute::common::GlRect{1.0F - (b + 2.0F) * 2.0F / w, top, 1.0F - 4.0F / w, top - t};
}

// Gives the upper edge of the button bar in device coordinates. Without a height the result is -1,
// the window's bottom edge, which means a bar of no height.
float button_bar_top(float button_size, float vpad, float w, float h) {
  if (h <= 0.0F) return -1.0F;
  // The button is rounded to whole pixels before it is turned into device units. At 1920x1080 with
  // a size of 0.05 it has 54 pixels, so d is 0.1; a vpad of 0.2 then gives 0.03 + 0.1 - 1 = -0.87.
  const float d = 2.0F * std::round(std::min(w, h) * button_size) / h;
  return vpad * d * 1.5F + d - 1.0F;
}

// Derives the grid on which a live program is drawn from the block's first laid-out line, so the
// program appears at the same place and size as the text it replaces.
hud::CodeMetrics live_code_metrics(const markup::OwnedTextSection& first, float units,
                                   float line_gap, float x_advance, float scroll,
                                   float window_height) {
  // A line may hold no runs. The scale is then zero, and so are the sizes derived from it.
  const font::Scale scale =
      first.texts.empty() ? font::Scale{0.0F, 0.0F} : first.texts.front().scale;
  hud::CodeMetrics m;
  m.line_height = std::ceil(scale.y);
  // The font's line gap is in font units and is scaled to pixels, then a third of the text height
  // is added. With scale 20, units 2000 and gap 100 that is 1 + 6.67, rounded up to 8. Zero units
  // would divide by zero and give no gap.
  m.line_gap = units != 0.0F ? std::ceil(line_gap * scale.y / units + scale.y / 3.0F) : 0.0F;
  m.char_width = x_advance;
  m.origin_x = first.position.x;
  m.origin_y = first.position.y - scroll;
  m.clip_bottom = window_height;
  m.font_scale_x = scale.x;
  m.font_scale_y = scale.y;
  return m;
}

// Tells whether at least one pixel row of the picture lies in the window. For rows 900 to 1100, a
// scroll of 1099 leaves the bottom at 1 and counts as visible; a scroll of 1100 does not.
bool page_image_visible(const markup::WholePixelRect& rect, std::int32_t scroll,
                        float window_height) {
  // Widened to 64 bits, so the subtraction cannot overflow for any pair of 32-bit values.
  const std::int64_t top = std::int64_t{rect.y0} - scroll;
  const std::int64_t bottom = std::int64_t{rect.y1} - scroll;
  return static_cast<float>(top) < window_height && bottom >= 1;
}

// Fonts are addressed by slot, so the ones added here must stay behind the reference fonts and in
// this order. The oblique face is added twice on purpose of numbering: it takes up two slots.
InfoView::InfoView(draw::GfxContext& graphics) {
  font::FontList fonts = font::reference_fonts();
  fonts.push_back(font::DEJAVU_SANS_MONO_OBLIQUE.get());
  fonts.push_back(font::DEJAVU_SANS_MONO_OBLIQUE.get());
  fonts.push_back(font::FONT_AWESOME.get());
  text_ = std::make_unique<draw::TextBrush>(*graphics.device, std::move(fonts),
                                            draw::TextBrushSettings{.cache_side = k_cache_side});
  // Loaded ahead of the other markup pictures because image_brush() falls back to this entry and
  // dereferences the lookup without a check.
  images_.emplace(
      std::string(k_not_found),
      picture_brush(graphics, pictures::picture_not_found_bytes(), gpu::Format::Bc3RgbaSrgb, 1.0F));
  // The cover is drawn with noise over code blocks that are still being revealed; its random seed
  // makes the pattern differ between runs, unlike that of a fading demo.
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

// Lends the world's tiles, robots and probes to the demos for one draw. Call this, and not draw()
// alone, when the demos are to use them.
void InfoView::draw_info(draw::GfxContext& graphics, const FrameContext& frame,
                         const WorldComponents& world) {
  // A component that is not of the expected concrete type gives a null pointer here, the same
  // value that use_world() receives after the draw.
  demos_->use_world(dynamic_cast<world::TileView*>(&world.tiles),
                    dynamic_cast<world::RobotSprites*>(&world.robots),
                    dynamic_cast<world::ProbeSprites*>(&world.probes));
  draw(graphics, frame);
  // The pointers are cleared again, so the demos do not hold on to components that may be gone by
  // the next frame.
  demos_->use_world(nullptr, nullptr, nullptr);
}

// Finds the brush for a picture's name and creates it at first use; later calls take it from
// images_. The suffix test comes first, so an animated picture stops the program and is not shown
// as missing.
draw::ImageBrush& InfoView::image_brush(draw::GfxContext& graphics, std::string_view name) {
  if (name.ends_with(k_animated_suffix)) platform::fatal("animated pngs no longer supported");
  if (const auto found = images_.find(name); found != images_.end()) return *found->second;
  for (const MarkupPicture& picture : k_markup_pictures) {
    if (picture.name != name) continue;
    // The brush is kept under the page's name for the picture, so the loop runs once per known
    // picture. An unknown name is not stored and goes through the table each time.
    auto brush = picture_brush(graphics, picture.bytes(), gpu::Format::Bc3RgbaSrgb,
                               draw::random_noise_seed());
    return *images_.emplace(std::string(name), std::move(brush)).first->second;
  }
  // The layout names only known pictures; anything else shows as missing.
  return *images_.find(k_not_found)->second;
}

// Draws the demo's present text in place of the block's stored lines; the block supplies only
// place, size and width. The callers queue the frame, so without annotations the frame stays
// empty.
void InfoView::queue_live_code(draw::GfxContext& graphics, const compute::style::Style& style,
                               const markup::MarkupElement::Parts::CodeBlock& block,
                               const ref::DemoView& demo, float scroll, float h) {
  if (block.lines.empty() || !demo.entry.text.annotations) return;
  draw::TextBrush& brush = *text_;
  const markup::OwnedTextSection& first = block.lines.front();
  // Slot 0 is the font of the code. The advance of a single 'x' serves as the width of every
  // column, which relies on that font being monospaced.
  const font::FontMetrics metrics = brush.font_metrics(0);
  const font::Scale scale =
      first.texts.empty() ? font::Scale{0.0F, 0.0F} : first.texts.front().scale;
  const hud::CodeMetrics m = live_code_metrics(
      first, static_cast<float>(metrics.height()), static_cast<float>(metrics.line_gap),
      brush.h_advance(0, brush.glyph_id(0, U'x'), scale), scroll, h);
  // Fits the program to its own column count. The rows found here serve both the text and the run
  // marks, so a mark lands on the row where its code was drawn.
  const compute::codetext::ConstrainedLines lines = compute::codetext::constrain_lines(
      *demo.entry.text.lines, *demo.entry.text.annotations, demo.entry.text.columns);
  const float right = first.position.x + code_text_width(block);
  // All rows are passed, from 0 to the last. The metrics carry the window's height as the lower
  // clip.
  hud::queue_code_lines(graphics.quad_brush, brush, k_live_note_font, right, m, lines, 0,
                        lines.rows.size(),
                        {.indent_marker = panel_rgba(style.code_indent_marker),
                         .indent_marker_noise = style.code_indent_marker.noise_factor,
                         .decoration = panel_rgba(style.decoration_color)},
                        k_live_code_depths);
  // Present only while the program has something to mark. Calls and phrase share one depth, which
  // lies behind the text.
  if (const auto& phase = demo.entry.phase) {
    for (const kestrel::SourceSpan& span : phase->call_stack) {
      // A call that starts on the same line as the current phrase gets no mark, so that line
      // carries the phrase's colour alone.
      if (span.start_line == phase->span.start_line) continue;
      hud::draw_selection(span, graphics.quad_brush, right, m, lines, k_live_call_colour,
                          k_live_highlight_depth);
    }
    hud::draw_selection(phase->span, graphics.quad_brush, right, m, lines, k_live_phase_colour,
                        k_live_highlight_depth);
  }
}

// Draws the unlock panel and then the reference page, each only when open. It also keeps the sound
// loops in step with the panel.
void InfoView::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  const compute::State& state = frame.state;
  // Cleared first, so that a frame without the panel does not leave the outcome of an earlier
  // frame behind.
  last_outcome_.reset();
  const compute::ScreensInFront front = state.screens_in_front();
  const bool panel_open = front.unread_notices;
  // This comes before the title check, so a panel closed under the title screen still has its
  // loops stopped.
  if (!panel_open) loops_.stop_all(state.cue_requests);
  // Over the title screen the panel is hidden, but its loops play on as they were.
  if (front.title) return;
  if (panel_open) {
    // The loops follow what this frame's layout reports, so the panel has to be laid out before
    // they are updated.
    last_outcome_ = draw_unlock_panel(graphics, frame);
    loops_.follow(*last_outcome_, state.cue_requests);
  }
  if (front.reference_tab != compute::ReferenceTab::Closed) {
    draw_reference_page(graphics, frame);
  }
}

// Gathers the panel's state into NoticeInputs, computes the layout, queues it, and returns the
// outcome the layout found. All timing comes from frame.time, so one frame sees one moment.
ref::UnlockPanelOutcome InfoView::draw_unlock_panel(draw::GfxContext& graphics,
                                                    const FrameContext& frame) {
  const compute::State& state = frame.state;
  const ref::InfoPanel& panel = *state.info_panel;
  const auto& entries = *panel.entries();
  // The number of scans read is also the index of the next unread entry. With three entries and
  // three read there is none, and the heading is chosen from a null pointer.
  const std::size_t read = panel.scans_read();
  const ref::NoticeHeading heading =
      ref::notice_heading(read < entries.size() ? &entries[read] : nullptr);
  // The three texts are looked up again in each frame, so a change of language shows at the next
  // draw.
  const std::string scanning = translated("Scanning ...");
  const std::string heading_text = translated(heading.text);
  const std::string decoding = translated("Decoding ...");
  const NoticeInputs in{.window = frame.window_size,
                        .ui_scale = state.ui_scale,
                        .now = frame.time,
                        .panel_style = panel.style(),
                        .cjk = panel.cjk(),
                        .scan_start = panel.scan_start(),
                        .skip_scan = panel.skip_scan_phase(),
                        .dismissed_at = panel.dismissed_at(),
                        .notice_top = panel.notice_top(),
                        .notice_view_height = panel.notice_view_height(),
                        .notice_scroll = panel.notice_scroll(),
                        .notice_max_scroll = panel.notice_max_scroll(),
                        .button = panel.button().rect,
                        .button_hovered = panel.button().hover.has_value(),
                        .background = heading.background,
                        .scanning_text = scanning,
                        .heading_text = heading_text,
                        .decoding_text = decoding,
                        .notice = panel.notice(),
                        .garbled = panel.garbled_notice()};
  const NoticeLayout layout = notice_layout(in, state.style, text_->calculator());
  queue_notice(graphics, frame, layout);
  return layout.outcome;
}

// Draws one of two stages: the scanning line over the mask, or the framed notice with its body.
// The steps alternate between quads and text because the clips must be in the depth buffer before
// the body is drawn.
void InfoView::queue_notice(draw::GfxContext& graphics, const FrameContext& frame,
                            const NoticeLayout& layout) {
  const compute::style::Style& style = frame.state.style;
  const ref::InfoPanel& panel = *frame.state.info_panel;
  draw::TextBrush& brush = *text_;
  const float h = frame.window_size[1];

  // The rectangle spans the whole window in device coordinates, so the mask also covers what lies
  // outside the notice's frame.
  queue_quad(graphics, layout.mask, draw::GlRect{-1.0F, 1.0F, 1.0F, -1.0F}, k_panel_back_depth);
  if (layout.scan) {
    brush.queue(line_section(layout.scan->shadow, k_panel_text_depth + k_shadow_depth_step));
    brush.queue(line_section(layout.scan->line, k_panel_text_depth));
    // The mask goes out before the text, which is blended over it. The early return leaves the
    // notice unread, so none of its elements are needed in this stage.
    graphics.quad_brush.flush(*graphics.device);
    graphics.draw_queued_text(brush);
    return;
  }

  queue_quad(graphics, layout.border, layout.frame.border, k_panel_back_depth, QuadCorners::Cut);
  queue_quad(graphics, layout.background, layout.frame.background, k_panel_back_depth);
  // The separator takes the nearer text depth, because it crosses the background queued just
  // before.
  queue_quad(graphics, layout.border, layout.frame.separator, k_panel_text_depth);
  if (layout.thumb) {
    queue_quad(graphics, faded_colour(style.code_input_scroll, layout.fade), *layout.thumb,
               k_panel_text_depth);
  }
  graphics.quad_brush.flush(*graphics.device);
  // The heading and the mark first: a scrolling body's clips lie over them, nearer than the
  // body, so that what scrolls out of its view is not drawn.
  if (layout.heading) brush.queue(line_section(*layout.heading, k_panel_text_depth));
  brush.queue(line_section(layout.check, k_panel_text_depth));
  graphics.draw_queued_text(brush);
  // The clip quads are fully transparent and matter only for the depth they write. They are
  // flushed here because body text drawn earlier would not be held back by them.
  if (!layout.clips.empty()) {
    for (const compute::common::GlRect& clip : layout.clips) {
      queue_quad(graphics, StyleColor{0.0F, 0.0F, 0.0F, 0.0F, 0.0F}, clip, k_notice_clip_depth);
    }
    graphics.quad_brush.flush(*graphics.device);
  }

  // The items refer to the notice by index, so the layout must have been made from this same
  // notice.
  const std::vector<markup::MarkupElement>& notice = *panel.notice();
  const float fade = layout.fade;
  for (const NoticeItem& item : layout.items) {
    // An item carries two indices: `reveal` into the list of reveals and `element` into the notice
    // itself. They must not be exchanged, as the two lists are separate.
    const ref::ElementReveal& shown = layout.reveal.elements[item.reveal];
    const auto& element = notice[item.element].value;
    switch (item.kind) {
      case NoticeItem::Kind::Text: {
        const auto& text = std::get<markup::MarkupElement::Parts::Text>(element);
        font::TextSection section = markup::section_view(text.section);
        section.position.y -= layout.scroll;
        // Position and layout of the stored section are kept, but its runs are replaced by the
        // revealed ones, so text not yet revealed is left out or changed without touching the
        // notice.
        section.texts.clear();
        for (const ref::RevealedRun& run : shown.runs) {
          section.texts.push_back({run.run.text, run.run.scale, run.run.font,
                                   revealed_run_colour(run, fade, layout.quote, layout.coded),
                                   k_panel_text_depth});
        }
        brush.queue(section);
        break;
      }
      case NoticeItem::Kind::CodeBlock: {
        const auto& block = std::get<markup::MarkupElement::Parts::CodeBlock>(element);
        queue_code_frame(graphics, style, block, layout.scroll, fade);
        // Demos are keyed by the element's index in the notice. A block with a running program
        // shows that program, and any other block shows its stored lines.
        if (const auto live = panel.demos().find(item.element); live != panel.demos().end()) {
          queue_live_code(graphics, style, block, live->second, layout.scroll, h);
        } else {
          for (const auto& line : block.lines) {
            // Only the alpha is scaled: a colour with alpha 0.8 at a fade of 0.5 is drawn with
            // 0.4.
            queue_owned(brush, line, layout.scroll, [fade](font::Rgba c) {
              c[3] *= fade;
              return c;
            });
          }
        }
        // Without an image the cover is not needed and the block is complete.
        if (!item.image) break;
        // The picture is drawn at once while quads wait in their queue, so the block's frame must
        // be flushed first for the cover to lie over it.
        graphics.quad_brush.flush(*graphics.device);
        draw::ImageDrawParams cover;
        cover.rect = item.image->rect;
        cover.z = k_code_cover_depth;
        cover.alpha = item.image->alpha;
        cover.noise_brightness = 1.0F;
        code_cover_->draw(graphics, cover);
        break;
      }
      case NoticeItem::Kind::Demo: {
        const auto& demo = std::get<markup::MarkupElement::Parts::Demo>(element);
        // A demo issues its own draws, so the quads of the elements before it have to be out by
        // then.
        graphics.quad_brush.flush(*graphics.device);
        // No image means that the demo needs no reveal effect, so it is drawn straight into the
        // window. Otherwise it is first rendered offscreen and then copied with alpha and noise.
        if (!item.image) {
          demos_->draw(graphics, frame, demo, panel.notice_scroll(), DemoPlace::Notice);
          break;
        }
        demos_->draw_offscreen(graphics, frame, demo, panel.notice_scroll(), DemoPlace::Notice);
        // Made when a demo first fades in and reused until update_targets() drops it. Nearest
        // filtering suits it because the copy takes over pixels that were already rendered.
        if (!offscreen_demo_) {
          offscreen_demo_.emplace(graphics, draw::brush_image(graphics.image_target),
                                  k_demo_noise_seed, gpu::Filter::Nearest, gpu::Wrap::Clamp);
        }
        draw::ImageDrawParams over;
        over.rect = item.image->rect;
        over.z = k_panel_text_depth;
        over.alpha = item.image->alpha;
        over.noise = item.image->noise;
        // Two strengths act here: the item's alpha and noise belong to the reveal of this demo,
        // while the noise's own alpha follows the fade of the whole panel.
        over.noise_alpha = fade;
        over.noise_brightness = k_demo_noise_brightness;
        over.noise_grid = k_demo_noise_grid;
        offscreen_demo_->draw(graphics, over);
        break;
      }
      case NoticeItem::Kind::Picture: {
        const auto& image = std::get<markup::MarkupElement::Parts::Image>(element);
        // Asking for the brush may start loading the picture, so this happens only for pictures
        // that the layout put on its list of items.
        draw::ImageBrush& picture = image_brush(graphics, image.name);
        graphics.quad_brush.flush(*graphics.device);
        draw::ImageDrawParams params;
        // Unlike for code blocks and demos, the image is dereferenced without a test: the layout
        // has to supply one for each picture item.
        params.rect = item.image->rect;
        params.z = k_panel_text_depth;
        params.alpha = item.image->alpha;
        params.noise = item.image->noise;
        picture.draw(graphics, params);
        break;
      }
    }
  }

  // The body's text has been gathering in the brush through the whole loop and is drawn here in
  // one go. Depth, not queue order, settles how it meets the pictures and clips.
  graphics.quad_brush.flush(*graphics.device);
  graphics.draw_queued_text(brush);
}

// The icon takes its colour from the current level, so it matches the other buttons of that level.
// The cache is passed in by the caller so that it can last from frame to frame.
font::TextSection reference_close_icon(draw::TextBrush& brush, hud::IconScales& cache,
                                       const compute::State& state, float width, float height) {
  return hud::button_text_sections(brush, cache, hud::icon::close, state.reference->close_button(),
                                   hud::level_button_colour(state.style, state.world->current()),
                                   static_cast<std::uint16_t>(width),
                                   static_cast<std::uint16_t>(height), k_panel_text_depth,
                                   k_notice_icon_font);
}

// Draws the page in a fixed order: background, close icon, invisible mask over the button bar,
// then elements, pictures and text. Moving the icon after the mask would hide it.
void InfoView::draw_reference_page(draw::GfxContext& graphics, const FrameContext& frame) {
  const compute::State& state = frame.state;
  const compute::style::Style& style = state.style;
  const ref::Reference& reference = *state.reference;
  const ref::ReferencePage& page = reference.shown_page();
  draw::TextBrush& brush = *text_;
  const float w = frame.window_size[0];
  const float h = frame.window_size[1];
  // Turns the panel edge from a fraction of the window's width into a device coordinate: 0.6
  // becomes 0.2, and 0.5 is the middle at 0.
  const float left = 2.0F * state.code_panel_edge - 1.0F;
  const auto scroll = static_cast<float>(page.scroll);
  // Visible pictures are collected in the loop below and drawn after it, once the other elements
  // have been handled.
  std::vector<const markup::MarkupElement::Parts::Image*> images;

  queue_quad(graphics, style.reference_background, draw::GlRect{left, 1.0F, 1.0F, -1.0F},
             k_panel_back_depth);
  // The background shares its depth with the thumb and the code frames that follow, so it must be
  // drawn before them.
  graphics.quad_brush.flush(*graphics.device);
  // The close button lies in the button bar, which the mask below keeps the page's text out of:
  // its icon is drawn before the mask. The mask lies behind the overlay, whose close message
  // points at the button from beside it in the bar.
  brush.queue(reference_close_icon(brush, icon_scales_, state, w, h));
  graphics.draw_queued_text(brush);

  // The same edge limits the mask and the thumb's track, so both end where the button bar begins.
  const float bar_top =
      button_bar_top(reference.style().button_size, reference.style().button_vpad, w, h);
  // As with the notice's clips, only the depth counts: the quad is transparent and reaches from
  // the bar's upper edge to the bottom of the window.
  queue_quad(graphics, StyleColor{0.0F, 0.0F, 0.0F, 0.0F, 0.0F},
             draw::GlRect{left, bar_top, 1.0F, -1.0F}, k_notice_clip_depth);
  graphics.quad_brush.flush(*graphics.device);

  if (const auto thumb =
          scroll_thumb(page.scroll, page.max_scroll, w, h, state.ui_scale, bar_top)) {
    const compute::world::Level& level = state.world->current();
    // The scaffold's levels take the reference's own thumb colour, the levels below the editor's.
    const StyleColor& colour =
        level.area == 0 ? style.scaffold_reference_scroll : style.code_input_scroll;
    queue_quad(graphics, colour, *thumb, k_panel_back_depth);
  }

  // The tab's live program, when its demo runs on a block of the page shown.
  const bool code_tab = reference.tab() == compute::ReferenceTab::CodeReference;
  const std::optional<ref::DemoView>& live = reference.demo();
  const std::vector<markup::MarkupElement>& elements = *page.elements;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const auto& value = elements[index].value;
    if (const auto* text = std::get_if<markup::MarkupElement::Parts::Text>(&value)) {
      // A page does not fade, so its colours pass through unchanged.
      queue_owned(brush, text->section, scroll, [](font::Rgba c) { return c; });
    } else if (const auto* rule = std::get_if<markup::MarkupElement::Parts::Rule>(&value)) {
      queue_quad(graphics, style.message_horizontal_line,
                 draw::PixelRect{
                     static_cast<float>(rule->rect.x0), static_cast<float>(rule->rect.y0) - scroll,
                     static_cast<float>(rule->rect.x1), static_cast<float>(rule->rect.y1) - scroll},
                 k_panel_text_depth);
    } else if (const auto* block = std::get_if<markup::MarkupElement::Parts::CodeBlock>(&value)) {
      // All four conditions must hold for the live program to replace the stored lines. The index
      // test matters because a page can hold several code blocks and the demo runs on one of them.
      if (code_tab && live && reference.demo_element() == index && !block->lines.empty()) {
        const float top = block->lines.front().position.y - block->pad_y;
        // A live block wholly outside the window is skipped before its lines are fitted again.
        // With top 500 and height 200, a scroll of 700 still draws it and 701 does not.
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
      // The test comes before the brush is requested, so a picture further down the page is not
      // loaded until it is scrolled into view.
      if (page_image_visible(image->rect, page.scroll, h)) images.push_back(image);
    } else if (const auto* demo = std::get_if<markup::MarkupElement::Parts::Demo>(&value)) {
      // The quads of the elements before the demo are sent out first, since the demo draws by
      // itself.
      graphics.quad_brush.flush(*graphics.device);
      demos_->draw(graphics, frame, *demo, page.scroll, DemoPlace::ReferencePage);
    }
  }

  for (const markup::MarkupElement::Parts::Image* image : images) {
    draw::ImageBrush& picture = image_brush(graphics, image->name);
    graphics.quad_brush.flush(*graphics.device);
    draw::ImageDrawParams params;
    // Page rectangles are in pixels from the top of the page; the conversion applies the scroll
    // and the window's size.
    params.rect = page_device_rect(image->rect, scroll, w, h);
    params.z = k_panel_text_depth;
    picture.draw(graphics, params);
  }

  // Quads left by the last elements go out before the text, so the frames of code blocks lie
  // behind their code.
  graphics.quad_brush.flush(*graphics.device);
  graphics.draw_queued_text(brush);
}

}  // namespace tessarine::views::screens
