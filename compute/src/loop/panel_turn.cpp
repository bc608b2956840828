// The reference panel's and the information panel's part of a turn. Compute thread.
#include "loop/panel_turn.hpp"

#include <type_traits>
#include <variant>

#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute_common/rect.hpp"

namespace tessarine::compute::loop {

void set_scan_progress(State& state, const world::UnlockList& list, ScanList which,
                       std::size_t read, std::size_t total, double now) {
  const bool opening = which == ScanList::opening;
  // The opening flag sits between the two counts in this call, unlike the order of this function's
  // own parameters.
  state.info_panel->set_scan_progress(list, read, opening, total, state.width, state.height,
                                      state.ui_scale, state.menus.language, now);
}

// Without screens in `links` only the reference pages are rebuilt.
void sync_level_views(State& state, TurnLinks& links) {
  state.rebuild_reference();
  if (links.screens != nullptr) links.screens->sync_level_views(state);
}

// Picks the action by the event's type at compile time. The chain has no final else, so an event
// type not named here compiles and leaves the panel as it is.
void reference_request(State& state, const codeinput::EditorEvent& raised, bool level_decided) {
  using codeinput::EditorEvent;
  reference::Reference& panel = *state.reference;
  std::visit(
      [&](const auto& e) {
        using Event = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<Event, EditorEvent::Reset>) {
          // A reset in the middle of an undecided level keeps the page the player has open.
          if (level_decided) panel.close();
        } else if constexpr (std::is_same_v<Event, EditorEvent::Start>) {
          panel.close();
        } else if constexpr (std::is_same_v<Event, EditorEvent::OpenReference>) {
          panel.open_at(e.name);
        } else if constexpr (std::is_same_v<Event, EditorEvent::ReferenceClicked>) {
          panel.toggle(ReferenceTab::CodeReference);
        } else if constexpr (std::is_same_v<Event, EditorEvent::ArchiveClicked>) {
          panel.toggle(ReferenceTab::MessageArchive);
        }
      },
      raised.data);
}

bool info_panel_turn(State& state, double now) {
  return state.info_panel->update_demo(now);
}

// The notices are checked first, so the demo's update already sees the panel closed; that update
// runs whether or not the panel is open.
void reference_turn(State& state, double now) {
  reference::Reference& panel = *state.reference;
  // The notices cover the world; the panel would sit over them.
  if (state.screens_in_front().unread_notices && panel.open()) panel.close();
  panel.update_demo(now);
}

// The early return guards what follows: `pointer` is dereferenced and the window size used only
// once both are known to be there.
std::uint8_t turn_cursor_icon(const State& state, const std::optional<world::Vec2>& pointer) {
  // Only the world screen shows the editor's pointers; whatever covers it has the arrow.
  if (!state.screens_in_front().world_in_play() || !pointer || !state.has_size()) return 0;
  // Converted in double and narrowed to float only at the end, from window pixels to the
  // coordinates the editor is asked in.
  const auto x = static_cast<float>(common::gl_x(double{pointer->x}, state.width));
  const auto y = static_cast<float>(common::gl_y(double{pointer->y}, state.height));
  const auto icon = state.code_inputs().cursor_icon(x, y, state.width, state.height);
  // No icon from the editor gives 0, the same arrow as the early return.
  return icon ? static_cast<std::uint8_t>(*icon) : 0;
}

}  // namespace tessarine::compute::loop
