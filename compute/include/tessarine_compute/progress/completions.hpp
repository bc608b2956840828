// Completed runs, best scores and branches between their live forms (times on the process
// clock) and their saved forms (UTC date-times), and the saved records of a level turned back
// into what the world shows. Compute thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tessarine_compute/progress/level_progress.hpp"
#include "tessarine_compute/progress/rfc3339.hpp"
#include "tessarine_compute/world/best_scores.hpp"

namespace tessarine::compute::progress {

// The logger target of the progress model.
inline constexpr std::string_view k_progress_log_target = "tessarine_compute::progress";

// The UTC instant of a process-clock time: now's UTC instant less the elapsed time rounded to
// whole nanoseconds (halves away from zero, saturating, NaN as 0).
[[nodiscard]] UtcDateTime utc_from_process_time(double seconds, const world::Now& now);

// Whole milliseconds from `earlier` to `later`, truncated toward zero (negative when `later`
// comes first), saturating.
[[nodiscard]] std::int64_t whole_millis_between(UtcDateTime later, UtcDateTime earlier);

// The process-clock time of a UTC instant, to the millisecond: now's process time less the
// whole milliseconds since the instant. Instants before the process start give negative times.
[[nodiscard]] double process_time_from_utc(UtcDateTime time, const world::Now& now);

// The level's saved completion as the world shows it; none when there is none or it does not
// restore (logged at error level, the record stays as it is).
[[nodiscard]] std::optional<world::CompletedInfo> restored_completed_info(
    const LevelProgress& record, const world::Now& now = world::Now::current());

// The level's saved best scores as the world keeps them; none when there are none or one of the
// three entries does not restore (logged as above). A displaced entry that does not restore is
// left out silently.
[[nodiscard]] std::optional<world::BestScores> restored_best_scores(
    const LevelProgress& record, const world::Now& now = world::Now::current());

}  // namespace tessarine::compute::progress
