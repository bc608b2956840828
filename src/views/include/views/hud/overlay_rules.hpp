// The tutorial overlays' rules that need no drawing: fades and delays, the list of overlays that
// are fading out, where each message primitive puts its arrow and its text, the done marks of
// the "add the lines" overlay and the choice of the coding hint's text. Pure; main thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/progress/overlay.hpp"

namespace tessarine::views::hud {

// The kinds of tutorial overlay.
using TutorialOverlay = compute::progress::Overlay;

// How long an overlay takes to fade in or out, in seconds.
inline constexpr double k_overlay_fade_seconds = 0.666;
// How long the "add the lines" overlay waits before fading in.
inline constexpr double k_add_lines_delay_seconds = 0.666;
// How long the exit overlay waits after the unlock scan last changed.
inline constexpr double k_exit_level_delay_seconds = 1.333;
// How long the comparison overlay stays fully visible after it stops being current, so the
// player can finish reading it.
inline constexpr double k_read_comparison_hold_seconds = 2.0;
// How long the close-reference overlay waits before showing its second message.
inline constexpr double k_close_reference_second_delay_seconds = 2.0;

// Size of an arrow picture's texel on screen, in units of the handwriting size.
inline constexpr float k_arrow_texel_scale = 0.0125F;

// The fade-in alpha at `now` of an overlay that became current at `start` and waits `delay`
// seconds: quadratic in over the fade time.
[[nodiscard]] float overlay_fade_in(double now, double start, double delay);

// The delay of an overlay's (first) message; `scan_changed_at` is when the unlock scan last
// changed (NaN when never), which holds back the exit overlay.
[[nodiscard]] double overlay_start_delay(TutorialOverlay kind, double start,
                                         double scan_changed_at);

// The fade-out alpha at `now` of an overlay that stopped being current at `stopped`.
[[nodiscard]] float overlay_fade_out(double now, double stopped);

// An overlay that stopped being current, and when.
struct FadingOverlay {
  TutorialOverlay kind = TutorialOverlay::TypeHere;
  double stopped = 0;

  friend bool operator==(const FadingOverlay&, const FadingOverlay&) = default;
};

// Records the frame's change of current overlay: `previous` (drawn last frame) starts fading
// when it is no longer `current`.
void note_overlay_change(std::vector<FadingOverlay>& fading,
                         std::optional<TutorialOverlay> previous,
                         std::optional<TutorialOverlay> current, double frame_time);

// The alpha of a fading overlay at `now`; the comparison overlay is held before it fades.
[[nodiscard]] float fading_overlay_alpha(const FadingOverlay& overlay, double now);

// Drops the overlays that have faded out, keeping the order of the others.
void drop_faded_overlays(std::vector<FadingOverlay>& fading, double frame_time, double now);

// The six ways a message places its arrow and text around its anchor.
enum class MessagePrimitive : std::uint8_t {
  point_left,
  point_left_runs,
  point_up_long,
  point_up_text_right,
  point_down_text_right,
  point_down_text_left,
};

// How an arrow picture is mirrored; a half turn mirrors it both ways.
enum class ArrowMirror : std::uint8_t { none, upside_down, left_to_right, half_turn };

// Horizontal and vertical text alignment.
enum class TextAlign : std::uint8_t { left, centre, right };
enum class TextVerticalAlign : std::uint8_t { top, bottom };

// What the primitives share: window size, UI scale and the handwriting face's metrics.
struct MessageFrame {
  float width = 0;
  float height = 0;
  float ui_scale = 1;
  float overlay_scale = 0.05F;  // handwriting size as a share of the window's smaller side
  float font_ascent = 0.8F;     // unscaled ascent of the handwriting face
  float font_descent = -0.2F;   // unscaled descent, negative
};

// An arrow picture's size in texels.
struct PictureSize {
  float width = 0;
  float height = 0;
};

// Where a message goes, in window pixels.
struct MessageGeometry {
  float icon_left = 0;
  float icon_top = 0;
  float icon_width = 0;
  float icon_height = 0;
  ArrowMirror mirror = ArrowMirror::none;
  float text_x = 0;
  float text_y = 0;
  TextAlign align = TextAlign::left;
  TextVerticalAlign vertical = TextVerticalAlign::top;
  std::optional<float> bounds_width;  // none keeps the caller's width
  bool leading_space = false;
};

// The handwriting size of a frame: the window's smaller side, scaled.
[[nodiscard]] float message_text_size(const MessageFrame& frame);

// The placement of `primitive` anchored at (x, y) with arrow `picture`; `width_bounded` tells
// whether the caller already limited the text's width.
[[nodiscard]] MessageGeometry message_geometry(MessagePrimitive primitive, float x, float y,
                                               PictureSize picture, const MessageFrame& frame,
                                               bool width_bounded = false);

// Which of the three lines the "add the lines" overlay asks for are typed in, in order.
[[nodiscard]] std::array<bool, 3> add_lines_done(std::span<const std::string> lines);

// The English coding hint for a solved level's `hint` (0 loops, 1 conditions, else none),
// choosing by what the robot's code already uses.
[[nodiscard]] std::optional<std::string_view> coding_hint_text(std::uint8_t hint,
                                                               std::span<const std::string> lines);

// A piece of a message cut at backticks: the pieces between backticks are code.
struct MessagePiece {
  std::string_view text;
  bool code = false;

  friend bool operator==(const MessagePiece&, const MessagePiece&) = default;
};

// `text` cut at every backtick, the backticks dropped, alternating plain and code.
[[nodiscard]] std::vector<MessagePiece> backtick_pieces(std::string_view text);

}  // namespace tessarine::views::hud
