// The placement of one score graph of the statistics screen. Pure; main thread.
#include "views/screens/stats_graph_layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "views/screens/menu_rules.hpp"

namespace tessarine::views::screens {
namespace {

namespace font = compute::font;
namespace stats = compute::stats;
using compute::style::StyleColor;

// Computes where the boxes and texts of one score graph go and returns them as a GraphLayout,
// without drawing anything. GraphPlanner works through the graph in steps that hand results on
// through its members: the axis label height fixes the plot's bottom, the title fixes its top, and
// the scoreboard takes room from its right. Only then are the axis labels, bars and result lines
// placed, since they need the final plot rectangle. Boxes and texts are appended in the order of
// the steps, and text is measured through the TextMeasurer passed in.
constexpr float k_graph_unbounded = std::numeric_limits<float>::infinity();
// The time axis starts its ticks at a second; the sizes at one phrase.
constexpr float k_time_first_tick = 1000.0F;
constexpr float k_size_first_tick = 1.0F;

// The three style colours of a metric's bars and line.
struct GraphMetricColours {
  // These are references into the Style given to graph_metric_colours(), so a GraphMetricColours
  // must not outlive that style.
  const StyleColor& bar_top;
  const StyleColor& bar_bottom;
  const StyleColor& bar_border;
  const StyleColor& glow;
};

// Metric 0 takes the time colours and 1 the solution colours; any other value falls to the run
// colours.
GraphMetricColours graph_metric_colours(const compute::style::Style& style, std::size_t metric) {
  switch (metric) {
    case 0:
      return {style.graph_time_bar_top, style.graph_time_bar_bottom, style.graph_time_bar_border,
              style.graph_time_line_glow};
    case 1:
      return {style.graph_solution_bar_top, style.graph_solution_bar_bottom,
              style.graph_solution_bar_border, style.graph_solution_line_glow};
    default:
      return {style.graph_run_bar_top, style.graph_run_bar_bottom, style.graph_run_bar_border,
              style.graph_run_line_glow};
  }
}

// What the steps of one graph's layout share.
class GraphPlanner {
 public:
  GraphPlanner(const GraphInputs& in, font::TextMeasurer& measurer)
      : in_(in), style_(in.style), measurer_(measurer) {}

  // The order of the steps matters: place_title() sets plot_top_ and text_limit_, and
  // place_scoreboard() needs plot_bottom_ and may lower out_.plot_right and width_, which the
  // axis, bars and lines then read. The result is moved out of out_, so a planner gives one
  // layout.
  GraphLayout run() {
    const auto [left, top, right, bottom] = in_.rect;
    // Set before the first return, because the caller uses plot_right even when the layout is
    // otherwise empty.
    out_.plot_right = right;
    if (in_.summary.score_counts.empty()) return std::move(out_);
    width_ = right - left;
    label_size_ = scaled(style_.graph_label_size);
    label_colour_ = colour(style_.stats_body_color);
    plot_bottom_ = zero_label_top(left, bottom);
    // The background spans the full width, including the part the scoreboard later covers with its
    // own box.
    box({left, top, right, plot_bottom_}, colour(style_.graph_background_top),
        colour(style_.graph_background_bottom), style_.graph_background_top.noise_factor);
    place_title(left, top);
    place_scoreboard(left, top, right);
    const float min_first_tick = in_.metric == 0 ? k_time_first_tick : k_size_first_tick;
    const std::optional<stats::GraphAxis> axis =
        stats::compute_axis(in_.summary, stats::axis_style(style_, min_first_tick));
    // place_axis_labels() divides by the end and steps by the spacing, so a zero end would give no
    // valid positions and a zero spacing would never finish its loop. The background, title and
    // scoreboard already placed are still returned.
    if (!axis || axis->end == 0 || axis->spacing == 0) return std::move(out_);
    out_.plot = PixelRect{left, plot_top_, out_.plot_right, plot_bottom_};
    place_axis_labels(*axis, left);
    const stats::PlotArea plot{left, width_, plot_top_, plot_bottom_};
    place_bars(*axis, plot, left, min_first_tick);
    place_lines(*axis, plot, top);
    return std::move(out_);
  }

 private:
  // Sizes follow the shorter side of the window: with 1920 by 1080, a ui_scale of 1 and a factor
  // of 0.02, the result is 21.6 rounded to 22.
  [[nodiscard]] float scaled(float factor) const {
    return std::round(std::min(in_.window_width, in_.window_height) * in_.ui_scale * factor);
  }
  [[nodiscard]] compute::common::Rgba colour(const StyleColor& c) const {
    return faded(c, in_.fade);
  }
  void box(const PixelRect& rect, const compute::common::Rgba& top,
           std::optional<compute::common::Rgba> bottom, float noise,
           BoxShade shade = BoxShade::flat) {
    out_.boxes.push_back({rect, top, bottom, noise, shade});
  }
  // Moves generated text into out_.strings and returns a view of the stored string, since the
  // argument itself ends with the call.
  std::string_view keep(std::string text) { return out_.strings.emplace_back(std::move(text)); }
  font::TextRun run(std::string_view text, float size, const compute::common::Rgba& c) const {
    return {text, {size, size}, in_.font, c, in_.text_z};
  }

  // The plot ends above the axis labels, which are as tall as the measured "0".
  float zero_label_top(float left, float bottom) {
    const float g = std::max(std::round(width_ * style_.graph_label_vpad), 0.0F);
    font::TextSection zero =
        stats_section(left, bottom + g, font::HorizontalAlign::Center, font::VerticalAlign::Top);
    // Without bounds the measured height is that of a single unwrapped line.
    zero.bounds = {k_graph_unbounded, k_graph_unbounded};
    zero.texts.push_back(run("0", label_size_, label_colour_));
    if (const std::optional<compute::common::PixelRect> zb = hud::section_bounds(measurer_, zero)) {
      // With bottom at 500, a label 20 high and a gap of 5, the plot ends at 475 and the labels
      // fit into the 25 pixels below it. If the "0" has no bounds, the plot reaches down to bottom
      // instead.
      return bottom - (zb->bottom - zb->top) - g;
    }
    return bottom;
  }

  // The title at the top left; the bars start below it and the best label keeps right of it.
  void place_title(float left, float top) {
    const float p = std::max(std::round(width_ * style_.graph_text_pad), 0.0F);
    const float title_size = scaled(style_.graph_title_size);
    font::TextSection title = stats_section(left + style_.graph_title_hpad_factor * p, top + p,
                                            font::HorizontalAlign::Left, font::VerticalAlign::Top);
    title.texts.push_back(run(in_.words.title, title_size, colour(style_.graph_title)));
    // Fallbacks for a title without bounds: the plot then starts at the title's own position, and
    // the best label is limited by its left edge.
    plot_top_ = title.position.y;
    text_limit_ = title.position.x;
    if (const std::optional<compute::common::PixelRect> tb =
            hud::section_bounds(measurer_, title)) {
      plot_top_ = std::round(tb->bottom + p * style_.graph_title_bar_gap);
      text_limit_ = std::round(tb->right + p * style_.graph_title_text_gap);
    }
    out_.texts.push_back(std::move(title));
  }

  // The friends' scores and names in two columns at the right, on their own background, centred
  // in the room right of the first graph's plot so that the three boards line up.
  void place_scoreboard(float left, float top, float right) {
    if (in_.rows.empty()) return;
    const float q = std::max(std::round(width_ * style_.graph_scoreboard_pad), 0.0F);
    const float size = scaled(style_.graph_scoreboard_scale);
    // The x given here is provisional. Both columns are first measured around the middle of the
    // graph and then moved together by shift, as the final place depends on their combined width.
    font::TextSection score_column = stats_section(
        (left + right) / 2.0F, top + q, font::HorizontalAlign::Right, font::VerticalAlign::Top);
    // The height is limited to the room above the plot's bottom, less the gap at the top.
    score_column.bounds = {k_graph_unbounded, plot_bottom_ - top - q};
    font::TextSection name_column = score_column;
    name_column.layout.horizontal = font::HorizontalAlign::Left;
    for (const stats::ScoreboardRow& row : in_.rows) {
      const compute::common::Rgba c = row.name == in_.player
                                          ? colour(style_.graph_scoreboard_highlight)
                                          : colour(style_.graph_scoreboard_text);
      // Each row adds one line ending in a newline to both columns, which keeps a score level with
      // its name.
      score_column.texts.push_back(run(keep(stats::format_grouped(row.score) + "\n"), size, c));
      name_column.texts.push_back(run(keep(row.name + "\n"), size, c));
    }
    const std::optional<compute::common::PixelRect> sb =
        hud::section_bounds(measurer_, score_column);
    // Nothing has been added to the layout yet, so leaving here or at the next check drops the
    // whole scoreboard and the plot keeps its full width.
    if (!sb) return;
    // The names start one gap to the right of the measured edge of the scores, so they have to be
    // measured after this move.
    name_column.position.x = sb->right + q;
    const std::optional<compute::common::PixelRect> nb =
        hud::section_bounds(measurer_, name_column);
    if (!nb) return;
    const float block = nb->right - sb->left;
    // For the first graph the caller passes the graph's own right edge as anchor, which makes this
    // negative, and the board becomes as wide as its text. Later graphs get the first plot's right
    // edge.
    const float available = right - in_.anchor - 2.0F * q;
    const float m = std::isnan(block) ? available : std::max(available, block);
    // With right 1000, anchor 700, q 10 and a block 200 wide, available and m are 280 and the
    // block's left edge moves to 1000 - 10 - 200 - 40 = 750. It then spans 750 to 950, centred in
    // a board from 700 to 1000. A block wider than available widens the board to the left.
    const float shift = right - q - block - (m - block) / 2.0F - sb->left;
    score_column.position.x += shift;
    name_column.position.x += shift;
    out_.texts.push_back(std::move(score_column));
    out_.texts.push_back(std::move(name_column));
    const PixelRect board{right - m - 2.0F * q, top, right, plot_bottom_};
    box(board, colour(style_.graph_scoreboard_background), std::nullopt,
        style_.graph_scoreboard_background.noise_factor);
    out_.scoreboard = board;
    out_.plot_right = right - m - 2.0F * q;
    // Keeps width_ equal to the plot's remaining width; the axis, bars and lines scale by it.
    width_ = out_.plot_right - left;
  }

  // The ticks' values under the plot, "0" at its left and the axis' end at its right.
  void place_axis_labels(const stats::GraphAxis& axis, float left) {
    const auto end = static_cast<double>(axis.end);
    const float label_y =
        plot_bottom_ + std::max(std::round(width_ * style_.graph_label_vpad), 0.0F);
    const auto label = [&](std::string_view text, float x, font::HorizontalAlign align) {
      font::TextSection section = stats_section(x, label_y, align, font::VerticalAlign::Top);
      section.texts.push_back(run(text, label_size_, label_colour_));
      out_.texts.push_back(std::move(section));
    };
    // The end is left out here because its label is aligned right, not centred, so that it stays
    // inside the plot. With end 10000, width 400 and left 50, the tick for 2000 lands at 0.2 * 400
    // + 50 = 130.
    for (std::uint64_t v = axis.spacing; v < axis.end; v += axis.spacing) {
      label(keep(stats::axis_label(v, axis.thousands, in_.words.thousands)),
            static_cast<float>(std::round(static_cast<double>(v) / end * width_ + left)),
            font::HorizontalAlign::Center);
    }
    label("0", left, font::HorizontalAlign::Left);
    label(keep(stats::axis_label(axis.end, axis.thousands, in_.words.thousands)), out_.plot_right,
          font::HorizontalAlign::Right);
  }

  // Each bar shaded from its bottom colour towards the top colour by its height, with a border
  // on its top, on its right unless the plot ends there, and on its left where it rises above
  // its left neighbour.
  void place_bars(const stats::GraphAxis& axis, const stats::PlotArea& plot, float left,
                  float min_first_tick) {
    const GraphMetricColours colours = graph_metric_colours(style_, in_.metric);
    const StyleColor& bar_top = colours.bar_top;
    const StyleColor& bar_bottom = colours.bar_bottom;
    const StyleColor& bar_border = colours.bar_border;
    const float border =
        std::max(std::round(width_ * style_.graph_bar_border_thickness * in_.ui_scale), 1.0F);
    const float base = std::round(plot_bottom_);
    const float f = in_.fade;
    for (const stats::Bar& bar :
         stats::graph_bars(axis, plot, in_.lowest, min_first_tick, style_.graph_line_popout)) {
      const float k = bar.fraction;
      // A fraction of 0.25 between a top red of 0.8 and a bottom red of 0.4 gives 0.2 + 0.3 = 0.5.
      // The fade goes into the alpha only.
      const compute::common::Rgba top_colour{k * bar_top.red + (1 - k) * bar_bottom.red,
                                             k * bar_top.green + (1 - k) * bar_bottom.green,
                                             k * bar_top.blue + (1 - k) * bar_bottom.blue,
                                             (k * bar_top.alpha + (1 - k) * bar_bottom.alpha) * f};
      box({bar.left, bar.top, bar.right, base}, top_colour, colour(bar_bottom),
          k * bar_top.noise_factor + (1 - k) * bar_bottom.noise_factor);
      const compute::common::Rgba edge = colour(bar_border);
      // The left border runs only along the part above the shared height: a bar 80 high that
      // shares 50 gets it on its upper 30 pixels. It is skipped where it would reach the plot's
      // left edge.
      if (bar.left - border > left && bar.height > bar.shared) {
        box({std::round(bar.left - border), bar.top, bar.left,
             std::round(plot_bottom_ - bar.shared)},
            edge, std::nullopt, bar_border.noise_factor);
      }
      if (bar.right + border < out_.plot_right) {
        box({bar.right, bar.top, std::round(bar.right + border), base}, edge, std::nullopt,
            bar_border.noise_factor);
      }
      box({bar.left, bar.top, bar.right, std::round(plot_bottom_ - bar.height + border)}, edge,
          std::nullopt, bar_border.noise_factor);
      ++out_.bars;
    }
  }

  // The best line with its label above the plot, then the latest result's dashed line unless
  // it would sit on the best line or left of it.
  void place_lines(const stats::GraphAxis& axis, const stats::PlotArea& plot, float top) {
    const float f = in_.fade;
    // Unit of all the line's measures, at least one pixel. At t = 2 the line is 4 pixels wide, its
    // glow 12, and x_limit lies 16 pixels left of the plot's right edge.
    const float t =
        std::max(std::round(style_.graph_line_thickness * width_ * in_.ui_scale * 0.25F), 1.0F);
    const float x_limit = out_.plot_right - 8.0F * t;
    const float base = std::round(plot_bottom_);
    const StyleColor& glow = graph_metric_colours(style_, in_.metric).glow;
    compute::common::Rgba glow_colour = faded(glow, 1.0F);
    // The glow's alpha also carries the line's own alpha, so a more transparent line gets a weaker
    // glow. The fade is applied here once, which is why faded() above is given 1.
    glow_colour[3] = glow.alpha * style_.graph_line.alpha * f;
    const compute::common::Rgba line_colour = colour(style_.graph_line);
    if (in_.best) {
      const float xb = stats::result_x(*in_.best, axis.end, plot, x_limit);
      out_.best_x = xb;
      // The glow is added before the line so that the line comes later in the box order. Its noise
      // argument carries 2 * t instead of a noise factor from the style.
      box({std::round(xb - 3 * t), std::round(plot_top_ - t), std::round(xb + 3 * t), base},
          glow_colour, std::nullopt, 2 * t, BoxShade::glow_open_bottom);
      box({std::round(xb - t), std::round(plot_top_ + t), std::round(xb + t), base}, line_colour,
          std::nullopt, style_.graph_line.noise_factor);
      place_best_label(axis, xb, top);
    }
    if (!in_.latest) return;
    const float xl = stats::result_x(*in_.latest, axis.end, plot, x_limit);
    // With the best line at 100 and t = 2, the latest line has to be beyond 104. Written as a
    // negated comparison, this also skips a position that is NaN. Without a best line there is
    // nothing to compare with and the line is placed.
    if (out_.best_x && !(xl > *out_.best_x + 2.0F * t)) return;
    out_.latest_x = xl;
    const std::vector<stats::Dash> dashes = stats::latest_line_dashes(
        style_.graph_latest_line_sections, style_.graph_latest_line_section_fill, plot_top_,
        plot_bottom_ - plot_top_);
    for (std::size_t i = 0; i < dashes.size(); ++i) {
      // The last dash ends without the margin of t and with a glow open at the bottom, like the
      // best line; the other dashes have a closed glow that reaches t past them.
      const bool last = i + 1 == dashes.size();
      const stats::Dash& dash = dashes[i];
      box({std::round(xl - 3 * t), std::round(dash.top - t), std::round(xl + 3 * t),
           last ? std::round(dash.bottom) : std::round(dash.bottom + t)},
          glow_colour, std::nullopt, 2 * t, last ? BoxShade::glow_open_bottom : BoxShade::glow);
      box({std::round(xl - t), std::round(dash.top + t), std::round(xl + t),
           last ? std::round(dash.bottom) : std::round(dash.bottom - t)},
          line_colour, std::nullopt, style_.graph_line.noise_factor);
    }
  }

  // "Best" and the value over the best line, kept right of the title and inside the plot, and
  // lowered into the room above the bars when there is some.
  void place_best_label(const stats::GraphAxis& axis, float xb, float top) {
    const std::string_view text =
        keep(std::string(in_.words.best) + " " +
             stats::best_label_value(*in_.best, axis.thousands, in_.words.thousands));
    const float size = scaled(style_.graph_best_text_size);
    font::TextSection label =
        stats_section(std::round(xb), top, font::HorizontalAlign::Center, font::VerticalAlign::Top);
    label.texts.push_back(run(text, size, colour(style_.graph_best)));
    // Measured centred on the line at the graph's top; the corrections below are offsets from
    // these bounds.
    const std::optional<compute::common::PixelRect> lb = hud::section_bounds(measurer_, label);
    if (!lb) return;
    const float pad = std::max(std::round(width_ * style_.graph_text_pad), 0.0F);
    const float plot_right = out_.plot_right;
    float dx = 0.0F;
    if (lb->left < text_limit_) dx = text_limit_ - lb->left;
    // Applied after the title's limit, so the right edge wins when both cannot be met. With
    // text_limit_ 120, a right limit of 300 and a label from 100 to 290, dx becomes 20, the right
    // edge would be 310, and dx drops to 10.
    if (lb->right + dx > plot_right - 2.0F * pad) dx -= lb->right + dx - (plot_right - 2.0F * pad);
    float dy = 0.0F;
    if (lb->bottom < plot_top_) {
      const float e = (plot_top_ - lb->bottom) / 2.0F;
      // The label is centred in the free room if that moves it by more than one and a half pads:
      // 20 free pixels give e = 10, which is used with a pad of 5. With less room it moves by one
      // pad.
      dy = e > 1.5F * pad ? e : pad;
    }
    label.position.x += dx;
    label.position.y += dy;
    out_.texts.push_back(std::move(label));
  }

  const GraphInputs& in_;
  const compute::style::Style& style_;
  font::TextMeasurer& measurer_;
  GraphLayout out_;
  float width_ = 0.0F;
  float label_size_ = 0.0F;
  compute::common::Rgba label_colour_{};
  float plot_top_ = 0.0F;
  float plot_bottom_ = 0.0F;
  float text_limit_ = 0.0F;
};

}  // namespace

// The planner keeps references to in and measurer and lives only for this expression, so both need
// to last just for the call.
GraphLayout graph_layout(const GraphInputs& in, font::TextMeasurer& measurer) {
  return GraphPlanner(in, measurer).run();
}

}  // namespace tessarine::views::screens
