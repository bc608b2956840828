// The tutorial hints, one row each: when a hint is due, when the player has done what it asks,
// what its messages point at and say (the English text, translated where it is drawn), and how
// it comes and goes. The compute side runs the rules; the overlay view places and draws the
// messages from the same row. Any thread: a constant table.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tessarine_compute/overlay/current_overlay.hpp"

namespace tessarine::compute::overlay {

// The rules' reading of one turn; the overlay module's own.
class HintFacts;

// What a message points at. Rectangles are the snapshot's buttons; code cells are measured in
// the robot's text area.
enum class HintTarget : std::uint8_t {
  none,               // the row has no such message
  code_cell,          // a cell of the robot's code (`cell` gives column and row), beside its text
  code_evaluation,    // the robot's code at row 3, column 60 or the code panel's edge if nearer
  run_button,         // the top centre of the run button
  step_button,        // the top centre of the pause and step button
  run_step_gap,       // between the run and the step button, at the step button's top
  exit_level_button,  // the top centre of the exit-level button
  reference_button,   // under the code reference button, one button padding down
  archive_button,     // under the message archive button, one button padding down
  stage_row,          // the middle of the row of stage buttons; only with two or more
  first_stage,        // the top centre of the first stage button
  last_stage,         // the top centre of the last stage button
  reference_close,    // above the open reference's close button, one button padding up
  reference_page,     // into the open reference's page, a quarter down the window
  speed_switch,       // under the world speed switch, one code button padding down
  branch_selector,    // under the saved-solution bar, or under its open list
  exit_path,          // the first stage's exit, the arrow as tall as the climb to it
  hidden_exit,        // the exit of the stage the robot is in
  // The last stage button's top centre once its stage has a run behind it; before (a note owed
  // by a run that a quit or a reset ended), the exit-level button's.
  last_stage_or_exit,
};

// How a message places its arrow and its text around the point it shows.
enum class MessagePrimitive : std::uint8_t {
  point_left,             // the arrow points left at the anchor, the text right of it
  point_left_runs,        // the same, for a message of several runs
  point_up_long,          // a long arrow up to the anchor, the text centred under it
  point_up_text_right,    // a curved arrow up to the anchor, the text right of its tail
  point_down_text_right,  // a curved arrow down to the anchor, the text right of its tail
  point_down_text_left,   // a curved arrow down to the anchor, the text left of its tail
  point_up_text_left,     // a curved arrow turned over, up to the anchor, the text left of it
  point_right,            // the left arrow mirrored, pointing right, the text left of it
  point_up_from_below,    // a straight arrow up to the anchor, the text left of it, no shadow
  point_down_text_above,  // a curved arrow down to the anchor, the text centred above its tail
};

// How a message's words are made from its text once translated.
enum class MessageWords : std::uint8_t {
  plain,         // as written
  code_marks,    // cut at backticks: the parts between them are code
  lines_to_add,  // followed by the three lines the first program needs, done ones marked
  step_key,      // the step key's arrow "→" drawn as the icon font's
  scroll_keys,   // the scroll keys' arrows "↑" and "↓" drawn as the icon font's
};

// One message of a hint.
struct HintMessage {
  HintTarget target = HintTarget::none;
  MessagePrimitive arrow = MessagePrimitive::point_left;
  std::string_view text{};  // English; translated when drawn
  MessageWords words = MessageWords::plain;
  std::array<float, 2> cell{};  // with `code_cell`: column and row of the robot's code
  double delay = 0.0;           // seconds after the hint comes up before it fades in
};

// When a hint's delays start counting.
enum class HintStart : std::uint8_t {
  on_showing,     // when the hint comes up
  after_notices,  // the later of that and the unlock notices' last change
};

// A bare yes or no, named where a row sets it.
enum class HiddenByReference : std::uint8_t { no, yes };
enum class JoinsLinesWhenPortrait : std::uint8_t { no, yes };
enum class HoldsRunButton : std::uint8_t { no, yes };
enum class HoldsNotices : std::uint8_t { no, yes };

// The most messages one hint has.
inline constexpr std::size_t k_hint_messages = 2;

// One tutorial hint: its kind, its rules and its look.
struct TutorialHint {
  TutorialOverlay kind = TutorialOverlay::TypeHere;
  // Whether the hint is due this turn; the hints are tried in kind order and skip the done.
  bool (*due)(const HintFacts& facts) = nullptr;
  // Whether the player has done what the hint, on screen since `since`, asks.
  bool (*done)(const HintFacts& facts, double since) = nullptr;
  // Drawn in order; the used ones come first, an unused one has no target.
  std::array<HintMessage, k_hint_messages> messages{};
  HiddenByReference hidden_by_reference = HiddenByReference::no;  // nothing while it is open
  JoinsLinesWhenPortrait portrait = JoinsLinesWhenPortrait::no;   // a tall window wraps it freely
  HintStart start = HintStart::on_showing;
  double fading_hold = 0.0;  // seconds it stays whole after it stops being current
  HoldsRunButton holds_run = HoldsRunButton::no;  // runs may not start while it shows
  // The unlock notices wait while it shows or is about to: it must be read before them.
  HoldsNotices holds_notices = HoldsNotices::no;

  // The messages the row uses: those before the first without a target, at least one.
  [[nodiscard]] std::span<const HintMessage> shown_messages() const {
    std::size_t used = 1;
    while (used < messages.size() && messages[used].target != HintTarget::none) ++used;
    return {messages.data(), used};
  }

  // Whether a message of the row points at `target`.
  [[nodiscard]] bool points_at(HintTarget target) const {
    return std::ranges::any_of(shown_messages(),
                               [target](const HintMessage& m) { return m.target == target; });
  }
};

// The button of the editor's bar a message of `kind` points at from below (the reference, the
// archive or the saved solutions' bar); none when no message does.
[[nodiscard]] std::optional<HintTarget> bar_target(TutorialOverlay kind);

// Every hint, in kind order.
[[nodiscard]] std::span<const TutorialHint> tutorial_hints();

// The row of `kind`.
[[nodiscard]] const TutorialHint& tutorial_hint(TutorialOverlay kind);

}  // namespace tessarine::compute::overlay
