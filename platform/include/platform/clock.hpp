// The one process-wide start instant that every animation and press time is measured from.
// Any thread.
#pragma once

#include <chrono>

namespace tessarine::platform {

// The steady-clock instant the process counts its time from, fixed once for the whole process.
[[nodiscard]] std::chrono::steady_clock::time_point start_instant();

// Seconds since the start instant; never negative and never decreasing.
[[nodiscard]] double seconds_since_start();

}  // namespace tessarine::platform
