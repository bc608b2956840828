// The turn's part of the reference panel and the information panel: the unlock list the panel
// shows and how far it is read, the views rebuilt from the levels, the editor's requests that
// open, close and toggle the reference, the panel closing while unlock notices are unread, the
// demos' turn and the pointer's shape. Compute thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "codeinput/code_inputs.hpp"
#include "loop/state_update.hpp"
#include "tessarine_compute/state.hpp"

namespace tessarine::compute::loop {

// Which of a level's unlock lists is shown: the opening list goes without a scanning phase.
enum class ScanList : bool { completion, opening };

// Shows the progress of one of the current level's unlock lists in the information panel,
// `read` entries of it read and `total` offered.
void set_scan_progress(State& state, const world::UnlockList& list, ScanList which,
                       std::size_t read, std::size_t total, double now);

// Brings the views built from the levels up to date: the reference pages, then the screens'.
void sync_level_views(State& state, TurnLinks& links);

// What one of the editor's requests does to the reference panel: a reset closes it once the
// level has an outcome (`level_decided`), a start closes it, a function name opens it at that
// function, the two tab buttons toggle their tabs. Other events leave it.
void reference_request(State& state, const codeinput::EditorEvent& raised, bool level_decided);

// The information panel's turn: true when the player acknowledged the shown notice, which
// reveals the next one in this turn's world step.
[[nodiscard]] bool info_panel_turn(State& state, double now);

// After the world's events: the reference closes while unlock notices are unread, then its
// demo takes its turn.
void reference_turn(State& state, double now);

// The pointer's shape for this turn: the editor's over its text while the level is in play with
// nothing in front of it, else the default arrow (0). `pointer` is in pixels from the window's
// top left; none gives the default arrow.
[[nodiscard]] std::uint8_t turn_cursor_icon(const State& state,
                                            const std::optional<world::Vec2>& pointer);

}  // namespace tessarine::compute::loop
