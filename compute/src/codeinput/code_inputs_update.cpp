// The editor panel's turn: the pastes whose clipboard text has come, polling the runs into
// editor events, the run controls and their clicks, the step-over, the barrier of calls and the
// branch selector's action; and Ctrl+T.
// Compute thread; the runs are only polled and sent messages, never waited for, except that a
// step from idle compiles on the worker pool and waits for the compiles.
#include <algorithm>
#include <utility>

#include "codeinput/code_inputs.hpp"
#include "platform/clock.hpp"

namespace tessarine::compute::codeinput {
namespace {

using robo_api::CodeableKind;

// The rate every entry but the stepped one runs at while the panel is paused.
constexpr std::uint8_t k_stepping_others_rate = k_fastest_rate;

// Takes a button's click: the modifiers it was made with, and the button no longer clicked.
std::optional<compute::common::Modifiers> take_click(common::Button& button) {
  const std::optional<std::uint32_t> clicked = std::exchange(button.clicked, std::nullopt);
  if (!clicked) return std::nullopt;
  return compute::common::Modifiers(*clicked);
}

bool with_alt(compute::common::Modifiers modifiers) {
  return modifiers.has(compute::common::Modifier::Alt);
}

// Where a paused run stands for a step-over: its phase's start line and call depth.
StepOrigin position_of(const PhaseView& phase) {
  return {phase.span.start_line, phase.call_stack.size()};
}

// Whether a step-over from `origin` has not yet left the line it began on: every unit of the
// origin still shows a phase, deeper than it began or on the same line at the same depth.
bool step_over_goes_on(const std::map<CodeableKind, StepOrigin>& origin,
                       const std::map<CodeableKind, StepOrigin>& current) {
  return std::ranges::all_of(origin, [&](const auto& item) {
    const auto found = current.find(item.first);
    if (found == current.end()) return false;
    const StepOrigin& now = found->second;
    const StepOrigin& from = item.second;
    return now.depth > from.depth || (now.depth == from.depth && now.line == from.line);
  });
}

bool is_user_without_info(const Branch& branch) {
  const Branch::User* user = branch.user();
  return user != nullptr && !user->info;
}

// Whether loading `branch` would lose no code: every entry is empty, the branch holds the live
// lines already, or a starting code of the level holds them.
bool loses_no_code(const CodeInputs& panel, const Branch& branch) {
  const bool all_empty = std::ranges::all_of(panel.entries, [](const auto& item) {
    return std::ranges::all_of(*item.second.text.lines,
                               [](const std::string& line) { return line.empty(); });
  });
  if (all_empty) return true;

  if (panel.shows_code(branch.code())) return true;

  const world::CodeMap live = panel.live_code();
  return std::ranges::any_of(panel.branch_select.entries, [&](const BranchEntry& row) {
    return std::holds_alternative<Branch::Builtin>(row.branch.data) &&
           world::code_maps_equal(row.branch.code(), live);
  });
}

}  // namespace

bool EditorEvents::raise(EditorEvent event) {
  if (contains(event)) return false;
  events_.push_back(std::move(event));
  return true;
}

bool EditorEvents::contains(const EditorEvent& event) const {
  return std::ranges::find(events_, event) != events_.end();
}

void CodeInputs::deliver_pastes(bool locked) {
  for (auto& [kind, entry] : entries) entry.deliver_paste_tracked(locked);
}

EditorUpdate CodeInputs::update(bool start_pending, bool world_ready, bool step_allowed,
                                bool run_allowed) {
  EditorUpdate result;
  EditorEvents& events = result.events;
  const auto running = [&] { return start_pending || any_run(); };

  // Poll the runs.
  for (auto& [kind, entry] : entries) {
    if (rate != k_paused_rate) entry.set_rate(rate);
    for (const CodeEntryEvent& event :
         entry.step_run({.frozen = start_pending, .advance = world_ready})) {
      if (const auto* call = std::get_if<CodeEntryEvent::Call>(&event.data)) {
        pending_calls->set(kind, call->phase_id, call->call);
      } else if (std::holds_alternative<CodeEntryEvent::Reset>(event.data)) {
        events.raise({EditorEvent::Reset{}});
      } else if (const auto* finished = std::get_if<CodeEntryEvent::Finished>(&event.data)) {
        pending_calls->remove(kind);
        if (pending_calls->empty()) {
          events.raise({EditorEvent::AllFinished{}});
          if (rate == k_paused_rate) rate = resume_rate;
        }
        if (finished->error) events.raise({EditorEvent::RunError{kind}});
      } else if (const auto* clicked = std::get_if<CodeEntryEvent::FunctionClicked>(&event.data)) {
        events.raise({EditorEvent::OpenReference{clicked->name}});
      } else if (std::holds_alternative<CodeEntryEvent::Paused>(event.data)) {
        rate = k_paused_rate;
      }
    }
  }

  // An edit during a run restarts every run, so no entry keeps showing an outdated phase.
  if (events.holds<EditorEvent::Reset>()) {
    for (auto& [kind, entry] : entries) {
      if (entry.phase) entry.reset_run();
    }
  }

  // Button states.
  if (running()) {
    run_button.active = rate != k_paused_rate;
    if (entries.size() >= 2) {
      first_step_button.active = entries.begin()->second.rate == k_paused_rate;
      step_button.active = entries.rbegin()->second.rate == k_paused_rate;
    } else {
      step_button.active = rate == k_paused_rate;
      first_step_button.active = false;
    }
  } else {
    run_button.active = false;
    step_button.active = false;
    first_step_button.active = false;
  }

  // Step-over: released phase by phase until the program leaves the line it began on.
  if (auto origin = std::exchange(step_over_origin, std::nullopt);
      origin && running() && rate == k_paused_rate) {
    std::map<CodeableKind, StepOrigin> current;
    for (const auto& [kind, entry] : entries) {
      if (entry.phase) current.emplace(kind, position_of(*entry.phase));
    }
    if (step_over_goes_on(*origin, current)) {
      step_over_origin = std::move(origin);
      for (auto& [kind, entry] : entries) entry.compute->unpause_phase();
    } else {
      for (auto& [kind, entry] : entries) {
        if (entry.phase) entry.text.scroll_to_cursor(span_start(entry.phase->span));
      }
    }
  }

  // Run button: Run, Stop, Resume, or with Alt Reset.
  if (const auto click = take_click(run_button); click && run_allowed) {
    if (!world_ready) {
      reset_runs();
      events.raise({EditorEvent::Reset{}});
    } else {
      run_pressed_at = platform::seconds_since_start();
      if (running()) {
        if ((step_button.active || first_step_button.active) && !with_alt(*click)) {
          rate = resume_rate;
          for (auto& [kind, entry] : entries) entry.set_rate(rate);
        } else {
          reset_runs();
          events.raise({EditorEvent::Reset{}});
        }
      } else {
        if (rate == k_paused_rate) {
          rate = resume_rate;
          for (auto& [kind, entry] : entries) entry.set_rate(rate);
        }
        reset_runs();
        for (auto& [kind, entry] : entries) {
          entry.text.suggestions.clear();
          entry.text.suggestion_index = 0;
          entry.text.suggestion_moved = false;
        }
        events.raise({EditorEvent::Start{}});
      }
    }
  }

  // Step buttons: Run paused, Pause, Step forward, or with Alt Step over.
  bool last = true;
  auto click = take_click(step_button);
  if (!click) {
    click = take_click(first_step_button);
    last = false;
  }
  // Without entries there is nothing to step; the click is taken all the same.
  if (click && step_allowed && world_ready && !entries.empty()) {
    auto& [chosen_kind, chosen] = last ? *entries.rbegin() : *entries.begin();
    if (running() && chosen.rate == k_paused_rate) {
      if (with_alt(*click)) {
        if (!step_over_origin && chosen.phase) {
          step_over_origin =
              std::map<CodeableKind, StepOrigin>{{chosen_kind, position_of(*chosen.phase)}};
        }
      } else {
        chosen.compute->unpause_phase();
        chosen.pause_hit = true;
        step_over_origin.reset();
      }
    } else {
      resume_rate = rate != k_paused_rate ? rate : k_fastest_rate;
      rate = k_paused_rate;
      for (auto& [kind, entry] : entries) {
        entry.set_rate(&entry == &chosen ? k_paused_rate : k_stepping_others_rate);
      }
      if (!running()) {
        reset_runs();
        (void)start_all_runs(Pacing::paced);
        events.raise({EditorEvent::Reset{}});
        events.raise({EditorEvent::Start{}});
      }
      chosen.pause_hit = true;
      step_over_origin.reset();
    }
    stepped_at = clock_();
  }

  // External calls. Every run now waits on the call it hands over, or has ended: its counts so
  // far are what a solved stage scores, wherever its thread is when the stage ends.
  if (auto barrier = pending_calls->take_barrier()) {
    for (auto& [kind, entry] : entries) entry.compute->settle_counts();
    events.raise({EditorEvent::Calls{std::move(*barrier)}});
  }

  // Toolbar.
  if (reference_button.take_click()) events.raise({EditorEvent::ReferenceClicked{}});
  if (archive_button.take_click()) events.raise({EditorEvent::ArchiveClicked{}});

  // Visibility.
  step_button.hidden = !step_allowed;
  run_button.hidden = !run_allowed;

  // Branch selector.
  BranchAction action = branch_select.update(step_allowed);
  if (auto* to = std::get_if<BranchAction::Switch>(&action.data)) {
    if (is_user_without_info(to->branch)) events.raise({EditorEvent::Reset{}});
    result.branch = std::move(to->branch);
  } else if (auto* confirm = std::get_if<BranchAction::Confirm>(&action.data)) {
    if (loses_no_code(*this, confirm->branch)) {
      if (is_user_without_info(confirm->branch)) events.raise({EditorEvent::Reset{}});
      result.branch = std::move(confirm->branch);
      branch_select.open = false;
    }
  } else if (const auto* save = std::get_if<BranchAction::SaveNew>(&action.data)) {
    branch_select.add_user_branch(save->name, std::make_shared<const world::CodeMap>(live_code()));
  }
  return result;
}

void CodeInputs::touch() {
  if (step_button.active) {
    run_button.mark_clicked(0U);
  } else if (steps_offered()) {
    step_button.mark_clicked(0U);
  }
}

}  // namespace tessarine::compute::codeinput
