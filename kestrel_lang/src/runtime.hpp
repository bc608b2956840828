// The runtime side of a run: the hooks through which the interpreter reports to the game, is
// paced and calls game functions, and the body of the run's own thread "kestrel-exe". Used only
// on that thread; everything it touches is owned by the thread or shared by reference count, so
// the controller may go away at any moment.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <vector>

#include "kestrel_lang/ast.hpp"
#include "kestrel_lang/controller.hpp"
#include "kestrel_lang/limits.hpp"
#include "kestrel_lang/scope.hpp"
#include "run_channels.hpp"
#include "run_hooks.hpp"

namespace kestrel {

// The run's hooks: report and pacing for every reported node, call notices, the game-function
// exchange and cancellation, over the run's ends of its channels.
class RuntimeHooks final : public RunHooks {
 public:
  RuntimeHooks(RuntimeEnds ends, std::vector<Token> external_ids);

  std::vector<Token> external_ids() const override { return external_ids_; }
  bool node_hook(const AstNode& node, PhaseKind kind, const ScopeStack& scopes) override;
  void call_notice_hook(const AstNode& call) override;
  std::optional<ExternalCallAnswer> external_call(ExternalCall call) override;
  bool poll_cancelled() override;
  const std::atomic<bool>& attention() const override { return *ends_.attention; }
  void entering(RunStage stage) override {
    if (ends_.stage_probe) ends_.stage_probe(stage);
  }

  // Hands over what is still held once the program has ended, so that the game counts every
  // node the run evaluated whatever the timing; the newest report goes with the scopes as the
  // run left them.
  void finish();

 private:
  // What the control messages read so far ask of the waiting phase.
  enum class Control : std::uint8_t { Waiting, Released, Cancelled };

  // The rest of node_hook for a report that goes out at once, snapshot and all: hands over
  // what is held, then waits for the pacing of a paced or disturbed run. Out of line, so that
  // the reports held back pay for none of it.
  [[gnu::noinline]] bool hand_over_and_wait(const AstNode& node, PhaseKind kind,
                                            const ScopeStack& scopes, std::uint64_t id,
                                            bool undisturbed);
  // The snapshot of `scopes`, shared with the previous report when nothing differs.
  const ScopeSnapshot& snapshot(const ScopeStack& scopes);
  // Whether the scopes may have changed since the newest held report: only at the end of the
  // run, when no phase is live any more.
  enum class ScopesChanged : bool { no, yes };
  // Hands every held message to the game in one burst, the newest report with its snapshot;
  // false when the game side has gone.
  bool hand_over(ScopesChanged scopes_changed = ScopesChanged::no);
  // Takes the newest pause and every queued control message without waiting.
  Control drain_control(std::uint64_t waiting_id);
  // What one control message (or the lack of one) means for the phase `waiting_id`.
  Control apply_control(const std::expected<ControlMessage, tessarine::platform::RecvError>& got,
                        std::uint64_t waiting_id) const;

  // Unpaced and undisturbed, a report's start only dates its burst, so one clock read serves
  // this many reports: their starts lag by the time of a few dozen evaluated nodes,
  // microseconds, and the clock read no longer costs as much as the report itself.
  static constexpr std::uint32_t k_reports_per_clock_read = 32;

  RuntimeEnds ends_;
  std::vector<Token> external_ids_;
  std::uint64_t next_phase_ = 0;
  // The clock as last read for a report, and how many reports have reused that reading since.
  std::chrono::steady_clock::time_point clock_;
  std::uint32_t clock_reuses_ = k_reports_per_clock_read;
  PauseDuration pause_;
  std::chrono::steady_clock::duration pause_steady_{};

  // The last snapshot sent, and the stack and generation it was last known to equal.
  ScopeSnapshot cached_snapshot_;
  const ScopeStack* cached_stack_ = nullptr;
  std::uint64_t cached_generation_ = 0;
  // Messages held back while the run goes unpaced and undisturbed, oldest first. A poll takes
  // every message that has arrived, so of a burst the game reads only the newest report's
  // snapshot: the others go without one, and a burst is handed over only at a report that
  // takes its snapshot (or at a game-function call, before which the scopes cannot change).
  // Bursts end at loop statements too, so a loop that reports nothing more is not held back.
  BurstLog held_;
  std::shared_ptr<BurstSpares> spares_ = std::make_shared<BurstSpares>();
  std::size_t held_reports_ = 0;
  std::chrono::steady_clock::time_point held_since_;
  std::chrono::steady_clock::duration hold_time_ = k_report_hold_time;
  // The stack the newest report was made of, and its generation then.
  const ScopeStack* reported_stack_ = nullptr;
  std::uint64_t reported_generation_ = 0;

  // A short hand-over's messages on their way out one by one; kept for its memory.
  std::vector<RuntimeMessage> singles_;

  // Earlier snapshots, oldest first, kept until the game has let go of them so that they are
  // freed here: freeing them on the game's thread would contend for this thread's allocator.
  std::deque<ScopeSnapshot> retired_snapshots_;
};

// The whole body of a run's thread: evaluates `program` with hooks over `ends`, registering
// `external_ids` as game functions and holding the program to `memory_budget`, and sends the
// result. An allocation the system refuses all the same ends the run as the budget does, with
// the error spanning the whole program.
void run_thread_body(RuntimeEnds ends, std::vector<Token> external_ids, SyntaxTree program,
                     std::uint64_t memory_budget = k_run_memory_budget);

}  // namespace kestrel
