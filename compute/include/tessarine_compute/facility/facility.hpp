// The facility overview: every level as a node in a graph of rows running down from the surface
// into the ground, from which the player picks a level; it hosts the company mail screen and the
// inbox. Compute thread; published copies share the rows and are only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tessarine_compute/facility/company_screen.hpp"
#include "tessarine_compute/facility/inbox.hpp"
#include "tessarine_compute/progress/uuid.hpp"
#include "tessarine_compute/world/level.hpp"
#include "tessarine_compute_common/button.hpp"
#include "tessarine_compute_common/compute_only.hpp"
#include "tessarine_compute_common/easing.hpp"
#include "tessarine_compute_common/input_event.hpp"

namespace tessarine::compute::progress {
struct Progress;
}
namespace tessarine::compute::style {
class YamlValue;
}

namespace tessarine::compute::facility {

// One eased single-precision value; times are seconds since the process start.
struct Tween {
  common::EasingF32 easing = common::ease_linear_f32;
  float start = 0.0F;
  float duration = 0.0F;
  float from = 0.0F;
  float to = 0.0F;

  // A value that never moves.
  [[nodiscard]] static Tween fixed(float value) {
    return {common::ease_linear_f32, 0, 0, value, value};
  }

  // Whether the value never moves.
  [[nodiscard]] bool is_fixed() const { return start == 0.0F && duration == 0.0F && from == to; }

  // The value at time `t`.
  [[nodiscard]] float value_at(double t) const;

  friend bool operator==(const Tween&, const Tween&) = default;
};

// One level of the graph.
struct FacilityNode {
  world::SharedText id{};
  world::SharedLevelIdSet requires_ids = std::make_shared<const world::LevelIdSet>();
  bool optional = false;
};

// One row of the graph, in its insertion order.
using FacilityRow = std::vector<FacilityNode>;

// How newly reachable nodes appear: the glide down, then each node fading in.
struct UnveilTimings {
  float scroll_duration = 0.0F;
  float node_delay = 0.0F;
  float node_duration = 0.0F;
};

// What `take_selection` asks of the turn: switch to a level, or mark the next unread mail read.
struct Nothing {
  friend bool operator==(const Nothing&, const Nothing&) = default;
};
// Switch the world to level `id` (the view has closed).
struct Level {
  std::string id;
  friend bool operator==(const Level&, const Level&) = default;
};
// Mark the first unread company mail read and lay the inbox out again.
struct MessageAcknowledged {
  friend bool operator==(const MessageAcknowledged&, const MessageAcknowledged&) = default;
};
using FacilityOutcome = std::variant<Nothing, Level, MessageAcknowledged>;

// The pointer position of a running drag, with the window size at that step.
struct FacilityDrag {
  float x = 0.0F;
  float y = 0.0F;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The levels that, until reachable, hide every node from theirs on.
inline constexpr std::string_view k_gate_levels[] = {"4c71", "cab9", "def4"};
// The first row below the ground.
inline constexpr std::string_view k_ground_level = "4c71";
// How long focus, wheel and profile glides take.
inline constexpr float k_glide_s = 0.666F;
// How far one wheel step moves the view, in GL units.
inline constexpr float k_wheel_step = 0.15F;

// The graph's rows from levels in document order: row 0 the first level, then each row the
// levels whose requirements stand above it, with optional levels joining their requirements'
// row. A level whose requirements are never placed (or, past the first, has none) is left out.
[[nodiscard]] std::vector<FacilityRow> facility_rows(std::span<const world::Level> levels);

// The facility scale from the UI scale and the style's `scale_factor`.
[[nodiscard]] float facility_scale(float ui_scale, float scale_factor);

// The facility overview. Node buttons carry `hidden` for a locked node and `done` for a completed
// one; the inbox button's `active` says the inbox is open.
struct Facility {
  std::shared_ptr<const std::vector<FacilityRow>> rows =
      std::make_shared<const std::vector<FacilityRow>>();
  std::vector<common::Button> nodes{};
  Tween scroll = Tween::fixed(0.0F);
  std::optional<std::size_t> selection{};
  double viewing_changed_at = 0.0;
  std::uint64_t unveiled = 1;
  Tween unveil = Tween::fixed(1.0F);
  std::optional<double> intro_started_at{};
  double intro_s = 1.0;
  CompanyScreen company{};
  Inbox inbox{};
  common::ButtonStyle button_style{0.05F, 0.0F, 0.0F, 1.0F};
  common::ButtonStyle below_ground_button_style{0.05F, 0.0F, 0.0F, 1.0F};
  float ground_y = 0.0F;
  std::optional<FacilityDrag> drag{};
  common::ComputeOnly<UnveilTimings> unveil_timings{UnveilTimings{}};
  bool viewing = true;
  std::optional<progress::Uuid> profile = progress::Uuid{};

  // The facility of `levels` (document order) at time `now`; no levels is a broken invariant.
  [[nodiscard]] static Facility create(std::span<const world::Level> levels, double now);

  // The copy the render side draws: shares the rows, drops the compute-side parts.
  [[nodiscard]] Facility clone() const;
  // Drops the compute-side parts, making a plain copy what clone() gives.
  void drop_compute_parts();

  // Lays out the nodes, the acknowledge strip and the inbox for a window of width × height
  // pixels, and reads the timings.
  void apply_style(const style::YamlValue& document, std::uint32_t width, std::uint32_t height,
                   float ui_scale, const common::ButtonStyle& menu_button_style,
                   std::span<const world::Level> levels);

  // Applies the current profile's progress; true when it started an unveil animation.
  bool update_nodes(const progress::Progress& progress, std::span<const world::Level> levels,
                    double now);

  // Opens or closes the view.
  void set_open(bool open, double now);

  // Opens the view brought up to date with `progress`, as on every way in; true when it started
  // an unveil animation.
  bool enter(const progress::Progress& progress, std::span<const world::Level> levels, double now);

  // Once per turn while viewing: the level chosen, a mail acknowledged, or nothing.
  FacilityOutcome take_selection(double now);

  // Pointer hover at normalised x, y.
  void mouse_move(float x, float y, std::uint32_t modifiers, double now);

  // Pointer click at normalised x, y.
  void click(float x, float y, std::uint32_t modifiers, double now);

  // A pointer press at normalised x, y in a window of width × height pixels: starts dragging
  // the map, unless a mail is shown or the inbox is open.
  void press(float x, float y, std::uint32_t width, std::uint32_t height);

  // A pointer release: the drag ends.
  void release() { drag.reset(); }

  // One drag step to normalised x, y.
  void drag_to(float x, float y, std::uint32_t width, std::uint32_t height, double now);

  // One wheel step.
  void scroll_wheel(bool deeper, double now);

  // Keyboard focus to the next or the previous unlocked node.
  void focus_next(double now);
  void focus_previous(double now);

  // Return, Space or Ctrl+R: acknowledges or reveals the shown mail (its id is returned); with
  // the inbox open nothing; otherwise picks the hovered or focused unlocked node, else the
  // first unlocked node not yet completed.
  std::optional<translation::CompanyId> activate(double now);

  // Marks the inbox button clicked, so the next turn closes an open inbox: Escape, or any click
  // while it is open. Nothing while the inbox is closed.
  void click_inbox_closed(double now);

  // F1, Escape or a double click over the open inbox: an open inbox closes on the next turn, as
  // by its button's click; a closed one opens at once.
  void toggle_inbox(double now);

  // Up and Down scroll the open inbox by a line, PageUp and PageDown by the window height;
  // nothing while it is closed or a mail is shown.
  void scroll_inbox(common::ScrollStep step);

  // Glides so that a rectangle with facility top and bottom is in view.
  void scroll_to_show(float top, float bottom, double now);

  // The deepest scroll value: the last shown node where the third one sits at rest.
  [[nodiscard]] float max_scroll() const;

  // Where newly unveiled rows glide the view to, at most `deepest`: just far enough that the last
  // shown node is in view, so the rows above it do not leave the window's top.
  [[nodiscard]] float unveil_scroll_target(float deepest) const;

  // The shown count as drawn at `now`.
  [[nodiscard]] float unveil_offset(double now) const;

  // Lays the inbox's read mails out again from the levels, in its column.
  void layout_labels(std::span<const world::Level> levels);

  // Whether every node has its button, so that progress can be applied.
  [[nodiscard]] bool laid_out() const { return nodes.size() >= node_count(); }

  // The number of nodes over all rows.
  [[nodiscard]] std::size_t node_count() const;

  // The node at index `index` in node order.
  [[nodiscard]] const FacilityNode& node(std::size_t index) const;

 private:
  // Which way keyboard focus moves along the unlocked nodes.
  enum class FocusWay : bool { backward, forward };
  void focus_step(FocusWay way, double now);
};

}  // namespace tessarine::compute::facility
