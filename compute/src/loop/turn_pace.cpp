// The compute loop's choice of pace. Compute thread.
#include "loop/turn_pace.hpp"

namespace tessarine::compute::loop {

TurnPace choose_pace(const PaceInputs& inputs) {
  const bool visible = inputs.world_screen && inputs.has_size;
  const bool paced = inputs.program_running && visible && (inputs.rate_unpaused || inputs.stepping);
  TurnPace pace;
  if (paced) {
    pace.period = inputs.level_has_probe ? k_probe_period : k_paced_period;
    pace.sleep = TurnSleep::Spin;
  }
  // A dark stage turns fast even behind a menu or minimised; full speed counts only while visible.
  pace.fast = inputs.program_running && (inputs.dark_stage || (inputs.full_speed && visible));
  // Must follow the paced choice, as both can hold: None then replaces Spin, while the period
  // stays.
  if (pace.fast) pace.sleep = TurnSleep::None;
  return pace;
}

}  // namespace tessarine::compute::loop
