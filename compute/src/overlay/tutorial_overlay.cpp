// The tutorial hints' shared facts, the choice of the due hint, its completion and the overlay
// slot's turn; the rules themselves are the hints' rows. Compute thread.
#include "tessarine_compute/overlay/tutorial_overlay.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "overlay/hint_facts.hpp"
#include "platform/fatal.hpp"
#include "platform/unicode_text.hpp"
#include "tessarine_compute/overlay/tutorial_hints.hpp"
#include "tessarine_compute/world/level.hpp"

namespace tessarine::compute::overlay {
namespace {

// Solved normal stages that show one program solving several stages.
constexpr std::size_t k_stages_for_speed_hint = 2;

// Whether a message of `kind` points at one of the stage buttons.
bool points_at_a_stage(TutorialOverlay kind) {
  // last_stage_or_exit is not among the targets tested, so a restored FailDarkStage2 is not
  // subject to the due check in advance_overlay.
  const TutorialHint& hint = tutorial_hint(kind);
  return hint.points_at(HintTarget::stage_row) || hint.points_at(HintTarget::first_stage) ||
         hint.points_at(HintTarget::last_stage);
}

}  // namespace

// The reference tab is not tested here; rules that care about it ask `tab()` themselves.
bool HintFacts::quiet() const {
  return in_.screen.front.beneath_menu() == FrontScreen::World;
}

bool HintFacts::world_has_succeeded(std::string_view id) const {
  return std::ranges::any_of(in_.world.levels, [id](const world::Level& level) {
    return level.id == id && level.succeeded;
  });
}

// Dark stages do not add to the count: a solved level with one normal and one dark stage is left
// out.
std::size_t HintFacts::solved_multi_stage_levels_besides(std::string_view id) const {
  return static_cast<std::size_t>(
      std::ranges::count_if(in_.world.levels, [id](const world::Level& level) {
        return level.id != id && level.succeeded && level.stages.size() >= 2;
      }));
}

bool HintFacts::dark_stage_failed() const {
  using world::AggregateOutcome;
  // A failure among the normal stages, or one still undecided, rules this out before the dark
  // stages are looked at.
  if (world::aggregate_outcome(level_.stages) != AggregateOutcome::Success) return false;
  const AggregateOutcome dark = world::aggregate_outcome(level_.dark_stages);
  // An undecided result is not a failure, so the hints do not fire while the dark stages are still
  // being played.
  return dark == AggregateOutcome::Fell || dark == AggregateOutcome::Stopped;
}

bool HintFacts::unscored_level_at_rest() const {
  // The outcome is optional, and an empty one means that the stage has not been played to a
  // result.
  const auto unplayed = [](const world::SharedStage& stage) { return !stage->outcome; };
  // `has_run` is needed besides the outcomes: a run that has just started has none yet, and would
  // otherwise look like a level at rest. A single outcome left on any stage, normal or dark, makes
  // this false.
  return level_.cheesed && !level_.requirement && !level_.succeeded && quiet() && !has_run() &&
         std::ranges::all_of(level_.stages, unplayed) &&
         std::ranges::all_of(level_.dark_stages, unplayed);
}

bool HintFacts::has_run() const {
  // A phase is what marks an entry as having a run, paused or not, and entries other than the
  // robot's count too.
  return std::ranges::any_of(in_.editor.entries,
                             [](const EntryFacts& entry) { return entry.phase_id.has_value(); });
}

bool HintFacts::any_pip_since(double since) const {
  return std::ranges::any_of(
      pips(), [since](const common::Button& pip) { return after(pip.click_time, since); });
}

// Ends the program when the entry is missing, so rules that may run without a robot use find_robot
// instead.
const EntryFacts& HintFacts::robot() const {
  const EntryFacts* entry = find_robot();
  if (entry == nullptr) platform::fatal("The robot has no code entry");
  return *entry;
}

const EntryFacts* HintFacts::find_robot() const {
  const auto found =
      std::ranges::find(in_.editor.entries, robo_api::CodeableKind::Robot, &EntryFacts::kind);
  // The pointer leads into the inputs' own entries and is good only as long as they stay
  // unchanged.
  return found == in_.editor.entries.end() ? nullptr : &*found;
}

bool HintFacts::two_stages_solved() const {
  // Outcomes can remain on the stages after a run has ended; without this test they would count as
  // a run in progress.
  if (!has_run()) return false;
  const auto solved = std::ranges::count_if(level_.stages, [](const world::SharedStage& stage) {
    return stage->outcome == world::StageOutcome::Success;
  });
  // Outcomes of success, success and none give 2 and pass; the stages need not be next to each
  // other.
  return static_cast<std::size_t>(solved) >= k_stages_for_speed_hint;
}

bool HintFacts::branch_selector_offers(BranchKind kind) const {
  const BranchSelectorFacts& selector = in_.editor.branch_selector;
  return selector.shown && std::ranges::find(selector.entries, kind) != selector.entries.end();
}

std::size_t HintFacts::robot_call_lines(std::size_t limit) const {
  const world::ProgramLines& lines = robot().lines;
  // The robot can have an entry without any program lines, which counts as no calls.
  if (!lines) return 0;
  std::size_t count = 0;
  for (const std::string& line : *lines) {
    // Tested before the line is read, so a limit of 0 returns 0 and a long program is not scanned
    // past the last call needed.
    if (count == limit) break;
    // The line has to end in an empty pair of brackets: `f()` followed by spaces counts, while
    // `f() + 1` does not.
    if (platform::trim_white_space(line).ends_with("()")) ++count;
  }
  return count;
}

std::optional<TutorialOverlay> tutorial_overlay(const OverlayInputs& in) {
  const HintFacts facts(in);
  for (const TutorialHint& hint : tutorial_hints()) {
    // A hint already shown is skipped before its rule is asked, so it never comes back, and of
    // several due at once the earliest row wins.
    if (!facts.done(hint.kind) && hint.due(facts)) return hint.kind;
  }
  return std::nullopt;
}

bool overlay_done(TutorialOverlay kind, double since, const OverlayInputs& in) {
  return tutorial_hint(kind).done(HintFacts(in), since);
}

bool two_stages_solved(const OverlayInputs& in) {
  return HintFacts(in).two_stages_solved();
}

bool notices_wait(const std::optional<CurrentOverlay>& slot, const OverlayInputs& in) {
  const HintFacts facts(in);
  // A slot left from another level is ignored, as advance_overlay will drop it without completing
  // it.
  if (slot && in.world.current().id == slot->level_id) {
    const TutorialHint& shown = tutorial_hint(slot->kind);
    if (shown.holds_notices == HoldsNotices::yes) return true;
    // An unfinished hint that does not hold notices keeps the slot, so no holding hint can take
    // its place yet and the notices may go on.
    if (!shown.done(facts, slot->since)) return false;
  }
  // The slot is empty or about to be, so the notices wait if the hint that comes next would hold
  // them; otherwise they would flash up just before it.
  const std::optional<TutorialOverlay> next = tutorial_overlay(in);
  return next && tutorial_hint(*next).holds_notices == HoldsNotices::yes;
}

std::optional<TutorialOverlay> advance_overlay(std::optional<CurrentOverlay>& slot,
                                               const OverlayInputs& in, double now) {
  // Each call makes at most one change to the slot: it fills it, drops the hint or completes it.
  // Only completion returns a kind, which the caller has to add to the shown set, or the same hint
  // can come up again.
  const world::Level& level = in.world.current();
  if (!slot) {
    if (const auto due = tutorial_overlay(in)) {
      // The hint starts at `now`, and its `done` rule is first asked on a later call, so actions
      // from before it appeared do not answer it.
      slot = CurrentOverlay{*due, now, std::string(level.id.view())};
    }
    return std::nullopt;
  }
  if (level.id != slot->level_id) {
    // Dropped, not done: the hint may return when its level is current again.
    slot.reset();
    return std::nullopt;
  }
  // A hint restored from the save that points at a stage button stays only while it is due: the
  // run it spoke of ended with the quit, and its button has nothing behind it now. One not done
  // comes again once due.
  if (std::exchange(slot->restored, false) && points_at_a_stage(slot->kind) &&
      !tutorial_hint(slot->kind).due(HintFacts(in))) {
    slot.reset();
    return std::nullopt;
  }
  if (!overlay_done(slot->kind, slot->since, in)) return std::nullopt;
  // The kind is copied out before the reset destroys it.
  const TutorialOverlay done = slot->kind;
  slot.reset();
  return done;
}

}  // namespace tessarine::compute::overlay
