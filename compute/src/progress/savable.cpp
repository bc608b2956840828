// JSON forms of the saved completions, best scores and branches. Any thread that owns the record.
#include "tessarine_compute/progress/savable.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bitset>

namespace tessarine::compute::progress {

namespace {

using robo_api::CodeableKind;

void write_lines(JsonWriter& out, const world::ProgramLines& lines) {
  out.begin_array();
  if (lines) {
    for (const std::string& line : *lines) out.string(line);
  }
  out.end_array();
}

world::ProgramLines read_lines(JsonReader& in) {
  // Lines are gathered in a reused list and moved into one of exact size, so a program costs
  // one allocation for its list rather than one per doubling.
  thread_local std::vector<std::string> gathered;
  gathered.clear();
  if (in.begin_array("a sequence")) {
    while (in.next_element()) gathered.push_back(in.read_string());
  }
  return std::make_shared<const std::vector<std::string>>(
      std::make_move_iterator(gathered.begin()), std::make_move_iterator(gathered.end()));
}

world::SharedCodeMap read_shared_code_map(JsonReader& in) {
  return std::make_shared<const world::CodeMap>(read_code_map(in));
}

std::pair<std::string, std::uint32_t> read_call_stat(JsonReader& in) {
  constexpr std::string_view k_expected = "a tuple of size 2";
  std::pair<std::string, std::uint32_t> stat;
  if (!in.begin_array(k_expected)) return stat;
  if (!in.next_element()) {
    in.fail(fmt::format("invalid length 0, expected {}", k_expected));
    return stat;
  }
  stat.first = in.read_string();
  if (!in.next_element()) {
    in.fail(fmt::format("invalid length 1, expected {}", k_expected));
    return stat;
  }
  stat.second = in.read_u32();
  if (in.next_element()) in.fail(fmt::format("invalid length 3 or more, expected {}", k_expected));
  return stat;
}

world::EnvironmentalDelay delay_without_data(std::size_t index) {
  switch (index) {
    case 1:
      return world::delay::UseTileId{};
    case 2:
      return world::delay::UseDirection{};
    default:
      return world::delay::UsePowerSwitch{};
  }
}

std::size_t find_delay_name(JsonReader& in, std::string_view name) {
  const auto& names = k_environmental_delay_names;
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) {
    in.fail(unknown_variant_message(name, names));
    return names.size();
  }
  return static_cast<std::size_t>(found - names.begin());
}

template <std::size_t N>
std::bitset<N> all_fields() {
  return std::bitset<N>().set();
}

}  // namespace

bool same_code(const world::SharedCodeMap& a, const world::SharedCodeMap& b) {
  if (a == b) return true;
  static const world::CodeMap k_empty;
  return world::code_maps_equal(a ? *a : k_empty, b ? *b : k_empty);
}

bool operator==(const SavableUserBranch& a, const SavableUserBranch& b) {
  return a.name == b.name && same_code(a.code, b.code) && a.info == b.info;
}

bool operator==(const SavableUploadAwareCompletedInfo& a,
                const SavableUploadAwareCompletedInfo& b) {
  return a.info == b.info && a.uploaded == b.uploaded && same_code(a.code, b.code);
}

void write_json(JsonWriter& out, const world::CodeMap& code) {
  out.begin_object();
  for (const auto& [kind, lines] : code) {
    out.key(robo_api::kind_text(kind));
    write_lines(out, lines);
  }
  out.end_object();
}

void write_json(JsonWriter& out, const world::EnvironmentalDelay& delay) {
  if (const auto* launch = std::get_if<world::delay::Launch>(&delay)) {
    out.begin_object();
    out.key(k_environmental_delay_names[0]);
    out.u64(launch->amount);
    out.end_object();
  } else {
    out.string(k_environmental_delay_names[delay.index()]);
  }
}

void write_json(JsonWriter& out, const SavableSourceCompletedInfo& source) {
  out.begin_object();
  out.key("call_stats");
  out.begin_array();
  for (const auto& [signature, count] : source.call_stats) {
    out.begin_array();
    out.string(signature);
    out.u64(count);
    out.end_array();
  }
  out.end_array();
  out.key("environmental_delays");
  out.begin_array();
  for (const auto& delay : source.environmental_delays) write_json(out, delay);
  out.end_array();
  out.key("distinct_node_count");
  out.u64(source.distinct_node_count);
  out.key("total_node_count");
  out.u64(source.total_node_count);
  out.end_object();
}

void write_json(JsonWriter& out, const SavableCompletedInfo& info) {
  out.begin_object();
  out.key("completed");
  std::string time;
  append_rfc3339(time, info.completed);
  out.string(time);
  out.key("stats");
  out.begin_object();
  for (const auto& [kind, source] : info.stats) {
    out.key(robo_api::kind_text(kind));
    write_json(out, source);
  }
  out.end_object();
  out.end_object();
}

void write_json(JsonWriter& out, const SavableUserBranch& branch) {
  out.begin_object();
  out.key("name");
  out.string(branch.name.view());
  out.key("code");
  write_json(out, branch.code ? *branch.code : world::CodeMap{});
  out.key("info");
  if (branch.info) {
    write_json(out, *branch.info);
  } else {
    out.null();
  }
  out.end_object();
}

void write_json(JsonWriter& out, const SavableUploadAwareCompletedInfo& entry) {
  out.begin_object();
  out.key("info");
  write_json(out, entry.info);
  out.key("uploaded");
  out.boolean(entry.uploaded);
  out.key("code");
  write_json(out, entry.code ? *entry.code : world::CodeMap{});
  out.end_object();
}

void write_json(JsonWriter& out, const SavableBestScores& best) {
  out.begin_object();
  out.key("tu");
  write_json(out, best.tu);
  out.key("solution");
  write_json(out, best.solution);
  out.key("run");
  write_json(out, best.run);
  const std::pair<std::string_view, const std::optional<SavableCompletedInfo>*> last_bests[] = {
      {"last_best_time", &best.last_best_time},
      {"last_best_solution", &best.last_best_solution},
      {"last_best_run", &best.last_best_run}};
  for (const auto& [key, value] : last_bests) {
    if (!*value) continue;
    out.key(key);
    write_json(out, **value);
  }
  out.end_object();
}

CodeableKind read_codeable_kind_key(JsonReader& in, std::string_view key) {
  const auto& names = robo_api::k_codeable_kind_names;
  const auto found = std::find(names.begin(), names.end(), key);
  if (found == names.end()) {
    in.fail(unknown_variant_message(key, names));
    return CodeableKind::Robot;
  }
  return static_cast<CodeableKind>(found - names.begin());
}

world::CodeMap read_code_map(JsonReader& in) {
  world::CodeMap code;
  if (!in.begin_object("a map")) return code;
  while (const auto key = in.next_member()) {
    const CodeableKind kind = read_codeable_kind_key(in, *key);
    if (in.failed()) break;
    code.insert_or_assign(kind, read_lines(in));
  }
  return code;
}

world::EnvironmentalDelay read_environmental_delay(JsonReader& in) {
  const auto& names = k_environmental_delay_names;
  switch (in.peek_kind()) {
    case JsonKind::String: {
      const std::size_t index = find_delay_name(in, in.read_string());
      if (index == 0) in.fail("invalid type: unit variant, expected newtype variant");
      return delay_without_data(index);
    }
    case JsonKind::Object: {
      in.begin_object("variant identifier");
      const auto key = in.next_member();
      if (!key) {
        in.fail("invalid type: empty map, expected variant identifier");
        return world::delay::Launch{};
      }
      const std::size_t index = find_delay_name(in, *key);
      if (index >= names.size()) return world::delay::Launch{};
      world::EnvironmentalDelay delay = world::delay::Launch{};
      if (index == 0) {
        delay = world::delay::Launch{in.read_u64()};
      } else {
        if (!in.take_null()) in.fail_invalid_type("unit variant");
        delay = delay_without_data(index);
      }
      in.end_object();
      return delay;
    }
    default:
      in.fail_invalid_type("variant identifier");
      return world::delay::Launch{};
  }
}

SavableSourceCompletedInfo read_savable_source_completed_info(JsonReader& in) {
  static constexpr std::array<std::string_view, 4> k_keys = {
      "call_stats", "environmental_delays", "distinct_node_count", "total_node_count"};
  SavableSourceCompletedInfo source;
  const auto seen =
      read_fields(in, "struct SavableSourceCompletedInfo", k_keys, [&](std::size_t field) {
        switch (field) {
          case 0:
            if (in.begin_array("a sequence")) {
              while (in.next_element()) source.call_stats.push_back(read_call_stat(in));
            }
            break;
          case 1:
            if (in.begin_array("a sequence")) {
              while (in.next_element()) {
                source.environmental_delays.push_back(read_environmental_delay(in));
              }
            }
            break;
          case 2:
            source.distinct_node_count = in.read_u64();
            break;
          default:
            source.total_node_count = in.read_u64();
            break;
        }
      });
  require_fields(in, seen, all_fields<4>(), k_keys);
  return source;
}

SavableCompletedInfo read_savable_completed_info(JsonReader& in) {
  static constexpr std::array<std::string_view, 2> k_keys = {"completed", "stats"};
  SavableCompletedInfo info;
  const auto seen = read_fields(in, "struct SavableCompletedInfo", k_keys, [&](std::size_t field) {
    if (field == 0) {
      const std::string text = in.read_string("an RFC 3339 formatted date and time string");
      if (in.failed()) return;
      auto time = parse_rfc3339(text);
      if (time) {
        info.completed = *time;
      } else {
        in.fail(std::move(time.error()));
      }
      return;
    }
    if (!in.begin_object("a map")) return;
    while (const auto key = in.next_member()) {
      const CodeableKind kind = read_codeable_kind_key(in, *key);
      if (in.failed()) break;
      info.stats.insert_or_assign(kind, read_savable_source_completed_info(in));
    }
  });
  require_fields(in, seen, all_fields<2>(), k_keys);
  return info;
}

SavableUserBranch read_savable_user_branch(JsonReader& in) {
  static constexpr std::array<std::string_view, 3> k_keys = {"name", "code", "info"};
  SavableUserBranch branch;
  const auto seen = read_fields(in, "struct SavableUserBranch", k_keys, [&](std::size_t field) {
    switch (field) {
      case 0:
        branch.name = world::SharedText(in.read_string());
        break;
      case 1:
        branch.code = read_shared_code_map(in);
        break;
      default:
        branch.info = read_optional(in, read_savable_completed_info);
        break;
    }
  });
  require_fields(in, seen, std::bitset<3>("011"), k_keys);
  return branch;
}

SavableUploadAwareCompletedInfo read_savable_upload_aware_completed_info(JsonReader& in) {
  static constexpr std::array<std::string_view, 3> k_keys = {"info", "uploaded", "code"};
  SavableUploadAwareCompletedInfo entry;
  const auto seen =
      read_fields(in, "struct SavableUploadAwareCompletedInfo", k_keys, [&](std::size_t field) {
        switch (field) {
          case 0:
            entry.info = read_savable_completed_info(in);
            break;
          case 1:
            entry.uploaded = in.read_bool();
            break;
          default:
            entry.code = read_shared_code_map(in);
            break;
        }
      });
  require_fields(in, seen, all_fields<3>(), k_keys);
  return entry;
}

SavableBestScores read_savable_best_scores(JsonReader& in) {
  static constexpr std::array<std::string_view, 6> k_keys = {
      "tu", "solution", "run", "last_best_time", "last_best_solution", "last_best_run"};
  SavableBestScores best;
  SavableUploadAwareCompletedInfo* const entries[] = {&best.tu, &best.solution, &best.run};
  std::optional<SavableCompletedInfo>* const last_bests[] = {
      &best.last_best_time, &best.last_best_solution, &best.last_best_run};
  const auto seen = read_fields(in, "struct SavableBestScores", k_keys, [&](std::size_t field) {
    if (field < 3) {
      *entries[field] = read_savable_upload_aware_completed_info(in);
    } else {
      *last_bests[field - 3] = read_optional(in, read_savable_completed_info);
    }
  });
  require_fields(in, seen, std::bitset<6>("000111"), k_keys);
  return best;
}

}  // namespace tessarine::compute::progress
