// What the window tests that play the real game share on their way into the first level: the
// saved profile that stands at it, the player's steps from the title screen onto its world, and
// what the world screen in play looks like. Test thread (the window's main thread).
#pragma once

#include <string_view>
#include <vector>

#include "input_script.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/state.hpp"

namespace tessarine::window::test_support {

// Saves, in the data folder XDG_DATA_HOME points at, a profile in slot 0 that has read the first
// level's company mail and its opening notices and stands at that level, and settings that show
// the title screen, keep the window as it is built and had the splash shown just now. The title
// then leads to the facility, whose only open node is the first level, and the level opens
// straight onto the world. Failures are reported as fatal test failures.
void save_profile_at_first_level();

// Whether the world screen is in play: no menu, and neither the title, the facility, the ending
// mails nor a notice of the information panel in front of it.
[[nodiscard]] bool world_in_play(const compute::State& state);

// The code entry with the keyboard focus, if there is one.
[[nodiscard]] const compute::codeinput::CodeEntryView* focused_entry(const compute::State& state);

// Whether the code entry with the keyboard focus holds `text` on one of its lines.
[[nodiscard]] bool focused_entry_holds(const compute::State& state, std::string_view text);

// The player's way from the title screen onto the first level's world: "begin focused",
// "begun", "level entered".
[[nodiscard]] std::vector<InputStep> enter_first_level_steps();

}  // namespace tessarine::window::test_support
