// The code editor's side of the barrier protocol: the newest game-function call of each unit
// whose program still runs, how much world time it has been granted, and whether it is out in a
// barrier. Barriers leave only once every running unit waits on a call, so the robot and the
// probe move in lock step. Compute thread.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kestrel_lang/run_protocol.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/external_call.hpp"

namespace tessarine::compute::codeinput {

// The one function the editor answers itself: a program pauses its own entry with it, and the
// world never sees it.
inline constexpr std::string_view k_pause_signature = "pause()";

// Whether the editor answers `call` at once (with 0) instead of handing it to the world.
[[nodiscard]] bool answered_by_editor(const kestrel::ExternalCall& call);

// Why progress could not be applied; the caller logs it and goes on.
enum class PendingCallsErrorKind : std::uint8_t {
  NoSuchSource,    // no record for the unit: its run has finished, or the level has no such unit
  NoCallToUpdate,  // the unit's call has already finished or was never set
};

// A failed update, with the text the log shows.
struct PendingCallsError {
  PendingCallsErrorKind kind = PendingCallsErrorKind::NoSuchSource;
  std::string message;

  friend bool operator==(const PendingCallsError&, const PendingCallsError&) = default;
};

// One unit's record: its newest call, if one waits, and the world's progress on it.
struct PendingCall {
  std::uint64_t phase_id = 0;  // the phase of the run that made the call
  std::optional<kestrel::ExternalCall> call;
  std::uint64_t partial = 0;  // time units the world has granted this call so far
  bool reported = false;      // out in a barrier, and the world has not reported on it since

  friend bool operator==(const PendingCall&, const PendingCall&) = default;
};

// Whether the world's report on a call says the call has finished or only moved on.
enum class CallFinished : bool { no, yes };

// The pending calls of the units whose programs run, Robot before Probe.
class PendingCalls {
 public:
  // No records: no run goes on, and no barrier ever forms.
  PendingCalls() = default;

  // One empty record per unit, as the runs of a level start.
  [[nodiscard]] static PendingCalls for_units(std::span<const robo_api::CodeableKind> kinds);

  // Forgets a unit whose run has finished, so it no longer holds the other units back.
  void remove(robo_api::CodeableKind kind) { records_.erase(kind); }

  // Forgets every unit, as the runs are reset.
  void clear() { records_.clear(); }

  // Makes `call` the unit's pending call, dropping any earlier one and its progress. A unit
  // without a record is a broken invariant: calls come only from runs that still go on.
  void set(robo_api::CodeableKind kind, std::uint64_t phase_id, kestrel::ExternalCall call);

  // Hands every unit's call over as one barrier, once: none while some record has no call or
  // is still out, or when there are no records.
  [[nodiscard]] std::optional<world::ExternalCallBarrier> take_barrier();

  // As above into `barrier`, refilled in place (it holds exactly the barrier's calls after a
  // true answer): a caller that keeps one barrier for every turn allocates nothing for it.
  [[nodiscard]] bool take_barrier(world::ExternalCallBarrier& barrier);

  // Applies the world's report on a unit's call: a finished call leaves the record empty;
  // otherwise `amount` more time units count as granted and the call goes out again with the
  // next barrier.
  std::expected<void, PendingCallsError> update(robo_api::CodeableKind kind, CallFinished finished,
                                                std::uint64_t amount);

  // Whether no unit's run goes on any more.
  [[nodiscard]] bool empty() const { return records_.empty(); }

  // The records by unit.
  [[nodiscard]] const std::map<robo_api::CodeableKind, PendingCall>& records() const {
    return records_;
  }

  friend bool operator==(const PendingCalls&, const PendingCalls&) = default;

 private:
  std::map<robo_api::CodeableKind, PendingCall> records_;
};

// The debug form, as the log names the records when a report does not fit them.
[[nodiscard]] std::string to_string(const PendingCalls& pending);

}  // namespace tessarine::compute::codeinput
