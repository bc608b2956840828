// The settings as the main thread reads them before it builds each window. Main thread.
#pragma once

#include "tessarine_compute/progress/profiles.hpp"

namespace tessarine::compute::progress {

// The settings from "profiles.json" without any profile; the defaults, silently, when the file
// is missing, unreadable or not valid.
[[nodiscard]] Profiles load_settings_or_defaults();

}  // namespace tessarine::compute::progress
