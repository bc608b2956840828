// The game-side handle of the runs of one code entry: starts each run on its own thread, takes
// in what the run reports, holds the pending game-function call and the final result, and
// passes answers, unpauses, cancels and pace changes to the run. Used on the thread that owns
// it (the compute thread, or a reference demo), one operation at a time; no operation blocks.
//
// The messages between a run and its controller:
//
//   runtime messages   run -> game   Phase(report) | CallFinished(callee id)
//   result             run -> game   the final number or error, once
//   control            game -> run   Unpause(phase id) | Cancel
//   pause              game -> run   the newest pause length (single value)
//   external calls     run -> game   one ExternalCall at a time
//   answers            game -> run   ExternalCallAnswer
//
// Every message is owned; the only values both sides hold are the read-only scope snapshots
// and the attention flag.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "kestrel_lang/ast.hpp"
#include "kestrel_lang/lang_error.hpp"
#include "kestrel_lang/run_protocol.hpp"
#include "kestrel_lang/scope.hpp"
#include "kestrel_lang/source_span.hpp"
#include "kestrel_lang/token.hpp"
#include "platform/duration.hpp"

namespace kestrel {

// How long each reported node waits: whole seconds and the nanoseconds beyond them, the form the
// code editor's rate table and the saves hold.
using PauseDuration = tessarine::platform::Duration;

// The pause the code editor uses to hold a run until each phase is released by hand.
inline constexpr PauseDuration k_paused_until_released{999'999'999, 0};

// One reported node of a running program.
struct PhaseReport {
  std::uint64_t id = 0;                         // 0 for a run's first report, then one more each
  std::chrono::steady_clock::time_point start;  // when it was reported; its pause counts from it
  SourceSpan span;
  std::vector<SourceSpan> call_stack;  // empty as sent; the controller fills it in
  ScopeSnapshot scopes;
  PhaseKind kind = PhaseKind::Other;
  bool unpaused = false;  // set once the game has released this phase
};

// The final result of a run: its number, or the error that ended it.
using RunResult = LangResult<std::int32_t>;

// How often each span was reported, in the order the spans were first reported.
class RunCounts {
 public:
  // Adds one to the count of `span`, which starts at 0.
  void increment(const SourceSpan& span) { add(span, 1); }

  // Adds `amount` to the count of `span`, which starts at 0 and keeps its first place.
  void add(const SourceSpan& span, std::uint64_t amount);

  // The sum of all counts.
  std::uint64_t total() const;

  // The count of `span`; 0 for a span never counted.
  std::uint64_t count(const SourceSpan& span) const;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // The spans with their counts, first counted first.
  const std::vector<std::pair<SourceSpan, std::uint64_t>>& entries() const { return entries_; }

 private:
  // The places in entries_ of the spans counted last, each in the slot its start chooses: a
  // loop counts the same few spans over and over, mostly without a look in index_.
  static constexpr std::size_t k_recent_slots = 8;
  static std::size_t recent_slot(const SourceSpan& span) {
    return (span.start_line * 3 + span.start_column) % k_recent_slots;
  }

  std::vector<std::pair<SourceSpan, std::uint64_t>> entries_;
  std::unordered_map<SourceSpan, std::size_t> index_;
  std::array<std::size_t, k_recent_slots> recent_{};
};

// The run's side of the channels; only the library and its tests see inside it.
struct RuntimeEnds;

// The game-side handle of the runs of one code entry.
class RunController {
 public:
  // A controller with no run yet: polls find nothing, cancels, unpauses and pause changes go
  // nowhere, and an answer is dropped with a warning.
  explicit RunController(PauseDuration pause);
  RunController(RunController&&) noexcept;
  RunController& operator=(RunController&&) noexcept;
  // Lets go of the current run, which then ends at its next wait or report.
  ~RunController();

  // Starts a run of `program` on a new "kestrel-exe" thread, letting go of any earlier run and
  // starting afresh: no result, phase, call stack, pending call or counts.
  void start_run(SyntaxTree program);

  // Takes in whatever the run has sent; true when anything changed.
  bool poll_run();

  // Answers the pending call; after the run has ended the answer is dropped with a warning.
  void answer_external_call(ExternalCallAnswer answer);

  // Asks the run to stop; it ends with "cancelled" at its next reported node (at once when it
  // waits in a pause, after the answer when a call is pending). Once per run.
  void cancel_run();

  // Releases the current phase, if it has not been released yet.
  void unpause_phase();

  // Changes the pause of the nodes reported from now on.
  void set_pause(PauseDuration pause);

  // The ids of the game functions every later run registers; set before starting a run.
  void set_external_ids(std::vector<Token> ids) { external_ids_ = std::move(ids); }
  const std::vector<Token>& external_ids() const { return external_ids_; }

  // The memory budget of every later run, in bytes as the interpreter counts what a program
  // holds; the language's own budget unless set (tests set small ones to reach it quickly).
  void set_memory_budget(std::uint64_t bytes) { memory_budget_ = bytes; }
  std::uint64_t memory_budget() const { return memory_budget_; }

  // Calls `probe` on every later run's own thread as the run enters each stage; tests use it to
  // act while a run is at a known place, the game never sets it.
  void set_stage_probe(std::function<void(RunStage)> probe) { stage_probe_ = std::move(probe); }

  PauseDuration pause() const { return pause_; }
  // The newest report; absent before the first one and once the result is in.
  const std::optional<PhaseReport>& current_phase() const { return current_phase_; }
  // The spans of the calls in progress, innermost last.
  const std::vector<SourceSpan>& call_stack() const { return call_stack_; }
  const std::optional<RunResult>& result() const { return result_; }
  // The game-function call received and not answered yet.
  const std::optional<ExternalCall>& pending_call() const { return pending_call_; }
  // How often each span was reported, assignments excepted. Once the result is in, every node
  // the run evaluated is counted.
  const RunCounts& run_counts() const { return run_counts_; }

  // Makes the counts so far the run's counts for its score: the owner calls this when the game
  // has taken the run's pending call, or has seen the run end, so that what a score counts does
  // not depend on how far the run's thread got meanwhile.
  void settle_counts();
  // The counts as of the last settle_counts() of this run; empty before it.
  [[nodiscard]] RunCounts settled_counts() const;
  bool cancelled() const { return cancelled_; }

 private:
  // Plays a run by hand (tests that script the run side message by message).
  friend RuntimeEnds start_run_by_hand(RunController& controller);
  friend bool run_is_held(const RunController& controller);
  friend bool run_has_ended(const RunController& controller);

  // Lets go of any earlier run and forgets everything of it, then connects afresh; returns the
  // new run's ends.
  RuntimeEnds restart();
  // Connects the controller to the game's ends of a fresh set of channels and returns the
  // run's ends.
  RuntimeEnds connect();
  // Drops the game's ends, so that a run still going notices it is no longer watched.
  void let_go();
  // Tells the run to look at its control ends.
  void raise_attention();
  // What a drain does with the reports: read them (the newest becomes the current phase), or
  // only count them, for a run whose result is in.
  enum class QueuedReports : std::uint8_t { Read, CountOnly };
  bool drain_runtime_messages(QueuedReports use = QueuedReports::Read);
  // Makes `report` the current phase, with its copy of the call stack.
  void take_report(PhaseReport report);
  // Moves the call stack and the counts on past the report `id` of `span`.
  void count_report(std::uint64_t id, const SourceSpan& span, PhaseKind kind);
  // Moves the call stack on past the end of a call.
  void take_call_notice();

  PauseDuration pause_;
  std::optional<PhaseReport> current_phase_;
  std::vector<SourceSpan> call_stack_;
  std::optional<RunResult> result_;
  std::optional<ExternalCall> pending_call_;
  std::vector<Token> external_ids_;
  std::uint64_t memory_budget_;
  std::function<void(RunStage)> stage_probe_;
  RunCounts run_counts_;
  // The count of each entry of run_counts_ at the last settle, in the same order; entries
  // counted first after it are not here.
  std::vector<std::uint64_t> settled_;
  std::optional<std::uint64_t> last_counted_phase_;
  bool cancelled_ = false;

  // The game's ends of the current run's channels; null once let go of, while the controller
  // lives on.
  struct GameEnds;
  std::unique_ptr<GameEnds> ends_;
  std::shared_ptr<std::atomic<bool>> attention_;
};

// What tests that check a run did nothing wait for, so that the run has had its chance first.
// Whether the current run's thread sleeps waiting for its controller (for a release, a cancel or
// a game function's answer) with nothing sent to it unread: it does nothing more until told.
[[nodiscard]] bool run_is_held(const RunController& controller);
// Whether the current run has sent its result or let go of its ends: the next poll takes its end.
[[nodiscard]] bool run_has_ended(const RunController& controller);

}  // namespace kestrel
