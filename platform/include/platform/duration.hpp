// Spans of time kept as whole seconds plus the nanoseconds beyond them, the form that saves,
// run pauses and play times store. Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tessarine::platform {

inline constexpr std::uint32_t k_nanos_per_second = 1'000'000'000;

// A non-negative span of time: `secs` whole seconds and `nanos` (below one second) beyond them.
struct Duration {
  std::uint64_t secs = 0;
  std::uint32_t nanos = 0;

  // The span `count` nanoseconds long.
  static constexpr Duration from_nanos(std::uint64_t count) {
    return {count / k_nanos_per_second, static_cast<std::uint32_t>(count % k_nanos_per_second)};
  }

  // The span of `duration`; negative durations give zero.
  static constexpr Duration from(std::chrono::nanoseconds duration) {
    return duration.count() <= 0 ? Duration{}
                                 : from_nanos(static_cast<std::uint64_t>(duration.count()));
  }

  // `secs` and `nanos` with whole seconds of `nanos` carried over; nullopt when the seconds
  // overflow. Stored records may hold nanos of a second or more.
  static constexpr std::optional<Duration> carried(std::uint64_t secs, std::uint64_t nanos) {
    const std::uint64_t carry = nanos / k_nanos_per_second;
    if (secs > UINT64_MAX - carry) return std::nullopt;
    return Duration{secs + carry, static_cast<std::uint32_t>(nanos % k_nanos_per_second)};
  }

  constexpr bool is_zero() const { return secs == 0 && nanos == 0; }

  // This span plus `other`, saturating at the largest span.
  constexpr Duration saturating_add(Duration other) const {
    const std::uint64_t sum_nanos = std::uint64_t{nanos} + other.nanos;
    const std::uint64_t carry = sum_nanos / k_nanos_per_second;
    if (secs > UINT64_MAX - other.secs || secs + other.secs > UINT64_MAX - carry) {
      return {UINT64_MAX, k_nanos_per_second - 1};
    }
    return {secs + other.secs + carry, static_cast<std::uint32_t>(sum_nanos % k_nanos_per_second)};
  }

  // The span on the steady clock, saturated at its largest duration.
  constexpr std::chrono::steady_clock::duration to_steady() const {
    using Steady = std::chrono::steady_clock::duration;
    constexpr auto k_max_secs = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(Steady::max()).count());
    if (secs >= k_max_secs) return Steady::max();
    return std::chrono::duration_cast<Steady>(
        std::chrono::seconds(static_cast<std::int64_t>(secs)) + std::chrono::nanoseconds(nanos));
  }

  friend constexpr bool operator==(const Duration&, const Duration&) = default;
};

// The span as log lines show it: the largest unit of s, ms, µs and ns that holds a whole one
// (ns for zero), with every significant fraction digit and no trailing zeros ("23.456789ms").
[[nodiscard]] std::string format_duration(Duration span);

}  // namespace tessarine::platform
