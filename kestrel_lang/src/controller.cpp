// The game-side handle of the runs of one code entry. Runs on the thread that owns the
// controller; each run gets a thread of its own.
#include "kestrel_lang/controller.hpp"

#include <spdlog/logger.h>

#include <deque>
#include <string>

#include "kestrel_lang/limits.hpp"
#include "platform/channel.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "platform/thread.hpp"
#include "platform/watch.hpp"
#include "run_channels.hpp"
#include "runtime.hpp"

namespace kestrel {

// Starts a script run on a thread of its own, follows it by polling and steers it through
// channels. `start_run` drops the previous run, makes a fresh set of channel ends and moves one
// side to the new thread. `poll_run` then has to be called repeatedly: it takes in queued reports,
// which update the current phase, the call stack and the counts per source span, and then hands
// over a game call or the result. Commands travel the other way and are sent before the shared
// attention flag is raised, so that a run that sees the flag finds something to read.
void RunCounts::add(const SourceSpan& span, std::uint64_t amount) {
  // A remembered index per slot spares the map lookup when the same span repeats. Different spans
  // can share a slot and a slot may never have been filled, so the index is used only after a
  // bounds check and a comparison of the span.
  std::size_t& recent = recent_[recent_slot(span)];
  if (recent < entries_.size() && entries_[recent].first == span) {
    entries_[recent].second += amount;
    return;
  }
  // The map stores positions in `entries_`. A new span gets the current size, which is exactly
  // where the next line appends it; a known span keeps its old position.
  const auto [found, fresh] = index_.try_emplace(span, entries_.size());
  if (fresh) entries_.emplace_back(span, 0);
  entries_[found->second].second += amount;
  recent = found->second;
}

std::uint64_t RunCounts::total() const {
  std::uint64_t sum = 0;
  for (const auto& [span, count] : entries_) sum += count;
  return sum;
}

std::uint64_t RunCounts::count(const SourceSpan& span) const {
  // Looks up without inserting, so asking about a span that never ran gives 0 and adds no entry.
  const auto found = index_.find(span);
  return found == index_.end() ? 0 : entries_[found->second].second;
}

// The controller's side of one run's channels. Destroying it is how the controller disconnects
// from the run.
struct RunController::GameEnds {
  tessarine::platform::Receiver<RuntimeMessage> messages;
  tessarine::platform::Receiver<RunResult> result;
  tessarine::platform::Sender<ControlMessage> control;
  tessarine::platform::WatchPublisher<PauseDuration> pause;
  tessarine::platform::Receiver<ExternalCall> calls;
  tessarine::platform::Sender<ExternalCallAnswer> answers;
  // Each drain's messages, kept between polls so that a poll allocates nothing.
  std::deque<RuntimeMessage> drained{};
};

RunController::RunController(PauseDuration pause)
    : pause_(pause), memory_budget_(k_run_memory_budget) {
  // The run's ends are dropped at once: until the first run, nothing answers.
  (void)connect();
}

RunController::RunController(RunController&& other) noexcept
    : pause_(other.pause_),
      current_phase_(std::move(other.current_phase_)),
      call_stack_(std::move(other.call_stack_)),
      result_(std::move(other.result_)),
      pending_call_(std::move(other.pending_call_)),
      external_ids_(std::move(other.external_ids_)),
      memory_budget_(other.memory_budget_),
      stage_probe_(std::move(other.stage_probe_)),
      run_counts_(std::move(other.run_counts_)),
      settled_(std::move(other.settled_)),
      last_counted_phase_(other.last_counted_phase_),
      cancelled_(other.cancelled_),
      ends_(std::move(other.ends_)),
      attention_(std::move(other.attention_)) {
  other.ends_.reset();
}

// The run held so far is let go before anything is overwritten; merely replacing `ends_` would
// disconnect it without raising its flag. Self-assignment has to return first, or it would drop
// its own run.
RunController& RunController::operator=(RunController&& other) noexcept {
  if (this == &other) return *this;
  let_go();
  pause_ = other.pause_;
  current_phase_ = std::move(other.current_phase_);
  call_stack_ = std::move(other.call_stack_);
  result_ = std::move(other.result_);
  pending_call_ = std::move(other.pending_call_);
  external_ids_ = std::move(other.external_ids_);
  memory_budget_ = other.memory_budget_;
  stage_probe_ = std::move(other.stage_probe_);
  run_counts_ = std::move(other.run_counts_);
  settled_ = std::move(other.settled_);
  last_counted_phase_ = other.last_counted_phase_;
  cancelled_ = other.cancelled_;
  ends_ = std::move(other.ends_);
  attention_ = std::move(other.attention_);
  other.ends_.reset();
  return *this;
}

RunController::~RunController() {
  let_go();
}

// Replaces `ends_` and `attention_` without telling an earlier run, so `restart` calls `let_go`
// first. The pause is published before the run's side is handed out, so a new run finds the
// current setting from the start.
RuntimeEnds RunController::connect() {
  auto [message_sender, message_receiver] = tessarine::platform::make_channel<RuntimeMessage>();
  auto [result_sender, result_receiver] = tessarine::platform::make_channel<RunResult>();
  auto [control_sender, control_receiver] = tessarine::platform::make_channel<ControlMessage>();
  auto [pause_publisher, pause_reader] = tessarine::platform::make_watch<PauseDuration>();
  auto [call_sender, call_receiver] = tessarine::platform::make_channel<ExternalCall>();
  auto [answer_sender, answer_receiver] = tessarine::platform::make_channel<ExternalCallAnswer>();
  (void)pause_publisher.publish(pause_);
  // Each run gets its own flag, so raising it cannot reach a run that was let go earlier.
  attention_ = std::make_shared<std::atomic<bool>>(false);
  ends_ = std::make_unique<GameEnds>(
      GameEnds{std::move(message_receiver), std::move(result_receiver), std::move(control_sender),
               std::move(pause_publisher), std::move(call_receiver), std::move(answer_sender)});
  return RuntimeEnds{std::move(pause_reader),
                     std::move(message_sender),
                     std::move(control_receiver),
                     std::move(call_sender),
                     std::move(answer_receiver),
                     std::move(result_sender),
                     attention_};
}

void RunController::let_go() {
  ends_.reset();
  // After the ends are gone, so that the run looks once the disconnection can be seen.
  raise_attention();
  attention_.reset();
}

// Does nothing once `attention_` is gone, as after `let_go` or a move. The flag carries no data,
// it only asks the run to look at its channels.
void RunController::raise_attention() {
  if (attention_) attention_->store(true, std::memory_order_relaxed);
}

// Clears what belongs to one run, while the pause, external ids, memory budget and stage probe
// carry over to the next.
RuntimeEnds RunController::restart() {
  let_go();
  RuntimeEnds run_ends = connect();
  result_.reset();
  current_phase_.reset();
  call_stack_.clear();
  pending_call_.reset();
  cancelled_ = false;
  run_counts_ = RunCounts{};
  // Has to be emptied along with `run_counts_`: `settled_counts` uses its length to index the
  // entries, and a longer leftover would read past their end.
  settled_.clear();
  // Otherwise a first report whose id equals the last one counted in the old run would be taken
  // for a repeat.
  last_counted_phase_.reset();
  return run_ends;
}

RuntimeEnds start_run_by_hand(RunController& controller) {
  return controller.restart();
}

// Held means that the run's thread is blocked waiting for a control message or for the answer to a
// game call.
bool run_is_held(const RunController& controller) {
  const auto& ends = controller.ends_;
  return ends && (ends->control.receiver_blocked() || ends->answers.receiver_blocked());
}

bool run_has_ended(const RunController& controller) {
  return controller.ends_ && controller.ends_->result.ready();
}

void RunController::start_run(SyntaxTree program) {
  RuntimeEnds run_ends = restart();
  run_ends.stage_probe = stage_probe_;

  // std::function copies its callable, so the move-only ends travel behind a shared pointer.
  struct Start {
    RuntimeEnds ends;
    std::vector<Token> external_ids;
    SyntaxTree program;
    std::uint64_t memory_budget;
  };
  // The external ids are copied, since the controller needs them again for the next run; the
  // program is moved in.
  auto start = std::make_shared<Start>(
      Start{std::move(run_ends), external_ids_, std::move(program), memory_budget_});
  auto spawned = tessarine::platform::spawn_detached(
      "kestrel-exe", k_runtime_stack_size, [start = std::move(start)] {
        // Moves everything out of the shared `Start`, so the callable can do its work only once,
        // however many copies of it exist.
        run_thread_body(std::move(start->ends), std::move(start->external_ids),
                        std::move(start->program), start->memory_budget);
      });
  if (!spawned) {
    tessarine::platform::fatal("Could not start the kestrel runtime thread: " + spawned.error());
  }
}

// Returns whether anything changed. After the result has been taken it returns false until the
// next restart.
bool RunController::poll_run() {
  if (result_ || !ends_) return false;
  // The result is looked for before the reports are drained: in the opposite order, reports sent
  // between the two steps would be missed when the run ends.
  if (auto result = ends_->result.try_recv()) {
    // Reports still queued belong to a run that is over: they only count, so that a finished
    // run's counts hold every node it evaluated, however late the poll came.
    (void)drain_runtime_messages(QueuedReports::CountOnly);
    result_ = std::move(*result);
    current_phase_.reset();
    return true;
  }
  const bool changed = drain_runtime_messages();
  // Reports may have arrived since the drain above, hence the second drain once a call is found.
  if (auto call = ends_->calls.try_recv()) {
    // The call's own report was sent before it and belongs in before the call does.
    drain_runtime_messages();
    pending_call_ = std::move(*call);
    return true;
  }
  return changed;
}

// Returns true if any message was taken in, even if it only moved the call stack. With `CountOnly`
// the search below is skipped, no message is the newest, and every report is merely counted.
bool RunController::drain_runtime_messages(QueuedReports use) {
  std::deque<RuntimeMessage>& messages = ends_->drained;
  ends_->messages.try_recv_all(messages);
  if (messages.empty()) return false;
  // Of the reports taken in together, only the newest becomes the current phase: the others
  // only move the call stack and the counts on, and need no copy of the call stack.
  const RuntimeMessage* newest_message = nullptr;
  std::size_t newest_place = 0;
  // Searches from the back, passing over call notices and bursts without a report. For a queue of
  // phase A, a burst with reports B and C, and a notice, it stops at C in the burst; A and B are
  // then only counted.
  for (auto message = messages.rbegin(); use == QueuedReports::Read && message != messages.rend();
       ++message) {
    if (std::holds_alternative<RuntimeMessage::Phase>(message->data)) {
      newest_message = &*message;
      break;
    }
    if (const auto* burst = std::get_if<RuntimeMessage::Burst>(&message->data)) {
      if (const auto place = burst->log.newest_report_place()) {
        newest_message = &*message;
        newest_place = *place;
        break;
      }
    }
  }
  // Goes oldest first, because the newest report copies the call stack that the earlier messages
  // leave behind.
  for (RuntimeMessage& message : messages) {
    const bool holds_newest = &message == newest_message;
    if (auto* phase = std::get_if<RuntimeMessage::Phase>(&message.data)) {
      if (holds_newest) {
        take_report(std::move(phase->report));
      } else {
        count_report(phase->report.id, phase->report.span, phase->report.kind);
      }
    } else if (auto* burst = std::get_if<RuntimeMessage::Burst>(&message.data)) {
      burst->log.for_each(
          [&](std::size_t place, const SlimReport& report) {
            if (holds_newest && place == newest_place) {
              take_report(report.to_phase_report());
            } else {
              count_report(report.id, report.span, report.kind);
            }
          },
          [&](std::size_t place, PhaseReport& report) {
            if (holds_newest && place == newest_place) {
              take_report(std::move(report));
            } else {
              count_report(report.id, report.span, report.kind);
            }
          },
          [&](std::size_t, const Token&) { take_call_notice(); });
      // The log is given back for reuse only after its reports have been read, as this moves it
      // away.
      burst->spares->give(std::move(burst->log));
    } else {
      take_call_notice();
    }
  }
  messages.clear();
  return true;
}

// Remembers the counts by entry position, which works because `RunCounts::add` only ever appends
// entries.
void RunController::settle_counts() {
  const auto& entries = run_counts_.entries();
  settled_.resize(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) settled_[i] = entries[i].second;
}

RunCounts RunController::settled_counts() const {
  RunCounts counts;
  const auto& entries = run_counts_.entries();
  // Spans first counted after the last settling lie beyond `settled_` and are left out. Settled at
  // 5 and 2, then grown to 6, 2 and 1, the counts returned are still 5 and 2.
  for (std::size_t i = 0; i < settled_.size(); ++i) counts.add(entries[i].first, settled_[i]);
  return counts;
}

void RunController::take_call_notice() {
  // The stack can be empty here: `cancel_run` clears it while notices for earlier calls may still
  // be queued.
  if (!call_stack_.empty()) call_stack_.pop_back();
}

void RunController::take_report(PhaseReport report) {
  if (!cancelled_) report.call_stack = call_stack_;
  // After the copy: a call's own report does not list the call.
  count_report(report.id, report.span, report.kind);
  // Moved last, since counting still reads the report's span.
  current_phase_ = std::move(report);
}

// Counts a phase once even if it is reported several times in a row: ids 4, 4, 5 add two.
// Assignments are not counted, and nothing is after a cancel, though calls still go on the stack.
void RunController::count_report(std::uint64_t id, const SourceSpan& span, PhaseKind kind) {
  if (kind == PhaseKind::Call) call_stack_.push_back(span);
  if (kind != PhaseKind::Assignment && !cancelled_ && last_counted_phase_ != id) {
    run_counts_.increment(span);
    last_counted_phase_ = id;
  }
}

// The pending call is cleared even if the answer cannot be delivered, so the game does not answer
// it twice; a run that is gone only causes a warning.
void RunController::answer_external_call(ExternalCallAnswer answer) {
  pending_call_.reset();
  if (!ends_ || !ends_->answers.send(std::move(answer))) {
    tessarine::platform::logger("kestrel_lang::controller")
        ->warn("Comms failure with kestrel runtime when answering external call: {}",
               "sending on a closed channel");
  }
}

// Only asks the run to stop; its result still arrives through `poll_run`. The flag stays set until
// `restart`, which freezes the counts against reports still queued.
void RunController::cancel_run() {
  if (cancelled_) return;
  cancelled_ = true;
  call_stack_.clear();
  if (ends_) (void)ends_->control.send(ControlMessage{ControlMessage::Cancel{}});
  raise_attention();
}

// The `unpaused` mark keeps a second request for the same phase from being sent; the next report
// replaces the phase and the mark with it.
void RunController::unpause_phase() {
  if (!current_phase_ || current_phase_->unpaused) return;
  if (ends_) (void)ends_->control.send(ControlMessage{ControlMessage::Unpause{current_phase_->id}});
  raise_attention();
  current_phase_->unpaused = true;
}

void RunController::set_pause(PauseDuration pause) {
  if (pause == pause_) return;
  // Kept even when no run is connected, since `connect` publishes it to the next one.
  pause_ = pause;
  if (ends_) (void)ends_->pause.publish(pause);
  raise_attention();
}

}  // namespace kestrel
