// The editor panel's program runs as the state update drives them. Compute thread.
#include <utility>
#include <variant>

#include "codeinput/entry/stack_analysis.hpp"
#include "codeinput/run_bank.hpp"
#include "loop/editor_runs.hpp"
#include "platform/fatal.hpp"

namespace tessarine::compute::loop {

PanelRuns::PanelRuns(std::shared_ptr<codeinput::CodeInputs> panel) : panel_(std::move(panel)) {
  if (!panel_) platform::fatal(compute::common::k_no_compute);
}

codeinput::EditorUpdate PanelRuns::update(const EditorTurnInputs& inputs) {
  return panel_->update(inputs.start_pending, inputs.world_ready, inputs.step_allowed,
                        inputs.run_allowed);
}

bool PanelRuns::robot_only() const {
  bool robot_last = false;
  for (const auto& [kind, entry] : panel_->entries) {
    if (entry.compute->result()) robot_last = kind == robo_api::CodeableKind::Robot;
  }
  return robot_last;
}

bool PanelRuns::any_run() const {
  return panel_->any_run();
}

bool PanelRuns::start_all_runs(codeinput::Pacing pacing) {
  return panel_->start_all_runs(pacing);
}

std::expected<void, codeinput::PendingCallsError> PanelRuns::call_progress(
    robo_api::CodeableKind unit, std::uint64_t amount) {
  if (const auto entry = panel_->entries.find(unit);
      entry != panel_->entries.end() && entry->second.halted) {
    return {};
  }
  return panel_->pending_calls->update(unit, codeinput::CallFinished::no, amount);
}

std::expected<void, codeinput::PendingCallsError> PanelRuns::call_finished(
    const world::world_event::CallFinished& finished) {
  const auto entry = panel_->entries.find(finished.source);
  if (entry == panel_->entries.end()) {
    platform::fatal("A finished call names a unit without a code entry");
  }
  codeinput::CodeEntry& unit = entry->second;
  // A unit stopped with its lost stage still plays out the call it had under way; no run waits
  // for the answer.
  if (unit.halted) return {};
  const auto* number = std::get_if<kestrel::ExternalCallAnswer::Number>(&finished.answer.data);
  if (number != nullptr && finished.label.has_value()) {
    unit.note_call_result(finished.label, number->number, codeinput::number_kind(number->flag));
  }
  if (auto updated =
          panel_->pending_calls->update(finished.source, codeinput::CallFinished::yes, 0);
      !updated) {
    return updated;
  }
  unit.compute->answer_external_call(finished.answer);
  return {};
}

std::string PanelRuns::pending_calls_text() const {
  return codeinput::to_string(*panel_->pending_calls);
}

void PanelRuns::finish_stage() {
  panel_->each_entry_finish();
}

void PanelRuns::stage_lost() {
  for (auto& [kind, entry] : panel_->entries) {
    // The robot lost the stage: its run has ended, or ends with the fall the world has just
    // answered, and the entry shows that end.
    if (entry.is_robot || entry.halted || entry.compute->result()) continue;
    // Banked as a solved stage's would be, so the counts shown do not drop; the run is then no
    // longer followed, and what it still sends (its cancellation) is never shown as its end.
    entry.bank_run_counts();
    entry.halted = true;
    panel_->pending_calls->remove(kind);
  }
}

void PanelRuns::reset_runs() {
  panel_->reset_runs();
}

world::SharedCodeMap PanelRuns::programs() const {
  return std::make_shared<const world::CodeMap>(panel_->live_code());
}

std::vector<world::UnitRunStats> PanelRuns::run_stats() const {
  std::vector<world::UnitRunStats> runs;
  for (const auto& [kind, entry] : panel_->entries) {
    // A run not yet banked counts with the stages before it, so the live scores grow with it;
    // a solved stage banks its run and drops the phase, so nothing is counted twice.
    if (!entry.phase) {
      runs.push_back(codeinput::unit_run_stats(kind, entry.api_calls, entry.run_counts,
                                               entry.text.lines.share()));
      continue;
    }
    kestrel::RunCounts counts = entry.run_counts;
    codeinput::bank_run_counts(counts, entry.compute->run_counts(), *entry.text.lines);
    runs.push_back(
        codeinput::unit_run_stats(kind, entry.api_calls, counts, entry.text.lines.share()));
  }
  return runs;
}

}  // namespace tessarine::compute::loop
