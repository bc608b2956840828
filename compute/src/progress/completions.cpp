// Saved completions, best scores and branches and their live forms across the two clocks.
// Compute thread.
#include "tessarine_compute/progress/completions.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "platform/duration.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "tessarine_compute/progress/savable.hpp"

namespace tessarine::compute::progress {
namespace {

using platform::k_nanos_per_second;
constexpr std::int64_t k_nanos_per_milli = 1'000'000;

// Wide enough for the nanoseconds between any two instants; a GCC extension.
__extension__ using Wide = __int128;

// Nanoseconds since 1970 as a wide integer, so differences of any two instants fit.
Wide total_nanos(UtcDateTime time) {
  // The seconds are widened before the multiplication, which would overflow 64 bits for distant
  // dates. Nanos count forward even before 1970: -1 second with 250,000,000 nanos is -750,000,000.
  return static_cast<Wide>(time.seconds) * k_nanos_per_second + time.nanos;
}

// Clamps to the nearest 64-bit limit where a plain cast would keep just the low bits and could
// flip the sign.
std::int64_t saturate(Wide value) {
  if (value > std::numeric_limits<std::int64_t>::max()) {
    return std::numeric_limits<std::int64_t>::max();
  }
  if (value < std::numeric_limits<std::int64_t>::min()) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return static_cast<std::int64_t>(value);
}

// Seconds as whole nanoseconds, rounded half away from zero; out of range saturates, NaN is 0.
std::int64_t rounded_nanos(double seconds) {
  const double nanos = std::round(seconds * 1e9);
  // NaN has to be caught here: it fails both comparisons below, and casting it to an integer is
  // undefined.
  if (std::isnan(nanos)) return 0;
  // 2^63 is one more than the largest 64-bit value, which a double cannot hold exactly, so the
  // upper test includes equality. The lower limit, -2^63, is exact and may still be cast.
  // Infinities end at the limits too.
  if (nanos >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
  if (nanos < -0x1p63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(nanos);
}

std::expected<world::UploadAwareCompletedInfo, std::string> restore_entry(
    const SavableUploadAwareCompletedInfo& saved, const world::Now& now) {
  auto info = saved.info.restore(now);
  // The error is handed on unlogged; restored_best_scores logs it and gives up the whole record.
  if (!info) return std::unexpected(std::move(info.error()));
  return world::UploadAwareCompletedInfo{
      saved.code, std::move(*info),
      saved.uploaded ? world::UploadState::Uploaded : world::UploadState::NotUploaded};
}

SavableUploadAwareCompletedInfo save_entry(const world::UploadAwareCompletedInfo& entry,
                                           const world::Now& now) {
  // The saved form has one flag for the upload, so any state other than Uploaded is written as
  // false and comes back as NotUploaded. The values are matched by position, and the code stands
  // last here but first in the live form.
  return {SavableCompletedInfo::from_info(entry.info, now),
          entry.uploaded == world::UploadState::Uploaded, entry.code};
}

std::optional<SavableCompletedInfo> save_optional(const std::optional<world::CompletedInfo>& info,
                                                  const world::Now& now) {
  if (!info) return std::nullopt;
  return SavableCompletedInfo::from_info(*info, now);
}

std::optional<world::CompletedInfo> restore_optional(
    const std::optional<SavableCompletedInfo>& saved, const world::Now& now) {
  if (!saved) return std::nullopt;
  auto info = saved->restore(now);
  // The error is dropped without a log line, and the value is treated as if it had not been saved,
  // so one unreadable optional result does not cost the record around it.
  if (!info) return std::nullopt;
  return std::move(*info);
}

void log_restore_error(const std::string& message) {
  // The message is passed as an argument, not as the format, so braces inside a signature it
  // quotes are printed as they are.
  platform::logger(k_progress_log_target)->error("{}", message);
}

}  // namespace

UtcDateTime utc_from_process_time(double seconds, const world::Now& now) {
  // The age of the moment is measured on the process clock, then taken off the current calendar
  // time. With the process at 100 s, a moment at 40 s lies 60 s before `now.utc`; a moment later
  // than now gives a negative age and a later date.
  const std::int64_t elapsed = rounded_nanos(now.seconds_since_start - seconds);
  const Wide nanos = total_nanos(from_system_time(now.utc)) - elapsed;
  Wide whole = nanos / k_nanos_per_second;
  Wide rest = nanos % k_nanos_per_second;
  // Division truncates toward zero, so instants before 1970 leave a negative rest, which the
  // unsigned nanos field cannot hold. For -250,000,000 nanoseconds, whole 0 and rest -250,000,000
  // become -1 and 750,000,000.
  if (rest < 0) {
    rest += k_nanos_per_second;
    --whole;
  }
  // Checked before the narrowing cast, which would otherwise wrap an unrepresentable date into a
  // wrong but plausible one.
  if (whole > std::numeric_limits<std::int64_t>::max() ||
      whole < std::numeric_limits<std::int64_t>::min()) {
    platform::fatal("`DateTime - Duration` overflowed");
  }
  return {static_cast<std::int64_t>(whole), static_cast<std::uint32_t>(rest)};
}

// The result is negative when `later` is in fact the earlier one, and a gap too long for 64 bits
// saturates.
std::int64_t whole_millis_between(UtcDateTime later, UtcDateTime earlier) {
  // Integer division truncates toward zero, as a duration's whole milliseconds do.
  return saturate((total_nanos(later) - total_nanos(earlier)) / k_nanos_per_milli);
}

double process_time_from_utc(UtcDateTime time, const world::Now& now) {
  // Parts of a millisecond are lost on the way back: an age of 1.2345678 s becomes 1234 ms, so a
  // saved and restored time can differ by just under a millisecond.
  const std::int64_t millis = whole_millis_between(from_system_time(now.utc), time);
  // Moments before this process started come out negative. Something completed 86,400 s ago, with
  // the process 10 s old, gets -86,390, which still sorts correctly against newer times.
  return now.seconds_since_start - static_cast<double>(millis) / 1000.0;
}

SavableSourceCompletedInfo SavableSourceCompletedInfo::from_source(
    const world::SourceCompletedInfo& source) {
  SavableSourceCompletedInfo saved;
  saved.call_stats.reserve(source.call_stats.size());
  for (const auto& [api, count] : source.call_stats) {
    // Calls are saved by their signature text, which `restore` looks up again. Changing a
    // signature therefore makes older saves that used it fail to restore.
    saved.call_stats.emplace_back(std::string(api.signature), count);
  }
  saved.environmental_delays = source.environmental_delays;
  saved.distinct_node_count = source.distinct_node_count;
  saved.total_node_count = source.total_node_count;
  return saved;
}

SavableCompletedInfo SavableCompletedInfo::from_info(const world::CompletedInfo& info,
                                                     const world::Now& now) {
  SavableCompletedInfo saved;
  saved.completed = utc_from_process_time(info.completed, now);
  // Missing stats and empty stats are saved alike, as an empty map.
  if (info.stats) {
    for (const auto& [kind, source] : *info.stats) {
      saved.stats.emplace(kind, SavableSourceCompletedInfo::from_source(source));
    }
  }
  return saved;
}

std::expected<world::CompletedInfo, std::string> SavableCompletedInfo::restore(
    const world::Now& now) const {
  world::CompletedStats sources;
  for (const auto& [kind, source] : stats) {
    robo_api::CallCounts counts;
    for (const auto& [signature, count] : source.call_stats) {
      auto api = robo_api::api_by_signature_text(signature);
      // A single unknown signature fails the whole entry, since leaving its calls out would give
      // totals that do not match the code.
      if (!api) return std::unexpected(fmt::format("Unknown Api signature `{}`", signature));
      // Adding instead of assigning merges repeats: the same signature saved with 2 and 3 gives 5.
      counts[*api] += count;
    }
    sources.emplace(kind, world::source_completed_info_from_counts(
                              kind, std::move(counts), source.distinct_node_count,
                              source.total_node_count, source.environmental_delays));
  }
  // The time is converted against the `now` of this session, so the result fits the running
  // process clock and not the one it was saved under.
  return world::completed_info(process_time_from_utc(completed, now), std::move(sources));
}

RestoredUserBranch SavableUserBranch::restore(const world::Now& now) const {
  // Unreadable stats cost the branch its info alone; its name and code are kept.
  return {name, code, restore_optional(info, now)};
}

SavableBestScores SavableBestScores::from_best_scores(const world::BestScores& best,
                                                      const world::Now& now) {
  // The six values are matched to the fields by position, so this order has to follow the
  // declaration.
  return {save_entry(best.tu, now),
          save_entry(best.solution, now),
          save_entry(best.run, now),
          save_optional(best.last_best_time, now),
          save_optional(best.last_best_solution, now),
          save_optional(best.last_best_run, now)};
}

std::optional<world::CompletedInfo> restored_completed_info(const LevelProgress& record,
                                                            const world::Now& now) {
  // An absent record and an unreadable one both return nothing, but only the second is logged.
  if (!record.completed_info) return std::nullopt;
  auto info = record.completed_info->restore(now);
  if (!info) {
    log_restore_error(info.error());
    return std::nullopt;
  }
  return std::move(*info);
}

std::optional<world::BestScores> restored_best_scores(const LevelProgress& record,
                                                      const world::Now& now) {
  if (!record.best_scores) return std::nullopt;
  const SavableBestScores& saved = *record.best_scores;
  world::BestScores best;
  const std::pair<const SavableUploadAwareCompletedInfo*, world::UploadAwareCompletedInfo*>
      entries[] = {
          {&saved.tu, &best.tu}, {&saved.solution, &best.solution}, {&saved.run, &best.run}};
  // Each pair ties a saved entry to its live place, so the three share one failure path. If any of
  // them fails, the entries already filled are thrown away with `best`, and no half-restored
  // scores get out.
  for (const auto& [from, to] : entries) {
    auto entry = restore_entry(*from, now);
    if (!entry) {
      log_restore_error(entry.error());
      return std::nullopt;
    }
    *to = std::move(*entry);
  }
  // The earlier bests are optional: one that cannot be restored is left empty and the three main
  // entries still stand.
  best.last_best_time = restore_optional(saved.last_best_time, now);
  best.last_best_solution = restore_optional(saved.last_best_solution, now);
  best.last_best_run = restore_optional(saved.last_best_run, now);
  return best;
}

}  // namespace tessarine::compute::progress
