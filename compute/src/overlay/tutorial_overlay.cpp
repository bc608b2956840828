// The tutorial overlays' choice and completion rules, one case per kind. Compute thread.
#include "tessarine_compute/overlay/tutorial_overlay.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "platform/fatal.hpp"
#include "platform/unicode_text.hpp"
#include "tessarine_compute/world/level.hpp"

namespace tessarine::compute::overlay {
namespace {

using Kind = TutorialOverlay;
using world::AggregateOutcome;

// A key pressed this soon after TypeHere came up was typed before the player could read it.
constexpr double k_type_here_grace = 0.5;
// Lines of calls that make a first program worth running.
constexpr std::size_t k_first_program_calls = 3;
// Stepping this far into a run shows the player how stepping works.
constexpr std::uint64_t k_stepped_phase = 5;
// Solved normal stages that show one program solving several stages.
constexpr std::size_t k_stages_for_speed_hint = 2;

// Whether time `t` lies after `since`; a time that is not a number never does.
bool after(double t, double since) {
  return t > since;
}

// The rules' reading of the inputs, with the building blocks they share.
class Rules {
 public:
  explicit Rules(const OverlayInputs& in) : in_(in), level_(in.world.current()) {}

  [[nodiscard]] bool done(Kind kind) const { return in_.shown.contains(kind); }

  // The current level is `id`.
  [[nodiscard]] bool on(std::string_view id) const { return level_.id == id; }

  // The world is at rest for a hint: nothing else covers or animates over the level. (The
  // facility opens at once when asked, so no countdown to it ever runs.)
  [[nodiscard]] bool quiet() const { return in_.screen.front.beneath_menu() == FrontScreen::World; }

  // A quiet world on a level not yet solved.
  [[nodiscard]] bool gate() const { return !level_.succeeded && quiet(); }

  [[nodiscard]] bool gated(std::string_view id) const { return gate() && on(id); }

  [[nodiscard]] bool succeeded(std::string_view id) const { return on(id) && level_.succeeded; }

  [[nodiscard]] AggregateOutcome run_outcome() const { return world::level_outcome(level_); }

  // Every normal stage succeeded and a dark stage failed.
  [[nodiscard]] bool dark_stage_failed() const {
    if (world::aggregate_outcome(level_.stages) != AggregateOutcome::Success) return false;
    const AggregateOutcome dark = world::aggregate_outcome(level_.dark_stages);
    return dark == AggregateOutcome::Fell || dark == AggregateOutcome::Stopped;
  }

  [[nodiscard]] bool has_run() const {
    return std::ranges::any_of(in_.editor.entries,
                               [](const EntryFacts& entry) { return entry.phase_id.has_value(); });
  }

  [[nodiscard]] bool paused() const { return in_.editor.rate == 0; }

  [[nodiscard]] bool run_pressed_since(double since) const {
    return after(in_.editor.last_run_action, since);
  }

  [[nodiscard]] ReferenceTab tab() const { return in_.screen.front.reference_tab; }

  [[nodiscard]] const std::vector<common::Button>& pips() const {
    return in_.world.variant_select.buttons;
  }

  [[nodiscard]] bool any_pip_since(double since) const {
    return std::ranges::any_of(
        pips(), [since](const common::Button& pip) { return after(pip.click_time, since); });
  }

  // The robot's code entry; its absence is a broken invariant.
  [[nodiscard]] const EntryFacts& robot() const {
    const EntryFacts* entry = find_robot();
    if (entry == nullptr) platform::fatal("The robot has no code entry");
    return *entry;
  }

  [[nodiscard]] const EntryFacts* find_robot() const {
    const auto found =
        std::ranges::find(in_.editor.entries, robo_api::CodeableKind::Robot, &EntryFacts::kind);
    return found == in_.editor.entries.end() ? nullptr : &*found;
  }

  [[nodiscard]] bool two_stages_solved() const {
    if (!has_run()) return false;
    const auto solved = std::ranges::count_if(level_.stages, [](const world::SharedStage& stage) {
      return stage->outcome == world::StageOutcome::Success;
    });
    return static_cast<std::size_t>(solved) >= k_stages_for_speed_hint;
  }

  [[nodiscard]] bool due(Kind kind) const;
  [[nodiscard]] bool finished(Kind kind, double since) const;

 private:
  [[nodiscard]] bool world_has_succeeded(std::string_view id) const {
    return std::ranges::any_of(in_.world.levels, [id](const world::Level& level) {
      return level.id == id && level.succeeded;
    });
  }

  [[nodiscard]] bool branch_selector_offers(BranchKind kind) const {
    const BranchSelectorFacts& selector = in_.editor.branch_selector;
    return selector.shown && std::ranges::find(selector.entries, kind) != selector.entries.end();
  }

  // Lines that end in a call once trailing white space is gone, counted up to `limit`.
  static std::size_t call_lines(const world::ProgramLines& lines, std::size_t limit) {
    if (!lines) return 0;
    std::size_t count = 0;
    for (const std::string& line : *lines) {
      if (count == limit) break;
      if (platform::trim_white_space(line).ends_with("()")) ++count;
    }
    return count;
  }

  const OverlayInputs& in_;
  const world::Level& level_;
};

bool Rules::due(Kind kind) const {
  const BranchSelectorFacts& selector = in_.editor.branch_selector;
  switch (kind) {
    case Kind::TypeHere:
      return gated(k_level_hello_ziro);
    case Kind::AddSomeLines:
      return gated(k_level_hello_ziro) && done(Kind::TypeHere);
    case Kind::PressPlay:
      return done(Kind::AddSomeLines);
    case Kind::GetToTheExit:
      return gated(k_level_hello_ziro) && run_outcome() != AggregateOutcome::Undecided &&
             done(Kind::PressPlay);
    case Kind::ExitLevel:
      return succeeded(k_level_hello_ziro);
    case Kind::UsePips:
      return gated(world::k_level_keep_going);
    case Kind::OneCodeManyPips:
      return gated(world::k_level_keep_going) && done(Kind::UsePips);
    case Kind::SolveFirstStage:
      return gated(world::k_level_keep_going) && done(Kind::OneCodeManyPips);
    case Kind::SolveAllStages:
      return gated(world::k_level_keep_going) && !in_.editor.running_unpaused &&
             !level_.stages.empty() &&
             level_.stages.front()->outcome == world::StageOutcome::Success &&
             done(Kind::SolveFirstStage);
    case Kind::CodeReference:
      return gated(k_level_look_before_you_leap);
    case Kind::CloseCodeReference:
      return gated(k_level_look_before_you_leap) && tab() != ReferenceTab::Closed;
    case Kind::TryRunningIt:
      return gated(k_level_look_before_you_leap) && tab() == ReferenceTab::Closed &&
             done(Kind::CodeReference);
    case Kind::MessageArchive:
      return gated(world::k_level_testing_grounds);
    case Kind::ChangeSpeed:
      return (world_has_succeeded(world::k_level_keep_going) || gated(world::k_level_keep_going)) &&
             two_stages_solved();
    case Kind::PauseButton:
      return gated(k_level_use_your_powers);
    case Kind::StepThroughCode:
      return gated(k_level_use_your_powers) && has_run() && paused();
    case Kind::StepThroughCodeAlt:
      return done(Kind::StepThroughCode) && gated(k_level_use_your_powers) && has_run() && paused();
    case Kind::ReadComparison:
      return level_.succeeded && level_.requirement.has_value() &&
             run_outcome() == AggregateOutcome::Undecided && on(world::k_level_testing_grounds) &&
             quiet();
    case Kind::GetToTheHiddenExit:
      return gated(k_level_satnav_to_safety) && !in_.screen.run_start_held && !has_run() &&
             robot().identifiers->contains(k_exit_location_name);
    case Kind::BranchSelect:
      return done(Kind::StepThroughCode) && quiet() && selector.shown && !selector.entries.empty();
    case Kind::BranchSelect2:
      return done(Kind::BranchSelect) && quiet() &&
             branch_selector_offers(BranchKind::BestSolution);
    case Kind::DarkStage:
      return gated(world::k_level_into_the_unknown);
    case Kind::DarkStage2:
      return done(Kind::DarkStage) && gated(world::k_level_into_the_unknown);
    case Kind::FailDarkStage:
      return dark_stage_failed();
    case Kind::FailDarkStage2:
      return dark_stage_failed() && !level_.succeeded;
  }
  return false;
}

bool Rules::finished(Kind kind, double since) const {
  const EditorFacts& editor = in_.editor;
  switch (kind) {
    case Kind::TypeHere:
      return after(in_.screen.last_key_press, since + k_type_here_grace);
    case Kind::AddSomeLines:
      if (gated(k_level_hello_ziro)) {
        return call_lines(robot().lines, k_first_program_calls) == k_first_program_calls;
      }
      return succeeded(k_level_hello_ziro);
    case Kind::PressPlay:
      return run_pressed_since(since) || succeeded(k_level_hello_ziro);
    case Kind::GetToTheExit:
    case Kind::TryRunningIt:
      return run_pressed_since(since);
    case Kind::ExitLevel:
      return in_.screen.front.facility || tab() != ReferenceTab::Closed;
    case Kind::UsePips:
      if (gated(world::k_level_keep_going)) {
        const bool others_clicked =
            pips().size() < 2 ||
            std::all_of(pips().begin() + 1, pips().end(), [since](const common::Button& pip) {
              return after(pip.click_time, since);
            });
        return others_clicked || two_stages_solved();
      }
      return succeeded(world::k_level_keep_going);
    case Kind::OneCodeManyPips:
      if (gated(world::k_level_keep_going)) {
        return pips().empty() || after(pips().front().click_time, since) || two_stages_solved();
      }
      return false;
    case Kind::SolveFirstStage:
    case Kind::SolveAllStages:
      return run_pressed_since(since) || two_stages_solved();
    case Kind::CodeReference:
      return tab() == ReferenceTab::CodeReference &&
             (gated(k_level_look_before_you_leap) || succeeded(k_level_look_before_you_leap));
    case Kind::CloseCodeReference:
      return gated(k_level_look_before_you_leap) && tab() == ReferenceTab::Closed;
    case Kind::MessageArchive:
      return tab() == ReferenceTab::MessageArchive &&
             (gated(world::k_level_testing_grounds) || succeeded(world::k_level_testing_grounds));
    case Kind::ChangeSpeed: {
      const common::SpeedSwitch& speed = in_.world.speed_switch;
      return after(std::fmax(speed.slower.click_time, speed.faster.click_time), since);
    }
    case Kind::PauseButton:
      return (after(editor.last_pause_click, since) && gated(k_level_use_your_powers)) ||
             succeeded(k_level_use_your_powers);
    case Kind::StepThroughCode:
      return (!has_run() && gated(k_level_use_your_powers)) || succeeded(k_level_use_your_powers) ||
             robot().phase_id == k_stepped_phase;
    case Kind::StepThroughCodeAlt:
      return (!has_run() && gated(k_level_use_your_powers)) || succeeded(k_level_use_your_powers);
    case Kind::ReadComparison:
      return tab() == ReferenceTab::CodeReference || run_pressed_since(since) ||
             (succeeded(world::k_level_testing_grounds) && !level_.requirement.has_value());
    case Kind::GetToTheHiddenExit: {
      const EntryFacts* robot_entry = find_robot();
      return robot_entry == nullptr || !robot_entry->identifiers->contains(k_exit_location_name);
    }
    case Kind::BranchSelect:
    case Kind::BranchSelect2: {
      const auto& clicks = editor.branch_selector.button_clicks;
      const double latest =
          std::fmax(std::fmax(clicks[0], clicks[1]), in_.world.exit_level_button.click_time);
      return after(latest, std::fmax(0.0, since));
    }
    case Kind::DarkStage:
      return !pips().empty() && after(pips().back().click_time, since);
    case Kind::DarkStage2:
    case Kind::FailDarkStage:
    case Kind::FailDarkStage2:
      return run_pressed_since(since) || any_pip_since(since);
  }
  return false;
}

}  // namespace

std::optional<TutorialOverlay> tutorial_overlay(const OverlayInputs& in) {
  const Rules rules(in);
  for (std::size_t value = 0; value < progress::k_overlay_names.size(); ++value) {
    const auto kind = static_cast<Kind>(value);
    if (!rules.done(kind) && rules.due(kind)) return kind;
  }
  return std::nullopt;
}

bool overlay_done(TutorialOverlay kind, double since, const OverlayInputs& in) {
  return Rules(in).finished(kind, since);
}

bool two_stages_solved(const OverlayInputs& in) {
  return Rules(in).two_stages_solved();
}

std::optional<TutorialOverlay> advance_overlay(std::optional<CurrentOverlay>& slot,
                                               const OverlayInputs& in, double now) {
  const world::Level& level = in.world.current();
  if (!slot) {
    if (const auto due = tutorial_overlay(in)) {
      slot = CurrentOverlay{*due, now, std::string(level.id.view())};
    }
    return std::nullopt;
  }
  if (level.id != slot->level_id) {
    slot.reset();
    return std::nullopt;
  }
  if (!overlay_done(slot->kind, slot->since, in)) return std::nullopt;
  const TutorialOverlay done = slot->kind;
  slot.reset();
  return done;
}

}  // namespace tessarine::compute::overlay
