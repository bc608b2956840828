// The editor panel's turn: polling the runs into editor events, the run controls and their
// clicks, the step-over, the barrier of calls and the branch selector's action; and Ctrl+T.
// Compute thread.
#include <algorithm>
#include <utility>

#include "codeinput/code_inputs.hpp"

namespace tessarine::compute::codeinput {

bool EditorEvents::raise(EditorEvent event) {
  if (contains(event)) return false;
  events_.push_back(std::move(event));
  return true;
}

bool EditorEvents::contains(const EditorEvent& event) const {
  return std::ranges::find(events_, event) != events_.end();
}

EditorUpdate CodeInputs::update(bool /*start_pending*/, bool /*world_ready*/, bool /*step_allowed*/,
                                bool /*run_allowed*/) {
  return {};
}

void CodeInputs::touch() {}

}  // namespace tessarine::compute::codeinput
