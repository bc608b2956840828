// The editor's pending calls and the barriers formed from them. Compute thread.
#include "tessarine_compute/codeinput/pending_calls.hpp"

#include <fmt/format.h>

#include <utility>

#include "kestrel_lang/token.hpp"
#include "platform/fatal.hpp"

namespace tessarine::compute::codeinput {

// Holds one pending call per program unit and releases them together as a single barrier once each
// unit has a call not yet reported. for_units fixes the set of kinds, set files a call,
// take_barrier copies the calls out and marks them reported, and update either drops a call or
// adds to its partial amount and makes it reportable again. A reported call therefore waits for
// update or set before it can join another barrier.
bool answered_by_editor(const kestrel::ExternalCall& call) {
  return call.id.is(kestrel::Token::Id) && call.id.id_text() == k_pause_signature;
}

PendingCalls PendingCalls::for_units(std::span<const robo_api::CodeableKind> kinds) {
  PendingCalls pending;
  for (const robo_api::CodeableKind kind : kinds) {
    pending.records_.emplace(kind, PendingCall{});
  }
  return pending;
}

void PendingCalls::set(robo_api::CodeableKind kind, std::uint64_t phase_id,
                       kestrel::ExternalCall call) {
  const auto record = records_.find(kind);
  if (record == records_.end()) {
    platform::fatal(fmt::format("{} made a call without a pending-call record", kind));
  }
  // Replacing the whole record also resets the partial amount and the reported flag, so nothing
  // carries over from the kind's earlier call.
  record->second = PendingCall{phase_id, std::move(call), 0, false};
}

std::optional<world::ExternalCallBarrier> PendingCalls::take_barrier() {
  world::ExternalCallBarrier barrier;
  if (!take_barrier(barrier)) {
    return std::nullopt;
  }
  return barrier;
}

bool PendingCalls::take_barrier(world::ExternalCallBarrier& barrier) {
  // Without this check an empty set would pass the loop below and yield a barrier with no calls.
  if (records_.empty()) {
    return false;
  }
  // The whole set is checked before anything is written, so a refusal leaves the barrier and the
  // records untouched. With two units both reported, updating one is not enough: the other still
  // holds the barrier back.
  for (const auto& [kind, record] : records_) {
    if (!record.call || record.reported) {
      return false;
    }
  }
  barrier.calls.clear();
  for (auto& [kind, record] : records_) {
    record.reported = true;
    world::SyncExternalCall* sync = barrier.calls.reuse(kind);
    if (sync == nullptr) {
      barrier.calls.emplace(kind, world::SyncExternalCall{record.phase_id, *record.call,
                                                          record.partial, record.reported});
      continue;
    }
    sync->phase_id = record.phase_id;
    sync->call.id = record.call->id;
    sync->call.args.assign(record.call->args.begin(), record.call->args.end());
    sync->partial = record.partial;
    sync->reported = record.reported;
  }
  return true;
}

std::expected<void, PendingCallsError> PendingCalls::update(robo_api::CodeableKind kind,
                                                            CallFinished finished,
                                                            std::uint64_t amount) {
  const auto record = records_.find(kind);
  if (record == records_.end()) {
    return std::unexpected(
        PendingCallsError{PendingCallsErrorKind::NoSuchSource, "No such source"});
  }
  if (!record->second.call) {
    return std::unexpected(
        PendingCallsError{PendingCallsErrorKind::NoCallToUpdate, "No call to update"});
  }
  // The amount is ignored here, and without a call the unit blocks every barrier until set files a
  // new one.
  if (finished == CallFinished::yes) {
    record->second.call.reset();
    return {};
  }
  record->second.partial += amount;
  record->second.reported = false;
  return {};
}

std::string to_string(const PendingCalls& pending) {
  std::string records;
  for (const auto& [kind, record] : pending.records()) {
    records += records.empty() ? "" : ", ";
    records +=
        fmt::format("{}: {{ phase_id: {}, call: {}, partial: {}, reported: {} }}", kind,
                    record.phase_id, record.call ? kestrel::to_string(record.call->id) : "None",
                    record.partial, record.reported);
  }
  return fmt::format("PendingCalls {{ {} }}", records);
}

}  // namespace tessarine::compute::codeinput
