// The statistics screen's drawing. Main thread.
#include "views/screens/stats_view.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

#include "draw/quad.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/transition.hpp"
#include "tessarine_translation/language.hpp"
#include "tessarine_translation/languages.hpp"
#include "views/depth_layers.hpp"
#include "views/screens/menu_rules.hpp"

namespace tessarine::views::screens {
namespace {

namespace font = compute::font;
namespace stats = compute::stats;
namespace cw = compute::world;
using compute::style::StyleColor;

using hud::k_stats_body_font;
using hud::k_stats_cjk_font;
using hud::stats_tr;

// Draws the level statistics each frame: live scores while the level has no completion, and
// afterwards either the three result lines with graphs and tooltips, or a title and retry text for
// levels with a requirement. StatsView::draw() picks the case, and the other methods queue boxes
// on the context's quad brush and texts on brush_, which draw() flushes at its end. Timing comes
// from one start time, from which stats_fade() derives every delayed appearance of the results.
// The score lines stack downwards from the title, and their bounds then serve both the graph area
// and the hover test. The outlier switch is kept between frames and reset when the level changes.
constexpr float k_background_z = k_stats_back_depth;
constexpr float k_text_z = k_stats_text_depth;
constexpr float k_shadow_z = k_text_z + k_shadow_step;
constexpr float k_stats_tooltip_z = k_tooltip_depth;
constexpr float k_stats_unbounded = std::numeric_limits<float>::infinity();
// The graphs appear this long after the screen.
constexpr double k_graph_delay = 1.0;
// Appear delays of the three score lines.
constexpr std::array<double, 3> k_line_delays{0.25, 0.5, 0.75};
// The eight ways out from a text, in units of its shadow's gap.
constexpr std::array<std::pair<float, float>, 8> k_around{
    {{1, 1}, {1, 0}, {1, -1}, {0, 1}, {0, -1}, {-1, 1}, {-1, 0}, {-1, -1}}};

Rgba stats_colour(const StyleColor& colour, float f) {
  return faded(colour, f);
}

// Flat boxes, and any other shade not named here, use mode 0.
std::uint8_t shader_mode(BoxShade shade) {
  switch (shade) {
    case BoxShade::glow:
      return draw::GLOW_MODE;
    case BoxShade::glow_open_bottom:
      return draw::GLOW_NO_BOTTOM_MODE;
    default:
      return 0;
  }
}

void queue_box(draw::GfxContext& graphics, const PixelRect& box, const Rgba& top,
               std::optional<Rgba> bottom, float noise, std::uint8_t mode = 0) {
  draw::Quad quad;
  quad.top_color = top;
  quad.bottom_color = bottom;
  quad.rect = box;
  quad.z = k_background_z;
  quad.noise_factor = noise;
  quad.shader_mode = mode;
  quad.queue(graphics.quad_brush);
}

// The time tooltip's breakdown of the robot's part of a completion: its priced calls, with the
// call count of the game function each names, and its environmental delays.
std::string stats_time_breakdown(const cw::CompletedStats& sources, std::string_view ms_template) {
  // A completion without a robot entry gives an empty string, so the tooltip keeps its heading
  // alone.
  const auto robot = sources.find(compute::robo_api::CodeableKind::Robot);
  if (robot == sources.end()) return {};
  const cw::SourceCompletedInfo& info = robot->second;
  std::vector<stats::CallTime> entries;
  entries.reserve(info.costs.size());
  for (const auto& [signature, time] : info.costs) {
    stats::CallTime entry{signature, time, std::nullopt};
    // An entry keeps no count when its signature matches no known function or when that function
    // has no call statistics; its time is listed either way.
    if (const auto api = compute::robo_api::api_by_signature_text(signature)) {
      if (const auto count = info.call_stats.find(*api); count != info.call_stats.end()) {
        entry.count = count->second;
      }
    }
    entries.push_back(entry);
  }
  return stats::time_breakdown(entries, ms_template);
}

}  // namespace

// The later of the two times, so that the fade does not run unseen: a completion at 10 revealed at
// 12 starts at 12. NaN marks a time that is not set and yields to the other; if both are NaN, so
// is the result.
double stats_fade_start(double completed, double reveal_from) {
  if (std::isnan(completed)) return reveal_from;
  if (std::isnan(reveal_from)) return completed;
  return std::max(completed, reveal_from);
}

float title_load_fade(double now, double start, const compute::style::Style& style) {
  compute::common::Transition fade;
  fade.easing = compute::common::ease_cubic_out;
  fade.color = {1.0F, 1.0F, 1.0F, 1.0F};
  // The moment the title is fully visible, which parts the fade in from the fade out. With a start
  // of 10, a delay of 1 and a fade in of 2 it is 13.
  const double shown =
      start + style.stats_title_load_fade_in_delay + style.stats_title_load_fade_in;
  if (shown > now) {
    fade.start = start;
    fade.duration = style.stats_title_load_fade_in;
    fade.delay = style.stats_title_load_fade_in_delay;
    return fade.fade_in(now).color[3];
  }
  // The delay before fading out counts from the moment of full visibility, not from start.
  fade.start = shown;
  fade.duration = style.stats_title_load_fade_out;
  fade.delay = style.stats_title_load_fade_out_delay;
  return fade.fade_out(now).color[3];
}

// Whole lines are tested before the difference areas, so a point inside both a line and a
// difference counts as the line. Kind 1 is a line with a difference area, kind 0 one without, and
// lines of kind 2 are passed over. The result holds the line's index and whether the difference
// was hit.
std::optional<StatsHover> stats_hover(std::span<const ScoreLineBounds> lines, float x, float y) {
  const auto inside = [x, y](const PixelRect& box) { return box.contains(x, y); };
  for (std::size_t m = 0; m < lines.size(); ++m) {
    if (lines[m].kind != 2 && inside(lines[m].rect)) return StatsHover{m, false};
  }
  for (std::size_t m = 0; m < lines.size(); ++m) {
    if (lines[m].kind == 1 && inside(lines[m].diff)) return StatsHover{m, true};
  }
  return std::nullopt;
}

// A linear ramp from 0 to 1 over k_stats_fade_seconds. With start 10 and delay 0.25 it stays at 0
// up to 10.25.
float stats_fade(double now, double start, double delay) {
  const double t = now - (start + delay);
  if (t <= 0.0) return 0.0F;
  if (t >= k_stats_fade_seconds) return 1.0F;
  return static_cast<float>(t / k_stats_fade_seconds);
}

StatsView::StatsView(draw::GfxContext& graphics)
    : brush_(*graphics.device, hud::stats_fonts(), draw::TextBrushSettings{.cache_side = 512}) {}

void StatsView::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  const compute::State& state = frame.state;
  // Cleared first, so the bounds are set only after a frame that really drew the toggle.
  toggle_bounds_.reset();
  // Whatever hides the world's results (a full screen, the reference, the notices, the ending
  // mails, the credits) hides the statistics with them: none of it shows through.
  if (state.screens_in_front().results_hidden()) {
    // Recorded on this path too; otherwise a click made while the results were hidden would still
    // count as new and could flip the toggle once they return.
    last_click_time_ = state.last_click_time;
    return;
  }
  const cw::Level& level = state.level();
  // Another level's results start with the outliers hidden, whether or not they have any.
  if (level.id.view() != outlier_level_) {
    outlier_level_ = level.id.view();
    show_outliers_ = false;
  }
  // Without a completion there is no start time, so the title gets nullopt and uses the fade for a
  // loaded level.
  if (!level.completed_info) {
    draw_live_stats(frame);
    draw_title(frame, std::nullopt);
    graphics.draw_queued_text(brush_);
    last_click_time_ = state.last_click_time;
    return;
  }
  // Results completed behind the information panel begin their fades when the panel is dismissed.
  const double start =
      stats_fade_start(level.completed_info->completed, state.info_panel->dismissed_at());
  const auto [w, h] = frame.window_size;
  draw::Quad background;
  background.top_color =
      stats_colour(state.style.stats_background, stats_fade(frame.time, start, 0.0));
  // In GL coordinates this rectangle covers the whole window, whatever its size in pixels.
  background.rect = draw::GlRect{-1.0F, 1.0F, 1.0F, -1.0F};
  background.z = k_background_z;
  background.queue(graphics.quad_brush);
  // A level with a requirement shows no scores or graphs, only the title and, half a second later,
  // the retry text.
  if (!level.requirement.has_value()) {
    draw_results(graphics, frame, start);
  } else {
    draw_title(frame, start);
    brush_.queue(hud::retry_text(state, w, h, stats_fade(frame.time, start, 0.5)));
  }
  graphics.draw_queued_text(brush_);
  last_click_time_ = state.last_click_time;
}

void StatsView::draw_live_stats(const FrameContext& frame) {
  const compute::State& state = frame.state;
  const compute::style::Style& style = state.style;
  if (!hud::live_stats_shown(state)) return;
  const auto [w, h] = frame.window_size;
  // Below the scaffold the levels are darker, and so are their scores.
  const StyleColor& colour = state.level().area != 0 ? style.live_stats_underground_color
                                                     : style.live_stats_scaffold_color;
  hud::LiveStatsText live;
  hud::lay_out_live_stats(live, state, w, h, stats_colour(colour, 1.0F), brush_.calculator());
  // Without a rectangle there is nothing measured to draw, and the texts are not touched.
  if (!live.rect) return;
  live.label.texts[0].z = k_text_z;
  live.value.texts[0].z = k_text_z;
  // The gap scales with the text but is at least one pixel, so that small text keeps a visible
  // edge.
  const float o = std::max(live.size * style.live_stats_shadow_gap, 1.0F);
  // The shadow goes all around the text, its drop to the lower right among the rest: the
  // scores stand over the sky's pale moon as much as over the night, and a white stroke keeps a
  // dark edge on every side only so.
  for (const font::TextSection* section : {&live.label, &live.value}) {
    // Each section is copied whole and only moved and recoloured, so the shadow's layout matches
    // the text exactly. Label and value together give sixteen shadow copies.
    for (const auto& [dx, dy] : k_around) {
      font::TextSection shadow = *section;
      shadow.position.x += dx * o;
      shadow.position.y += dy * o;
      shadow.texts[0].colour = stats_colour(style.overlay_shadow, 1.0F);
      shadow.texts[0].z = k_shadow_z;
      brush_.queue(shadow);
    }
  }
  brush_.queue(live.label);
  brush_.queue(live.value);
}

// Returns the title's bounds even when its alpha is zero and nothing is queued, because
// draw_results() places the score lines below them from the first frame on. With results_start the
// title fades in and stays; without it, title_load_fade() brings it in and out again.
std::optional<compute::common::PixelRect> StatsView::draw_title(
    const FrameContext& frame, std::optional<double> results_start) {
  const compute::State& state = frame.state;
  const compute::style::Style& style = state.style;
  const auto [w, h] = frame.window_size;
  const float alpha =
      results_start
          ? stats_fade(frame.time, *results_start, 0.0)
          : title_load_fade(frame.time,
                            stats_fade_start(state.title_time, state.info_panel->dismissed_at()),
                            style);
  const hud::TitleText title = hud::level_title_text(state, w, h, alpha, brush_.calculator());
  if (alpha > 0.0F) {
    const float o = std::max(title.size * style.overlay_shadow_gap, 1.0F);
    font::TextSection shadow = title.section;
    shadow.position.x += o;
    shadow.position.y += o;
    shadow.texts[0].colour = stats_colour(style.stats_title_shadow, alpha);
    shadow.texts[0].z = k_shadow_z;
    brush_.queue(shadow);
    brush_.queue(title.section);
  }
  return title.bounds;
}

// Lays out and queues one line below top, faded with its own delay, and reports its bounds through
// out. The caller takes the next line's top from those bounds, so the lines have to be drawn in
// order.
void StatsView::draw_score_line(const FrameContext& frame, hud::ScoreLineText& line,
                                std::size_t metric, const hud::ResultScores& scores, float top,
                                double start, ScoreLineBounds& out) {
  const auto [w, h] = frame.window_size;
  hud::lay_out_score_line(line, frame.state, w, h, metric, scores, top,
                          stats_fade(frame.time, start, k_line_delays[metric]),
                          brush_.calculator());
  brush_.queue(line.label);
  brush_.queue(line.value);
  // Reset before the check, so a line that could not be measured leaves the default bounds and
  // none from an earlier use.
  out = {};
  if (!line.rect) return;
  out.kind = line.difference_area ? 1 : 0;
  out.rect = {line.rect->left, line.rect->top, line.rect->right, line.rect->bottom};
  if (const auto& d = line.difference_area) out.diff = {d->left, d->top, d->right, d->bottom};
}

void StatsView::draw_results(draw::GfxContext& graphics, const FrameContext& frame, double start) {
  const compute::State& state = frame.state;
  const compute::style::Style& style = state.style;
  const auto [w, h] = frame.window_size;
  const cw::Level& level = state.level();
  const std::optional<compute::common::PixelRect> title = draw_title(frame, start);
  // Everything below hangs from the title's bottom edge, so without its bounds nothing more can be
  // placed.
  if (!title) return;

  const hud::ResultScores scores = hud::result_scores(level);
  const stats::Scores& current = scores.current;
  const stats::Scores& best = scores.best;
  const std::array<std::optional<std::uint64_t>, 3>& previous = scores.previous;
  float top = title->bottom;
  std::array<ScoreLineBounds, 3> lines{};
  for (std::size_t m = 0; m < 3; ++m) {
    draw_score_line(frame, score_lines_[m], m, scores, top, start, lines[m]);
    // The next line and the graphs are placed from this line's bottom, so a line of kind 2 ends
    // the drawing of the results here, tooltip included.
    if (lines[m].kind == 2) return;
    top = lines[m].rect.bottom;
  }

  // Graphs need summaries that have both arrived and hold data. Until then the score lines and the
  // tooltip work without them.
  const auto* received = std::get_if<cw::StatSummaryReceived>(&level.stat_summary);
  if (received != nullptr && received->summaries) {
    const cw::LevelStatSummaries& summaries = *received->summaries;
    const GraphArea area = hud::results_graph_area(state, w, h, top);

    std::optional<stats::Scores> best_scores;
    // Set only when the level has best scores; otherwise the scoreboards are built without them.
    if (level.best_scores) best_scores = best;
    std::optional<std::string_view> persona;
    if (state.player_name) persona = *state.player_name;
    const stats::Scoreboards boards =
        stats::build_scoreboards(summaries.friends, *state.friends, persona, best_scores);
    const std::array<const cw::LevelStatSummary*, 3> histograms{&summaries.tu, &summaries.solution,
                                                                &summaries.run};
    // The filters run first, so that the toggle knows on the first frame whether they removed
    // anything; they recompute only when a histogram changes.
    std::array<const cw::LevelStatSummary*, 3> filtered{};
    for (std::size_t m = 0; m < 3; ++m) {
      filtered[m] = &outliers_[m].filtered(*histograms[m], style.graph_outlier_distance);
    }
    // Runs before the graphs so that a click changes the histograms drawn in this same frame.
    const bool show_outliers = draw_outlier_toggle(frame, area, start);
    const float graph_fade = stats_fade(frame.time, start, k_graph_delay);
    constexpr std::array<std::string_view, 3> k_titles{"Time", "Solution size", "Run size"};
    // The first graph is given its own right edge, which lets its scoreboard take just the width
    // its text needs.
    float anchor = area.graphs[0].right;
    for (std::size_t m = 0; m < 3; ++m) {
      std::optional<float> best_value;
      if (level.best_scores) best_value = static_cast<float>(best[m]);
      const float right =
          draw_graph(graphics, {.metric = m,
                                .summary = show_outliers ? *histograms[m] : *filtered[m],
                                .rows = boards.rows[m],
                                .player = boards.player,
                                .rect = area.graphs[m],
                                .latest = static_cast<float>(current[m]),
                                .best = best_value,
                                .lowest = histograms[m]->lowest,
                                .anchor = anchor,
                                .fade = graph_fade,
                                .window_width = w,
                                .window_height = h,
                                .ui_scale = state.ui_scale,
                                .style = style,
                                .words = {.title = stats_tr(k_titles[m]),
                                          .thousands = stats_tr("k"),
                                          .best = stats_tr("Best")},
                                .font = k_stats_cjk_font,
                                .text_z = k_text_z});
      // The plot edge found for the first graph becomes the anchor of the other two, which lines
      // up their scoreboards; the loop therefore has to start with metric 0.
      if (m == 0) anchor = right;
    }
  }
  // Called after the graphs and outside their condition. Previous scores are passed only when
  // there are best scores to go with them.
  draw_tooltip(graphics, frame, lines, current, best,
               level.best_scores ? previous : std::array<std::optional<std::uint64_t>, 3>{});
}

namespace {

// The pointer in window pixels, y down.
std::pair<float, float> stats_pointer_pixels(const compute::State& state, float width,
                                             float height) {
  // Maps pointer coordinates from -1 to 1 onto the window and turns y over. In a window of 1000 by
  // 800, the pointer (0.5, 0.5) becomes (750, 200).
  return {(state.last_pointer.x + 1.0F) / 2.0F * width,
          height - (state.last_pointer.y + 1.0F) / 2.0F * height};
}

}  // namespace

bool StatsView::draw_outlier_toggle(const FrameContext& frame, const GraphArea& area,
                                    double start) {
  const compute::State& state = frame.state;
  const compute::style::Style& style = state.style;
  // When no filter removed a bucket there is nothing to switch, so no toggle is drawn and the
  // graphs get the filtered histograms. show_outliers_ keeps its value.
  if (std::ranges::none_of(outliers_, &stats::OutlierFilter::removed_buckets)) return false;
  const auto [w, h] = frame.window_size;
  const float q = std::round(std::min(w, h) * state.ui_scale * style.graph_outlier_toggle_size);
  font::TextSection toggle =
      stats_section(std::round(area.right) - 0.25F * q, std::round(area.top),
                    font::HorizontalAlign::Right, font::VerticalAlign::Bottom);
  Rgba colour = stats_colour(style.button_normal, stats_fade(frame.time, start, k_graph_delay));
  toggle.texts.push_back({stats_tr("Show outliers"), {q, q}, k_stats_cjk_font, colour, k_text_z});
  // The bounds come from the "Show outliers" wording whichever text is drawn below, so the area
  // that reacts to the pointer does not change its width when the toggle flips.
  const std::optional<compute::common::PixelRect> bounds = brush_.measure(toggle);
  if (!bounds) return false;
  const auto [x, y] = stats_pointer_pixels(state, w, h);
  const bool hovered =
      x >= bounds->left && x <= bounds->right && y >= bounds->top && y <= bounds->bottom;
  // Only a click newer than the one recorded at the end of the previous draw counts, so one click
  // flips the toggle once. draw() updates last_click_time_ after this has run.
  if (hovered && state.last_click_time > last_click_time_) show_outliers_ = !show_outliers_;
  if (hovered) {
    // The hover factor is applied to red, green and blue only; alpha still carries the fade.
    for (std::size_t i = 0; i < 3; ++i) {
      colour[i] = std::clamp(colour[i] * style.button_hover_factor, 0.0F, 1.0F);
    }
  }
  // Chosen after the click is handled, so the wording already matches the new state in this frame.
  toggle.texts[0].text = stats_tr(show_outliers_ ? "Hide outliers" : "Show outliers");
  toggle.texts[0].colour = colour;
  brush_.queue(toggle);
  toggle_bounds_ = bounds;
  return show_outliers_;
}

void StatsView::draw_tooltip(draw::GfxContext& graphics, const FrameContext& frame,
                             std::span<const ScoreLineBounds> lines, const stats::Scores& current,
                             const stats::Scores& best,
                             const std::array<std::optional<std::uint64_t>, 3>& previous) {
  const compute::State& state = frame.state;
  const compute::style::Style& style = state.style;
  const auto [w, h] = frame.window_size;
  const auto [x, y] = stats_pointer_pixels(state, w, h);
  const std::optional<StatsHover> hover = stats_hover(lines, x, y);
  if (!hover) return;
  const cw::Level& level = state.level();
  std::string text;
  if (!hover->difference) {
    // draw() returns early for a level without completed_info, so it is set whenever this is
    // reached.
    const cw::CompletedStats& sources = *level.completed_info->stats;
    switch (hover->metric) {
      case 0: {
        // The robot is named in the heading only when the completion also has probe entries; the
        // breakdown below it covers the robot's part in both cases.
        text = stats_tr(sources.contains(compute::robo_api::CodeableKind::Probe)
                            ? "Sum of robot function call runtimes & environmental delays"
                            : "Sum of function call runtimes & environmental delays");
        text += stats_time_breakdown(sources, stats_tr("{} ms"));
        break;
      }
      case 1:
        text = stats_tr("Number of distinct evaluated code phrases");
        break;
      default:
        text = stats_tr("Total number of evaluated code phrases");
        break;
    }
  } else {
    if (!level.best_scores) return;
    const std::optional<stats::DifferenceTooltip> tip =
        stats::difference_tooltip(static_cast<stats::Metric>(hover->metric), current[hover->metric],
                                  best[hover->metric], previous[hover->metric]);
    // Some combinations of scores give no tooltip text, and then no box is drawn either.
    if (!tip) return;
    // The translated template is split around its placeholder so that the grouped amount can stand
    // wherever the language puts it.
    const stats::TemplateParts parts = stats::split_template(stats_tr(tip->text));
    text =
        std::string(parts.before) + stats::format_grouped(tip->amount) + std::string(parts.after);
  }

  const bool cjk = uses_cjk_font(state.menus.language);
  // The text size follows the shorter window side, with an extra factor for languages that use the
  // CJK font; the padding is derived from it in turn.
  const float s =
      std::min(w, h) * state.ui_scale * style.tooltip_scale * (cjk ? style.cjk_scale : 1.0F);
  const float pad = std::round(style.tooltip_padding * s);
  const font::FontId font_id = cjk ? k_stats_cjk_font : k_stats_body_font;
  font::TextSection section;
  float box_left = 0.0F;
  float box_right = 0.0F;
  if (!hover->difference) {
    const PixelRect& line = lines[hover->metric].rect;
    // The box is as wide as the three lines together, so it keeps its width while the pointer
    // moves from one line to the next.
    box_left = std::min({lines[0].rect.left, lines[1].rect.left, lines[2].rect.left});
    box_right = std::max({lines[0].rect.right, lines[1].rect.right, lines[2].rect.right});
    section = stats_section(box_left + pad, std::ceil(line.bottom) + pad,
                            font::HorizontalAlign::Left, font::VerticalAlign::Top);
    // The text wraps inside the padding: a box from 100 to 500 with a pad of 10 leaves 380.
    section.bounds = {box_right - box_left - 2.0F * pad, k_stats_unbounded};
  } else {
    const PixelRect& diff = lines[hover->metric].diff;
    box_right = std::floor(diff.right);
    section = stats_section(box_right - pad, std::ceil(diff.bottom) + pad,
                            font::HorizontalAlign::Right, font::VerticalAlign::Top);
    // This text is aligned right and may extend left almost to the window's edge before it wraps,
    // less a pad on each side.
    section.bounds = {box_right - 2.0F * pad, k_stats_unbounded};
  }
  section.texts.push_back({text,
                           {std::round(s), std::round(s)},
                           font_id,
                           stats_colour(style.tooltip_text, 1.0F),
                           k_stats_tooltip_z});
  // The background needs the wrapped text's real height, so the section is measured before either
  // is queued.
  const std::optional<compute::common::PixelRect> bounds = brush_.measure(section);
  if (!bounds) return;
  // A difference tooltip is only as wide as its text, so its left edge is known only after
  // measuring.
  if (hover->difference) box_left = bounds->left - pad;
  draw::Quad quad;
  quad.top_color = stats_colour(style.tooltip_background, 1.0F);
  quad.rect =
      draw::PixelRect{box_left, bounds->top - pad / 2.0F, box_right, bounds->bottom + pad / 2.0F};
  quad.z = k_stats_tooltip_z;
  quad.noise_factor = style.tooltip_background.noise_factor;
  quad.queue(graphics.quad_brush);
  brush_.queue(section);
}

// Queues the boxes in layout order and returns the plot's right edge, which draw_results() uses as
// the anchor for the later graphs. For an empty summary that is the right edge of the graph's
// rectangle.
float StatsView::draw_graph(draw::GfxContext& graphics, const GraphInputs& in) {
  const GraphLayout layout = graph_layout(in, brush_.calculator());
  for (const GraphBox& box : layout.boxes) {
    queue_box(graphics, box.rect, box.top, box.bottom, box.noise, shader_mode(box.shade));
  }
  for (const font::TextSection& section : layout.texts) brush_.queue(section);
  return layout.plot_right;
}

}  // namespace tessarine::views::screens
