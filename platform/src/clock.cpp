// The process-wide start instant. Any thread.
#include "platform/clock.hpp"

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
}  // namespace

double seconds_since_start() {
  const auto elapsed = std::chrono::steady_clock::now() - start_instant();
  return std::chrono::duration<double>(elapsed).count();
}

}  // namespace tessarine::platform
