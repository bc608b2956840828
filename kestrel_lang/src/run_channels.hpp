// The channels between one run and its controller, as the two sides hold them: the messages the
// run sends and takes, and the run's ends with the flag both sides share (the game's ends are
// private to the controller). Built on the controller's thread, the run's ends then move to the
// run's own thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "kestrel_lang/controller.hpp"
#include "kestrel_lang/run_protocol.hpp"
#include "kestrel_lang/source_span.hpp"
#include "kestrel_lang/token.hpp"
#include "platform/channel.hpp"
#include "platform/watch.hpp"

namespace kestrel {

// A report held in a burst without a snapshot, as the game reads it back.
struct SlimReport {
  std::uint64_t id = 0;
  std::chrono::steady_clock::time_point start;
  SourceSpan span;
  PhaseKind kind = PhaseKind::Other;

  // The report as the run would have sent it on its own: no call stack, no snapshot.
  PhaseReport to_phase_report() const { return PhaseReport{id, start, span, {}, {}, kind}; }
};

// The messages of one burst, oldest first, in a compact form. Of the thousands of reports a
// burst holds, all but the newest go without a snapshot; each of those is one 16-byte entry
// (its span's positions in 32 bits, the end column in 24, and its kind), its id one more than
// the report before it and its start the clock reading last recorded. Whatever does not fit (a
// report with a snapshot, an id out of step, a position beyond those bits) has an entry that points
// at a full record kept beside the entries, and a call notice's entry points at its callee, kept
// once per burst; so what the game reads back is exactly what was appended, in the same order.
class BurstLog {
 public:
  // Appends a report without a snapshot.
  void add_report(std::uint64_t id, std::chrono::steady_clock::time_point start,
                  const SourceSpan& span, PhaseKind kind) {
    const bool fits = (((span.start_line | span.start_column | span.end_line) >> k_position_bits) |
                       (span.end_column >> k_end_column_bits)) == 0;
    if (id != next_id_ || !fits) [[unlikely]] {
      add_out_of_step(id, start, span, kind, fits);
      return;
    }
    append_slim(start, span, kind);
  }

  // Appends a report as it is, snapshot and all.
  void add_report(PhaseReport report) {
    next_id_ = report.id + 1;
    reports_.push_back(std::move(report));
    entries_.push_back(Entry::make(0, 0, 0, 0, k_full_report));
  }

  // Appends the notice that a call of `callee` has ended. The log shares one copy of each
  // callee among its notices.
  void add_call_notice(const Token& callee) {
    std::uint32_t index = last_callee_;
    if (index >= callees_.size() || !(callees_[index] == callee)) index = callee_index(callee);
    last_callee_ = index;
    entries_.push_back(Entry::make(index, 0, 0, 0, k_call_notice));
  }

  // The newest report, held as a full record from now on (so that a snapshot can go with it);
  // null when the log holds no report.
  PhaseReport* newest_full_report() {
    std::size_t full_after = 0;
    for (std::size_t entry = entries_.size(); entry-- > 0;) {
      const std::uint8_t kind = entries_[entry].tag() & k_kind_mask;
      if (kind == k_call_notice) continue;
      if (kind == k_full_report) return &reports_[reports_.size() - 1 - full_after];
      // A slim report: the newest one took the last id and the last clock reading.
      const Entry slim = entries_[entry];
      PhaseReport report{
          next_id_ - 1, times_.back(), slim.span(), {}, {}, static_cast<PhaseKind>(kind)};
      // Its clock reading stays recorded at this entry for the reports after it.
      entries_[entry] = Entry::make(
          0, 0, 0, 0, static_cast<std::uint8_t>(k_full_report | (slim.tag() & k_new_clock)));
      const auto place = reports_.insert(reports_.end() - static_cast<std::ptrdiff_t>(full_after),
                                         std::move(report));
      return &*place;
    }
    return nullptr;
  }

  // The place of the newest report among the messages, for `for_each`; none without reports.
  std::optional<std::size_t> newest_report_place() const {
    for (std::size_t entry = entries_.size(); entry-- > 0;) {
      if ((entries_[entry].tag() & k_kind_mask) != k_call_notice) return entry;
    }
    return std::nullopt;
  }

  // Hands each message to its reader in order, with its place: `slim(place, SlimReport)`,
  // `full(place, PhaseReport&)` and `notice(place, const Token&)`.
  template <typename OnSlim, typename OnFull, typename OnNotice>
  void for_each(OnSlim&& slim, OnFull&& full, OnNotice&& notice) {
    std::uint64_t id = first_id_;
    std::chrono::steady_clock::time_point start;
    std::size_t time = 0;
    std::size_t report = 0;
    for (std::size_t place = 0; place < entries_.size(); ++place) {
      const Entry& entry = entries_[place];
      if ((entry.tag() & k_new_clock) != 0) start = times_[time++];
      const std::uint8_t kind = entry.tag() & k_kind_mask;
      if (kind == k_full_report) {
        PhaseReport& full_report = reports_[report++];
        id = full_report.id + 1;
        full(place, full_report);
      } else if (kind == k_call_notice) {
        notice(place, std::as_const(callees_[entry.start_line]));
      } else {
        slim(place, SlimReport{id++, start, entry.span(), static_cast<PhaseKind>(kind)});
      }
    }
  }

  // How many messages the log holds.
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // Forgets every message, keeping the memory for the next burst.
  void clear() {
    entries_.clear();
    times_.clear();
    reports_.clear();
    callees_.clear();
    last_callee_ = 0;
    first_id_ = 0;
    next_id_ = 0;
  }

  // The memory the log holds, used or not.
  std::size_t capacity_bytes() const {
    return entries_.capacity() * sizeof(Entry) +
           times_.capacity() * sizeof(std::chrono::steady_clock::time_point) +
           reports_.capacity() * sizeof(PhaseReport) + callees_.capacity() * sizeof(Token);
  }

  // Makes room for as many messages as `other` holds, at once rather than step by step.
  void reserve_like(const BurstLog& other) {
    if (entries_.capacity() < other.entries_.size()) entries_.reserve(other.entries_.size());
    if (times_.capacity() < other.times_.size()) times_.reserve(other.times_.size());
  }

 private:
  // A span position beyond this many bits (an end column beyond k_end_column_bits) makes its
  // report a full record.
  static constexpr unsigned k_position_bits = 32;
  // An entry's tag: the kind of a slim report, or one of the two kinds of full records, and
  // whether the entry takes the next clock reading.
  static constexpr std::uint8_t k_full_report = 3;
  static constexpr std::uint8_t k_call_notice = 4;
  static constexpr std::uint8_t k_kind_mask = 0x7f;
  static constexpr std::uint8_t k_new_clock = 0x80;
  static_assert(static_cast<std::uint8_t>(PhaseKind::Other) < k_full_report,
                "every phase kind is told apart from the full records");

  // A span's end column takes the low bits of an entry's last word, its tag the top ones.
  static constexpr unsigned k_end_column_bits = 24;

  struct Entry {
    std::uint32_t start_line;
    std::uint32_t start_column;
    std::uint32_t end_line;
    std::uint32_t end_column_and_tag;

    static Entry make(std::uint32_t start_line, std::uint32_t start_column, std::uint32_t end_line,
                      std::uint32_t end_column, std::uint8_t tag) {
      return {start_line, start_column, end_line,
              end_column | (static_cast<std::uint32_t>(tag) << k_end_column_bits)};
    }
    std::uint8_t tag() const {
      return static_cast<std::uint8_t>(end_column_and_tag >> k_end_column_bits);
    }
    SourceSpan span() const {
      return {start_line, start_column, end_line,
              end_column_and_tag & ((std::uint32_t{1} << k_end_column_bits) - 1)};
    }
  };
  static_assert(sizeof(Entry) == 16, "four entries to a cache line");

  // A report whose id is not the next one, or whose span does not fit an entry: a slim entry
  // still when it is the first report held (the log's ids start afresh from it), else a full
  // record.
  [[gnu::noinline]] void add_out_of_step(std::uint64_t id,
                                         std::chrono::steady_clock::time_point start,
                                         const SourceSpan& span, PhaseKind kind, bool fits) {
    if (fits && next_id_ == first_id_ && reports_.empty()) {
      first_id_ = id;
      next_id_ = id;
      append_slim(start, span, kind);
    } else {
      add_report(PhaseReport{id, start, span, {}, {}, kind});
    }
  }

  // The place of `callee` among the callees, added when new.
  [[gnu::noinline]] std::uint32_t callee_index(const Token& callee) {
    for (std::size_t index = 0; index < callees_.size(); ++index) {
      if (callees_[index] == callee) return static_cast<std::uint32_t>(index);
    }
    callees_.push_back(callee.shared());
    return static_cast<std::uint32_t>(callees_.size() - 1);
  }

  void append_slim(std::chrono::steady_clock::time_point start, const SourceSpan& span,
                   PhaseKind kind) {
    std::uint8_t tag = static_cast<std::uint8_t>(kind);
    if (times_.empty() || times_.back() != start) {
      times_.push_back(start);
      tag |= k_new_clock;
    }
    entries_.push_back(Entry::make(static_cast<std::uint32_t>(span.start_line),
                                   static_cast<std::uint32_t>(span.start_column),
                                   static_cast<std::uint32_t>(span.end_line),
                                   static_cast<std::uint32_t>(span.end_column), tag));
    ++next_id_;
  }

  std::vector<Entry> entries_;
  std::vector<std::chrono::steady_clock::time_point> times_;
  std::vector<PhaseReport> reports_;
  // The callees of the call notices, each once; a notice's entry holds its place here.
  std::vector<Token> callees_;
  std::uint32_t last_callee_ = 0;
  // The id of the first slim report when no full one comes before it, and of the next one.
  std::uint64_t first_id_ = 0;
  std::uint64_t next_id_ = 0;
};

// A message from a run to the game.
struct RuntimeMessage {
  // A reported node.
  struct Phase {
    PhaseReport report;
  };
  // The evaluation of a call with this callee id has ended, successfully or not.
  struct CallFinished {
    Token id;
  };
  // Many of the above at once, oldest first: a run that goes unpaced hands over what it held
  // back as one message. The game gives the emptied log back to `spares`, so that the run fills
  // the same memory again rather than fresh pages each time.
  struct Burst {
    BurstLog log;
    std::shared_ptr<class BurstSpares> spares;
  };

  std::variant<Phase, CallFinished, Burst> data;
};

// Emptied burst logs on their way back from the game to the run that sent them. Shared by the
// two threads of one run.
class BurstSpares {
 public:
  // An empty log, with the room of an earlier burst when one has come back.
  BurstLog take() {
    std::lock_guard lock(mutex_);
    if (spares_.empty()) return {};
    BurstLog spare = std::move(spares_.back());
    spares_.pop_back();
    kept_bytes_ -= spare.capacity_bytes();
    return spare;
  }

  // Keeps `spare`, emptied, for a later burst, unless the logs kept would hold more than their
  // share of memory.
  void give(BurstLog spare) {
    spare.clear();
    const std::size_t bytes = spare.capacity_bytes();
    std::lock_guard lock(mutex_);
    if (kept_bytes_ + bytes > k_kept_bytes) return;
    kept_bytes_ += bytes;
    spares_.push_back(std::move(spare));
  }

 private:
  // Enough for the bursts of a game turn (a millisecond's reports, in bursts of about a
  // thousand), so that a run polled once a turn refills memory it has used before; the few
  // long bursts of a run whose snapshots are slow to copy are not worth keeping.
  static constexpr std::size_t k_kept_bytes = std::size_t{1} << 20;

  std::mutex mutex_;
  std::vector<BurstLog> spares_;
  std::size_t kept_bytes_ = 0;
};

// A message from the game to a run.
struct ControlMessage {
  // Releases the phase with this id if it is the one waiting.
  struct Unpause {
    std::uint64_t id = 0;
  };
  // Stops the run.
  struct Cancel {};

  std::variant<Unpause, Cancel> data;
};

// The ends of one run's channels that the run's thread keeps, with the flag both sides share.
struct RuntimeEnds {
  tessarine::platform::WatchReader<PauseDuration> pause;
  tessarine::platform::Sender<RuntimeMessage> messages;
  tessarine::platform::Receiver<ControlMessage> control;
  tessarine::platform::Sender<ExternalCall> calls;
  tessarine::platform::Receiver<ExternalCallAnswer> answers;
  tessarine::platform::Sender<RunResult> result;
  // Raised by the game whenever it sends a control message, changes the pause or lets go of
  // the run, so that the run needs to look at its control ends only when it is set.
  std::shared_ptr<std::atomic<bool>> attention;
  // Told on the run's thread of every stage the run enters; set by tests only.
  std::function<void(RunStage)> stage_probe{};
};

// Resets `controller` as start_run does but starts no thread: the caller gets the run's ends
// and plays the run itself, message by message (tests that script a run).
RuntimeEnds start_run_by_hand(RunController& controller);

}  // namespace kestrel
