// The buttons view's rules that need no drawing: the icon scale cache's key and the scale that
// makes the reference glyph fill a rectangle, the hover brightening, the colour and size of the
// stage buttons, the glyphs of the speed indicators and of the step buttons. Pure; main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tessarine_compute/world/level_stage.hpp"
#include "tessarine_compute_common/button.hpp"
#include "tessarine_compute_font/text_section.hpp"

namespace tessarine::views::hud {

// The Font Awesome glyphs of the buttons.
namespace icon {
inline constexpr std::string_view reset = "\uf0e2";
inline constexpr std::string_view cog = "\uf013";
inline constexpr std::string_view exit_level = "\uf08b";
inline constexpr std::string_view ring = "\uf1db";
inline constexpr std::string_view book = "\uf02d";
inline constexpr std::string_view envelope = "\uf0e0";
inline constexpr std::string_view play = "\uf04b";
inline constexpr std::string_view stop = "\uf04d";  // also the reference glyph of every scale
inline constexpr std::string_view step = "\uf051";
inline constexpr std::string_view pause = "\uf04c";
inline constexpr std::string_view step_over = "\uf149";
inline constexpr std::string_view tick = "\uf00c";
inline constexpr std::string_view stage = "\uf111";
inline constexpr std::string_view dark_stage = "\uf059";
inline constexpr std::string_view decrease = "\uf147";
inline constexpr std::string_view increase = "\uf196";
inline constexpr std::string_view speed_step = "\uf0da";
inline constexpr std::string_view branches = "\uf126";
inline constexpr std::string_view bin = "\uf014";
inline constexpr std::string_view builtin_branch = "\uf021";
inline constexpr std::string_view close = "\uf00d";
}  // namespace icon

// The size the reference glyph is measured at, in pixels.
inline constexpr float k_icon_measure_size = 24.0F;

// What identifies one icon scale: the rectangle's size in ten-thousandths of device units and
// the window's size.
struct IconScaleKey {
  std::uint64_t width = 0;
  std::uint16_t window_width = 0;
  std::uint16_t window_height = 0;
  std::uint64_t height = 0;

  friend bool operator==(const IconScaleKey&, const IconScaleKey&) = default;
};

// A hash of icon scale keys.
struct IconScaleKeyHash {
  std::size_t operator()(const IconScaleKey& key) const noexcept;
};

// The key of `rect` in a `window_width` x `window_height` window; negative and NaN sizes give 0.
[[nodiscard]] IconScaleKey icon_scale_key(const compute::common::GlRect& rect,
                                          std::uint16_t window_width, std::uint16_t window_height);

// The pixel scale at which a glyph whose measured `bounds` at k_icon_measure_size fill the
// shorter side of `rect`; never below 1.
[[nodiscard]] float icon_scale_for(const compute::common::GlRect& rect,
                                   const compute::common::PixelRect& bounds, float window_width,
                                   float window_height);

// A colour brightened by `factor` for a hovered button, kept within 0 ... 1; alpha unchanged.
[[nodiscard]] compute::font::Rgba hover_color(const compute::font::Rgba& color, float factor);

// How a list of stages stands for its button: green for success, red for a failure it shows,
// else the plain colour (undecided, or a normal stage that stopped).
enum class StageLight : std::uint8_t { success, failed, other };

// The light of one stage outcome list, in order (none: not decided yet): the last failure, red
// when it fell, else undecided while any is undecided, else success.
[[nodiscard]] StageLight stage_light(
    std::span<const std::optional<compute::world::StageOutcome>> outcomes);

// The light of stage button `index` of a level with the normal stages' and the dark stages'
// outcomes; the dark-stage button (index >= normal count) stays dimmed until every normal
// stage succeeded, and then shows red when a dark stage fell or stopped.
struct StageButtonLight {
  StageLight light = StageLight::other;
  bool dimmed = false;  // the dark-stage button before the normal stages succeeded

  friend bool operator==(const StageButtonLight&, const StageButtonLight&) = default;
};
[[nodiscard]] StageButtonLight stage_button_light(
    std::size_t index, std::span<const std::optional<compute::world::StageOutcome>> normal,
    std::span<const std::optional<compute::world::StageOutcome>> dark);

// The brightness factor of a dimmed dark-stage button.
inline constexpr float k_dark_button_dim = 0.3F;

// The stage the camera looks at: 0 above the world's middle, else one per 30 world units down,
// within the `buttons` stage buttons.
[[nodiscard]] std::size_t viewed_stage(float camera_y, std::size_t buttons);

// The rectangle of a stage button: full size for the viewed stage, else 60 % (70 % hovered).
[[nodiscard]] compute::common::GlRect stage_button_rect(const compute::common::GlRect& rect,
                                                        bool viewed, bool hovered);

// `rect` scaled by `factor` about its centre.
[[nodiscard]] compute::common::GlRect scaled_about_centre(const compute::common::GlRect& rect,
                                                          float factor);

// One glyph of a speed indicator and the rectangle it fills.
struct IndicatorGlyph {
  std::string_view glyph;
  compute::common::GlRect rect;

  friend bool operator==(const IndicatorGlyph&, const IndicatorGlyph&) = default;
};

// The indicator of speed step `index` (0 paused ... 5 fastest) over `area`: one pause glyph at
// 65 % for 0, else `index` carets, each half the area wide, spread across it.
[[nodiscard]] std::vector<IndicatorGlyph> speed_indicator(std::uint8_t index,
                                                          const compute::common::GlRect& area);

// Which glyph and colour a step button shows.
enum class StepColor : std::uint8_t { normal, success, pulse_normal, pulse_success };
struct StepLook {
  std::string_view glyph;
  StepColor color = StepColor::normal;
  bool hover_applies = false;

  friend bool operator==(const StepLook&, const StepLook&) = default;
};

// The step button's look: pulsing step-over while asked to pulse; with Alt held on an active
// button the step-over arrow; else step, or pause while a run goes on unpaused.
[[nodiscard]] StepLook step_look(bool pulse, bool alt, bool active, bool run_active);

// Whether a glyph is drawn larger and nudged left on its button (the step glyphs).
[[nodiscard]] bool enlarged_step_glyph(std::string_view glyph);

// Whether the naming caret of the branch list is lit `since_typing` seconds after the last typed
// character: a 0.9 s period, lit in its first 0.45 s.
[[nodiscard]] bool naming_caret_lit(double since_typing);

}  // namespace tessarine::views::hud
