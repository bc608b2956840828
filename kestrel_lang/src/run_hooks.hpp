// The seam between the interpreter and the game side of a run: what the interpreter reports,
// how it asks for game functions and how it learns that the run is cancelled. Implemented by
// the run controller's runtime side; called on the run's own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "kestrel_lang/ast.hpp"
#include "kestrel_lang/run_protocol.hpp"
#include "kestrel_lang/token.hpp"

namespace kestrel {

class ScopeStack;

// What the interpreter needs from the game side of its run. One object per run, used only on
// the run's thread.
//
// Cancellation reaches the interpreter in two ways: the answer of node_hook for every reported
// node, and, so that loops whose bodies report nothing can still be stopped, poll_cancelled at
// every loop pass. The interpreter calls poll_cancelled only while the attention flag is set,
// so a run nobody disturbs pays one relaxed load per pass; the game side raises the flag
// whenever it sends the run a control message. node_hook may use the same flag to skip its own
// look at the control messages when the pause is zero.
class RunHooks {
 public:
  RunHooks() = default;
  RunHooks(const RunHooks&) = delete;
  RunHooks& operator=(const RunHooks&) = delete;
  virtual ~RunHooks() = default;

  // The game functions this run may call, registered in scope 0 in this order.
  virtual std::vector<Token> external_ids() const = 0;

  // Reports `node` (a call after its arguments, any other node before it) and waits for the
  // pacing; true when the run is cancelled. Only the reported kinds reach it.
  virtual bool node_hook(const AstNode& node, PhaseKind kind, const ScopeStack& scopes) = 0;

  // The evaluation of the call `call` has ended, successfully or not.
  virtual void call_notice_hook(const AstNode& call) = 0;

  // Hands `call` to the game and blocks until it is answered; nothing when the game side is
  // gone and no answer can come.
  virtual std::optional<ExternalCallAnswer> external_call(ExternalCall call) = 0;

  // Looks whether the run has been cancelled, without reporting anything or waiting.
  virtual bool poll_cancelled() = 0;

  // The flag the game side raises when the run should call poll_cancelled.
  virtual const std::atomic<bool>& attention() const = 0;

  // The run is entering `stage`; tests watch for it, the game does not.
  virtual void entering(RunStage /*stage*/) {}

  // What the interpreter calls for every reported node: node_hook, or, for hooks that only
  // count, an inline count, so that an unwatched run pays no call per node.
  bool report(const AstNode& node, PhaseKind kind, const ScopeStack& scopes) {
    if (counts_only_) [[likely]] {
      ++counted_reports_;
      return false;
    }
    return node_hook(node, kind, scopes);
  }

  // Whether report and notice_call only count.
  bool counts_only() const { return counts_only_; }

  // Counts `count` reports of hooks that only count, made without calling report.
  void add_counted_reports(std::uint64_t count) { counted_reports_ += count; }

  // Counts `count` ends of calls of hooks that only count, made without calling notice_call.
  void add_counted_notices(std::uint64_t count) { counted_notices_ += count; }

  // What the interpreter calls when a call's evaluation ends: call_notice_hook, or the inline
  // count of hooks that only count.
  void notice_call(const AstNode& call) {
    if (counts_only_) [[likely]] {
      ++counted_notices_;
      return;
    }
    call_notice_hook(call);
  }

 protected:
  // Set by hooks whose node_hook only counts and never cancels, and whose call_notice_hook
  // only counts: report and notice_call then count here instead of calling them.
  bool counts_only_ = false;
  std::uint64_t counted_reports_ = 0;
  std::uint64_t counted_notices_ = 0;
};

}  // namespace kestrel
