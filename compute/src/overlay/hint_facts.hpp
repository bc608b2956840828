// The tutorial hints' reading of one turn: the building blocks their rules share, over what the
// game state gathered into `OverlayInputs`. Compute thread.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "tessarine_compute/overlay/tutorial_overlay.hpp"
#include "tessarine_compute/world/level.hpp"

namespace tessarine::compute::overlay {

// Whether time `t` lies after `since`; a time that is not a number never does.
[[nodiscard]] constexpr bool after(double t, double since) {
  return t > since;
}

// The facts the hints' rules read, and the tests they share.
class HintFacts {
 public:
  explicit HintFacts(const OverlayInputs& in) : in_(in), level_(in.world.current()) {}

  [[nodiscard]] const OverlayInputs& inputs() const { return in_; }
  [[nodiscard]] const world::Level& level() const { return level_; }
  [[nodiscard]] const EditorFacts& editor() const { return in_.editor; }
  [[nodiscard]] const ScreenFacts& screen() const { return in_.screen; }

  // `kind` is done: in the set of hints already shown.
  [[nodiscard]] bool done(TutorialOverlay kind) const { return in_.shown.contains(kind); }

  // The current level is `id`.
  [[nodiscard]] bool on(std::string_view id) const { return level_.id == id; }

  // The world is at rest for a hint: nothing else covers or animates over the level. (The
  // facility opens at once when asked, so no countdown to it ever runs.)
  [[nodiscard]] bool quiet() const;

  // A quiet world on a level not yet solved.
  [[nodiscard]] bool gate() const { return !level_.succeeded && quiet(); }

  // A quiet world on level `id`, not yet solved.
  [[nodiscard]] bool gated(std::string_view id) const { return gate() && on(id); }

  // The current level is `id` and solved.
  [[nodiscard]] bool succeeded(std::string_view id) const { return on(id) && level_.succeeded; }

  // Some level of the world is `id` and solved.
  [[nodiscard]] bool world_has_succeeded(std::string_view id) const;

  // How many solved levels other than `id` have at least two normal stages.
  [[nodiscard]] std::size_t solved_multi_stage_levels_besides(std::string_view id) const;

  [[nodiscard]] world::AggregateOutcome run_outcome() const { return world::level_outcome(level_); }

  // Every normal stage succeeded and a dark stage failed.
  [[nodiscard]] bool dark_stage_failed() const;

  // A quiet world on a level whose visible stages were all solved once (its later levels are
  // open) but which has not scored, with no stage played since it was loaded or reset: the note
  // a failed dark stage owes outlives the run, which a quit or a reset ends.
  [[nodiscard]] bool unscored_level_at_rest() const;

  // Some code entry has a current run.
  [[nodiscard]] bool has_run() const;

  // The execution rate is paused.
  [[nodiscard]] bool paused() const { return in_.editor.rate == 0; }

  [[nodiscard]] bool run_pressed_since(double since) const {
    return after(in_.editor.last_run_action, since);
  }

  [[nodiscard]] ReferenceTab tab() const { return in_.screen.front.reference_tab; }

  // The stage buttons, left to right.
  [[nodiscard]] const std::vector<common::Button>& pips() const {
    return in_.world.variant_select.buttons;
  }

  [[nodiscard]] bool any_pip_since(double since) const;

  // The robot's code entry; its absence is a broken invariant.
  [[nodiscard]] const EntryFacts& robot() const;

  // The robot's code entry, or null.
  [[nodiscard]] const EntryFacts* find_robot() const;

  // A run is going and has solved two normal stages of the current level.
  [[nodiscard]] bool two_stages_solved() const;

  // The branch selector is shown and offers an entry of `kind`.
  [[nodiscard]] bool branch_selector_offers(BranchKind kind) const;

  // Lines of the robot's code that end in a call once trailing white space is gone, counted up to
  // `limit`.
  [[nodiscard]] std::size_t robot_call_lines(std::size_t limit) const;

 private:
  const OverlayInputs& in_;
  const world::Level& level_;
};

}  // namespace tessarine::compute::overlay
