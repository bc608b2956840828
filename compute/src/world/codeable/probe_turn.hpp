// The probe's turn: once per world step it advances the probe's motion and call in progress and
// starts serving the call the world step hands it, reporting what the world must learn as
// probe events. The probe flies: it never falls and decides no stage. Compute thread.
#pragma once

#include <optional>
#include <variant>

#include "tessarine_compute/world/codeable/probe.hpp"
#include "tessarine_compute/world/external_call.hpp"
#include "world/codeable/unit.hpp"

namespace tessarine::compute::world {

// What one probe turn reports.
using ProbeEvent =
    std::variant<unit_event::ApiCallFinished, unit_event::Transmit, unit_event::Receive,
                 unit_event::ExtraCost, unit_event::DirectionStoreUsed, unit_event::PowerToggled>;

// The events of one probe turn, in order, without repeats.
using ProbeEvents = UnitEvents<ProbeEvent>;

// Plays one turn of the probe: `dt` seconds of the probe's world time (already scaled by the
// world speed), with the priced call the world step hands it this turn (null for none); `inbox`
// holds the values transmitted to the probe, read and never changed. A call arriving in the turn
// the previous one finishes, and a function the probe does not have, are broken invariants.
[[nodiscard]] ProbeEvents probe_external_call(Probe& probe, double dt,
                                              const PricedExternalCall* call,
                                              const TransmissionQueues& inbox);

}  // namespace tessarine::compute::world
