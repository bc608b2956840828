// The statistics texts' layout. Main thread.
#include "views/hud/stats_texts.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/overlay/tutorial_hints.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/score_summary.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_compute_common/rgba.hpp"
#include "tessarine_translation/language.hpp"
#include "tessarine_translation/languages.hpp"
#include "views/depth_layers.hpp"
#include "views/hud/hud_colors.hpp"
#include "views/hud/screen_flags.hpp"

namespace tessarine::views::hud {
namespace {

namespace font = compute::font;
namespace stats = compute::stats;
namespace cw = compute::world;

// The room the cog keeps around the results' texts and graphs, a share of the scaled shorter
// window side.
constexpr float k_cog_gap = 0.01F;

// Lays out the texts beside the code editor and finds the room left for the graphs and the cog.
// The results form a chain: the title's measured bottom is the top of the first score line, each
// line's bottom is the top of the next, and the last one's is where the graphs begin.
// stats_text_boxes and score_graph_area walk that chain again to report what is taken, and
// cog_rect moves the cog around their boxes. Most sizes are shares of the window's shorter side
// times the interface scale. A text that cannot be measured gives no bounds, and the layouts
// depending on it stop there.
float stats_scaled(const compute::State& state, float width, float height, float factor) {
  return std::round(std::min(width, height) * state.ui_scale * factor);
}

// The share of the window right of the code editor.
float view_fraction(const compute::State& state) {
  // With the panel's edge at 0.4 this is 0.6, so in a window 1000 wide the middle of the view is
  // at 1000 - 600 / 2 = 700.
  return 1.0F - state.code_panel_edge;
}

}  // namespace

font::FontList stats_fonts() {
  return {font::OPEN_SANS_LIGHT.get(),        font::EXO_BOLD_ITALIC.get(),
          font::WENQUANYI_MICRO_HEI.get(),    font::DEJAVU_SANS_MONO.get(),
          font::OPEN_SANS_LIGHT_ITALIC.get(), font::EXO2_BOLD_ITALIC.get()};
}

// Makes a section without runs, which the caller adds. What x means follows from `h`: a score
// label aligned right ends at it, its value aligned left begins at it, and the title is centred on
// it.
font::TextSection stats_section(float x, float y, font::HorizontalAlign h, font::VerticalAlign v,
                                Wrap wrap) {
  font::TextSection section;
  section.position = {x, y};
  section.layout = {.wrap = wrap == Wrap::yes,
                    .breaks = font::LineBreaks::Unicode,
                    .horizontal = h,
                    .vertical = v};
  return section;
}

std::optional<compute::common::PixelRect> section_bounds(font::TextMeasurer& measurer,
                                                         const font::TextSection& section) {
  // A position that is NaN or infinite would spread into every box derived from it, so it counts
  // as not measurable, as does a section without runs.
  if (!std::isfinite(section.position.x) || !std::isfinite(section.position.y) ||
      section.texts.empty()) {
    return std::nullopt;
  }
  return measurer.lay_out(section)->bounds;
}

// The language comes from the translation library's current setting, while the score lines choose
// their font from state.menus.language. The two have to agree, or a text is set in the font meant
// for another language.
std::string_view stats_tr(std::string_view text) {
  return translation::with_current_language(
      [text](std::string_view tag) { return translation::translate(tag, text); });
}

// Centres the level's name in the view and shrinks it once if it is too wide. The bounds returned
// are those of the final size, because the score lines hang from their bottom.
TitleText level_title_text(const compute::State& state, float width, float height, float alpha,
                           font::TextMeasurer& measurer) {
  const compute::style::Style& style = state.style;
  const translation::Language language = state.menus.language;
  const std::string_view tag = translation::language_row(language).tag;
  const std::string_view text = translation::translate(tag, state.level().name.view());
  // Russian titles have a font and a size of their own, so a change to the title's size setting
  // does not reach them.
  const bool russian = translation::Language{language} == translation::Language::Ru;
  float d = stats_scaled(state, width, height,
                         russian ? style.stats_title_alt_size : style.stats_title_size);
  const font::FontId font_id = russian ? k_stats_russian_title_font : k_stats_title_font;
  const float f = view_fraction(state);
  TitleText title;
  // Without wrapping the measured width is that of the whole name, which the shrinking below needs
  // for its ratio.
  title.section = stats_section(width - f * width / 2.0F, std::round(height * style.stats_top_gap),
                                font::HorizontalAlign::Center, font::VerticalAlign::Top, Wrap::no);
  title.section.texts.push_back(
      {text, {d, d}, font_id, faded(style.stats_title_color, alpha), k_stats_text_depth});
  title.bounds = section_bounds(measurer, title.section);
  if (title.bounds && title.bounds->right - title.bounds->left > f * width) {
    // A name 800 wide at size 40, in a view 600 wide, gets floor(600 / 800 * 40) = 30. Rounding
    // down keeps the new size from exceeding the ratio.
    d = std::floor(f * width / (title.bounds->right - title.bounds->left) * d);
    title.section.texts[0].scale = {d, d};
    title.bounds = section_bounds(measurer, title.section);
  }
  title.size = d;
  return title;
}

// The level must have its completed_info, which is read unchecked. The three entries are in the
// order time, solution, run, and lay_out_score_line picks its label and template by the same
// index.
ResultScores result_scores(const cw::Level& level) {
  ResultScores scores;
  const cw::CompletedInfo& latest = *level.completed_info;
  scores.current = {cw::tu_score(latest), cw::solution_score(latest), cw::run_score(latest)};
  // Without stored best scores the latest run stands as its own best, so nothing differs and the
  // highlight stays off.
  scores.best = scores.current;
  if (level.best_scores) {
    const cw::BestScores& b = *level.best_scores;
    scores.best = {cw::tu_score(b.tu.info), cw::solution_score(b.solution.info),
                   cw::run_score(b.run.info)};
    // A previous best is filled in only where there is one; score_difference receives the gap as
    // it is.
    if (b.last_best_time) scores.previous[0] = cw::tu_score(*b.last_best_time);
    if (b.last_best_solution) scores.previous[1] = cw::solution_score(*b.last_best_solution);
    if (b.last_best_run) scores.previous[2] = cw::run_score(*b.last_best_run);
  }
  // One differing metric sets this for the whole result; each line then settles its own colour
  // with shows_best_colour.
  scores.highlight = scores.current != scores.best;
  return scores;
}

// Fills `line` in place because the runs view its `digits` and `difference` strings. The line has
// to stay where it is, with both strings unchanged, for as long as its sections are used. An empty
// `rect` afterwards tells the caller that the line could not be measured.
void lay_out_score_line(ScoreLineText& line, const compute::State& state, float width, float height,
                        std::size_t metric, const ResultScores& scores, float top, float alpha,
                        font::TextMeasurer& measurer) {
  const compute::style::Style& style = state.style;
  const bool cjk = translation::uses_han_script(state.menus.language);
  const float s = std::min(width, height) * state.ui_scale * style.stats_body_size *
                  (cjk ? style.cjk_scale : 1.0F);
  // Glyphs get a whole pixel size, while the gaps below keep using the unrounded one.
  const float scale = std::round(s);
  const font::FontId font_id = cjk ? k_stats_cjk_font : k_stats_body_font;
  const float f = view_fraction(state);
  const float c = width - f * width / 2.0F;
  const std::uint64_t value = scores.current[metric];
  const std::uint64_t best = scores.best[metric];
  const font::Rgba body = faded(style.stats_body_color, alpha);
  const font::Rgba number = stats::shows_best_colour(scores.highlight, value, best)
                                ? faded(style.stats_best, alpha)
                                : faded(style.stats_title_color, alpha);

  // The label ends at the middle of the view and the value starts a small gap right of it, so the
  // lines share one axis whatever their words.
  line.label = stats_section(c, std::round(style.stats_vgap * s + top),
                             font::HorizontalAlign::Right, font::VerticalAlign::Top);
  line.label.texts.push_back(
      {stats_tr(k_score_labels[metric]), {scale, scale}, font_id, body, k_stats_text_depth});
  if (const std::optional<compute::common::PixelRect> wide = section_bounds(measurer, line.label)) {
    const float label_width = wide->right - wide->left;
    if (label_width > f * width / 2.0F) {
      // Only the width is squeezed, so the label keeps the height of its line. With half a view of
      // 300 pixels, a label 400 wide has its horizontal scale multiplied by 0.75.
      line.label.texts[0].scale.x *= (f * width / 2.0F) / label_width;
    }
  }

  // The translated template supplies the words on either side of the number, so the number can
  // have a colour of its own.
  const stats::TemplateParts parts = stats::split_template(stats_tr(k_score_templates[metric]));
  line.digits = stats::format_grouped(value);
  line.value = stats_section(c + style.stats_hgap * s, style.stats_vgap * s + top,
                             font::HorizontalAlign::Left, font::VerticalAlign::Top);
  line.value.texts.push_back({parts.before, {scale, scale}, font_id, body, k_stats_text_depth});
  line.value.texts.push_back({line.digits, {scale, scale}, font_id, number, k_stats_text_depth});
  line.value.texts.push_back({parts.after, {scale, scale}, font_id, body, k_stats_text_depth});
  const std::optional<stats::ScoreDifference> difference =
      stats::score_difference(value, best, scores.previous[metric]);
  line.difference.clear();
  // Both areas are cleared first so that the early returns below cannot leave those of an earlier
  // layout in a reused line.
  line.rect.reset();
  line.difference_area.reset();
  std::optional<compute::common::PixelRect> plain;
  if (difference) {
    // The value has to be measured before the difference is added, since this is the only record
    // of where the plain text ends.
    plain = section_bounds(measurer, line.value);
    line.difference = stats::difference_text(*difference);
    const float size = stats_scaled(state, width, height, style.stats_diff_size);
    line.value.texts.push_back(
        {line.difference,
         {size, size},
         k_stats_diff_font,
         faded(difference->worse ? style.stats_diff_worse : style.stats_diff_better, alpha),
         k_stats_text_depth});
  }
  const std::optional<compute::common::PixelRect> label_bounds =
      section_bounds(measurer, line.label);
  const std::optional<compute::common::PixelRect> value_bounds =
      section_bounds(measurer, line.value);
  if (!label_bounds || !value_bounds) return;
  // Without a difference the value's bounds already are the plain ones, which saves measuring
  // twice.
  if (!difference) plain = value_bounds;
  if (!plain) return;
  if (difference) {
    // The area begins one pixel past the plain text: with that ending at 640 and the whole value
    // at 700, it runs from 641 to 700.
    line.difference_area = compute::common::PixelRect{plain->right + 1.0F, value_bounds->top,
                                                      value_bounds->right, value_bounds->bottom};
  }
  // The difference is left out, so its size does not push down the next line, which starts at this
  // box's bottom.
  line.rect = font::union_of(*label_bounds, *plain);
}

font::TextSection retry_text(const compute::State& state, float width, float height, float alpha) {
  const compute::style::Style& style = state.style;
  const float body = std::min(width, height) * state.ui_scale * style.stats_body_size;
  const float f = state.code_panel_edge;
  // The message hangs below the world's reset button, which offers the way back.
  const float b = state.world->stopped_reset_button.rect.bottom;
  // The first argument is the middle of the view: a width of 1000 and an edge at 0.4 give 400 +
  // 600 / 2 = 700. The button's edge is in device units and is turned into pixels before the gap
  // is added.
  font::TextSection retry = stats_section(std::round(width * f + (width - width * f) / 2.0F),
                                          compute::common::pixel_y(b, height) + 0.6F * body,
                                          font::HorizontalAlign::Center, font::VerticalAlign::Top);
  const float size = std::round(body);
  retry.texts.push_back({stats_tr("Try reworking your solution before proceeding"),
                         {size, size},
                         k_stats_body_font,
                         faded(style.stats_body_color, alpha),
                         k_stats_text_depth});
  return retry;
}

// Stacks three graphs between `top` and `limit`, as tall as fits within the height and aspect
// limits. The examples below use top 100, limit 700, a view from 400 to 1000, body 20 and vgap
// 0.5, so the gap is 10.
GraphArea graph_area(float top, float limit, float world_left, float window_width, float body,
                     float vgap, float max_height_factor, float aspect_max, float aspect_min) {
  const float gap = body * vgap;
  // Three gaps are taken off, two between the graphs and one below the last: (600 - 30) / 3 = 190.
  float h = (limit - top - 3.0F * gap) / 3.0F;
  const float hmax = body * max_height_factor;
  if (h > hmax) {
    const float e = h - hmax;
    // With a largest height of 160 each graph gives up 30, 90 in all, and half of that moves the
    // stack down to 145, its middle. When the surplus reaches a full graph height the stack stays
    // up by the score lines instead.
    if (e < hmax) top += 1.5F * e;
    h = hmax;
  }
  float left = world_left + gap;
  float right = window_width - gap;
  if (right - left > h * aspect_max) {
    // A largest aspect of 2 allows a width of 320; of the 580 between 410 and 990, 130 go on each
    // side, leaving 540 to 860.
    const float inset = (right - left - h * aspect_max) / 2.0F;
    left += inset;
    right -= inset;
  } else if (h * aspect_min > right - left) {
    // A view too narrow for the height lowers the graphs instead, and the stack keeps its top.
    h = (right - left) / aspect_min;
  }
  GraphArea area;
  area.left = left;
  area.right = right;
  area.top = top;
  for (std::size_t k = 0; k < 3; ++k) {
    const float y = top + static_cast<float>(k) * (h + gap);
    // Here the graphs start at 145, 315 and 485. Each edge is rounded by itself, while the area's
    // own left, right and top stay unrounded.
    area.graphs[k] = {std::round(left), std::round(y), std::round(right), std::round(y + h)};
  }
  return area;
}

GraphArea results_graph_area(const compute::State& state, float width, float height,
                             float lines_bottom) {
  const compute::style::Style& style = state.style;
  const float body = std::min(width, height) * state.ui_scale * style.stats_body_size;
  // The graphs end above the stage buttons, or at the window's bottom without them.
  const std::vector<compute::common::Button>& stage_buttons = state.world->variant_select.buttons;
  // The first button's top stands for the whole row.
  const float limit = stage_buttons.empty()
                          ? height
                          : compute::common::pixel_y(stage_buttons.front().rect.top, height);
  return graph_area(lines_bottom + body * style.stats_vgap, limit, width * state.code_panel_edge,
                    width, body, style.stats_vgap, style.graph_max_height_body_factor,
                    style.graph_aspect_max, style.graph_aspect_min);
}

// Repeats the chain of the results to tell where the graphs are, so a change to the order or
// spacing of the drawn lines has to be made here too. Opacity does not affect the bounds, hence
// the fixed 1.
std::optional<GraphArea> score_graph_area(const compute::State& state, float width, float height,
                                          font::TextMeasurer& measurer) {
  if (state.screens_in_front().results_hidden()) return std::nullopt;
  const cw::Level& level = state.level();
  // A level with a requirement left gets the retry text instead of score lines, so it has no
  // graphs.
  if (!level.completed_info || level.requirement.has_value()) return std::nullopt;
  const auto* received = std::get_if<cw::StatSummaryReceived>(&level.stat_summary);
  // The summary must have arrived and also hold data; either lacking means no graphs.
  if (received == nullptr || !received->summaries) return std::nullopt;
  const TitleText title = level_title_text(state, width, height, 1.0F, measurer);
  if (!title.bounds) return std::nullopt;
  const ResultScores scores = result_scores(level);
  float top = title.bounds->bottom;
  for (std::size_t metric = 0; metric < k_score_labels.size(); ++metric) {
    ScoreLineText line;
    lay_out_score_line(line, state, width, height, metric, scores, top, 1.0F, measurer);
    // The screen draws no graphs under a line it could not measure.
    if (!line.rect) return std::nullopt;
    top = line.rect->bottom;
  }
  return results_graph_area(state, width, height, top);
}

MiddleIcon middle_icon(const compute::State& state) {
  const compute::common::Button& button = state.world->stopped_reset_button;
  // The lesson showing the way to the exit puts its words where the button would be.
  const bool exit_overlay =
      state.overlay && compute::overlay::tutorial_hint(state.overlay->kind)
                           .points_at(compute::overlay::HintTarget::exit_path);
  // The lesson counts as hiding the button, so in a dark stage the cog may still take the place.
  if (!button.hidden && !exit_overlay) return MiddleIcon::reset;
  if (!in_dark_stage(state.level())) return MiddleIcon::none;
  const bool any_run = std::ranges::any_of(
      state.code_input->entries, [](const auto& entry) { return entry.second.phase.has_value(); });
  // In a dark stage the cog needs results on show or an entry with a phase.
  return stats_shown(state) || any_run ? MiddleIcon::cog : MiddleIcon::none;
}

// Keeps the cog at the reset button's place unless the results cover it, then looks for the
// nearest free spot. The search runs in pixels and the answer goes back to device units.
compute::common::GlRect cog_rect(const compute::State& state, float width, float height,
                                 font::TextMeasurer& measurer) {
  using compute::common::PixelRect;
  const compute::common::GlRect& place = state.world->stopped_reset_button.rect;
  if (!stats_shown(state) || state.screens_in_front().results_hidden()) return place;
  const auto gl = [width, height](const PixelRect& r) {
    return compute::common::to_gl(r, width, height);
  };
  const PixelRect start = compute::common::to_pixels(place, width, height);
  std::vector<PixelRect> taken = stats_text_boxes(state, width, height, measurer);
  if (const std::optional<GraphArea> graphs = score_graph_area(state, width, height, measurer)) {
    taken.insert(taken.end(), graphs->graphs.begin(), graphs->graphs.end());
  }
  const float gap = std::round(std::min(width, height) * state.ui_scale * k_cog_gap);
  const auto hits = [&](const PixelRect& r) {
    // Each box is widened by the gap. The search loop repeats this test box by box and the two
    // must agree, or a spot could count as taken with no box to step past.
    return std::ranges::any_of(taken, [&](const PixelRect& t) {
      return r.left < t.right + gap && r.right > t.left - gap && r.top < t.bottom + gap &&
             r.bottom > t.top - gap;
    });
  };
  // A free place is returned as it was, without a round trip through pixels.
  if (!hits(start)) return place;
  // The world area above the stage buttons, where the cog may go.
  const std::vector<compute::common::Button>& stages = state.world->variant_select.buttons;
  const float bottom =
      stages.empty() ? height : compute::common::pixel_y(stages.front().rect.top, height);
  const PixelRect area{width * state.code_panel_edge, 0.0F, width, bottom};
  const auto inside = [&](const PixelRect& r) {
    return r.left >= area.left && r.right <= area.right && r.top >= area.top &&
           r.bottom <= area.bottom;
  };
  std::optional<PixelRect> best;
  float best_move = std::numeric_limits<float>::infinity();
  // Along each of the four ways, past every box it meets, while it stays in the area.
  for (const auto& [dx, dy] : {std::pair{1.0F, 0.0F}, std::pair{-1.0F, 0.0F}, std::pair{0.0F, 1.0F},
                               std::pair{0.0F, -1.0F}}) {
    PixelRect at = start;
    // Every step clears at least one box for good, as the direction does not change. So after as
    // many steps as there are boxes the way is free, and the extra round tests that last spot.
    for (std::size_t step = 0; step <= taken.size() && inside(at); ++step) {
      if (!hits(at)) {
        const float move = std::abs(at.left - start.left) + std::abs(at.top - start.top);
        // Being strict, this settles ties by the order of the directions: right, left, down, up.
        if (move < best_move) {
          best = at;
          best_move = move;
        }
        break;
      }
      float need = 0.0F;
      for (const PixelRect& t : taken) {
        if (!(at.left < t.right + gap && at.right > t.left - gap && at.top < t.bottom + gap &&
              at.bottom > t.top - gap)) {
          continue;
        }
        // The longest distance among the boxes hit clears them all at once: with the cog's left at
        // 500, boxes ending at 560 and 590 and a gap of 11, it moves 101 to the right.
        if (dx > 0) need = std::max(need, t.right + gap - at.left);
        if (dx < 0) need = std::max(need, at.right - (t.left - gap));
        if (dy > 0) need = std::max(need, t.bottom + gap - at.top);
        if (dy < 0) need = std::max(need, at.bottom - (t.top - gap));
      }
      at = {at.left + dx * need, at.top + dy * need, at.right + dx * need, at.bottom + dy * need};
    }
  }
  if (best) return gl(*best);
  // Under the graphs: right of the dark stages' button, as high as the stage buttons' row.
  if (!stages.empty()) {
    const PixelRect pip = compute::common::to_pixels(stages.back().rect, width, height);
    const float side = pip.bottom - pip.top;
    // A square as tall as the last stage button, one gap to its right, used only if it fits in the
    // window.
    const PixelRect beside{pip.right + gap, pip.top, pip.right + gap + side, pip.bottom};
    if (beside.right <= width) return gl(beside);
  }
  // With no room anywhere the cog stays at its place, over the results.
  return place;
}

bool live_stats_shown(const compute::State& state) {
  // The flag shows them even when no entry has a phase.
  return state.live_stats_flag ||
         std::ranges::any_of(state.code_input->entries,
                             [](const auto& entry) { return entry.second.phase.has_value(); });
}

// Labels and values are two sections of three lines each, in the same font and size, so their rows
// match. Their runs view the strings in `text`, which must stay in place while the sections are
// used.
void lay_out_live_stats(LiveStatsText& text, const compute::State& state, float width, float height,
                        const font::Rgba& colour, font::TextMeasurer& measurer) {
  const compute::style::Style& style = state.style;
  const cw::RunScores& scores = state.live_scores;
  text.labels = std::string(stats_tr("Time:")) + "\n" + std::string(stats_tr("Solution:")) + "\n" +
                std::string(stats_tr("Run:"));
  text.values = stats::format_grouped(scores.time_units) + "\n" +
                stats::format_grouped(scores.solution_size) + "\n" +
                stats::format_grouped(scores.run_size);
  text.size = std::min(width, height) * state.ui_scale * style.live_stats_size;
  const float pad = std::round(text.size * style.live_stats_pad);
  const float scale = std::round(text.size);
  text.label = stats_section(width * state.code_panel_edge + pad, pad, font::HorizontalAlign::Left,
                             font::VerticalAlign::Top);
  text.label.texts.push_back({text.labels, {scale, scale}, k_stats_cjk_font, colour, 0.0F});
  text.rect = section_bounds(measurer, text.label);
  // The values are placed from the labels' width, so without it they are not laid out and `rect`
  // stays empty.
  if (!text.rect) return;
  // The values start an "x" right of the widest label.
  const font::FontMetrics metrics = measurer.font_metrics(k_stats_cjk_font);
  // The advance is in font units and is scaled by size over font height: 500 of 1000 at size 20
  // gives 10 pixels. A font without height gives 0 instead of a division by zero.
  const float advance =
      metrics.height() > 0
          ? static_cast<float>(
                measurer.glyph_metrics(k_stats_cjk_font, measurer.glyph_id(k_stats_cjk_font, U'x'))
                    .advance) *
                scale / static_cast<float>(metrics.height())
          : 0.0F;
  // The copy brings the position, font and colour along; only the shift and the words change.
  text.value = text.label;
  text.value.position.x += text.rect->right - text.rect->left + advance;
  text.value.texts[0].text = text.values;
  if (const std::optional<compute::common::PixelRect> values =
          section_bounds(measurer, text.value)) {
    // If the values cannot be measured, the box keeps covering the labels alone.
    text.rect = font::union_of(*text.rect, *values);
  }
}

// Lists the boxes of the texts on show: the title, then either the live statistics, the retry text
// or the score lines. The branches have to follow what the screen draws, since cog_rect trusts
// this list.
std::vector<compute::common::PixelRect> stats_text_boxes(const compute::State& state, float width,
                                                         float height,
                                                         font::TextMeasurer& measurer) {
  std::vector<compute::common::PixelRect> boxes;
  if (state.screens_in_front().title) return boxes;
  const TitleText title = level_title_text(state, width, height, 1.0F, measurer);
  if (title.bounds) boxes.push_back(*title.bounds);
  const cw::Level& level = state.level();
  if (!level.completed_info) {
    if (live_stats_shown(state)) {
      LiveStatsText live;
      lay_out_live_stats(live, state, width, height, {1, 1, 1, 1}, measurer);
      if (live.rect) boxes.push_back(*live.rect);
    }
    return boxes;
  }
  if (level.requirement.has_value()) {
    if (const auto retry = section_bounds(measurer, retry_text(state, width, height, 1.0F))) {
      boxes.push_back(*retry);
    }
    return boxes;
  }
  // The first score line hangs from the title, so without the title's bounds there is no place for
  // it.
  if (!title.bounds) return boxes;
  const ResultScores scores = result_scores(level);
  float top = title.bounds->bottom;
  for (std::size_t metric = 0; metric < k_score_labels.size(); ++metric) {
    ScoreLineText line;
    lay_out_score_line(line, state, width, height, metric, scores, top, 1.0F, measurer);
    // The lines measured so far still count as taken, whereas score_graph_area gives up altogether
    // in this case.
    if (!line.rect) break;
    // The box kept clear includes the difference, but the next line starts below the plain text
    // alone, as on the screen.
    boxes.push_back(line.difference_area ? font::union_of(*line.rect, *line.difference_area)
                                         : *line.rect);
    top = line.rect->bottom;
  }
  return boxes;
}

}  // namespace tessarine::views::hud
