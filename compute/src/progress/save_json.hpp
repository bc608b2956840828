// The JSON forms of the saved records: the codecs each record module defines for its types
// (the member tables live beside them), and the whole documents of "profiles.json" and the slot
// files. Writers append compact JSON; readers read one value at the reader's position and leave
// errors in the reader. Compute thread writes; the loading thread reads.
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "progress/json_fields.hpp"
#include "tessarine_compute/progress/level_progress.hpp"
#include "tessarine_compute/progress/overlay.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/progress/rfc3339.hpp"
#include "tessarine_compute/progress/savable.hpp"
#include "tessarine_compute/progress/uuid.hpp"
#include "tessarine_compute/world/score_summary.hpp"
#include "tessarine_translation/languages.hpp"

namespace tessarine::compute::progress {

// The saved names of the environmental delays. ORDER: as the alternatives of
// world::EnvironmentalDelay.
inline constexpr auto k_environmental_delay_names =
    std::to_array<std::string_view>({"Launch", "Kind2", "Kind3", "Kind4"});
static_assert(k_environmental_delay_names.size() == std::variant_size_v<world::EnvironmentalDelay>);

// ---- Values shared by several records (savable.cpp) ----

// A time as RFC 3339 text in UTC.
void write_json(JsonWriter& out, const UtcDateTime& time);
void read_json(JsonReader& in, UtcDateTime& time);

// Shared texts and programs.
void write_json(JsonWriter& out, const world::SharedText& text);
void read_json(JsonReader& in, world::SharedText& text);
void write_json(JsonWriter& out, const world::ProgramLines& lines);
void read_json(JsonReader& in, world::ProgramLines& lines);
// A shared code map; an absent map is written as an empty one.
void write_json(JsonWriter& out, const world::SharedCodeMap& code);
void read_json(JsonReader& in, world::SharedCodeMap& code);

// A kind's saved name as a key; an unknown name fails with the "unknown variant" error.
[[nodiscard]] robo_api::CodeableKind read_codeable_kind_key(JsonReader& in, std::string_view key);

// Maps keyed by programmable kind (code maps, completion stats): objects keyed by kind name, a
// kind given twice keeping its last value.
template <class T>
void write_json(JsonWriter& out, const std::map<robo_api::CodeableKind, T>& by_kind) {
  out.begin_object();
  for (const auto& [kind, value] : by_kind) {
    out.key(robo_api::kind_text(kind));
    write_json(out, value);
  }
  out.end_object();
}

template <class T>
void read_json(JsonReader& in, std::map<robo_api::CodeableKind, T>& by_kind) {
  if (!in.begin_object("a map")) return;
  while (const auto key = in.next_member()) {
    const robo_api::CodeableKind kind = read_codeable_kind_key(in, *key);
    if (in.failed()) break;
    by_kind.insert_or_assign(kind, read_as<T>(in));
  }
}

// ---- Completions, best scores and branches (savable.cpp) ----

// A game function's signature text with its call count, as a two-element array.
void write_json(JsonWriter& out, const std::pair<std::string, std::uint32_t>& call_stat);
void read_json(JsonReader& in, std::pair<std::string, std::uint32_t>& call_stat);
void write_json(JsonWriter& out, const world::EnvironmentalDelay& delay);
void read_json(JsonReader& in, world::EnvironmentalDelay& delay);
void write_json(JsonWriter& out, const SavableSourceCompletedInfo& source);
void read_json(JsonReader& in, SavableSourceCompletedInfo& source);
void write_json(JsonWriter& out, const SavableCompletedInfo& info);
void read_json(JsonReader& in, SavableCompletedInfo& info);
void write_json(JsonWriter& out, const SavableUserBranch& branch);
void read_json(JsonReader& in, SavableUserBranch& branch);
void write_json(JsonWriter& out, const SavableUploadAwareCompletedInfo& entry);
void read_json(JsonReader& in, SavableUploadAwareCompletedInfo& entry);
void write_json(JsonWriter& out, const SavableBestScores& best);
void read_json(JsonReader& in, SavableBestScores& best);

// ---- Score summaries (stat_summary.cpp) ----

// The stored form: keys in declaration order, `parsed` as RFC 3339 text, `score_counts` as an
// object from the score's decimal text to the count, `lowest` a number or null, `friends`
// optional; a score given twice is refused like any repeated key.
void write_json(JsonWriter& out, const world::FriendScore& score);
void read_json(JsonReader& in, world::FriendScore& score);
void write_json(JsonWriter& out, const world::LevelStatSummary& summary);
void read_json(JsonReader& in, world::LevelStatSummary& summary);
void write_json(JsonWriter& out, const world::LevelStatSummaries& summaries);
void read_json(JsonReader& in, world::LevelStatSummaries& summaries);

// ---- A level's record (level_progress.cpp) ----

// A play time as {"secs", "nanos"}; nanoseconds of a second or more carry into the seconds.
void write_json(JsonWriter& out, const world::SolveDuration& duration);
void read_json(JsonReader& in, world::SolveDuration& duration);
// Branches by name.
void write_json(JsonWriter& out, const UserBranches& branches);
void read_json(JsonReader& in, UserBranches& branches);
void write_json(JsonWriter& out, const LevelProgress& level);
void read_json(JsonReader& in, LevelProgress& level);

// ---- The profile, the save document (progress.cpp) ----

// Names of unit variants: a string, or an object of one member whose value is null.
void write_json(JsonWriter& out, Overlay overlay);
void read_json(JsonReader& in, Overlay& overlay);
void write_json(JsonWriter& out, translation::Language language);
void read_json(JsonReader& in, translation::Language& language);
// A profile id in any of its text forms; written as 36 lower-case characters.
void write_json(JsonWriter& out, const Uuid& uuid);
void read_json(JsonReader& in, Uuid& uuid);
void write_json(JsonWriter& out, const Progress& progress);
void read_json(JsonReader& in, Progress& progress);

// The profile as compact JSON text.
[[nodiscard]] std::string progress_to_json(const Progress& progress);

// Reads a whole save document: one profile with nothing but white space around it.
[[nodiscard]] std::expected<Progress, ReadError> progress_from_json(std::string_view text);

// ---- The settings, "profiles.json" (profiles.cpp) ----

// The effects level is read leniently: any string is accepted, unknown names give Medium and
// "Native" gives Max; a value of another JSON type is an error.
void write_json(JsonWriter& out, FxResolution resolution);
void read_json(JsonReader& in, FxResolution& resolution);
void write_json(JsonWriter& out, Snowfall snowfall);
void read_json(JsonReader& in, Snowfall& snowfall);
// The stored fields in their table's order, `steam_id` only when present; the profile list is
// never written, and reads as empty. A current profile past the last slot reads as slot 0, since
// every later use indexes the three slots.
void write_json(JsonWriter& out, const Profiles& profiles);
void read_json(JsonReader& in, Profiles& profiles);

// The settings as the compact JSON text of "profiles.json".
[[nodiscard]] std::string profiles_to_json(const Profiles& profiles);

// Reads the whole text of "profiles.json".
[[nodiscard]] std::expected<Profiles, ReadError> profiles_from_json(std::string_view text);

// "profiles.json" read setting by setting, so that one bad value costs only itself.
struct SettingsRead {
  // Every setting that read; the others at their defaults; no profiles.
  Profiles settings;
  // The settings the text holds (or must hold) that took their default, each "key: why", in the
  // order of the file's keys, the missing required ones last.
  std::vector<std::string> defaulted;
  // Why the text is no well-formed JSON object, when it is not: nothing after the fault was read,
  // the settings before it are kept.
  std::optional<ReadError> unparsed;
};

// Reads the whole text of "profiles.json", keeping each setting that reads. A key given twice,
// a value of the wrong type or range, and a missing required key default that setting alone.
[[nodiscard]] SettingsRead read_settings_by_field(std::string_view text);

}  // namespace tessarine::compute::progress
