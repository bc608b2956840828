// The process-wide start instant. Any thread.
#include "platform/clock.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/fatal.hpp"

namespace tessarine::platform {

std::chrono::steady_clock::time_point start_instant() {
  // A function-local static so a caller from another file's static initialiser still gets a
  // fixed instant, not an unset one.
  static const auto instant = std::chrono::steady_clock::now();
  return instant;
}

namespace {
// Fixes the instant while the program starts, before any thread asks for it.
[[maybe_unused]] const auto g_fixed_at_start = start_instant();

// Whether a hand clock lives, and the seconds it holds.
std::atomic<bool> g_held{false};
std::atomic<double> g_hand_seconds{0.0};
}  // namespace

double seconds_since_start() {
  if (g_held.load(std::memory_order_acquire)) {
    return g_hand_seconds.load(std::memory_order_acquire);
  }
  const auto elapsed = std::chrono::steady_clock::now() - start_instant();
  return std::chrono::duration<double>(elapsed).count();
}

HandClock::HandClock(double seconds) {
  if (std::isnan(seconds)) fatal("a hand clock set to no time");
  g_hand_seconds.store(seconds, std::memory_order_release);
  if (g_held.exchange(true, std::memory_order_acq_rel)) {
    fatal("a second hand clock while one is held");
  }
}

HandClock::~HandClock() {
  g_held.store(false, std::memory_order_release);
}

void HandClock::set(double seconds) {
  // Only the owner's thread writes, so the read and the store need no exchange.
  g_hand_seconds.store(std::max(seconds, g_hand_seconds.load(std::memory_order_relaxed)),
                       std::memory_order_release);
}

double HandClock::seconds() const {
  return g_hand_seconds.load(std::memory_order_acquire);
}

}  // namespace tessarine::platform
