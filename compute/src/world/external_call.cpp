// Pricing of a barrier, call labels and the debug form of priced calls. Compute thread.
#include "tessarine_compute/world/external_call.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/fatal.hpp"

namespace tessarine::compute::world {

PricedBarrier price_barrier(const ExternalCallBarrier& barrier, const ExtraDelays& extra_delays) {
  PricedBarrier priced;
  price_barrier(barrier, extra_delays, priced);
  return priced;
}

// Fills a barrier the caller owns, so one object can serve many rounds; what it held before is
// cleared first.
void price_barrier(const ExternalCallBarrier& barrier, const ExtraDelays& extra_delays,
                   PricedBarrier& priced) {
  if (barrier.calls.empty()) {
    platform::fatal("an empty barrier of external calls was handed over");
  }
  priced.calls.clear();
  // The largest value is just the seed of the minimum. It cannot survive the loop, as an empty
  // barrier was refused above.
  priced.next_step = std::numeric_limits<std::uint64_t>::max();
  for (const auto& [kind, sync] : barrier.calls) {
    auto api = robo_api::api_by_signature(sync.call);
    if (!api) {
      platform::fatal(std::move(api.error()));
    }
    const robo_api::PriceTable& prices = robo_api::price_table(kind);
    const auto price = prices.find(*api);
    if (price == prices.end()) {
      platform::fatal(
          fmt::format("Unpriced api: {}, source: {}", api->signature, robo_api::kind_text(kind)));
    }
    const std::uint64_t* extra = extra_delays.find(kind);
    PricedExternalCall& call = priced.calls.slot(kind);
    call.phase_id = sync.phase_id;
    call.api = *api;
    // Cleared so that the list holds this barrier's arguments alone, even if the slot was used
    // before.
    call.args.clear();
    for (const auto& [number, flag] : sync.call.args) {
      call.args.push_back(kestrel::Value{number, flag});
    }
    call.partial = sync.partial;
    call.cost = price->second + (extra == nullptr ? 0 : *extra);
    // Without this check the unsigned subtraction below would wrap to a huge step.
    if (call.partial > call.cost) {
      platform::fatal(fmt::format("{} call {} was granted {} of its cost {}",
                                  robo_api::kind_text(kind), api->signature, call.partial,
                                  call.cost));
    }
    // The smallest remainder sets the step: cost 10 with 4 granted leaves 6, cost 5 with 2 granted
    // leaves 3, so the step is 3. A call granted in full makes it 0.
    priced.next_step = std::min(priced.next_step, call.cost - call.partial);
  }
  // A second pass is needed because the minimum is known only after the last call has been priced.
  for (const auto& [kind, call] : priced.calls) {
    call.next_step = priced.next_step;
  }
}

CallLabel CallLabel::signature(std::string_view signature) {
  CallLabel label;
  label.text_ = signature;
  return label;
}

CallLabel CallLabel::owned(std::string text) {
  CallLabel label;
  label.text_ = std::move(text);
  return label;
}

// The view of an owned text points into this label and must not outlive it. A label without text
// gives an empty view.
std::string_view CallLabel::view() const {
  if (const auto* borrowed = std::get_if<std::string_view>(&text_)) {
    return *borrowed;
  }
  if (const auto* owned = std::get_if<std::string>(&text_)) {
    return *owned;
  }
  return {};
}

std::string to_string(const PricedExternalCall& call) {
  std::string args;
  for (const kestrel::Value& arg : call.args) {
    // The separator goes in front of each argument but the first, so two arguments read as "(7,
    // 0), (9, 1)".
    args += args.empty() ? "" : ", ";
    args += fmt::format("({}, {})", arg.number, arg.flag);
  }
  return fmt::format(
      "PricedExternalCall {{ phase_id: {}, api: {}, args: [{}], partial: {}, cost: {}, "
      "next_step: {} }}",
      call.phase_id, call.api, args, call.partial, call.cost, call.next_step);
}

}  // namespace tessarine::compute::world
