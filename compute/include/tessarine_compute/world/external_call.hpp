// Game-function calls on their way from the running programs to the robot and the probe: the
// pending calls the code editor hands over together as one barrier, the priced call each unit
// receives with the time granted to it, the barrier's pricing, and the labels units answer
// calls with. Compute thread; plain values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kestrel_lang/run_protocol.hpp"
#include "kestrel_lang/value.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/unit_map.hpp"

namespace tessarine::compute::world {

// The value flags units set on their answers, so that programs can pass a location or a
// direction on and the receiver still knows what it holds.
inline constexpr std::uint8_t k_flag_number = 0;
inline constexpr std::uint8_t k_flag_location = 1;
inline constexpr std::uint8_t k_flag_direction = 2;

// One unit's pending call as the code editor hands it over.
struct SyncExternalCall {
  std::uint64_t phase_id = 0;  // the phase of the run that made the call
  kestrel::ExternalCall call;
  std::uint64_t partial = 0;  // time units earlier barriers have already granted to this call
  bool reported = false;      // the editor's own mark: handed over, no progress back yet

  friend bool operator==(const SyncExternalCall&, const SyncExternalCall&) = default;
};

// The calls the units make, handed over together so that the units advance in lock step: at
// most one per unit, Robot before Probe, never empty when handed to the world.
struct ExternalCallBarrier {
  UnitMap<SyncExternalCall> calls;

  friend bool operator==(const ExternalCallBarrier&, const ExternalCallBarrier&) = default;
};

// A call as the unit that made it receives it: its game function, its cost and this barrier's
// grant.
struct PricedExternalCall {
  std::uint64_t phase_id = 0;
  robo_api::Api api;
  std::vector<kestrel::Value> args;
  std::uint64_t partial = 0;    // time units granted by earlier barriers; 0 for the first piece
  std::uint64_t cost = 0;       // the unit's price of the function plus its extra delay
  std::uint64_t next_step = 0;  // time units granted with this piece; the barrier's step

  friend bool operator==(const PricedExternalCall&, const PricedExternalCall&) = default;
};

// Extra time units each unit's current call has acquired beyond its price (a tile used, a
// launch); a unit without an entry has none.
using ExtraDelays = UnitMap<std::uint64_t>;

// A barrier's calls priced for their units, with the barrier's step.
struct PricedBarrier {
  UnitMap<PricedExternalCall> calls;
  std::uint64_t next_step = 0;  // time until the earliest call of the barrier ends

  friend bool operator==(const PricedBarrier&, const PricedBarrier&) = default;
};

// Prices every call of a barrier with its unit's price table plus the unit's extra delay and
// grants each the barrier's step, the smallest remaining cost. An empty barrier, an unknown
// function or one the calling unit has no price for are broken invariants: the code editor
// hands over only calls of the functions the level gives each unit.
[[nodiscard]] PricedBarrier price_barrier(const ExternalCallBarrier& barrier,
                                          const ExtraDelays& extra_delays);

// As above into `priced`, whose calls' argument lists are refilled in place: the world prices
// every barrier into the same record, allocating nothing once it has seen the longest list.
void price_barrier(const ExternalCallBarrier& barrier, const ExtraDelays& extra_delays,
                   PricedBarrier& priced);

// The label a unit answers a finished call with: none, a function's signature (borrowed from
// the function table) or a formatted text such as "receive(7)". Compared by text.
class CallLabel {
 public:
  CallLabel() = default;
  // The label of a function's signature, borrowed from the static function table.
  [[nodiscard]] static CallLabel signature(std::string_view signature);
  // A label of its own text.
  [[nodiscard]] static CallLabel owned(std::string text);

  // Whether the answer has a label at all.
  [[nodiscard]] bool has_value() const { return !std::holds_alternative<std::monostate>(text_); }
  // The label's text; empty for none.
  [[nodiscard]] std::string_view view() const;

  friend bool operator==(const CallLabel& a, const CallLabel& b) {
    return a.has_value() == b.has_value() && a.view() == b.view();
  }

 private:
  std::variant<std::monostate, std::string_view, std::string> text_;
};

// The debug form of a priced call, as protocol failures name it.
[[nodiscard]] std::string to_string(const PricedExternalCall& call);

}  // namespace tessarine::compute::world
