// The rule of frames at rest. Main thread.
#include "views/frame_rest.hpp"

#include <algorithm>

#include "views/screens/facility_layout.hpp"

namespace tessarine::views {

FrameClock frame_clock(const RestInputs& in) {
  // These win over the title check below, so a hovered tooltip keeps the clock moving even while
  // the title is shown.
  if (in.loading || !in.splash_over || in.credits || !in.menu_settled || in.tooltip_hover) {
    return FrameClock::Moving;
  }
  // The title's backdrop is opaque and nearer than everything but the menu and the tooltips.
  if (in.title_shown) return FrameClock::Still;
  if (in.title_gone && in.facility_still && in.company_quiet && !in.overlay && !in.panel) {
    return in.pulses ? FrameClock::Slow : FrameClock::Still;
  }
  return FrameClock::Moving;
}

bool facility_pulses(const screens::FacilityStill& still) {
  if (!still.shown) return false;
  // unveiled can exceed the number of nodes; the clamp keeps the end iterator inside the list.
  // With 9 unveiled and 4 nodes, 4 are searched.
  const std::size_t shown = std::min<std::uint64_t>(still.unveiled, still.nodes.size());
  const bool marker =
      std::any_of(still.nodes.begin(), still.nodes.begin() + shown,
                  [](const screens::NodeStill& node) { return !node.locked && !node.done; });
  // The size test must come first, since it guards the reads of nodes[0] and nodes[1].
  const bool hint =
      still.nodes.size() > 1 &&
      screens::shows_first_node_hint(still.nodes.size(), still.nodes[0].hovered_since.has_value(),
                                     still.nodes[1].locked);
  return marker || hint;
}

FrameChange frame_change(FrameClock clock, const std::optional<RestKey>& key,
                         const std::optional<RestKey>& drawn, double now, double changed_at) {
  // A missing key on either side counts as a change, so the comparison never sees an empty
  // optional.
  if (clock == FrameClock::Moving || !key || !drawn || *key != *drawn) return FrameChange::Changed;
  // An unchanged key still reports Changed until k_settle_seconds have passed since changed_at.
  if (now - changed_at < k_settle_seconds) return FrameChange::Changed;
  return clock == FrameClock::Slow ? FrameChange::SlowClock : FrameChange::None;
}

}  // namespace tessarine::views
