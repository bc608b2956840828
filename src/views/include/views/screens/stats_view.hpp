// The statistics screen after a solved level: a darkened screen with the level title, the three
// score lines with their differences to the best, and the three score graphs with the friends'
// scoreboards; or, when the solution misses the level's code requirement, the retry message.
// Drawn every frame, nothing when the current level has no completion. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "draw/gfx_context.hpp"
#include "draw/text_brush.hpp"
#include "tessarine_compute/stats/score_stats.hpp"
#include "tessarine_compute/style/style_color.hpp"
#include "tessarine_compute_common/rgba.hpp"
#include "views/component.hpp"

namespace tessarine::views::screens {

// How long every part of the screen takes to fade in, in seconds.
inline constexpr double k_stats_fade_seconds = 0.333;

// The linear fade-in factor at `now` of a part appearing `delay` seconds after `start`.
[[nodiscard]] float stats_fade(double now, double start, double delay);

// A pixel rectangle: left, top, right, bottom (y down).
using PixelBox = std::array<float, 4>;

// The three graphs' rectangles below the score lines, from `top` down to `limit` (pixels), in
// the world area right of `world_left`, for a body text size `body` (pixels) and the style's
// graph proportions; rounded to whole pixels.
struct GraphArea {
  std::array<PixelBox, 3> graphs{};
  float left = 0.0F;   // before rounding
  float right = 0.0F;  // before rounding
  float top = 0.0F;
};
[[nodiscard]] GraphArea graph_area(float top, float limit, float world_left, float window_width,
                                   float body, float vgap, float max_height_factor,
                                   float aspect_max, float aspect_min);

// What a score line reports of its place, for what is laid out below it.
struct ScoreLineBounds {
  PixelBox rect{};
  std::uint32_t kind = 2;  // 0 no difference, 1 with a difference, 2 nothing measured
  PixelBox diff{};         // with kind 1: the difference's area
};

// The statistics screen.
class StatsView final : public Component {
 public:
  // The text brush over the screen's six fonts.
  explicit StatsView(draw::GfxContext& graphics);

  void update_targets(draw::GfxContext& /*graphics*/) override {}
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;

 private:
  std::optional<compute::font::Rect> draw_title(const FrameContext& frame, double start);
  ScoreLineBounds draw_score_line(const FrameContext& frame, std::string_view label,
                                  std::uint64_t value, std::string_view value_template,
                                  std::uint64_t best, std::optional<std::uint64_t> previous_best,
                                  bool highlight, float top, double start, double delay);
  void draw_results(draw::GfxContext& graphics, const FrameContext& frame, double start);
  float draw_graph(draw::GfxContext& graphics, const FrameContext& frame, std::size_t metric,
                   const compute::world::LevelStatSummary& summary,
                   const std::vector<compute::stats::ScoreboardRow>& rows, std::string_view player,
                   const PixelBox& rect, std::optional<float> latest, std::optional<float> best,
                   std::optional<std::uint32_t> lowest, float anchor, float fade);

  draw::TextBrush brush_;
  std::array<compute::stats::OutlierFilter, 3> outliers_{};
};

}  // namespace tessarine::views::screens
