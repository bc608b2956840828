// The stored form of a level's score summaries inside its saved record: real JSON numbers and
// booleans (unlike the service's answer, which writes every number as a string), the time of
// the conversion as RFC 3339 text. Any thread that owns the record.
#include <fmt/format.h>

#include <limits>
#include <unordered_set>

#include "progress/save_json.hpp"

namespace tessarine::compute::progress {

namespace {

using ::tessarine::compute::world::FriendScore;
using ::tessarine::compute::world::LevelStatSummaries;
using ::tessarine::compute::world::LevelStatSummary;
using ::tessarine::compute::world::ScoreCount;

void write_summary_parsed(JsonWriter& out, const LevelStatSummaries& summaries) {
  write_json(out, from_system_time(summaries.parsed));
}

void read_summary_parsed(JsonReader& in, LevelStatSummaries& summaries) {
  UtcDateTime time;
  read_json(in, time);
  if (in.failed()) return;
  const auto system_time = to_system_time(time);
  if (!system_time) {
    in.fail("date and time out of the clock's range");
    return;
  }
  summaries.parsed = *system_time;
}

// score_counts := "{" (score_text ":" count ("," score_text ":" count)*)? "}"
void write_score_counts(JsonWriter& out, const LevelStatSummary& summary) {
  out.begin_object();
  for (const ScoreCount& entry : summary.score_counts) {
    out.key(fmt::format("{}", entry.score));
    out.u64(entry.count);
  }
  out.end_object();
}

// A score written as a key: decimal digits within the unsigned 32-bit range.
std::optional<std::uint32_t> score_key(std::string_view key) {
  if (key.empty() || key.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

void read_score_counts(JsonReader& in, LevelStatSummary& summary) {
  std::unordered_set<std::uint32_t> seen;
  if (!in.begin_object("a map")) return;
  while (const auto key = in.next_member()) {
    const auto score = score_key(*key);
    if (!score) {
      in.fail(fmt::format("invalid value: string \"{}\", expected u32", *key));
      return;
    }
    // Like every other key of the stored record, a score given twice is refused.
    if (!seen.insert(*score).second) {
      in.fail(fmt::format("duplicate score `{}`", *score));
      return;
    }
    const std::uint32_t count = in.read_u32();
    if (in.failed()) return;
    summary.score_counts.push_back({*score, count});
  }
}

}  // namespace

// ORDER: each list is its record's member order in the saves.
#define TESSARINE_SUMMARIES_FIELDS(FIELD, FIELD_OR, FIELD_BY) \
  FIELD_BY(parsed, Required, summary_parsed)                  \
  FIELD(level_id, Required)                                   \
  FIELD(tu, Required)                                         \
  FIELD(solution, Required)                                   \
  FIELD(run, Required)                                        \
  FIELD(friends, Optional)
#define TESSARINE_SUMMARY_FIELDS(FIELD, FIELD_OR, FIELD_BY) \
  FIELD(step, Required)                                     \
  FIELD_BY(score_counts, Required, score_counts)            \
  FIELD(more_accurate_first_step, Required)                 \
  FIELD(lowest, Optional)
#define TESSARINE_FRIEND_SCORE_FIELDS(FIELD, FIELD_OR, FIELD_BY) \
  FIELD(id, Required)                                            \
  FIELD(time, Required)                                          \
  FIELD(solution, Required)                                      \
  FIELD(run, Required)

TESSARINE_JSON_RECORD(FriendScore, TESSARINE_FRIEND_SCORE_FIELDS)
TESSARINE_JSON_RECORD(LevelStatSummary, TESSARINE_SUMMARY_FIELDS)
TESSARINE_JSON_RECORD(LevelStatSummaries, TESSARINE_SUMMARIES_FIELDS)

}  // namespace tessarine::compute::progress
