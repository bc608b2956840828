// The saved completions, best scores and branches: their equality and JSON forms, and the JSON
// forms of the values several records share. Any thread that owns the record.
#include "tessarine_compute/progress/savable.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "progress/save_json.hpp"
#include "tessarine_compute/world/code_map.hpp"

namespace tessarine::compute::progress {

namespace {

using robo_api::CodeableKind;

// Compares the saved completion and branch records and turns them, with the values they are built
// from, into JSON and back. Writers push values straight to the JsonWriter; readers report bad
// input through the JsonReader's failure state and may still leave a filler value behind, so a
// result counts only once the reader is known not to have failed. Names of delays and codeable
// kinds are looked up by position, which ties the order of the name tables to the order of the
// variants and enumerators. The field lists at the end drive the record forms, which rely on the
// value overloads for their members.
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

// An unknown name fails the reader and returns names.size(), one past the last valid index, so a
// caller can tell it from a real match.
std::size_t find_delay_name(JsonReader& in, std::string_view name) {
  const auto& names = k_environmental_delay_names;
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) {
    in.fail(unknown_variant_message(name, names));
    return names.size();
  }
  return static_cast<std::size_t>(found - names.begin());
}

}  // namespace

bool operator==(const SavableUserBranch& a, const SavableUserBranch& b) {
  return a.name == b.name && world::same_code(a.code, b.code) && a.info == b.info;
}

bool operator==(const SavableUploadAwareCompletedInfo& a,
                const SavableUploadAwareCompletedInfo& b) {
  // The code is compared last, so a difference in info or upload state settles the result without
  // looking at the programs.
  return a.info == b.info && a.uploaded == b.uploaded && world::same_code(a.code, b.code);
}

void write_json(JsonWriter& out, const UtcDateTime& time) {
  std::string text;
  append_rfc3339(text, time);
  out.string(text);
}

void read_json(JsonReader& in, UtcDateTime& time) {
  const std::string text = in.read_string("an RFC 3339 formatted date and time string");
  // After a failed read the text is not parsed and `time` keeps its old value, as it also does
  // when parsing fails.
  if (in.failed()) return;
  auto parsed = parse_rfc3339(text);
  if (parsed) {
    time = *parsed;
  } else {
    in.fail(std::move(parsed.error()));
  }
}

void write_json(JsonWriter& out, const world::SharedText& text) {
  out.string(text.view());
}

void read_json(JsonReader& in, world::SharedText& text) {
  text = world::SharedText(in.read_string());
}

// A null list is written as an empty array, so it comes back from read_json as an empty list and
// no longer as null.
void write_json(JsonWriter& out, const world::ProgramLines& lines) {
  out.begin_array();
  if (lines) {
    for (const std::string& line : *lines) out.string(line);
  }
  out.end_array();
}

void read_json(JsonReader& in, world::ProgramLines& lines) {
  // Lines are gathered in a reused list and moved into one of exact size, so a program costs
  // one allocation for its list rather than one per doubling.
  thread_local std::vector<std::string> gathered;
  // The strings moved out by the previous call are still elements here; clearing drops them but
  // keeps the capacity. Being thread_local, the list needs no lock.
  gathered.clear();
  if (in.begin_array("a sequence")) {
    while (in.next_element()) gathered.push_back(in.read_string());
  }
  // Assigned whether or not the array opened, so `lines` is never null after a read, only empty.
  lines = std::make_shared<const std::vector<std::string>>(
      std::make_move_iterator(gathered.begin()), std::make_move_iterator(gathered.end()));
}

void write_json(JsonWriter& out, const world::SharedCodeMap& code) {
  // A null map is saved as an empty one, and the reader below makes a non-null map from it.
  write_json(out, code ? *code : world::CodeMap{});
}

void read_json(JsonReader& in, world::SharedCodeMap& code) {
  code = std::make_shared<const world::CodeMap>(read_as<world::CodeMap>(in));
}

// Turns a member name into its kind by its place in the name table, so the table must follow the
// enumerators' order. The Robot returned for an unknown key is only filler beside the failure.
CodeableKind read_codeable_kind_key(JsonReader& in, std::string_view key) {
  const auto& names = robo_api::k_codeable_kind_names;
  const auto found = std::find(names.begin(), names.end(), key);
  if (found == names.end()) {
    in.fail(unknown_variant_message(key, names));
    return CodeableKind::Robot;
  }
  return static_cast<CodeableKind>(found - names.begin());
}

// A call count is a two-element array, such as ["name", 3], rather than an object.
void write_json(JsonWriter& out, const std::pair<std::string, std::uint32_t>& call_stat) {
  out.begin_array();
  out.string(call_stat.first);
  out.u64(call_stat.second);
  out.end_array();
}

void read_json(JsonReader& in, std::pair<std::string, std::uint32_t>& call_stat) {
  constexpr std::string_view k_expected = "a tuple of size 2";
  if (!in.begin_array(k_expected)) return;
  // next_element() has to be asked before each value and once more after the second, which is how
  // a third element is noticed. The messages give the length found: 0, 1, or 3 and more.
  if (!in.next_element()) {
    in.fail(fmt::format("invalid length 0, expected {}", k_expected));
    return;
  }
  call_stat.first = in.read_string();
  if (!in.next_element()) {
    in.fail(fmt::format("invalid length 1, expected {}", k_expected));
    return;
  }
  call_stat.second = in.read_u32();
  if (in.next_element()) in.fail(fmt::format("invalid length 3 or more, expected {}", k_expected));
}

void write_json(JsonWriter& out, const world::EnvironmentalDelay& delay) {
  // Launch is the one delay that carries data, so it becomes an object with its name as key and
  // the amount as value; the others are a bare name.
  if (const auto* launch = std::get_if<world::delay::Launch>(&delay)) {
    out.begin_object();
    out.key(k_environmental_delay_names[0]);
    out.u64(launch->amount);
    out.end_object();
  } else {
    // The variant's index doubles as the index into the names, so reordering the alternatives
    // would save delays under the wrong names. delay_without_data depends on the same order.
    out.string(k_environmental_delay_names[delay.index()]);
  }
}

void read_json(JsonReader& in, world::EnvironmentalDelay& delay) {
  const auto& names = k_environmental_delay_names;
  // Gives the early returns below a defined value.
  delay = world::delay::Launch{};
  switch (in.peek_kind()) {
    case JsonKind::String: {
      const std::size_t index = find_delay_name(in, in.read_string());
      // Index 0 is Launch, whose amount a bare string cannot supply, so the object form is
      // required for it.
      if (index == 0) in.fail("invalid type: unit variant, expected newtype variant");
      delay = delay_without_data(index);
      return;
    }
    case JsonKind::Object: {
      in.begin_object("variant identifier");
      const auto key = in.next_member();
      if (!key) {
        in.fail("invalid type: empty map, expected variant identifier");
        return;
      }
      const std::size_t index = find_delay_name(in, *key);
      // The lookup has already failed the reader, so the member's value is left unread.
      if (index >= names.size()) return;
      if (index == 0) {
        delay = world::delay::Launch{in.read_u64()};
      } else {
        // A delay without data may also come as an object, provided that its value is null.
        if (!in.take_null()) in.fail_invalid_type("unit variant");
        delay = delay_without_data(index);
      }
      in.end_object();
      return;
    }
    default:
      in.fail_invalid_type("variant identifier");
      return;
  }
}

// ORDER: each list is its record's member order in the saves.
#define TESSARINE_SOURCE_FIELDS(FIELD, FIELD_OR, FIELD_BY) \
  FIELD(call_stats, Required)                              \
  FIELD(environmental_delays, Required)                    \
  FIELD(distinct_node_count, Required)                     \
  FIELD(total_node_count, Required)
#define TESSARINE_COMPLETED_FIELDS(FIELD, FIELD_OR, FIELD_BY) \
  FIELD(completed, Required)                                  \
  FIELD(stats, Required)
#define TESSARINE_BRANCH_FIELDS(FIELD, FIELD_OR, FIELD_BY) \
  FIELD(name, Required)                                    \
  FIELD(code, Required)                                    \
  FIELD(info, Optional)
#define TESSARINE_UPLOAD_AWARE_FIELDS(FIELD, FIELD_OR, FIELD_BY) \
  FIELD(info, Required)                                          \
  FIELD(uploaded, Required)                                      \
  FIELD(code, Required)
#define TESSARINE_BEST_SCORES_FIELDS(FIELD, FIELD_OR, FIELD_BY) \
  FIELD(tu, Required)                                           \
  FIELD(solution, Required)                                     \
  FIELD(run, Required)                                          \
  FIELD(last_best_time, Omittable)                              \
  FIELD(last_best_solution, Omittable)                          \
  FIELD(last_best_run, Omittable)

// Each record is paired with its list above. The lists name the structs' own members, so renaming
// a member means changing its list too.
TESSARINE_JSON_RECORD(SavableSourceCompletedInfo, TESSARINE_SOURCE_FIELDS)
TESSARINE_JSON_RECORD(SavableCompletedInfo, TESSARINE_COMPLETED_FIELDS)
TESSARINE_JSON_RECORD(SavableUserBranch, TESSARINE_BRANCH_FIELDS)
TESSARINE_JSON_RECORD(SavableUploadAwareCompletedInfo, TESSARINE_UPLOAD_AWARE_FIELDS)
TESSARINE_JSON_RECORD(SavableBestScores, TESSARINE_BEST_SCORES_FIELDS)

}  // namespace tessarine::compute::progress
