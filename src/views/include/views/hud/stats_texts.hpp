// The statistics texts laid out for a frame: the level title over the world, the live scores of
// a run, and after a completion the three score lines or the retry message. The statistics screen
// draws them from this layout and the tutorial hints keep clear of what it covers, so both read one
// placement. Text is measured with the compute side's measurer over `stats_fonts`. Pure; main
// thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/state.hpp"
#include "tessarine_compute/stats/score_stats.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "tessarine_compute_font/text_measurer.hpp"
#include "tessarine_compute_font/text_section.hpp"

namespace tessarine::compute::world {
struct Level;
}  // namespace tessarine::compute::world

namespace tessarine::views::hud {

// The statistics screen's fonts. ORDER: the ids below.
[[nodiscard]] compute::font::FontList stats_fonts();
inline constexpr compute::font::FontId k_stats_body_font = 0;
inline constexpr compute::font::FontId k_stats_title_font = 1;
inline constexpr compute::font::FontId k_stats_cjk_font = 2;
inline constexpr compute::font::FontId k_stats_diff_font = 4;
inline constexpr compute::font::FontId k_stats_russian_title_font = 5;

// Whether a text section wraps at its bounds.
enum class Wrap : std::uint8_t { no, yes };

// A section at (x, y) in window pixels with the given alignment, breaking at Unicode
// opportunities, without runs yet.
[[nodiscard]] compute::font::TextSection stats_section(float x, float y,
                                                       compute::font::HorizontalAlign h,
                                                       compute::font::VerticalAlign v,
                                                       Wrap wrap = Wrap::yes);

// The pixel bounds of the section's glyphs, as the text brush measures them: none for a section
// without runs or without a finite place.
[[nodiscard]] std::optional<compute::common::PixelRect> section_bounds(
    compute::font::TextMeasurer& measurer, const compute::font::TextSection& section);

// `text` in the current language.
[[nodiscard]] std::string_view stats_tr(std::string_view text);

// The level title: its section in the title colour at `alpha`, scaled down to the world area's
// width when wider, and its bounds.
struct TitleText {
  compute::font::TextSection section;
  std::optional<compute::common::PixelRect> bounds;
  float size = 0.0F;
};
[[nodiscard]] TitleText level_title_text(const compute::State& state, float width, float height,
                                         float alpha, compute::font::TextMeasurer& measurer);

// A completion's three scores (time, solution size, run size): the latest, the best (the latest
// without best scores) and the previous best; highlighted when the latest differs from the best.
struct ResultScores {
  compute::stats::Scores current{};
  compute::stats::Scores best{};
  std::array<std::optional<std::uint64_t>, 3> previous{};
  bool highlight = false;
};
[[nodiscard]] ResultScores result_scores(const compute::world::Level& level);

// The score lines' labels and value templates, in English.
inline constexpr std::array<std::string_view, 3> k_score_labels{
    "Finished in:", "Solution size:", "Run size:"};
inline constexpr std::array<std::string_view, 3> k_score_templates{"{} ms", "{} phrases",
                                                                   "{} phrases"};

// One score line laid out: the label, right-aligned on the world area's middle, and the value
// with its difference to the best after it. The value's runs borrow the line's own strings, so a
// line is laid out where it stays.
struct ScoreLineText {
  ScoreLineText() = default;
  ScoreLineText(const ScoreLineText&) = delete;
  ScoreLineText& operator=(const ScoreLineText&) = delete;

  std::string digits;
  std::string difference;
  compute::font::TextSection label;
  compute::font::TextSection value;
  std::optional<compute::common::PixelRect> rect;             // label and value; none unmeasured
  std::optional<compute::common::PixelRect> difference_area;  // with a difference: where it lies
};

// Lays out score line `metric` of `scores` from `top` down at `alpha` into `line`.
void lay_out_score_line(ScoreLineText& line, const compute::State& state, float width, float height,
                        std::size_t metric, const ResultScores& scores, float top, float alpha,
                        compute::font::TextMeasurer& measurer);

// The live scores at the world's top left, shown while a run goes and after it until the
// player changes the program: the labels and, one "x" further right, the values, each a section
// that borrows the struct's own strings, so it is laid out where it stays.
struct LiveStatsText {
  LiveStatsText() = default;
  LiveStatsText(const LiveStatsText&) = delete;
  LiveStatsText& operator=(const LiveStatsText&) = delete;

  std::string labels;
  std::string values;
  compute::font::TextSection label;
  compute::font::TextSection value;
  float size = 0.0F;                               // the text size, pixels
  std::optional<compute::common::PixelRect> rect;  // labels and values; none unmeasured
};

// Whether the live scores show in `state`: while a run goes, and after it while the flag holds.
[[nodiscard]] bool live_stats_shown(const compute::State& state);

// Lays the live scores of `state` out into `text`, in `colour`.
void lay_out_live_stats(LiveStatsText& text, const compute::State& state, float width, float height,
                        const compute::font::Rgba& colour, compute::font::TextMeasurer& measurer);

// The retry message under the world's reset button, at `alpha`.
[[nodiscard]] compute::font::TextSection retry_text(const compute::State& state, float width,
                                                    float height, float alpha);

// The three graphs' rectangles below the score lines, from `top` down to `limit` (pixels), in
// the world area right of `world_left`, for a body text size `body` (pixels) and the style's
// graph proportions; rounded to whole pixels.
struct GraphArea {
  std::array<compute::common::PixelRect, 3> graphs{};
  float left = 0.0F;   // before rounding
  float right = 0.0F;  // before rounding
  float top = 0.0F;
};
[[nodiscard]] GraphArea graph_area(float top, float limit, float world_left, float window_width,
                                   float body, float vgap, float max_height_factor,
                                   float aspect_max, float aspect_min);

// The graphs' area of the snapshot's results under score lines that end at `lines_bottom`: down
// to the stage buttons, or to the window's bottom without them.
[[nodiscard]] GraphArea results_graph_area(const compute::State& state, float width, float height,
                                           float lines_bottom);

// Where the score graphs of the snapshot's current level lie as the statistics screen draws
// them; none while it shows no graphs (no results, the retry message, no score summaries, or a
// screen hiding the results).
[[nodiscard]] std::optional<GraphArea> score_graph_area(const compute::State& state, float width,
                                                        float height,
                                                        compute::font::TextMeasurer& measurer);

// What the middle of the world shows: the reset button, in a dark stage the pulsing cog in its
// place while a run goes on or the results show, or nothing.
enum class MiddleIcon : std::uint8_t { none, reset, cog };
[[nodiscard]] MiddleIcon middle_icon(const compute::State& state);

// Where the cog goes in a `width` x `height` window: the reset button's place, unless the
// results' texts or graphs lie there; then the nearest place beside it in the world area that
// keeps clear of them, or beside the stage buttons under the graphs. Device units.
[[nodiscard]] compute::common::GlRect cog_rect(const compute::State& state, float width,
                                               float height, compute::font::TextMeasurer& measurer);

// Where the statistics texts of the snapshot's current level lie: the title, and after a
// completion the score lines or the retry message; nothing behind the title screen.
[[nodiscard]] std::vector<compute::common::PixelRect> stats_text_boxes(
    const compute::State& state, float width, float height, compute::font::TextMeasurer& measurer);

}  // namespace tessarine::views::hud
