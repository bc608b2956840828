// The tutorial overlays' rules that need no drawing: fades and delays, the list of overlays that
// are fading out, the wait of a message that would lie on one of them, where each message primitive
// puts its arrow and its text, the done marks of the "add the lines" overlay and the choice of the
// coding hint's text. Pure; main thread.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/overlay/tutorial_hints.hpp"
#include "tessarine_compute/progress/overlay.hpp"
#include "tessarine_compute_common/rect.hpp"

namespace tessarine::views::hud {

// The kinds of tutorial overlay.
using TutorialOverlay = compute::progress::Overlay;

// How long an overlay takes to fade in or out, in seconds: as long as the editor's summary
// keeps the lane of a fading hint's arrow.
inline constexpr double k_overlay_fade_seconds = compute::overlay::k_hint_fade_seconds;

// Size of an arrow picture's texel on screen, in units of the handwriting size.
inline constexpr float k_arrow_texel_scale = 0.0125F;

// The fade-in alpha at `now` of an overlay that became current at `start` and waits `delay`
// seconds: quadratic in over the fade time.
[[nodiscard]] float overlay_fade_in(double now, double start, double delay);

// The delay of message `index` of an overlay that became current at `start`, counted from
// `start`; `scan_changed_at` is when the unlock notices last changed (NaN when never), which
// holds back the hints that wait for them.
[[nodiscard]] double overlay_message_delay(TutorialOverlay kind, std::size_t index, double start,
                                           double scan_changed_at);

// The fade-out alpha at `now` of an overlay that stopped being current at `stopped`.
[[nodiscard]] float overlay_fade_out(double now, double stopped);

// An overlay that stopped being current, or a placement it left for another, and when; how long
// it stays whole before it fades.
struct FadingOverlay {
  TutorialOverlay kind = TutorialOverlay::TypeHere;
  double stopped = 0;
  double hold = 0;

  friend bool operator==(const FadingOverlay&, const FadingOverlay&) = default;
};

// The fading entry of `kind`, which stopped being current at `stopped`: it holds as its row says.
[[nodiscard]] FadingOverlay stopped_overlay(TutorialOverlay kind, double stopped);

// The alpha of a fading overlay at `now`: whole through its hold, then fading out.
[[nodiscard]] float fading_overlay_alpha(const FadingOverlay& overlay, double now);

// Whether a fading overlay is gone at `now`.
[[nodiscard]] bool faded_out(const FadingOverlay& overlay, double now);

// Whether `a` and `b` overlap, or come nearer each other than `gap`; with no gap, touching edges
// do not overlap: two messages side by side do not lie on each other.
[[nodiscard]] bool overlaps(const compute::common::PixelRect& a,
                            const compute::common::PixelRect& b, float gap = 0.0F);

// How much of `a` and `b` overlap, square pixels.
[[nodiscard]] float overlap_area(const compute::common::PixelRect& a,
                                 const compute::common::PixelRect& b);

// When a fading overlay is gone: its hold, then its fade.
[[nodiscard]] double faded_out_at(const FadingOverlay& overlay);

// Where a fading overlay's message lies (its text's or its arrow's box, window pixels), and when
// that overlay is gone.
struct FadingBox {
  compute::common::PixelRect box;
  double gone_at = 0;
};

// When a message lying over `boxes` may begin to fade in: once every fading overlay it would lie
// on is gone, so that the two are never drawn over each other; minus infinity when it lies on
// none. Boxes without area cover nothing.
[[nodiscard]] double fade_in_not_before(std::span<const compute::common::PixelRect> boxes,
                                        std::span<const FadingBox> fading);

// The waits of the current overlay's messages, kept while it stays current: a wait outlives the
// fading overlay that set it, which is dropped as soon as it is gone.
struct HeldFadeIns {
  std::optional<TutorialOverlay> kind;
  double since = 0;
  std::array<double, 2> not_before{-std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity()};
  std::array<bool, 2> shown{};  // drawn at an alpha above 0 since it became current
};

// The alpha at `now` of message `index` (0 or 1) of the current overlay `kind`, current since
// `since`, that fades in at `alpha` on its own and lies over `boxes`. Until it has shown it waits
// for the fading overlays it would lie on, never less than it already waits; once it has shown,
// its wait is kept, so it neither jumps nor pops. A new current overlay starts afresh.
[[nodiscard]] float held_fade_in(HeldFadeIns& held, TutorialOverlay kind, double since,
                                 std::size_t index, float alpha,
                                 std::span<const compute::common::PixelRect> boxes,
                                 std::span<const FadingBox> fading, double now);

// The ways a message places its arrow and text around its anchor, and makes its words.
using compute::overlay::MessagePrimitive;
using compute::overlay::MessageWords;

// How an arrow picture is mirrored; a half turn mirrors it both ways.
enum class ArrowMirror : std::uint8_t { none, upside_down, left_to_right, half_turn };

// Horizontal and vertical text alignment.
enum class TextAlign : std::uint8_t { left, centre, right };
enum class TextVerticalAlign : std::uint8_t { top, centre, bottom };

// What the primitives share: window size, UI scale and the handwriting face's metrics.
struct MessageFrame {
  float width = 0;
  float height = 0;
  float ui_scale = 1;
  float overlay_scale = 0.05F;  // handwriting size as a share of the window's smaller side
  float font_ascent = 0.8F;     // unscaled ascent of the handwriting face
  float font_descent = -0.2F;   // unscaled descent, negative

  friend bool operator==(const MessageFrame&, const MessageFrame&) = default;
};

// An arrow picture's size in texels.
struct PictureSize {
  float width = 0;
  float height = 0;

  friend bool operator==(const PictureSize&, const PictureSize&) = default;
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
  bool arrow_shadow = true;  // the arrow drawn on the world has none
  bool over_world = false;   // the arrow lies among the world's pictures, not over the panels

  friend bool operator==(const MessageGeometry&, const MessageGeometry&) = default;
};

// The handwriting size of a frame: the window's smaller side, scaled.
[[nodiscard]] float message_text_size(const MessageFrame& frame);

// The placement of `primitive` anchored at (x, y) with arrow `picture`; `width_bounded` tells
// whether the caller already limited the text's width. An `arrow_width` above 0 sizes the arrow;
// without one it follows the handwriting size (the arrow up from below always takes one).
[[nodiscard]] MessageGeometry message_geometry(MessagePrimitive primitive, float x, float y,
                                               PictureSize picture, const MessageFrame& frame,
                                               bool width_bounded = false,
                                               float arrow_width = 0.0F);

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

// `text` with each sentence that follows another on its line set on a line of its own, built in
// `scratch` (which `text` may view) where that changes anything. A text with line breaks of its
// own is taken as it is: they say where it breaks.
[[nodiscard]] std::string_view break_sentences(std::string_view text, std::string& scratch);

// `text` cut at every backtick, the backticks dropped, alternating plain and code.
[[nodiscard]] std::vector<MessagePiece> backtick_pieces(std::string_view text);

}  // namespace tessarine::views::hud
