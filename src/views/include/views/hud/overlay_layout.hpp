// Where each tutorial overlay puts its messages: which element of the interface a message points
// at, with which arrow primitive, what it says (before translation) and at which alpha, or which of
// the drawings of their own (the path to the exit, the speed switch, the scroll help) it shows.
// Plain values read from the snapshot, so every kind is checked without a GPU; the view only
// builds the texts and queues them with their arrows. Main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tessarine_compute_common/button.hpp"
#include "views/hud/overlay_rules.hpp"

namespace tessarine::views::hud {

// The robot's text area as the lessons anchored in code measure it, in window pixels.
struct CodeAnchor {
  float code_top = 0;     // the first row's top less half the text's margin
  float line_height = 0;  // of one row of text
  float row_gap = 0;      // between two rows
  float advance = 0;      // width of one column

  friend bool operator==(const CodeAnchor&, const CodeAnchor&) = default;
};

// The top of the message beside row `n` (1, 2 or 3) of the code.
[[nodiscard]] float code_row(const CodeAnchor& code, int n);

// The left edge of column `k` of the code.
[[nodiscard]] float code_column(const CodeAnchor& code, float k);

// The snapshot's camera and the window size the world is drawn at.
struct OverlayCamera {
  float x = 0;  // centre in world units
  float y = 0;
  float zoom = 1;  // half the visible height in world units
  float width = 1;
  float height = 1;
};

// A world position in window pixels (y down) through `camera`.
[[nodiscard]] std::array<float, 2> camera_window_point(const OverlayCamera& camera, float wx,
                                                       float wy);

// What an overlay's placement reads of the snapshot. Rectangles are in device units (y up).
struct OverlayAnchors {
  float width = 1;               // window pixels
  float height = 1;              // window pixels
  bool guidance_hidden = false;  // a screen in front hides every lesson
  bool reference_open = false;
  std::optional<CodeAnchor> code{};  // none on a level without the robot's text area
  std::array<bool, 3> lines_done{};  // which asked-for lines the robot's code has
  compute::common::Rect run_button{};
  compute::common::Rect step_button{};
  compute::common::Rect reference_button{};
  compute::common::Rect archive_button{};
  compute::common::Rect exit_level_button{};
  compute::common::Rect reference_close{};
  std::span<const compute::common::Button> stages{};  // the stage buttons, left to right
  compute::common::Rect branch_bar{};
  float branch_bottom = 0;  // the selector's lowest edge: its bar's, or its open list's
  float panel_edge = 0;     // the code panel's right edge, a share of the window width
  float code_gap = 0;       // the code buttons' vertical padding, pixels
  float menu_gap = 0;       // the menu buttons' vertical padding, pixels
  float reference_gap = 0;  // the reference buttons' vertical padding, pixels
  std::optional<std::array<float, 2>> hidden_exit{};  // the stage's first exit tile, world units
  OverlayCamera camera{};
};

// What a message says once translated: the text as it is, its line breaks turned to spaces (a
// portrait window wraps it at its bounds only), cut at backticks into plain and code, the
// "add the lines" list after it, or the step key's arrow turned to the icon font's.
enum class MessageWords : std::uint8_t { plain, joined_lines, code_marks, lines_to_add, step_key };

// What one item of an overlay draws.
enum class OverlayItemKind : std::uint8_t { message, exit_path, speed_switch, scroll_help };

// One item of an overlay; the placement fields only matter for a message.
struct OverlayItem {
  OverlayItemKind kind = OverlayItemKind::message;
  MessagePrimitive primitive = MessagePrimitive::point_left;
  float x = 0;  // the anchor the arrow points at, window pixels
  float y = 0;
  std::string_view english{};
  MessageWords words = MessageWords::plain;
  std::array<bool, 3> lines_done{};  // with lines_to_add: which lines show as done
  float alpha = 0;

  friend bool operator==(const OverlayItem&, const OverlayItem&) = default;
};

// An overlay's items in drawing order: none, one, or two.
struct OverlayPlan {
  std::array<OverlayItem, 2> items{};
  std::size_t count = 0;

  [[nodiscard]] std::span<const OverlayItem> shown() const { return {items.data(), count}; }
};

// The items of `kind` at `alpha`, the second message of a two-message kind at `second_alpha`.
// Nothing shows behind a screen in front, for a lesson anchored in code on a level without the
// robot's text area, or for a lesson pointing at what is missing or hidden by the reference.
[[nodiscard]] OverlayPlan overlay_plan(TutorialOverlay kind, const OverlayAnchors& in, float alpha,
                                       float second_alpha);

}  // namespace tessarine::views::hud
