// Reports of failed dark stages: when the player's programs fail a dark stage of a level not yet
// completed, the failing solution goes to the score service once, on a thread of its own; a report
// identical to the last one this process sent is dropped. The compute thread starts the reports
// and never hears back.
#pragma once

#include <cstdint>
#include <string_view>

#include "tessarine_compute/online/score_service.hpp"
#include "tessarine_compute/progress/uuid.hpp"
#include "tessarine_compute/world/code_map.hpp"
#include "tessarine_compute/world/shared_text.hpp"

namespace tessarine::compute::online {

class NetworkThreads;

// What one report carries, taken when the stage failed.
struct DarkFailReport {
  progress::Uuid profile;         // the current profile's id
  world::SharedText level_id;     // the current level's id
  world::SharedText design_hash;  // the current level's design hash
  world::SharedCodeMap code;      // every code entry's program; null counts as none

  friend bool operator==(const DarkFailReport&, const DarkFailReport&) = default;
};

// The fingerprint that tells reports apart: XxHash64, seed 0, over the profile's 36-character
// form, the level id, the design hash and the packed code, each followed by the byte 0xFF.
[[nodiscard]] std::uint64_t dark_fail_fingerprint(std::string_view profile,
                                                  std::string_view level_id,
                                                  std::string_view design_hash,
                                                  std::string_view packed_code);

// Starts the report on a thread ("dark-fail") among `threads`, whose stop ends its transfer, and
// returns at once; nothing comes back. Without a failure-report host nothing is sent; a thread
// the system refuses is logged.
void spawn_dark_fail_report(const ScoreService& service, DarkFailReport report,
                            NetworkThreads& threads);

}  // namespace tessarine::compute::online
