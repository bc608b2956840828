// JSON form of a player profile, the save document. Any thread that owns the record.
#include "tessarine_compute/progress/progress.hpp"

#include <fmt/format.h>

#include <array>
#include <bitset>

#include "progress/migrate/migrate.hpp"

namespace tessarine::compute::progress {

namespace {

// ORDER: the fields of Progress; the writer and the reader's cases follow it.
constexpr std::array<std::string_view, 12> k_keys = {
    "profile_id",       "levels",
    "current_level_id", "preferred_world_speed",
    "viewing_facility", "shown_overlays",
    "current_overlay",  "version",
    "migration_hash",   "autocomplete_while_typing",
    "language",         "seen_vault_cutaway"};

// Keys whose absence fails the read: profile_id, levels, preferred_world_speed,
// viewing_facility and version (bit n stands for k_keys[n]).
const std::bitset<12> k_required("000010011011");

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

Uuid read_uuid(JsonReader& in) {
  const std::string text = in.read_string("a UUID string");
  if (in.failed()) return {};
  if (auto uuid = Uuid::parse(text)) return *uuid;
  in.fail(fmt::format("invalid value: string \"{}\", expected a UUID", text));
  return {};
}

}  // namespace

Overlay read_overlay(JsonReader& in) {
  return static_cast<Overlay>(read_unit_variant(in, k_overlay_names));
}

translation::Language read_language(JsonReader& in) {
  return static_cast<translation::Language>(read_unit_variant(in, translation::k_language_names));
}

Progress Progress::create() {
  Progress progress;
  progress.profile_id = Uuid::random_v4();
  progress.preferred_world_speed = 1;
  progress.viewing_facility = true;
  progress.version = migrate::migrations().size();
  progress.migration_hash = migrate::current_migration_hash();
  progress.autocomplete_while_typing = true;
  progress.language = translation::Language::En;
  progress.seen_vault_cutaway = false;
  return progress;
}

void write_json(JsonWriter& out, const Progress& progress) {
  out.begin_object();
  out.key(k_keys[0]);
  out.string(progress.profile_id.text());
  out.key(k_keys[1]);
  out.begin_array();
  for (const LevelProgress& level : progress.levels) write_json(out, level);
  out.end_array();
  out.key(k_keys[2]);
  write_optional_text(out, progress.current_level_id);
  out.key(k_keys[3]);
  out.i64(progress.preferred_world_speed);
  out.key(k_keys[4]);
  out.boolean(progress.viewing_facility);
  out.key(k_keys[5]);
  out.begin_array();
  for (const Overlay overlay : progress.shown_overlays) out.string(overlay_name(overlay));
  out.end_array();
  out.key(k_keys[6]);
  if (progress.current_overlay) {
    out.string(overlay_name(*progress.current_overlay));
  } else {
    out.null();
  }
  out.key(k_keys[7]);
  out.u64(progress.version);
  out.key(k_keys[8]);
  write_optional_text(out, progress.migration_hash);
  out.key(k_keys[9]);
  out.boolean(progress.autocomplete_while_typing);
  out.key(k_keys[10]);
  out.string(translation::language_name(progress.language));
  out.key(k_keys[11]);
  out.boolean(progress.seen_vault_cutaway);
  out.end_object();
}

std::string progress_to_json(const Progress& progress) {
  // A played level's record with its programs takes a few KiB; reserving for that up front
  // spares the text most of its regrowth copies.
  constexpr std::size_t k_reserved_bytes_per_level = 8 * 1024;
  std::string text;
  text.reserve(k_reserved_bytes_per_level * (progress.levels.size() + 1));
  JsonWriter out(text);
  write_json(out, progress);
  return text;
}

Progress read_progress(JsonReader& in) {
  Progress progress;
  const auto seen = read_fields(in, "struct Progress", k_keys, [&](std::size_t field) {
    switch (field) {
      case 0:
        progress.profile_id = read_uuid(in);
        break;
      case 1:
        if (in.begin_array("a sequence")) {
          while (in.next_element()) progress.levels.push_back(read_level_progress(in));
        }
        break;
      case 2:
        progress.current_level_id = read_optional_text(in);
        break;
      case 3:
        progress.preferred_world_speed = in.read_i32();
        break;
      case 4:
        progress.viewing_facility = in.read_bool();
        break;
      case 5:
        if (in.begin_array("a sequence")) {
          while (in.next_element()) progress.shown_overlays.insert(read_overlay(in));
        }
        break;
      case 6:
        progress.current_overlay = read_optional(in, read_overlay);
        break;
      case 7:
        progress.version = in.read_u64();
        break;
      case 8:
        progress.migration_hash = read_optional_text(in);
        break;
      case 9:
        progress.autocomplete_while_typing = in.read_bool();
        break;
      case 10:
        progress.language = read_language(in);
        break;
      default:
        progress.seen_vault_cutaway = in.read_bool();
        break;
    }
  });
  require_fields(in, seen, k_required, k_keys);
  return progress;
}

std::expected<Progress, JsonError> progress_from_json(std::string_view text) {
  return read_json_document(text, read_progress);
}

}  // namespace tessarine::compute::progress
