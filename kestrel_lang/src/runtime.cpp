// The runtime side of a run: reports, pacing, game-function calls and the thread body. Runs
// on the run's own thread "kestrel-exe".
#include "runtime.hpp"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "interpreter.hpp"
#include "platform/fatal.hpp"
#include "platform/pacing.hpp"
#include "scope_stack.hpp"

namespace kestrel {

namespace {

using SteadyClock = std::chrono::steady_clock;
using tessarine::platform::RecvError;

// The kinds the game never hears of: plain values and line structure.
constexpr std::uint32_t kind_bit(AstKind kind) {
  return std::uint32_t{1} << static_cast<unsigned>(kind);
}
constexpr std::uint32_t k_unreported_kinds =
    kind_bit(AstKind::Num) | kind_bit(AstKind::Refer) | kind_bit(AstKind::ReferSeq) |
    kind_bit(AstKind::ReferSeqIndex) | kind_bit(AstKind::Line) | kind_bit(AstKind::LinePair) |
    kind_bit(AstKind::Empty);
static_assert(k_ast_kind_count <= 32, "the kind mask holds every kind");

// The loop statements: a loop may report nothing after its own report, so the reports up to
// it are handed over at once rather than held while the loop runs.
constexpr std::uint32_t k_loop_kinds = kind_bit(AstKind::While) | kind_bit(AstKind::ForIn);

// A burst of reports whose snapshots are cheap is handed over once it holds this many: about
// 16 KiB of entries, which stays in cache on both threads.
constexpr std::size_t k_reports_per_burst = 1024;

// Hand-overs of up to this many messages send them one by one, as a paced run does at every
// report; longer ones travel as one burst.
constexpr std::size_t k_messages_sent_singly = 16;

// How long before a phase's due time its timed wait ends and the thread keeps looking at the
// control channel instead: long enough to cover the wake-up delay of a timed wait.
constexpr std::chrono::microseconds k_spin_window{200};

}  // namespace

RuntimeHooks::RuntimeHooks(RuntimeEnds ends, std::vector<Token> external_ids)
    : ends_(std::move(ends)), external_ids_(std::move(external_ids)) {
  if (auto first = ends_.pause.take()) {
    pause_ = *first;
    pause_steady_ = pause_.to_steady();
  }
}

bool RuntimeHooks::node_hook(const AstNode& node, PhaseKind kind, const ScopeStack& scopes) {
  if ((k_unreported_kinds & kind_bit(node.kind())) != 0) return false;
  const std::uint64_t id = next_phase_++;
  // Unpaced and undisturbed: nothing can be waiting in the control channel or the pause slot,
  // since the game raises the flag with everything it sends.
  const bool undisturbed = pause_.is_zero() && !ends_.attention->load(std::memory_order_relaxed);
  // A paced phase's pause runs from its start, which is read afresh.
  if (!undisturbed || ++clock_reuses_ >= k_reports_per_clock_read) {
    clock_ = SteadyClock::now();
    clock_reuses_ = 0;
  }
  const SteadyClock::time_point start = clock_;
  if (held_reports_ == 0) held_since_ = start;
  // Bursts of scopes that copy quickly stay small enough to be written and read in cache.
  const bool cheap_snapshots = hold_time_ <= k_report_hold_time;
  const bool hand_over_now = !undisturbed || (kind_bit(node.kind()) & k_loop_kinds) != 0 ||
                             start - held_since_ >= hold_time_ ||
                             (held_reports_ + 1 >= k_reports_per_burst && cheap_snapshots);
  reported_stack_ = &scopes;
  reported_generation_ = scopes.generation();
  // Held back without a snapshot, a report is one small entry: at full speed this is most of
  // what a report costs. (Held back means undisturbed: a disturbed run hands over at once.)
  if (!hand_over_now) [[likely]] {
    held_.add_report(id, start, node.span(), kind);
    ++held_reports_;
    return false;
  }
  return hand_over_and_wait(node, kind, scopes, id, undisturbed);
}

bool RuntimeHooks::hand_over_and_wait(const AstNode& node, PhaseKind kind, const ScopeStack& scopes,
                                      std::uint64_t id, bool undisturbed) {
  const SteadyClock::time_point start = clock_;
  held_.add_report(PhaseReport{id, start, node.span(), {}, snapshot(scopes), kind});
  ++held_reports_;
  if (!hand_over()) return true;  // the game side has gone
  if (undisturbed) return false;

  Control control = drain_control(id);
  if (control != Control::Waiting) return control == Control::Cancelled;
  // Waits on the control channel until the phase is due, or released or cancelled before.
  const auto answered = [&](std::chrono::nanoseconds budget) {
    const auto got = budget > std::chrono::nanoseconds::zero() ? ends_.control.recv_for(budget)
                                                               : ends_.control.try_recv();
    if (!got && got.error() != RecvError::Disconnected) return false;
    control = apply_control(got, id);
    return control != Control::Waiting;
  };
  tessarine::platform::wait_until(tessarine::platform::steady_pacing_clock(),
                                  tessarine::platform::deadline_after(start, pause_steady_),
                                  k_spin_window, answered);
  return control == Control::Cancelled;
}

void RuntimeHooks::call_notice_hook(const AstNode& call) {
  // Held like the reports, so that the game takes both in the order they were made; a notice
  // whose send would fail is lost either way.
  if (const auto* node = call.get_if<ast::Call>()) {
    held_.add_call_notice(node->callee);
  }
}

void RuntimeHooks::finish() {
  if (held_.size() > 0) (void)hand_over(ScopesChanged::yes);
}

bool RuntimeHooks::hand_over(ScopesChanged scopes_changed) {
  // The newest report still without a snapshot is the call's own report (a game-function call
  // hands over its burst before it goes out), and nothing has changed the scopes since.
  if (PhaseReport* newest = held_.newest_full_report(); newest != nullptr && !newest->scopes) {
    if (scopes_changed == ScopesChanged::no &&
        reported_stack_->generation() != reported_generation_) {
      tessarine::platform::fatal("the scopes changed between a report and its hand-over");
    }
    newest->scopes = snapshot(*reported_stack_);
  }
  held_reports_ = 0;
  if (held_.size() <= k_messages_sent_singly) {
    held_.for_each(
        [&](std::size_t, const SlimReport& report) {
          singles_.push_back(RuntimeMessage{RuntimeMessage::Phase{report.to_phase_report()}});
        },
        [&](std::size_t, PhaseReport& report) {
          singles_.push_back(RuntimeMessage{RuntimeMessage::Phase{std::move(report)}});
        },
        [&](std::size_t, const Token& callee) {
          singles_.push_back(RuntimeMessage{RuntimeMessage::CallFinished{callee}});
        });
    held_.clear();
    const bool sent = ends_.messages.send_all(singles_);
    singles_.clear();
    return sent;
  }
  BurstLog burst = spares_->take();
  std::swap(burst, held_);
  // When the game has not given a log back yet, the next burst gets room for as many messages
  // as this one at once, rather than growing into it step by step.
  held_.reserve_like(burst);
  return ends_.messages.send(RuntimeMessage{RuntimeMessage::Burst{std::move(burst), spares_}})
      .has_value();
}

std::optional<ExternalCallAnswer> RuntimeHooks::external_call(ExternalCall call) {
  // The game takes the call after the reports before it.
  if (!hand_over() || !ends_.calls.send(std::move(call))) return std::nullopt;
  // A cancel waits in the control channel until the answer is in; only a game that lets go of
  // the run ends this wait early.
  auto answer = ends_.answers.recv();
  // The game may have taken frames to answer: the next report reads the clock again.
  clock_reuses_ = k_reports_per_clock_read;
  if (!answer) return std::nullopt;
  return std::move(*answer);
}

bool RuntimeHooks::poll_cancelled() {
  // No phase waits between loop passes, and the game only releases phases it has received, so
  // no unpause can name the next phase: every unpause here is stale.
  return drain_control(next_phase_) == Control::Cancelled;
}

const ScopeSnapshot& RuntimeHooks::snapshot(const ScopeStack& scopes) {
  // Nothing assigned since the last report: the same snapshot without looking inside.
  if (cached_snapshot_ && cached_stack_ == &scopes && cached_generation_ == scopes.generation()) {
    return cached_snapshot_;
  }
  // Changed back and forth (a scope opened and closed again) still shares the snapshot.
  if (!cached_snapshot_ || !scopes.matches(*cached_snapshot_)) {
    // The game takes reports in order, so the oldest snapshots are the first it lets go of.
    while (!retired_snapshots_.empty() && retired_snapshots_.front().use_count() == 1) {
      retired_snapshots_.pop_front();
    }
    if (cached_snapshot_) retired_snapshots_.push_back(std::move(cached_snapshot_));
    const SteadyClock::time_point copy_start = SteadyClock::now();
    cached_snapshot_ = std::make_shared<const std::vector<Scope>>(scopes.copy_scopes());
    hold_time_ = std::max<SteadyClock::duration>(
        k_report_hold_time, (SteadyClock::now() - copy_start) * k_snapshot_cost_factor);
  }
  cached_stack_ = &scopes;
  cached_generation_ = scopes.generation();
  return cached_snapshot_;
}

RuntimeHooks::Control RuntimeHooks::drain_control(std::uint64_t waiting_id) {
  // Lowered before looking, so that whatever the game sends from now on raises it again.
  ends_.attention->store(false, std::memory_order_relaxed);
  if (auto newest = ends_.pause.take()) {
    pause_ = *newest;
    pause_steady_ = pause_.to_steady();
  }
  while (true) {
    const auto got = ends_.control.try_recv();
    if (!got && got.error() == RecvError::Empty) return Control::Waiting;
    const Control control = apply_control(got, waiting_id);
    if (control != Control::Waiting) return control;
  }
}

RuntimeHooks::Control RuntimeHooks::apply_control(
    const std::expected<ControlMessage, RecvError>& got, std::uint64_t waiting_id) const {
  if (!got) return Control::Cancelled;  // the game has let go of the run
  if (const auto* unpause = std::get_if<ControlMessage::Unpause>(&got->data)) {
    return unpause->id == waiting_id ? Control::Released : Control::Waiting;
  }
  return Control::Cancelled;
}

void run_thread_body(RuntimeEnds ends, std::vector<Token> external_ids, SyntaxTree program,
                     std::uint64_t memory_budget) {
  // The result goes out last, after the interpreter, the tree and every other end of the run
  // are gone: once the game has the result, nothing of the run is left to answer or wait.
  tessarine::platform::Sender<RunResult> result_sender = std::move(ends.result);
  const SourceSpan whole_program = program.root().span();
  RunResult result = [&]() -> RunResult {
    try {
      const SyntaxTree tree = std::move(program);
      RuntimeHooks hooks(std::move(ends), std::move(external_ids));
      Interpreter interpreter(k_game_stack_limit, hooks, k_game_evaluation, memory_budget);
      RunResult evaluated = to_run_result(interpreter.eval_node(tree));
      // While the interpreter, and so the scopes of the last report, still exist.
      hooks.finish();
      return evaluated;
    } catch (const std::bad_alloc&) {
      // The budget keeps programs far below what a machine has, so this is a machine short of
      // memory: the run ends as a program over its budget does, and the game goes on. Whatever
      // the run held is let go of before the error is made.
      return out_of_memory(whole_program);
    }
  }();
  (void)result_sender.send(std::move(result));
}

}  // namespace kestrel
