// The settings as the main thread reads them before it builds each window. Main thread.
#pragma once

#include "tessarine_compute/progress/profiles.hpp"

namespace tessarine::compute::progress {

// The settings from "profiles.json" without any profile: every setting that reads, the defaults
// for the others, silently (the compute thread's load tells of them).
[[nodiscard]] Profiles load_settings_or_defaults();

}  // namespace tessarine::compute::progress
