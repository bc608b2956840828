// The renderer's fixed draw order as plain values: its component slots, the draw steps with the
// slot each draws with, which steps a frame runs, in order, given whether the menu covers the
// world, which full-screen facility sequence applies, whether the credits run and whether the
// debug text is shown; and the choice of that sequence from the snapshot's screen layers. Free
// functions and constant tables, any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/fatal.hpp"
#include "tessarine_compute/screens_in_front.hpp"
#include "views/component.hpp"

namespace tessarine::views {

// The renderer's components, one per slot, in the order they are made; the splash, made first
// when a window starts, is the last.
// ORDER: the renderer's slot table has a row for each, in this order.
enum class Slot : std::uint8_t {
  DebugText,
  Info,
  Background,
  Facility,
  CodeInput,
  Tiles,
  Robots,
  Probes,
  Foreground,  // the front snow layer, drawn through the background
  Stats,
  ApiSummary,
  Buttons,
  Company,
  Overlay,
  Profile,
  Menu,
  Tooltip,
  Credits,
  Splash,
};

// How many slots there are.
inline constexpr std::size_t k_slot_count = static_cast<std::size_t>(Slot::Splash) + 1;

// One call of a frame.
// ORDER: the world and editor steps are in drawing order; k_draw_steps has a row for each, in
// this order.
enum class DrawStep : std::uint8_t {
  Background,
  Facility,
  CodeInput,
  Tiles,
  Robots,
  Probes,
  Foreground,
  Stats,
  ApiSummary,
  Info,
  Buttons,
  Cutaway,
  CompanyScreen,
  LetterFirst,   // the letter view's first slot, opening
  LetterSecond,  // the letter view's second slot
  Inbox,
  Overlay,
  Profile,
  Menu,
  Tooltip,
  Credits,
  Splash,
  DebugText,
};

// The full-screen facility sequence of a frame.
enum class FullScreenSequence : std::uint8_t {
  None,
  Cutaway,
  CompanyScreen,
  LetterFirst,
  LetterSecond,
  Inbox,
};

// What the choice of the full-screen sequence reads of the snapshot and of the company view.
struct FullScreenInputs {
  bool cutaway_running = false;
  bool title_shown = false;
  bool facility_open = false;
  bool company_blocked = false;   // the company-screen blocker is set
  bool company_selected = false;  // the company-screen selector is not empty
  bool letter_view_active = false;
  bool first_letter = false;   // the letter view's first slot is filled
  bool second_letter = false;  // its second slot is filled
  CompanyMode company_mode = CompanyMode::None;
};

// What decides a frame's steps.
struct FramePlanInputs {
  bool covered = false;
  // The full-screen sequence draws over a blurred backdrop it kept of the same still scene: the
  // scene's own steps would draw what the kept backdrop already shows.
  bool scene_kept = false;
  FullScreenSequence sequence = FullScreenSequence::None;
  bool credits = false;  // the snapshot's credits time is above 0 or the credits run
  bool debug_text = false;
};

// Which frames draw a step, from what decides a frame's steps.
namespace frames {
// The world and the editor: not under the menu's cover, nor while a kept scene stands for them.
[[nodiscard]] constexpr bool scene(const FramePlanInputs& in) {
  return !in.covered && !in.scene_kept;
}
// What the menu's cover hides: the full-screen sequence, the overlay and the profile layer.
[[nodiscard]] constexpr bool uncovered(const FramePlanInputs& in) {
  return !in.covered;
}
// One full-screen sequence, when it is the frame's.
template <FullScreenSequence Sequence>
[[nodiscard]] constexpr bool sequence(const FramePlanInputs& in) {
  return !in.covered && in.sequence == Sequence;
}
[[nodiscard]] constexpr bool always(const FramePlanInputs& /*in*/) {
  return true;
}
[[nodiscard]] constexpr bool credits(const FramePlanInputs& in) {
  return in.credits;
}
[[nodiscard]] constexpr bool debug_text(const FramePlanInputs& in) {
  return in.debug_text;
}
}  // namespace frames

// One draw step: its name, for messages and tests, the slot whose component draws it and the
// frames it is in.
struct DrawStepRow {
  DrawStep step;
  std::string_view name;
  Slot slot;
  bool (*in_frame)(const FramePlanInputs& inputs);
};

// Every draw step, in the order a frame draws them.
// ORDER: as the DrawStep enumeration.
inline constexpr auto k_draw_steps = std::to_array<DrawStepRow>({
    {DrawStep::Background, "background", Slot::Background, frames::scene},
    {DrawStep::Facility, "facility", Slot::Facility, frames::scene},
    {DrawStep::CodeInput, "code_input", Slot::CodeInput, frames::scene},
    {DrawStep::Tiles, "tiles", Slot::Tiles, frames::scene},
    {DrawStep::Robots, "robots", Slot::Robots, frames::scene},
    {DrawStep::Probes, "probes", Slot::Probes, frames::scene},
    {DrawStep::Foreground, "foreground", Slot::Foreground, frames::scene},
    {DrawStep::Stats, "stats", Slot::Stats, frames::scene},
    {DrawStep::ApiSummary, "api_summary", Slot::ApiSummary, frames::scene},
    {DrawStep::Info, "info", Slot::Info, frames::scene},
    {DrawStep::Buttons, "buttons", Slot::Buttons, frames::scene},
    {DrawStep::Cutaway, "cutaway", Slot::Company, frames::sequence<FullScreenSequence::Cutaway>},
    {DrawStep::CompanyScreen, "company", Slot::Company,
     frames::sequence<FullScreenSequence::CompanyScreen>},
    {DrawStep::LetterFirst, "letter 1", Slot::Company,
     frames::sequence<FullScreenSequence::LetterFirst>},
    {DrawStep::LetterSecond, "letter 2", Slot::Company,
     frames::sequence<FullScreenSequence::LetterSecond>},
    {DrawStep::Inbox, "inbox", Slot::Company, frames::sequence<FullScreenSequence::Inbox>},
    {DrawStep::Overlay, "overlay", Slot::Overlay, frames::uncovered},
    {DrawStep::Profile, "profile", Slot::Profile, frames::uncovered},
    {DrawStep::Menu, "menu", Slot::Menu, frames::always},
    {DrawStep::Tooltip, "tooltip", Slot::Tooltip, frames::always},
    {DrawStep::Credits, "credits", Slot::Credits, frames::credits},
    {DrawStep::Splash, "splash", Slot::Splash, frames::always},
    {DrawStep::DebugText, "debug_text", Slot::DebugText, frames::debug_text},
});

// A step's row.
[[nodiscard]] constexpr const DrawStepRow& draw_step_row(DrawStep step) {
  return k_draw_steps[static_cast<std::size_t>(step)];
}

static_assert(
    [] {
      for (std::size_t i = 0; i < k_draw_steps.size(); ++i) {
        if (k_draw_steps[i].step != static_cast<DrawStep>(i)) return false;
      }
      return true;
    }(),
    "k_draw_steps must follow the DrawStep order");

// The step's name, for messages and tests.
[[nodiscard]] constexpr std::string_view draw_step_name(DrawStep step) {
  return draw_step_row(step).name;
}

// The first sequence that applies: the cutaway text while the intro runs off the title screen;
// the company screen while it is selected in the open facility; a company letter while the
// letter view is active (nothing when both slots are empty); else by the company view drawn
// last: the mail screen finishing its closing, the second letter, or the inbox pass.
[[nodiscard]] FullScreenSequence choose_full_screen_sequence(const FullScreenInputs& inputs);

// The inputs of the choice from a snapshot's screen layers: the facility's intro and mail, and
// the ending sequence's two mails as the letters, which block the facility's mail while they show.
[[nodiscard]] FullScreenInputs full_screen_inputs(const compute::ScreensInFront& front,
                                                  CompanyMode company_mode);

// Whether the menu covers the world: it holds a captured backdrop and its first open amount has
// reached `menu_background_blur`.
[[nodiscard]] bool world_covered(bool holds_backdrop, float first_open_amount,
                                 float menu_background_blur);

// The most steps one frame has: a frame draws each step at most once, so the step table bounds
// it whatever steps a frame plan comes to hold.
inline constexpr std::size_t k_max_draw_steps = k_draw_steps.size();

// The steps of one frame, in order.
class FramePlan {
 public:
  // A plan longer than the step table repeats a step: a fault of the planner, not of the frame.
  void push(DrawStep step) {
    if (size_ == steps_.size()) {
      platform::fatal("Frame plan overflow: more than " + std::to_string(steps_.size()) +
                      " steps, the last " + std::string(draw_step_name(step)));
    }
    steps_[size_++] = step;
  }
  [[nodiscard]] std::span<const DrawStep> steps() const { return {steps_.data(), size_}; }

 private:
  std::array<DrawStep, k_max_draw_steps> steps_{};
  std::size_t size_ = 0;
};

// The frame's steps: each step whose row has the frame draw it, in the rows' order. Unless
// covered, the world and editor components (not while the scene is kept), then the full-screen
// sequence, the overlay and the profile layer; always the menu and the tooltip; the credits when
// they run; the splash; the debug text when shown.
[[nodiscard]] FramePlan plan_frame(const FramePlanInputs& inputs);

}  // namespace tessarine::views
