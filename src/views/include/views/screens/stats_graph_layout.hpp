// Where one score graph of the statistics screen puts its boxes and texts: the background, the
// title, the friends' scoreboard, the axis labels, the bars with their borders, the best line with
// its label and the latest result's dashed line. Plain values from the histogram, the style and a
// text measurer, so every rule is checked without a GPU; the view only queues what this returns.
// Main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/stats/score_stats.hpp"
#include "tessarine_compute/style/style.hpp"
#include "tessarine_compute/world/score_summary.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_compute_common/rgba.hpp"
#include "tessarine_compute_font/text_measurer.hpp"
#include "tessarine_compute_font/text_section.hpp"
#include "views/hud/stats_texts.hpp"

namespace tessarine::views::screens {

using compute::common::PixelRect;

using hud::stats_section;
using hud::Wrap;

// How a graph box is shaded: flat, or as a line's soft glow, open at the bottom or closed.
enum class BoxShade : std::uint8_t { flat, glow, glow_open_bottom };

// One filled box of a graph, its colour from top to bottom (flat without a bottom colour).
struct GraphBox {
  PixelRect rect{};
  compute::common::Rgba top{};
  std::optional<compute::common::Rgba> bottom{};
  float noise = 0.0F;
  BoxShade shade = BoxShade::flat;

  friend bool operator==(const GraphBox&, const GraphBox&) = default;
};

// The graph's words in the player's language: its title, the thousands suffix of the axis and
// the best line's label.
struct GraphWords {
  std::string_view title{};
  std::string_view thousands{};
  std::string_view best{};
};

// What one graph is laid out from.
struct GraphInputs {
  std::size_t metric = 0;  // 0 time, 1 solution size, 2 run size
  const compute::world::LevelStatSummary& summary;
  std::span<const compute::stats::ScoreboardRow> rows{};  // the friends' scoreboard, best first
  std::string_view player{};                              // whose row is highlighted
  PixelRect rect{};
  std::optional<float> latest{};  // the solution's score
  std::optional<float> best{};    // the player's best, when there is one
  std::optional<std::uint32_t> lowest{};
  float anchor = 0.0F;  // the first graph's plot right edge, which scoreboards centre against
  float fade = 1.0F;
  float window_width = 0.0F;
  float window_height = 0.0F;
  float ui_scale = 1.0F;
  const compute::style::Style& style;
  GraphWords words{};
  compute::font::FontId font = 0;  // of every text of the graph
  float text_z = 0.0F;
};

// One graph's boxes and texts, in the order they are queued; the texts borrow from `strings`, which
// is why a layout moves but never copies.
struct GraphLayout {
  GraphLayout() = default;
  GraphLayout(GraphLayout&&) = default;
  GraphLayout& operator=(GraphLayout&&) = default;
  GraphLayout(const GraphLayout&) = delete;
  GraphLayout& operator=(const GraphLayout&) = delete;
  ~GraphLayout() = default;

  std::vector<GraphBox> boxes;
  std::vector<compute::font::TextSection> texts;
  float plot_right = 0.0F;              // where the plot ends, left of any scoreboard
  std::optional<PixelRect> plot;        // left, top, right, bottom of the bars' area
  std::optional<PixelRect> scoreboard;  // the scoreboard's background
  std::size_t bars = 0;                 // how many bars were laid out
  std::optional<float> best_x;          // the centre of the best line
  std::optional<float> latest_x;        // the centre of the latest line, when it shows
  std::deque<std::string> strings;      // a deque keeps its strings in place as it grows
};

// The graph of `in`, its texts measured with `measurer`. An empty histogram lays out nothing; a
// histogram without an axis lays out only the background, the title and the scoreboard.
[[nodiscard]] GraphLayout graph_layout(const GraphInputs& in,
                                       compute::font::TextMeasurer& measurer);

}  // namespace tessarine::views::screens
