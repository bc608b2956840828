// JSON form of a level's record. Any thread that owns the record.
#include "tessarine_compute/progress/level_progress.hpp"

#include <array>
#include <bitset>

namespace tessarine::compute::progress {

namespace {

// ORDER: the fields of LevelProgress; the writer and the reader's cases follow it.
constexpr std::array<std::string_view, 18> k_keys = {"solutions",
                                                     "completed_info",
                                                     "best_scores",
                                                     "stat_summary",
                                                     "info_pages_read",
                                                     "user_branches",
                                                     "current_user_branch",
                                                     "pre_scans_read",
                                                     "total_pre_scans",
                                                     "scans_read",
                                                     "total_scans",
                                                     "id",
                                                     "design_hash",
                                                     "satisfied_requirements",
                                                     "succeeded",
                                                     "cheesed",
                                                     "solve",
                                                     "company_message_read"};

// Keys whose absence fails the read: solutions, info_pages_read, satisfied_requirements and
// succeeded (bit n stands for k_keys[n]).
const std::bitset<18> k_required("000110000000010001");

void write_optional_text(JsonWriter& out, const std::optional<std::string>& text) {
  if (text) {
    out.string(*text);
  } else {
    out.null();
  }
}

std::optional<std::string> read_optional_text(JsonReader& in) {
  if (in.take_null()) return std::nullopt;
  return in.read_string();
}

world::SolveDuration read_play_duration(JsonReader& in) {
  static constexpr std::array<std::string_view, 2> k_duration_keys = {"secs", "nanos"};
  std::uint64_t secs = 0;
  std::uint32_t nanos = 0;
  const auto seen = read_fields(in, "struct Duration", k_duration_keys, [&](std::size_t field) {
    if (field == 0) {
      secs = in.read_u64();
    } else {
      nanos = in.read_u32();
    }
  });
  require_fields(in, seen, std::bitset<2>("11"), k_duration_keys);
  const auto duration = world::SolveDuration::carried(secs, nanos);
  if (!duration) {
    in.fail("overflow deserializing Duration");
    return {};
  }
  return *duration;
}

UserBranches read_user_branches(JsonReader& in) {
  UserBranches branches;
  if (!in.begin_object("a map")) return branches;
  while (const auto key = in.next_member()) {
    world::SharedText name(*key);
    SavableUserBranch branch = read_savable_user_branch(in);
    if (in.failed()) break;
    branches.insert_or_assign(std::move(name), std::move(branch));
  }
  return branches;
}

std::optional<RawJson> read_stat_summary(JsonReader& in) {
  if (in.take_null()) return std::nullopt;
  if (in.peek_kind() != JsonKind::Object) {
    in.fail_invalid_type("struct LevelStatSummaries");
    return std::nullopt;
  }
  RawJson raw;
  in.read_raw(raw.text);
  return raw;
}

}  // namespace

bool operator==(const LevelProgress& a, const LevelProgress& b) {
  return world::code_maps_equal(a.solutions, b.solutions) && a.completed_info == b.completed_info &&
         a.best_scores == b.best_scores && a.stat_summary == b.stat_summary &&
         a.info_pages_read == b.info_pages_read && a.user_branches == b.user_branches &&
         a.current_user_branch == b.current_user_branch && a.pre_scans_read == b.pre_scans_read &&
         a.total_pre_scans == b.total_pre_scans && a.scans_read == b.scans_read &&
         a.total_scans == b.total_scans && a.id == b.id && a.design_hash == b.design_hash &&
         a.satisfied_requirements == b.satisfied_requirements && a.succeeded == b.succeeded &&
         a.cheesed == b.cheesed && a.solve == b.solve &&
         a.company_message_read == b.company_message_read;
}

void write_json(JsonWriter& out, const LevelProgress& level) {
  out.begin_object();
  out.key(k_keys[0]);
  write_json(out, level.solutions);
  out.key(k_keys[1]);
  if (level.completed_info) {
    write_json(out, *level.completed_info);
  } else {
    out.null();
  }
  out.key(k_keys[2]);
  if (level.best_scores) {
    write_json(out, *level.best_scores);
  } else {
    out.null();
  }
  out.key(k_keys[3]);
  if (level.stat_summary) {
    out.raw(level.stat_summary->text);
  } else {
    out.null();
  }
  out.key(k_keys[4]);
  out.u64(level.info_pages_read);
  out.key(k_keys[5]);
  out.begin_object();
  for (const auto& [name, branch] : level.user_branches) {
    out.key(name.view());
    write_json(out, branch);
  }
  out.end_object();
  out.key(k_keys[6]);
  if (level.current_user_branch) {
    out.string(level.current_user_branch->view());
  } else {
    out.null();
  }
  out.key(k_keys[7]);
  out.u64(level.pre_scans_read);
  out.key(k_keys[8]);
  out.u64(level.total_pre_scans);
  out.key(k_keys[9]);
  out.u64(level.scans_read);
  out.key(k_keys[10]);
  out.u64(level.total_scans);
  out.key(k_keys[11]);
  write_optional_text(out, level.id);
  out.key(k_keys[12]);
  write_optional_text(out, level.design_hash);
  out.key(k_keys[13]);
  out.boolean(level.satisfied_requirements);
  out.key(k_keys[14]);
  out.boolean(level.succeeded);
  out.key(k_keys[15]);
  out.boolean(level.cheesed);
  out.key(k_keys[16]);
  out.begin_object();
  out.key("secs");
  out.u64(level.solve.secs);
  out.key("nanos");
  out.u64(level.solve.nanos);
  out.end_object();
  out.key(k_keys[17]);
  out.boolean(level.company_message_read);
  out.end_object();
}

LevelProgress read_level_progress(JsonReader& in) {
  LevelProgress level;
  const auto seen = read_fields(in, "struct LevelProgress", k_keys, [&](std::size_t field) {
    switch (field) {
      case 0:
        level.solutions = read_code_map(in);
        break;
      case 1:
        level.completed_info = read_optional(in, read_savable_completed_info);
        break;
      case 2:
        level.best_scores = read_optional(in, read_savable_best_scores);
        break;
      case 3:
        level.stat_summary = read_stat_summary(in);
        break;
      case 4:
        level.info_pages_read = in.read_u64();
        break;
      case 5:
        level.user_branches = read_user_branches(in);
        break;
      case 6:
        if (!in.take_null()) level.current_user_branch = world::SharedText(in.read_string());
        break;
      case 7:
        level.pre_scans_read = in.read_u64();
        break;
      case 8:
        level.total_pre_scans = in.read_u64();
        break;
      case 9:
        level.scans_read = in.read_u64();
        break;
      case 10:
        level.total_scans = in.read_u64();
        break;
      case 11:
        level.id = read_optional_text(in);
        break;
      case 12:
        level.design_hash = read_optional_text(in);
        break;
      case 13:
        level.satisfied_requirements = in.read_bool();
        break;
      case 14:
        level.succeeded = in.read_bool();
        break;
      case 15:
        level.cheesed = in.read_bool();
        break;
      case 16:
        level.solve = read_play_duration(in);
        break;
      default:
        level.company_message_read = in.read_bool();
        break;
    }
  });
  require_fields(in, seen, k_required, k_keys);
  if (!seen[8]) level.total_pre_scans = k_unknown_unlock_total;
  if (!seen[10]) level.total_scans = k_unknown_unlock_total;
  return level;
}

}  // namespace tessarine::compute::progress
