// The buttons view's rules. Pure; main thread.
#include "views/hud/button_rules.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessarine::views::hud {
namespace {

using compute::world::StageOutcome;

// A size in device units to whole ten-thousandths, saturating; NaN and negatives give 0.
std::uint64_t ten_thousandths(float size) {
  const double v = std::round(static_cast<double>(size) * 10000.0);
  // Written as a negated test because NaN fails the comparison too and so ends up here.
  if (!(v > 0)) return 0;
  // Must come before the cast: converting a double too large for the integer type is undefined.
  if (v >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

// How a list of stages stands: the last failure, else undecided while any is undecided.
enum class StagesFold : std::uint8_t { success, fell, stopped, undecided };

// An empty list counts as success. Undecided followed by Fell gives fell, Fell followed by
// undecided stays fell, and Fell followed by Stopped gives stopped. A later success changes
// nothing.
StagesFold fold_stages(std::span<const std::optional<StageOutcome>> outcomes) {
  // Fell and Stopped replace the running value; undecided replaces only a success.
  StagesFold running = StagesFold::success;
  for (const auto& outcome : outcomes) {
    if (!outcome) {
      if (running == StagesFold::success) running = StagesFold::undecided;
    } else if (*outcome == StageOutcome::Fell) {
      running = StagesFold::fell;
    } else if (*outcome == StageOutcome::Stopped) {
      running = StagesFold::stopped;
    }
  }
  return running;
}

constexpr float k_caret_period = 0.9F;
constexpr float k_caret_on = 0.45F;

}  // namespace

std::size_t IconScaleKeyHash::operator()(const IconScaleKey& key) const noexcept {
  std::size_t h = std::hash<std::uint64_t>{}(key.width);
  h = h * 31 + key.window_width;
  h = h * 31 + key.window_height;
  return h * 31 + std::hash<std::uint64_t>{}(key.height);
}

// Only sizes enter the key, not positions, so equal buttons in different places share one cached
// scale. The rounding lets sizes that differ by tiny float noise meet in the same entry.
IconScaleKey icon_scale_key(const compute::common::GlRect& rect, std::uint16_t window_width,
                            std::uint16_t window_height) {
  return {ten_thousandths(rect.right - rect.left), window_width, window_height,
          ten_thousandths(rect.top - rect.bottom)};
}

float icon_scale_for(const compute::common::GlRect& rect, const compute::common::PixelRect& bounds,
                     float window_width, float window_height) {
  // The measured pixels are turned into device units, where the window spans 2. A glyph 100 pixels
  // wide in a 1000 pixel window is 0.2 wide, so a button 0.1 wide gives a ratio of 0.5.
  const float sx = (rect.right - rect.left) / ((bounds.right - bounds.left) * 2 / window_width);
  const float sy = (rect.top - rect.bottom) / ((bounds.bottom - bounds.top) * 2 / window_height);
  // The smaller ratio makes the glyph fit both ways. If sx is NaN, sy is taken; if only sy is NaN,
  // the comparison fails and sx stays.
  float s = (std::isnan(sx) || sy < sx) ? sy : sx;
  s *= k_icon_measure_size;
  // Scales below 1 are raised to 1, and a NaN ends up there as well.
  return s > 1 ? s : 1.0F;
}

compute::font::Rgba hover_color(const compute::font::Rgba& color, float factor) {
  return {std::clamp(color[0] * factor, 0.0F, 1.0F), std::clamp(color[1] * factor, 0.0F, 1.0F),
          std::clamp(color[2] * factor, 0.0F, 1.0F), color[3]};
}

StageLight stage_light(std::span<const std::optional<StageOutcome>> outcomes) {
  switch (fold_stages(outcomes)) {
    case StagesFold::success:
      return StageLight::success;
    case StagesFold::fell:
      return StageLight::failed;
    default:
      return StageLight::other;
  }
}

StageButtonLight stage_button_light(std::size_t index,
                                    std::span<const std::optional<StageOutcome>> normal,
                                    std::span<const std::optional<StageOutcome>> dark) {
  // Button indices run through the normal stages first and the dark ones after them. A normal
  // button looks at its own outcome alone, passed as a span of one.
  if (index < normal.size()) {
    const auto& outcome = normal[index];
    return {stage_light({&outcome, 1}), false};
  }
  // Until every normal stage has succeeded, dark buttons show no result, even if dark outcomes
  // exist. After that they all share one light, folded from the whole dark list.
  if (stage_light(normal) != StageLight::success) return {StageLight::other, true};
  // A dark stage that stopped shows red as one that fell: the player must tell a failed dark
  // stage from one not played yet, while the "?" keeps its details hidden.
  switch (fold_stages(dark)) {
    case StagesFold::success:
      return {StageLight::success, false};
    case StagesFold::fell:
    case StagesFold::stopped:
      return {StageLight::failed, false};
    case StagesFold::undecided:
      break;
  }
  return {StageLight::other, true};
}

// Stages lie 30 units apart downwards, and the nearest one wins: -44 rounds to stage 1, -45 to
// stage 2. The result is capped at the last button, and no buttons gives 0.
std::size_t viewed_stage(float camera_y, std::size_t buttons) {
  if (camera_y >= 0 || buttons == 0) return 0;
  const float v = std::round(std::abs(camera_y) / 30.0F);
  return std::min(buttons - 1, static_cast<std::size_t>(std::max(v, 0.0F)));
}

// Top is the larger y in these rects, so the half height is top minus bottom, and the new top is
// the centre plus it.
compute::common::GlRect scaled_about_centre(const compute::common::GlRect& rect, float factor) {
  const float cx = (rect.left + rect.right) / 2;
  const float cy = (rect.top + rect.bottom) / 2;
  const float hw = (rect.right - rect.left) / 2 * factor;
  const float hh = (rect.top - rect.bottom) / 2 * factor;
  return {cx - hw, cy + hh, cx + hw, cy - hh};
}

compute::common::GlRect stage_button_rect(const compute::common::GlRect& rect, bool viewed,
                                          bool hovered) {
  if (viewed) return rect;
  return scaled_about_centre(rect, hovered ? 0.7F : 0.6F);
}

std::vector<IndicatorGlyph> speed_indicator(std::uint8_t index,
                                            const compute::common::GlRect& area) {
  const std::uint8_t level = std::min<std::uint8_t>(index, 5);
  const compute::common::GlRect r = level == 0 ? scaled_about_centre(area, 0.65F) : area;
  const std::size_t count = level == 0 ? 1 : level;
  // Each glyph is half the area wide, h. Up to level 3 they step by h / 2; levels 4 and 5 step by
  // h / 3 and h / 4, so the last glyph still ends at the right edge.
  const float divisor = level <= 3 ? 2.0F : static_cast<float>(level - 1);
  const float h = (r.right - r.left) / 2;
  const float step = h / divisor;
  // One or two glyphs do not fill the area, so the start moves in to centre them: two begin at h /
  // 4 and 3h / 4 and end at 7h / 4 of 2h.
  const float first = count == 1 ? r.left + step : count == 2 ? r.left + step / 2 : r.left;
  std::vector<IndicatorGlyph> glyphs;
  glyphs.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    const float left = first + static_cast<float>(k) * step;
    glyphs.push_back(
        {level == 0 ? icon::pause : icon::speed_step, {left, r.top, left + h, r.bottom}});
  }
  return glyphs;
}

// A pulse overrides Alt and turns the hover brightening off. Otherwise, the pause glyph appears
// only while the run button is active and this step button is not.
StepLook step_look(bool pulse, bool alt, bool active, bool run_active) {
  if (pulse) {
    return {icon::step_over, active ? StepColor::pulse_success : StepColor::pulse_normal, false};
  }
  if (alt && active) return {icon::step_over, StepColor::success, true};
  const std::string_view glyph = (active || !run_active) ? icon::step : icon::pause;
  return {glyph, active ? StepColor::success : StepColor::normal, true};
}

bool enlarged_step_glyph(std::string_view glyph) {
  return glyph == icon::step || glyph == icon::step_over;
}

// The phase counts from the last edit, so the caret is lit right after typing. At 0.5 seconds it
// is dark; at 1.0 the remainder is 0.1 and it is lit again.
bool naming_caret_lit(double since_typing) {
  return std::fmod(since_typing, static_cast<double>(k_caret_period)) <
         static_cast<double>(k_caret_on);
}

}  // namespace tessarine::views::hud
