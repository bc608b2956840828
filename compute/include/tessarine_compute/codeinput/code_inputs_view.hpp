// What drawing reads of the editor panel: its buttons, rates and layout values, the branch
// selector and a drawing copy of every code entry of the current level. The compute thread keeps
// these inside its panel record and publishes a copy each turn; the copy holds no spare entries,
// no pending calls and no run controllers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "tessarine_compute/codeinput/branch_select.hpp"
#include "tessarine_compute/codeinput/code_entry_view.hpp"
#include "tessarine_compute/codeinput/text_entry_view.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute_common/button.hpp"

namespace tessarine::compute::codeinput {

// Where a Step over began in one entry: the start line of its phase and its call depth.
struct StepOrigin {
  std::uint64_t line = 0;
  std::uint64_t depth = 0;

  friend bool operator==(const StepOrigin&, const StepOrigin&) = default;
};

// The speed switch of a fresh panel: buttons a twentieth of the shorter window side.
[[nodiscard]] inline common::SpeedSwitch initial_rate_switch() {
  common::SpeedSwitch rate_switch;
  rate_switch.style = {0.05F, 0.0F, 0.0F, 1.0F};
  rate_switch.size_hpad = 0.0F;
  rate_switch.icon_width_factor = 0.0F;
  return rate_switch;
}

// The fields of the editor panel that both the compute side and drawing hold.
struct CodeInputsState {
  common::SpeedSwitch rate_switch = initial_rate_switch();  // lowers and raises `rate`
  std::uint8_t rate = 5;  // execution-rate index, 0 (paused) to 5 (no pause)
  common::Button reference_button;
  common::Button archive_button;
  // The selector; its measurer is set by the compute side's panel only.
  BranchSelect branch_select{std::unique_ptr<font::TextMeasurer>{}};
  common::Button run_button;
  double run_pressed_at = -10.0;  // seconds since the process start of the last accepted Run
  common::Button step_button;
  std::optional<EditorClock::time_point> stepped_at;  // the last step action
  common::Button first_step_button;                   // steps the first entry of two or more
  std::optional<std::map<robo_api::CodeableKind, StepOrigin>> step_over_origin;
  double snow_fade_from = -10.0;  // seconds since the process start; the front snow fades in
  // Seconds since the process start when the stopped prompt last appeared; its dimming fades in
  // from then.
  double stopped_at = -10.0;
  common::ButtonStyle button_style{0.01F, 0.5F, 0.5F, 1.0F};  // the run-control buttons
  float panel_edge = 0.5F;  // the panel's right edge, fraction of the window width
  common::ButtonStyle menu_button_style{0.05F, 0.0F, 0.0F, 1.0F};
  std::uint8_t resume_rate = 5;                 // the rate a resumed run returns to
  std::optional<robo_api::CodeableKind> focus;  // the entry that receives keys
};

// The copy of the editor panel placed in the published state.
struct CodeInputsView : CodeInputsState {
  std::map<robo_api::CodeableKind, CodeEntryView> entries;
};

}  // namespace tessarine::compute::codeinput
