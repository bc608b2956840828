// The statistics screen. While the player works on a level: the scores of the runs at the top
// left of the world area and the level title fading in and out as the level is entered. After a
// solved level: a darkened screen with the level title, the three score lines with their
// differences to the best, the three score graphs with the friends' scoreboards, the outlier
// toggle and the lines' tooltips; or, when the solution misses the level's code requirement, the
// retry message. Drawn every frame, nothing over the title screen. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "draw/gfx_context.hpp"
#include "draw/text_brush.hpp"
#include "tessarine_compute/stats/score_stats.hpp"
#include "tessarine_compute/style/style_color.hpp"
#include "tessarine_compute_common/rgba.hpp"
#include "views/component.hpp"
#include "views/hud/stats_texts.hpp"
#include "views/screens/stats_graph_layout.hpp"

namespace tessarine::views::screens {

// How long every part of the screen takes to fade in, in seconds.
inline constexpr double k_stats_fade_seconds = 0.333;

// The linear fade-in factor at `now` of a part appearing `delay` seconds after `start`.
[[nodiscard]] float stats_fade(double now, double start, double delay);

// When the results start to fade in: the later of the completion and the information panel's
// reveal, a NaN on either side ignored.
[[nodiscard]] double stats_fade_start(double completed, double reveal_from);

// The level title's load fade in the live face at `now`, from the later of the level's entry and
// the panel's reveal (`start`): in after its delay, then out again, cubic at both ends; a factor
// of the title colour's alpha.
[[nodiscard]] float title_load_fade(double now, double start, const compute::style::Style& style);

// The score graphs' area, shared with what keeps clear of the graphs.
using hud::graph_area;
using hud::GraphArea;

// What a score line reports of its place, for what is laid out below it.
struct ScoreLineBounds {
  PixelRect rect{};
  std::uint32_t kind = 2;  // 0 no difference, 1 with a difference, 2 nothing measured
  PixelRect diff{};        // with kind 1: the difference's area
};

// What the pointer rests on: one of the three score lines, or one of their differences.
struct StatsHover {
  std::size_t metric = 0;  // 0 time, 1 solution size, 2 run size
  bool difference = false;
  friend bool operator==(const StatsHover&, const StatsHover&) = default;
};

// The first area under window pixel (x, y), edges included: the lines' rectangles in order,
// then the differences of the lines that show one.
[[nodiscard]] std::optional<StatsHover> stats_hover(std::span<const ScoreLineBounds> lines, float x,
                                                    float y);

// The statistics screen.
class StatsView final : public Component {
 public:
  // The text brush over the screen's six fonts.
  explicit StatsView(draw::GfxContext& graphics);

  void update_targets(draw::GfxContext& /*graphics*/) override {}
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;

  // The outlier toggle as the last frame left it: its pixel bounds (none when it was not drawn)
  // and whether the graphs show the outliers.
  [[nodiscard]] const std::optional<compute::common::PixelRect>& toggle_bounds() const {
    return toggle_bounds_;
  }
  [[nodiscard]] bool showing_outliers() const { return show_outliers_; }

 private:
  void draw_live_stats(const FrameContext& frame);
  // The title in the results (with their fade start) or in the live face (without).
  std::optional<compute::common::PixelRect> draw_title(const FrameContext& frame,
                                                       std::optional<double> results_start);
  // The outlier toggle over the first graph; whether outliers are shown.
  bool draw_outlier_toggle(const FrameContext& frame, const GraphArea& area, double start);
  void draw_tooltip(draw::GfxContext& graphics, const FrameContext& frame,
                    std::span<const ScoreLineBounds> lines, const compute::stats::Scores& current,
                    const compute::stats::Scores& best,
                    const std::array<std::optional<std::uint64_t>, 3>& previous);
  // Score line `metric`, laid out into `line` and queued; what it covers into `out`.
  void draw_score_line(const FrameContext& frame, hud::ScoreLineText& line, std::size_t metric,
                       const hud::ResultScores& scores, float top, double start,
                       ScoreLineBounds& out);
  void draw_results(draw::GfxContext& graphics, const FrameContext& frame, double start);
  // One graph, laid out then queued; where its plot ends, left of its scoreboard.
  float draw_graph(draw::GfxContext& graphics, const GraphInputs& in);

  draw::TextBrush brush_;
  std::array<compute::stats::OutlierFilter, 3> outliers_{};
  double last_click_time_ = -100.0;     // the snapshot's last click time a frame ago
  std::string outlier_level_ = "24ee";  // the level the outlier toggle belongs to
  bool show_outliers_ = false;
  std::optional<compute::common::PixelRect> toggle_bounds_;
  std::array<hud::ScoreLineText, 3> score_lines_;  // the frame's lines, whose texts they own
};

}  // namespace tessarine::views::screens
