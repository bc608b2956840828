// The code editor panel's drawing. Main thread.
#include "views/hud/code_input_view.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "platform/clock.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute/codeinput/code_entry_view.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/codeinput/text_entry_view.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_translation/language.hpp"
#include "views/depth_layers.hpp"
#include "views/hud/code_lines_draw.hpp"
#include "views/hud/editor_layout.hpp"
#include "views/hud/error_message.hpp"
#include "views/hud/hud_colors.hpp"
#include "views/hud/screen_flags.hpp"

namespace tessarine::views::hud {
namespace font = compute::font;
namespace codeinput = compute::codeinput;
namespace codetext = compute::codetext;
using compute::common::GlRect;
using compute::common::PixelRect;
namespace {

// The level that teaches the editor; its completion brings the key table.
constexpr std::string_view k_editor_level = "24ee";
// Completion of this level and of the next one decides the flags draw_error_reason passes to
// friendly_error_message, so the reason text can depend on what the player has already finished.
constexpr std::string_view k_sequence_level = "6292";
constexpr std::string_view k_loop_forms_level = "4b98";
constexpr std::string_view k_use_tab = " tab";

// A quad of one colour at depth `z`, in clip space (-1 to 1) or in window pixels.
draw::Quad solid(const draw::QuadRect& rect, const font::Rgba& color, float noise, float z) {
  // Only colour, rectangle, depth and noise are set here. Callers that want cut corners set that
  // flag on the returned quad before they queue it.
  draw::Quad quad;
  quad.top_color = color;
  quad.rect = rect;
  quad.z = z;
  quad.noise_factor = noise;
  return quad;
}

// Takes the noise from the style colour itself. Code that calls solid directly has to pass a noise
// factor, and the selection and the completion highlight pass zero.
void queue_style_quad(draw::QuadBrush& quads, const draw::QuadRect& rect,
                      const compute::style::StyleColor& color, float z) {
  solid(rect, rgba(color), color.noise_factor, z).queue(quads);
}

// Returns a section without text; the caller pushes the text before queueing it. Wrapping is off,
// so a long suggestion stays on its own row instead of running into the next.
font::TextSection single_line(font::Point at, font::Size bounds) {
  font::TextSection section;
  section.position = at;
  section.bounds = bounds;
  section.layout = {.wrap = false, .breaks = font::LineBreaks::AnyChar};
  return section;
}

}  // namespace

// What one text area shares between the steps of its frame.
struct CodeInputView::AreaFrame {
  // Position of the area in inputs.entries, from zero. It selects the depths and tells
  // key_help_step which area is asking.
  std::uint64_t ordinal = 0;
  compute::robo_api::CodeableKind kind{};
  // This and the next member are references into the frame's state, so an AreaFrame must not be
  // kept beyond the draw call that built it.
  const codeinput::CodeEntryView& entry;
  const codeinput::TextEntryView& text;
  // Display rows after wrapping to the area's column count. Row positions and the scroll thumb are
  // worked out from these rows, so one long source line can take up several of them.
  codetext::ConstrainedLines lines;
  CodeMetrics metrics;
  CodeDepths depths;
  float right = 0;  // the panel's right limit in pixels
  // Half the padding above the first text row. The scroll thumb, the row boxes given to the error
  // box search and the key help block take it as their top limit.
  float track_top = 0;
  bool dark = false;
};

// Gathers the numbers that turn a row and column into pixels. The area's bottom arrives in clip
// space and is converted and rounded up, so a pixel row that is only partly covered still counts
// as inside the clip.
CodeMetrics entry_metrics(const codeinput::TextEntryView& text, float window_height,
                          float area_bottom_gl) {
  CodeMetrics m;
  m.line_height = text.line_height_px();
  m.line_gap = text.row_gap_px();
  m.char_width = text.advance;
  m.scroll = static_cast<float>(text.scroll);
  m.origin_x = static_cast<float>(text.pad_px);
  m.origin_y = static_cast<float>(text.text_top_px);
  m.clip_bottom = std::ceil(compute::common::pixel_y(area_bottom_gl, window_height));
  m.font_scale_x = text.font_px.x;
  m.font_scale_y = text.font_px.y;
  return m;
}

// DejaVu Sans Mono has no Chinese characters, so WenQuanYi Micro Hei is loaded beside its regular
// and oblique faces. The device pointer is dereferenced here and must be set before construction.
CodeInputView::CodeInputView(draw::GfxContext& graphics)
    : glyphs_(*graphics.device,
              {font::DEJAVU_SANS_MONO.get(), font::DEJAVU_SANS_MONO_OBLIQUE.get(),
               font::WENQUANYI_MICRO_HEI.get()},
              draw::TextBrushSettings{.cache_side = 512}) {}

// Queues the band and the border, then handles the areas in the order of inputs.entries. Text
// gathers in glyphs_ along the way and is drawn by one call after the last area. Past the
// hidden-screen test, state.world and state.code_input are dereferenced, so both must exist by
// then.
void CodeInputView::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  const compute::State& state = frame.state;
  if (state.screens_in_front().world_screen_hidden()) {
    // Clears the remembered key help state, so a fade begun before the screen was hidden does not
    // carry on when it comes back.
    key_help_shown_.reset();
    return;
  }
  const compute::world::Level& level = state.world->current();
  const bool dark = in_dark_stage(level);
  const auto& inputs = *state.code_input;
  const auto& style = state.style;
  const float width = frame.window_size[0];
  const float height = frame.window_size[1];
  const float edge = inputs.panel_edge;
  draw::QuadBrush& quads = graphics.quad_brush;

  // The band above the first text area, where the function summary sits.
  std::optional<std::int64_t> band_bottom;
  // Finds the highest area top, half a padding above its text. Tops of 120 and 480 with a padding
  // of 20 give 110 and 470, so the band ends at 110. The signed type lets a padding larger than
  // the top go negative instead of wrapping. With no entries the value stays empty and no band is
  // drawn.
  for (const auto& [kind, entry] : inputs.entries) {
    const auto top = static_cast<std::int64_t>(entry.text.text_top_px) -
                     static_cast<std::int64_t>(entry.text.pad_px / 2);
    band_bottom = band_bottom ? std::min(*band_bottom, top) : top;
  }
  if (band_bottom) {
    // panel_edge is a fraction of the window width, and 2 * edge - 1 maps it to clip space: 0.4
    // becomes -0.2.
    queue_style_quad(quads,
                     GlRect{-1.0F, 1.0F, 2.0F * edge - 1.0F,
                            compute::common::gl_y(static_cast<float>(*band_bottom), height)},
                     style.code_input_background, k_editor_band_depth);
  }
  // Clip space is 2 units wide, so 2 / width is one pixel. The border is therefore a one-pixel
  // column just inside the panel edge, over the full window height.
  queue_style_quad(quads,
                   GlRect{2.0F * edge - 1.0F - 2.0F / width, 1.0F, 2.0F * edge - 1.0F, -1.0F},
                   style.code_input_border, k_buttons_depth);

  std::uint64_t ordinal = 0;
  for (const auto& [kind, entry] : inputs.entries) {
    // The first area has no neighbour above it and gets no separator. For the others the line
    // covers one pixel on either side of the truncated boundary, and it stops a pixel short of the
    // panel edge, where the border runs.
    if (ordinal > 0) {
      const float a = std::trunc(compute::common::pixel_y(entry.top_y, height));
      queue_style_quad(
          quads,
          PixelRect{0.0F, a - 1.0F, std::floor(static_cast<float>(state.width) * edge) - 1.0F,
                    a + 1.0F},
          style.codeable_top_border, k_editor_separator_depth);
    }
    // Designated initialisers must follow the declaration order of AreaFrame, so moving a member
    // there means moving it here too. The rows are wrapped afresh each frame, which means a change
    // of text or column count needs no invalidation.
    AreaFrame area{.ordinal = ordinal,
                   .kind = kind,
                   .entry = entry,
                   .text = entry.text,
                   .lines = codetext::constrain_lines(*entry.text.lines, *entry.text.annotations,
                                                      entry.text.columns),
                   .metrics = entry_metrics(entry.text, height, entry.bottom_y),
                   .depths = text_area_depths(ordinal, inputs.entries.size()),
                   .right = width * edge,
                   .track_top = static_cast<float>(entry.text.text_top_px) -
                                static_cast<float>(entry.text.pad_px / 2),
                   .dark = dark};
    draw_area(graphics, frame, area);
    ++ordinal;
  }
  graphics.draw_queued_text(glyphs_);
}

// Draws one area from its background up. draw_completions has to stay last: it flushes the quads
// queued so far so that its translucent shadow blends over them, and quads of this area queued
// later would miss that blend.
void CodeInputView::draw_area(draw::GfxContext& graphics, const FrameContext& frame,
                              AreaFrame& area) {
  const compute::State& state = frame.state;
  const auto& style = state.style;
  const auto& m = area.metrics;
  const auto& z = area.depths;
  const float height = frame.window_size[1];
  draw::QuadBrush& quads = graphics.quad_brush;

  queue_style_quad(
      quads,
      GlRect{-1.0F, area.entry.top_y, 2.0F * area.entry.right_edge - 1.0F, area.entry.bottom_y},
      style.code_input_background, z.background);

  if (area.text.selection) {
    const auto rects = selection_rects(*area.text.selection, area.right, m, area.lines);
    for (const auto& r : rects.view()) {
      solid(r, rgba(style.code_input_select), 0.0F, z.selection).queue(quads);
    }
  }

  // Sized from display rows rather than source lines. The thumb ends two pixels before the panel's
  // right limit: with a limit of 640 and a bar width of 10 it spans 630 to 638. Nothing is drawn
  // when scroll_thumb returns no value.
  if (const auto thumb = scroll_thumb(area.track_top, m.clip_bottom, area.text.scroll,
                                      area.text.rows, area.lines.rows.size())) {
    const float bar = scroll_bar_width(state.ui_scale, frame.window_size[0]);
    queue_style_quad(quads,
                     PixelRect{area.right - bar, thumb->top, area.right - 2.0F, thumb->bottom},
                     style.code_input_scroll, z.selection);
  }

  // In a dark stage neither the running step nor its callers are highlighted.
  if (area.entry.phase && !area.dark) {
    const auto& phase = *area.entry.phase;
    for (const auto& span : phase.call_stack) {
      // A caller that starts on the same line as the current step is skipped, otherwise two
      // highlights at the same depth would cover that line.
      if (span.start_line == phase.span.start_line) continue;
      draw_selection(span, quads, area.right, m, area.lines, k_call_stack_color, z.highlight);
    }
    draw_selection(phase.span, quads, area.right, m, area.lines, k_phase_color, z.highlight);
  }

  // An error left from a run is no longer shown once the level's outcome is Success.
  if (area.entry.error && compute::world::level_outcome(state.world->current()) !=
                              compute::world::AggregateOutcome::Success) {
    draw_error(graphics, frame, area);
  }

  const float pitch = m.pitch();
  // Uses the full window height, so the count suffices for an area of any height within it, plus
  // two spare rows for partly visible ones. A height of 900 with a pitch of 22 gives 41 + 2 = 43.
  // The pitch must be above zero, since converting an infinite quotient to an integer is
  // undefined.
  const auto visible = static_cast<std::uint64_t>(std::ceil(height / pitch)) + 2;
  queue_code_lines(quads, glyphs_, k_editor_annotation_font, area.right, m, area.lines,
                   area.text.scroll, visible,
                   {.indent_marker = rgba(style.code_indent_marker),
                    .indent_marker_noise = style.code_indent_marker.noise_factor,
                    .decoration = rgba(style.decoration_color)},
                   z);

  draw_key_help(frame, area);
  draw_caret(frame, area);
  draw_completions(graphics, frame, area);
}

// Requires area.entry.error to be set, which draw_area checks before the call. The underline is
// drawn whenever it has rectangles, while the box with the reason also needs an anchor and the
// consent of error_box_due, which compares the present cursor with the one stored in the error.
void CodeInputView::draw_error(draw::GfxContext& graphics, const FrameContext& frame,
                               AreaFrame& area) {
  const compute::State& state = frame.state;
  const auto& style = state.style;
  const codeinput::CodeError& error = *area.entry.error;
  // The style gives the thickness as a fraction of the window height, rounded to whole pixels:
  // 0.002 of 1080 is 2.16 and becomes 2.
  const float thickness =
      std::round(static_cast<float>(state.height) * style.code_error_highlight_thickness);
  const ErrorUnderline underline =
      error_underline(error.error.span, thickness, area.right, area.metrics, area.lines);
  for (const auto& r : underline.rects) {
    queue_style_quad(graphics.quad_brush, r, style.code_error_highlight_color,
                     area.depths.highlight);
  }
  if (underline.box_anchor &&
      error_box_due(error.error.span, area.text.cursor, error.cursor, *area.text.lines)) {
    draw_error_reason(graphics, frame, area, error.error.message, (*underline.box_anchor)[0],
                      (*underline.box_anchor)[1]);
  }
  for (const auto& span : error.called_from) {
    // The error's own line already carries the underline, so a caller on that line gets no extra
    // highlight.
    if (span.start_line == error.error.span.start_line) continue;
    draw_selection(span, graphics.quad_brush, area.right, area.metrics, area.lines,
                   k_call_stack_color, area.depths.highlight);
  }
}

// Builds the reason text, lets place_error_box_clear look for a position using sizes measured
// here, then queues the text and its background. error_text_ must be assigned first because
// section_at reads it for both measuring and drawing.
void CodeInputView::draw_error_reason(draw::GfxContext& graphics, const FrameContext& frame,
                                      AreaFrame& area, std::string_view message, float left,
                                      float top) {
  const compute::State& state = frame.state;
  const auto& style = state.style;
  const auto& m = area.metrics;
  error_text_ = friendly_error_message(
      message, {.sequence_functions_known = level_completed(*state.world, k_sequence_level),
                .all_loop_forms_known = level_completed(*state.world, k_loop_forms_level),
                .dark_stage = area.dark});
  // The one builder for both the measured and the queued section. If they differed in bounds,
  // scale or font, the text could wrap differently from what was measured and no longer fit its
  // box.
  const auto section_at = [&](const ErrorBoxPlacement& placement) {
    font::TextSection section;
    section.position = {placement.text_x, placement.text_y};
    section.bounds = {placement.bounds_width, placement.bounds_height};
    section.layout = {.wrap = true, .breaks = font::LineBreaks::Unicode};
    section.texts.push_back({.text = error_text_,
                             .scale = {m.font_scale_x, m.font_scale_y},
                             .font = k_editor_code_font,
                             .colour = rgba(style.code_error_reason_text_color),
                             .z = area.depths.error_box});
    return section;
  };
  // The length passed is that of the rewritten text, whereas error_box_skips_line looks at the
  // original message. The row boxes tell the search where code already stands, and a failed
  // measurement is reported to it as an empty optional.
  const auto placed = place_error_box_clear(
      error_text_.size(), left, top, area.right, m,
      {.padding = style.code_error_reason_padding,
       .top_margin = style.code_error_reason_top_margin},
      error_box_skips_line(message), row_text_boxes(area.lines, m, area.track_top),
      [&](const ErrorBoxPlacement& placement) -> std::optional<std::array<float, 2>> {
        const auto bounds = glyphs_.measure(section_at(placement));
        if (!bounds) return std::nullopt;
        return std::array<float, 2>{bounds->right - bounds->left, bounds->bottom - bounds->top};
      });
  if (!placed) return;
  glyphs_.queue(section_at(placed->placement));
  // A placement may come without a box; the text is then shown with no background behind it.
  if (!placed->box) return;
  const PixelRect& box = *placed->box;
  draw::Quad quad = solid(box, rgba(style.code_error_reason_background),
                          style.code_error_reason_background.noise_factor, area.depths.error_box);
  quad.cut_corners = true;
  quad.queue(graphics.quad_brush);
}

// Decides whether the key table is wanted from the area's rows and the completion of the editor
// level, then lays it out in two columns around the middle of the panel. The step function is
// called even when the table is not wanted, so the fade state is handled there and not by an early
// return here.
void CodeInputView::draw_key_help(const FrameContext& frame, AreaFrame& area) {
  const compute::State& state = frame.state;
  row_texts_.clear();
  for (const auto& row : area.lines.rows) row_texts_.push_back(row.text);
  const bool wanted = key_help_wanted(row_texts_, level_completed(*state.world, k_editor_level));
  const auto fade = key_help_step(key_help_shown_, area.ordinal, wanted, frame.time);
  if (!fade) return;
  const translation::Language language = state.menus.language;
  // Rows are translated again only when the menu language differs from the one they were built
  // for; otherwise the cached rows are reused.
  if (key_help_language_ != language) {
    const std::string_view code = translation::language_tag(language);
    key_help_rows_ = key_help_rows(k_editor_key_help, [code](std::string_view label) {
      return std::string(translation::translate(code, label));
    });
    key_help_language_ = language;
  }
  const auto& style = state.style;
  const float r = area.right;
  // Text size follows the panel width, rounded to a tenth of a pixel, and the gap is rounded to a
  // whole one. A hint size of 0.033 on a 640 pixel panel gives 21.12, so 21.1; a gap factor of 1.5
  // then gives 31.65, so 32.
  const float s = std::round(style.editor_key_hint_size * r * 10.0F) / 10.0F;
  const float q = std::round(style.editor_key_hint_hgap * s);
  font::Rgba color = rgba(style.editor_key_hint_color);
  color[3] *= *fade;
  const float t0 = area.track_top;
  const float b = area.metrics.clip_bottom;

  // Each column gets half the panel less half the gap. With r = 640 and q = 32 the labels are
  // right-aligned to x = 304, the keys start at 336, and both wrap at 304 pixels. The infinite
  // height leaves the number of wrapped lines open.
  const auto column = [&](std::string_view text, float x, font::HorizontalAlign align, float y) {
    font::TextSection section;
    section.position = {x, y};
    section.bounds = {r / 2.0F - q / 2.0F, std::numeric_limits<float>::infinity()};
    section.layout = {.wrap = true, .breaks = font::LineBreaks::Unicode, .horizontal = align};
    section.texts.push_back({.text = text,
                             .scale = {s, s},
                             .font = k_editor_key_help_font,
                             .colour = color,
                             .z = area.depths.text});
    return section;
  };
  // Measured from the section's own y, not from the top of the glyphs, so the space above the
  // first line counts. Text that cannot be measured takes no height.
  const auto height_of = [&](const font::TextSection& section) {
    const auto bounds = glyphs_.measure(section);
    return bounds ? bounds->bottom - section.position.y : 0.0F;
  };
  // Measure first: the block is centred in the area by its total height.
  struct Placed {
    float label_y = 0;
    float keys_y = 0;
  };
  std::vector<Placed> placed;
  placed.reserve(key_help_rows_.size());
  float y = 0;
  for (const auto& row : key_help_rows_) {
    const float label_h =
        height_of(column(row.label, r / 2 - q / 2, font::HorizontalAlign::Right, y));
    const float keys_h = height_of(column(row.keys, r / 2 + q / 2, font::HorizontalAlign::Left, y));
    Placed p{y, y};
    // Centres the shorter column against the taller one: a label of 40 and keys of 20 move the
    // keys down by 10. Differences of up to one pixel are ignored. The next row then starts below
    // the taller column.
    if (label_h > keys_h + 1) p.keys_y += (label_h - keys_h) / 2;
    if (keys_h > label_h + 1) p.label_y += (keys_h - label_h) / 2;
    placed.push_back(p);
    y += std::max(label_h, keys_h);
  }
  const float total = y;
  // With t0 = 100, b = 600 and a total of 200 the shift is 250, so the block spans 250 to 450. An
  // area shorter than the block keeps it at t0, and in a tall one the start is capped at t0 +
  // total: b = 900 would give 400 but yields 300.
  const float shift = std::min(std::max(t0, (b + t0 - total) / 2), t0 + total);
  for (std::size_t i = 0; i < key_help_rows_.size(); ++i) {
    glyphs_.queue(column(key_help_rows_[i].label, r / 2 - q / 2, font::HorizontalAlign::Right,
                         placed[i].label_y + shift));
    glyphs_.queue(column(key_help_rows_[i].keys, r / 2 + q / 2, font::HorizontalAlign::Left,
                         placed[i].keys_y + shift));
  }
}

void CodeInputView::draw_caret(const FrameContext& frame, AreaFrame& area) {
  const compute::State& state = frame.state;
  const auto& inputs = *state.code_input;
  const CaretConditions conditions{.stats_shown = stats_shown(state),
                                   .has_outcome = state.level_open(),
                                   .focused = inputs.focus == area.kind,
                                   .branch_list_open = inputs.branch_select.open};
  if (!caret_allowed(conditions)) return;
  // Looks at every entry, not just this area, so a run in one area also affects the caret's blink
  // in the focused one.
  const bool any_run = std::ranges::any_of(
      inputs.entries, [](const auto& entry) { return entry.second.phase.has_value(); });
  // Measured on the frame's clock, so the blink is a function of the frame time like every
  // other animation.
  const double since =
      frame.time -
      std::chrono::duration<double>(area.text.last_action - platform::start_instant()).count();
  // Both times count from the program's start instant: a frame at 12.5 s and a last action at 12.0
  // s give 0.5. Typing or moving that renews last_action thereby restarts the blink.
  if (!caret_lit(since, any_run)) return;
  const auto place = code_display_place(area.lines, area.text.cursor);
  // The caret is a glyph in the code font, placed by display row and column, so it follows wrapped
  // rows and their indent.
  const CaretPlace caret = caret_place(place.col, place.row, area.metrics, area.right);
  font::TextSection section =
      single_line({caret.x, caret.y}, {caret.bounds_width, caret.bounds_height});
  section.texts.push_back({.text = k_caret_glyph,
                           .scale = {area.metrics.font_scale_x, area.metrics.font_scale_y},
                           .font = k_editor_code_font,
                           .colour = rgba(state.style.cursor_color),
                           .z = area.depths.text});
  glyphs_.queue(section);
}

void CodeInputView::draw_completions(draw::GfxContext& graphics, const FrameContext& frame,
                                     AreaFrame& area) {
  const auto& text = area.text;
  if (text.suggestions.empty()) return;
  const auto& m = area.metrics;
  const auto anchor = code_display_place(area.lines, text.suggestion_anchor);
  const float anchor_x = static_cast<float>(anchor.col) * m.char_width + m.origin_x;
  // Gives up when the anchor lies at or past the last text column: with 60 columns, an anchor at
  // column 60 shows no list. The negated comparison also returns if the position is not a number.
  if (!(anchor_x < static_cast<float>(text.columns) * m.char_width + m.origin_x)) return;
  // The shadow is translucent: it must blend over the finished area.
  graphics.quad_brush.flush(*graphics.device);

  const auto& style = frame.state.style;
  // Counted in characters, not bytes, because the box width is a number of character cells.
  std::uint64_t widest = 0;
  for (const auto& s : text.suggestions) widest = std::max(widest, char_count(s));
  const float pad = text.autocomplete_hpad * m.char_width;
  const PixelRect box =
      completion_box(anchor.col, anchor.row, text.suggestions.size(), widest, pad, m);
  // The shadow's offset grows with the font size. Its lower edge is held at the clip bottom so
  // that it does not spill out of the area.
  const float offset = m.font_scale_x * style.completion_shadow_gap;
  draw::Quad shadow = solid(PixelRect{box.left + offset, box.top + offset, box.right + offset,
                                      std::min(m.clip_bottom, box.bottom + offset)},
                            rgba(style.completion_shadow), style.completion_shadow.noise_factor,
                            area.depths.completion_shadow);
  shadow.cut_corners = true;
  shadow.queue(graphics.quad_brush);
  draw::Quad back = solid(box, rgba(style.completion_background),
                          style.completion_background.noise_factor, area.depths.completion);
  back.cut_corners = true;
  back.queue(graphics.quad_brush);

  const float p = m.pitch();
  const float factor = style.completion_highlight_factor;
  const auto k = static_cast<float>(text.suggestion_index);
  // Both edges are clamped to the box. With the top at 100, a pitch of 20 and index 2 the
  // highlight spans 140 to 160; a box ending at 150 cuts it to 140 to 150, and one ending at 130
  // leaves it no height.
  draw::Quad highlight =
      solid(PixelRect{box.left, std::min(box.bottom, box.top + k * p), box.right,
                      std::min(box.bottom, box.top + (k + 1) * p)},
            scaled_rgb(rgba(style.completion_background), factor), 0.0F, area.depths.completion);
  highlight.cut_corners = true;
  highlight.queue(graphics.quad_brush);

  const float inner_right = box.right - pad;
  const float ax = box.left + pad;
  for (std::size_t j = 0; j < text.suggestions.size(); ++j) {
    const float y = box.top + m.line_gap / 2 + static_cast<float>(j) * p;
    // Rows only go downwards, so the first one that starts at or below the box's bottom ends the
    // loop. A row that starts inside gets the remaining height as its bound.
    if (y >= box.bottom) break;
    const bool selected = j == text.suggestion_index;
    const font::Rgba color =
        selected ? scaled_rgb(rgba(style.completion_text), factor) : rgba(style.completion_text);
    font::TextSection row = single_line({ax, y}, {inner_right - ax, box.bottom - y});
    row.texts.push_back({.text = text.suggestions[j],
                         .scale = {m.font_scale_x, m.font_scale_y},
                         .font = k_editor_code_font,
                         .colour = color,
                         .z = area.depths.completion});
    glyphs_.queue(row);
    if (selected) {
      // Anchored at the inner right edge and right-aligned, so the hint extends leftwards along
      // the selected row.
      font::TextSection tab = single_line({inner_right, y}, {inner_right - ax, box.bottom - y});
      tab.layout.horizontal = font::HorizontalAlign::Right;
      tab.texts.push_back({.text = k_use_tab,
                           .scale = {m.font_scale_x, m.font_scale_y},
                           .font = k_editor_annotation_font,
                           .colour = rgba(style.completion_use_tab),
                           .z = area.depths.completion});
      glyphs_.queue(tab);
    }
  }
}

}  // namespace tessarine::views::hud
