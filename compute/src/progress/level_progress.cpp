// A level's record: its equality and JSON form. Any thread that owns the record.
#include "tessarine_compute/progress/level_progress.hpp"

#include "progress/save_json.hpp"

namespace tessarine::compute::progress {

namespace {

// ORDER: the members of a play time in the saves.
#define TESSARINE_DURATION_FIELDS(FIELD, FIELD_OR, FIELD_BY) \
  FIELD(secs, Required)                                      \
  FIELD(nanos, Required)

constexpr auto k_duration_fields =
    TESSARINE_JSON_FIELDS(world::SolveDuration, TESSARINE_DURATION_FIELDS);

// The score summaries as last fetched, or null.
void write_stat_summary(JsonWriter& out, const LevelProgress& level) {
  if (level.stat_summary) {
    write_json(out, *level.stat_summary);
  } else {
    out.null();
  }
}

// The level is changed only by a null or by summaries that were read in full. The shared object is
// const, so new summaries replace the pointer, and whoever still holds the old one keeps seeing
// the old values.
void read_stat_summary(JsonReader& in, LevelProgress& level) {
  if (in.take_null()) {
    level.stat_summary.reset();
    return;
  }
  auto summaries = read_as<world::LevelStatSummaries>(in);
  // Leaves before the assignment, so a failed read keeps the summaries the level already had.
  if (in.failed()) return;
  level.stat_summary = std::make_shared<const world::LevelStatSummaries>(std::move(summaries));
}

bool same_summaries(const SharedStatSummaries& a, const SharedStatSummaries& b) {
  // Equal pointers cover both the case of two nulls and that of one object shared by two records,
  // without comparing the contents. Past this line, a single null means unequal.
  if (a == b) return true;
  return a && b && *a == *b;
}

}  // namespace

// Compares the summaries by content, so two records that fetched equal summaries separately are
// still equal. The members are listed by hand here and again in the JSON field list below; a new
// member has to go into both, or a change to it goes unnoticed here.
bool operator==(const LevelProgress& a, const LevelProgress& b) {
  return world::code_maps_equal(a.solutions, b.solutions) && a.completed_info == b.completed_info &&
         a.best_scores == b.best_scores && same_summaries(a.stat_summary, b.stat_summary) &&
         a.info_pages_read == b.info_pages_read && a.user_branches == b.user_branches &&
         a.current_user_branch == b.current_user_branch && a.pre_scans_read == b.pre_scans_read &&
         a.total_pre_scans == b.total_pre_scans && a.scans_read == b.scans_read &&
         a.total_scans == b.total_scans && a.id == b.id && a.design_hash == b.design_hash &&
         a.satisfied_requirements == b.satisfied_requirements && a.succeeded == b.succeeded &&
         a.cheesed == b.cheesed && a.solve == b.solve &&
         a.company_message_read == b.company_message_read;
}

void write_json(JsonWriter& out, const world::SolveDuration& duration) {
  write_record(out, duration, k_duration_fields);
}

// Reads into a local pair first, so the caller's duration keeps its value when a member is bad or
// when carried gives no result for the pair.
void read_json(JsonReader& in, world::SolveDuration& duration) {
  world::SolveDuration stored;
  read_record(in, "struct Duration", k_duration_fields, stored);
  if (in.failed()) return;
  const auto carried = world::SolveDuration::carried(stored.secs, stored.nanos);
  if (!carried) {
    in.fail("overflow deserializing Duration");
    return;
  }
  duration = *carried;
}

void write_json(JsonWriter& out, const UserBranches& branches) {
  out.begin_object();
  for (const auto& [name, branch] : branches) {
    out.key(name.view());
    write_json(out, branch);
  }
  out.end_object();
}

// Entries already in the map stay unless the text names them again, and a name given twice keeps
// its last branch. A failure is left in the reader for the caller to check, with the branches read
// before it still in the map.
void read_json(JsonReader& in, UserBranches& branches) {
  if (!in.begin_object("a map")) return;
  while (const auto key = in.next_member()) {
    world::SharedText name(*key);
    SavableUserBranch branch = read_as<SavableUserBranch>(in);
    // Stops before the insert, so a half-read branch never gets into the map.
    if (in.failed()) break;
    branches.insert_or_assign(std::move(name), std::move(branch));
  }
}

// ORDER: the members of a level's record in the saves.
#define TESSARINE_LEVEL_PROGRESS_FIELDS(FIELD, FIELD_OR, FIELD_BY) \
  FIELD(solutions, Required)                                       \
  FIELD(completed_info, Optional)                                  \
  FIELD(best_scores, Optional)                                     \
  FIELD_BY(stat_summary, Optional, stat_summary)                   \
  FIELD(info_pages_read, Required)                                 \
  FIELD(user_branches, Optional)                                   \
  FIELD(current_user_branch, Optional)                             \
  FIELD(pre_scans_read, Optional)                                  \
  FIELD_OR(total_pre_scans, k_unknown_unlock_total)                \
  FIELD(scans_read, Optional)                                      \
  FIELD_OR(total_scans, k_unknown_unlock_total)                    \
  FIELD(id, Optional)                                              \
  FIELD(design_hash, Optional)                                     \
  FIELD(satisfied_requirements, Required)                          \
  FIELD(succeeded, Required)                                       \
  FIELD(cheesed, Optional)                                         \
  FIELD(solve, Optional)                                           \
  FIELD(company_message_read, Optional)

// The list drives the JSON form, so its keys must match what the migrations write:
// AddSatisfiedRequirements and MultipleSources supply the Required members satisfied_requirements
// and solutions to older documents. The summaries sit behind a pointer that can be null, so their
// entry names the suffix of write_stat_summary and read_stat_summary above.
TESSARINE_JSON_RECORD(LevelProgress, TESSARINE_LEVEL_PROGRESS_FIELDS)

}  // namespace tessarine::compute::progress
