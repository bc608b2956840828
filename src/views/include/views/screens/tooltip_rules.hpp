// The tooltips' rules that need no drawing: the thirty kinds with their labels and shortcuts,
// which kind applies to the snapshot's hover records, the wait and the fades, the one current
// tooltip and those fading out, and where a tooltip goes around the pointer. Pure; main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tessarine_compute/state.hpp"
#include "tessarine_compute_common/button.hpp"
#include "tessarine_compute_font/text_section.hpp"

namespace tessarine::views::screens {

// The number of tooltip kinds, searched in kind order.
inline constexpr std::size_t k_tooltip_kinds = 30;
// How long the pointer rests before a tooltip fades in, and the two fades, in seconds.
inline constexpr double k_tooltip_wait_seconds = 0.75;
inline constexpr double k_tooltip_fade_in_seconds = 0.1;
inline constexpr double k_tooltip_fade_out_seconds = 0.3;
// The menu button's kind, the only one shown over an open menu.
inline constexpr std::uint8_t k_menu_tooltip = 6;

// What a tooltip says: its English label (none for the stage buttons) and its shortcut.
struct TooltipText {
  std::string_view label;
  std::string_view shortcut;
};

// The texts of a kind; a kind out of range has none.
[[nodiscard]] TooltipText tooltip_text(std::uint8_t kind);

// Since when and where the pointer rests on a tooltip's button, and the button's rectangle.
struct TooltipHover {
  double since = 0.0;
  float x = 0.0F;  // device units
  float y = 0.0F;
  compute::common::GlRect button{};

  friend bool operator==(const TooltipHover&, const TooltipHover&) = default;
};

using compute::common::Button;

// The hover records and conditions the kinds are decided from. A record the snapshot does not
// carry is null and never applies.
struct TooltipSources {
  compute::ScreensInFront front;     // the screens in front of the world
  double last_wheel_time = -1e300;   // the latest pointer-wheel event the world took
  double last_button_time = -1e300;  // the latest pointer-button event the world took
  bool alt_held = false;
  bool show_rate_switch = false;  // the execution-rate switch is shown
  bool has_outcome = false;       // the world screen gives the level an outcome
  bool rate_above_zero = false;   // the execution rate is not paused
  bool step_pulse = false;        // the step button pulses for the stepping unit
  std::size_t normal_stages = 0;  // of the current level
  const Button* reference = nullptr;
  const Button* archive = nullptr;
  const Button* speed_up = nullptr;
  const Button* speed_down = nullptr;
  const Button* rate_up = nullptr;
  const Button* rate_down = nullptr;
  const Button* menu = nullptr;
  const Button* exit_level = nullptr;
  std::span<const Button> stage_buttons;
  const Button* run = nullptr;
  const Button* step = nullptr;
  const Button* second_step = nullptr;
  const Button* stopped_reset = nullptr;  // `hidden` while it is not offered
  std::array<const Button*, 3> slot_delete{};
  std::array<const Button*, 3> slot_confirm{};
  const Button* branch_main = nullptr;
  const Button* branch_delete_name = nullptr;  // `hidden` while not offered
  const Button* inbox = nullptr;
};

// The sources of a snapshot.
[[nodiscard]] TooltipSources tooltip_sources(const compute::State& state);

// The hover of `kind` when it applies: since the latest of the hover's start, the last wheel
// and the last button event; where the hover began.
[[nodiscard]] std::optional<TooltipHover> tooltip_hover(std::uint8_t kind,
                                                        const TooltipSources& sources);

// 0 until `t0`, rising quadratically to 1 over 0.1 s.
[[nodiscard]] float tooltip_fade_in(double now, double t0);
// 1 until `t1`, falling to 0 over 0.3 s (one minus a quadratic ease-out).
[[nodiscard]] float tooltip_fade_out(double now, double t1);

// One tooltip to draw this frame.
struct ShownTooltip {
  std::uint8_t kind = 0;
  float x = 0.0F;  // the anchor, device units
  float y = 0.0F;
  float alpha = 0.0F;
  compute::common::GlRect button{};  // what it explains

  friend bool operator==(const ShownTooltip&, const ShownTooltip&) = default;
};

// The current tooltip and the ones fading out, updated once a frame.
class TooltipTracker {
 public:
  // The hover of a kind this frame.
  using Query = std::function<std::optional<TooltipHover>(std::uint8_t kind)>;

  // Advances to `now` and gives what to draw, current last; the span lives until the next call.
  std::span<const ShownTooltip> update(double now, double last_wheel_time, double last_button_time,
                                       const Query& query);

 private:
  struct Current {
    std::uint8_t kind = 0;
    TooltipHover hover;
  };
  struct Fading {
    std::uint8_t kind = 0;
    TooltipHover hover;
    double hidden_at = 0.0;
  };
  std::optional<Current> current_;
  std::vector<Fading> fading_;
  std::vector<ShownTooltip> shown_;  // kept between frames
};

// Where a tooltip's text goes: `distance` pixels from the pointer towards the window's middle.
struct TooltipPlacement {
  compute::font::Point position;
  compute::font::HorizontalAlign horizontal = compute::font::HorizontalAlign::Left;
  compute::font::VerticalAlign vertical = compute::font::VerticalAlign::Top;

  friend bool operator==(const TooltipPlacement&, const TooltipPlacement&) = default;
};
[[nodiscard]] TooltipPlacement tooltip_placement(float x, float y, float width, float height,
                                                 float distance);

// The box a tooltip takes when placed so; none when it shows nothing.
using TooltipBox =
    std::function<std::optional<compute::common::PixelRect>(const TooltipPlacement&)>;

// How far a tooltip that keeps clear of the text on screen may go from its button, in units of
// its own height: farther it no longer stands beside the button.
inline constexpr float k_tooltip_reach = 3.0F;

// Whether `box` reads as the label of `own` among the `others` (window pixels): none of them
// lies nearer to it than `own` does, by the gap between the rectangles and, where gaps are
// equal (a box along a row of buttons), by how far their middles lie from the box: a box along
// a row reads as the label of the buttons it runs past the middles of.
[[nodiscard]] bool reads_as_label_of(const compute::common::PixelRect& box,
                                     const compute::common::PixelRect& own,
                                     std::span<const compute::common::PixelRect> others);

// What a tooltip is placed among: the text the player reads and the guidance on screen, and the
// controls other than its own button, all in window pixels.
struct TooltipSurroundings {
  std::span<const compute::common::PixelRect> text;
  std::span<const compute::common::PixelRect> controls;
};

// Where a tooltip goes: towards the window's middle as `tooltip_placement` puts it when its box
// there reads as the label of its `button` (window pixels) and covers nothing, the button included;
// otherwise the best place beside the button among: on the pointer's other side, right or left
// of the button, above or below it (from the pointer, centred on it or along either of its
// edges), or moved on from one of those past what it covers by at most `k_tooltip_reach` of its
// height, each moved into the window where it runs past an edge. The best reads as its button's
// label before all, then hides least of the button itself, then covers least text, then least
// of the other controls, then lies nearest the button. Where none of those places reads as the
// label and covers nothing, the nearest place within the reach that does, at least `distance`
// from the button, if there is one.
[[nodiscard]] TooltipPlacement tooltip_placement_clear(float x, float y, float width, float height,
                                                       float distance,
                                                       const compute::common::PixelRect& button,
                                                       const TooltipBox& box,
                                                       const TooltipSurroundings& around);

}  // namespace tessarine::views::screens
