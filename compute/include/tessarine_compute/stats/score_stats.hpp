// The statistics screen's numbers, apart from drawing: grouped number texts, the score graph's
// axis, buckets, result lines and outlier removal, the score lines' differences, the friends'
// scoreboards and the time breakdown. Pure functions over plain values; the render thread calls
// them every frame (the outlier filter keeps its last result between frames).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/style/style.hpp"
#include "tessarine_compute/world/score_summary.hpp"

namespace tessarine::compute::stats {

// Decimal digits with a thin space (U+2009) before every group of three from the right, from
// four digits on: 1234567 gives "1 234 567".
[[nodiscard]] std::string format_grouped(std::uint64_t n);

// The style values the axis depends on.
struct AxisStyle {
  float average_max_left = 0.6F;       // the mean lies at most this far along the axis
  float min_step_proportion = 0.033F;  // buckets at least this fraction of the axis wide
  float min_first_tick = 1.0F;         // 1000 for the time graph: finer first buckets and ticks
};

// The axis values of a style record for a graph whose finer first buckets are at least
// `min_first_tick` wide (1000 for the time graph, 1 for the others).
[[nodiscard]] AxisStyle axis_style(const style::Style& style, float min_first_tick);

// A graph's horizontal range, buckets and label spacing.
struct GraphAxis {
  world::LevelStatSummary histogram;  // the buckets drawn (regrouped when they were too fine)
  std::uint32_t bucket_width = 0;     // the histogram's step
  std::uint64_t end = 0;              // the axis' right end, a multiple of `spacing`
  std::uint64_t spacing = 0;          // between two labels
  bool single_bucket = false;         // the whole axis is one bucket with finer first ticks
  bool thousands = false;             // labels of 1000 and above are written in thousands

  friend bool operator==(const GraphAxis&, const GraphAxis&) = default;
};

// The axis of a histogram; none for an empty one or one whose bucket width is 0, which has no
// axis to divide.
[[nodiscard]] std::optional<GraphAxis> compute_axis(const world::LevelStatSummary& summary,
                                                    const AxisStyle& style);

// The label of axis value `v`: plain decimal below 1000 or outside thousands mode, else
// thousands followed by `suffix`, with one decimal digit when not whole.
[[nodiscard]] std::string axis_label(std::uint64_t v, bool thousands, std::string_view suffix);

// The number after "Best": one decimal digit, a trailing ".0" dropped; in thousands mode the
// value in thousands followed by `suffix`.
[[nodiscard]] std::string best_label_value(float best, bool thousands, std::string_view suffix);

// One bar of a graph, in window pixels.
struct Bar {
  float left = 0.0F;
  float right = 0.0F;
  float top = 0.0F;
  float height = 0.0F;    // unrounded bar height
  float fraction = 0.0F;  // count over the highest count
  float shared = 0.0F;    // height shared with the bar before, which has the left border
  friend bool operator==(const Bar&, const Bar&) = default;
};

// Where the plot lies in window pixels.
struct PlotArea {
  float left = 0.0F;
  float width = 0.0F;   // W
  float top = 0.0F;     // P
  float bottom = 0.0F;  // B
};

// The bars of `axis` over `plot`, the highest one (1 - popout) of the plot tall; none when
// every count is 0. `lowest` moves the first bar's left edge to the lowest score.
[[nodiscard]] std::vector<Bar> graph_bars(const GraphAxis& axis, const PlotArea& plot,
                                          std::optional<std::uint32_t> lowest, float min_first_tick,
                                          float popout);

// The x of result value `r`, at most `limit` (the plot's right edge less eight line widths);
// NaN gives `limit`.
[[nodiscard]] float result_x(float r, std::uint64_t end, const PlotArea& plot, float limit);

// One dash of the latest-result line, top and bottom in window pixels.
struct Dash {
  float top = 0.0F;
  float bottom = 0.0F;
  friend bool operator==(const Dash&, const Dash&) = default;
};

// The dashes of the latest-result line from the plot top down `height` pixels: `sections`
// (rounded, at most 255) dashes filling `fill` of the height, the last touching the axis; one
// plain line for a single section, none for 0.
[[nodiscard]] std::vector<Dash> latest_line_dashes(float sections, float fill, float top,
                                                   float height);

// A metric's histogram without its outliers, recomputed only when its input changes.
class OutlierFilter {
 public:
  // `summary` without the buckets beyond `distance` standard deviations above the mean, or the
  // whole summary when that would keep nothing.
  const world::LevelStatSummary& filtered(const world::LevelStatSummary& summary, float distance);

  // Whether a result is held, and whether it has fewer buckets than its input.
  [[nodiscard]] bool has_result() const { return result_.has_value(); }
  [[nodiscard]] bool removed_buckets() const;
  // How many times the result was computed, for the cache's tests.
  [[nodiscard]] std::uint64_t computations() const { return computations_; }

 private:
  world::LevelStatSummary input_{};
  float distance_ = 0.0F;
  std::optional<world::LevelStatSummary> result_{};
  std::uint64_t computations_ = 0;
};

// The three scores, in the order the screen shows them.
enum class Metric : std::uint8_t { Time, Solution, Run };

// The signed difference a score line shows after its value.
struct ScoreDifference {
  bool worse = false;  // above the best: "+"; else below the previous best: "-"
  std::uint64_t amount = 0;
  friend bool operator==(const ScoreDifference&, const ScoreDifference&) = default;
};

// The difference of `value` to `best` when above it, else to `previous_best` when below that.
[[nodiscard]] std::optional<ScoreDifference> score_difference(
    std::uint64_t value, std::uint64_t best, std::optional<std::uint64_t> previous_best);

// The difference's text: a blank, "+" or "-", the grouped amount.
[[nodiscard]] std::string difference_text(const ScoreDifference& difference);

// A value template cut at its first "{}": the text before and the text after it (up to a second
// "{}"); a template without one is all `before`.
struct TemplateParts {
  std::string_view before;
  std::string_view after;
  friend bool operator==(const TemplateParts&, const TemplateParts&) = default;
};
[[nodiscard]] TemplateParts split_template(std::string_view text);

// Whether a score line's number takes the best colour.
[[nodiscard]] constexpr bool shows_best_colour(bool highlight, std::uint64_t value,
                                               std::uint64_t best) {
  return highlight && value <= best;
}

// The tooltip of a score line's difference: the English text with "{}" and the amount.
struct DifferenceTooltip {
  std::string_view text;
  std::uint64_t amount = 0;
  friend bool operator==(const DifferenceTooltip&, const DifferenceTooltip&) = default;
};
[[nodiscard]] std::optional<DifferenceTooltip> difference_tooltip(
    Metric metric, std::uint64_t current, std::uint64_t best,
    std::optional<std::uint64_t> previous_best);

// A name cut after its 15th character (never inside one).
[[nodiscard]] std::string_view truncate_name(std::string_view name);

// One row of a friends' scoreboard.
struct ScoreboardRow {
  std::string name;
  std::uint64_t score = 0;
  friend bool operator==(const ScoreboardRow&, const ScoreboardRow&) = default;
};

// The player's best scores, per metric.
using Scores = std::array<std::uint64_t, 3>;

// The three scoreboards (time, solution size, run size) and the player's cut name.
struct Scoreboards {
  std::array<std::vector<ScoreboardRow>, 3> rows{};
  std::string player;
};

// The scoreboards of the friends in `friends` (in that order, a friend without a known name
// left out) and the player, sorted by score; on equal scores the player's row comes first,
// unless a friend's cut name equals the player's. Empty without a persona, friends or best.
[[nodiscard]] Scoreboards build_scoreboards(std::span<const world::FriendScore> friends,
                                            const std::map<std::string, std::string>& names,
                                            std::optional<std::string_view> persona,
                                            std::optional<Scores> best);

// One entry of a run's call statistics: a signature text, its accumulated time, and the call
// count when the text names a game function that has one.
struct CallTime {
  std::string_view signature;
  std::uint64_t time = 0;
  std::optional<std::uint32_t> count{};
};

// The time tooltip's breakdown: entries grouped by the text before their first "(", summed,
// sorted by time; per group a line break, the name, " × " and the count when it has one, ": ",
// then `ms_template` (the translated "{} ms") with the time in plain digits.
[[nodiscard]] std::string time_breakdown(std::span<const CallTime> entries,
                                         std::string_view ms_template);

}  // namespace tessarine::compute::stats
