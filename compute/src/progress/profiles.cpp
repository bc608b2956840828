// JSON form of the settings record, read whole or setting by setting, the settings that differ
// between two records, and the thousandths of its fractional settings. Any thread that owns the
// record.
#include "tessarine_compute/progress/profiles.hpp"

#include <fmt/format.h>

#include <array>
#include <bitset>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "progress/save_json.hpp"

namespace tessarine::compute::progress {

namespace {

// ORDER: the stored members of the settings as "profiles.json" holds them.
constexpr auto k_profiles_fields = std::to_array<JsonField<Profiles>>({
    field<&Profiles::settings, &Settings::fullscreen>("fullscreen", Presence::Required),
    field<&Profiles::settings, &Settings::volumes, &Volumes::sound>("sound_vol",
                                                                    Presence::Optional),
    field<&Profiles::settings, &Settings::volumes, &Volumes::music>("music_vol",
                                                                    Presence::Optional),
    field<&Profiles::settings, &Settings::ui_scale>("ui_scale", Presence::Optional),
    field<&Profiles::current_profile>("current_profile", Presence::Required),
    field<&Profiles::in_title_screen>("in_title_screen", Presence::Optional),
    field<&Profiles::settings, &Settings::effects>("fx_resolution", Presence::Optional),
    field<&Profiles::settings, &Settings::snowfall>("snowfall", Presence::Optional),
    field<&Profiles::last_splash>("last_splash", Presence::Optional),
    field<&Profiles::settings, &Settings::vsync>("vsync", Presence::Optional),
    field<&Profiles::steam_id>("steam_id", Presence::Omittable),
});

}  // namespace

std::uint32_t to_thousandths(float value) {
  const float scaled = std::round(value * 1000.0f);
  if (!(scaled > 0.0f)) return 0;  // negative, zero and NaN
  if (scaled >= 4294967296.0f) return 0xFFFF'FFFFu;
  return static_cast<std::uint32_t>(scaled);
}

float from_thousandths(std::uint32_t thousandths) {
  return static_cast<float>(thousandths) / 1000.0f;
}

std::vector<std::string_view> changed_settings(const Profiles& before, const Profiles& after) {
  std::vector<std::string_view> changed;
  for (const JsonField<Profiles>& field : k_profiles_fields) {
    // Compared as stored: what the file would hold differs, not the form in memory.
    std::string was;
    std::string is;
    JsonWriter was_out(was);
    JsonWriter is_out(is);
    field.write(was_out, before);
    field.write(is_out, after);
    if (was != is) changed.push_back(field.key);
  }
  return changed;
}

void write_json(JsonWriter& out, FxResolution resolution) {
  out.string(k_fx_resolution_names[static_cast<std::size_t>(resolution)]);
}

void read_json(JsonReader& in, FxResolution& resolution) {
  const std::string name = in.read_string();
  if (name == "Native") {
    resolution = FxResolution::Max;
    return;
  }
  resolution = FxResolution::Medium;
  for (std::size_t index = 0; index < k_fx_resolution_names.size(); ++index) {
    if (name == k_fx_resolution_names[index]) resolution = static_cast<FxResolution>(index);
  }
}

void write_json(JsonWriter& out, Snowfall snowfall) {
  out.string(k_snowfall_names[static_cast<std::size_t>(snowfall)]);
}

void read_json(JsonReader& in, Snowfall& snowfall) {
  snowfall = static_cast<Snowfall>(read_unit_variant(in, k_snowfall_names));
}

void write_json(JsonWriter& out, const Profiles& profiles) {
  write_record(out, profiles, k_profiles_fields);
}

void read_json(JsonReader& in, Profiles& profiles) {
  read_record(in, "struct Profiles", k_profiles_fields, profiles);
  if (profiles.current_profile >= k_profile_slots) profiles.current_profile = 0;
}

std::string profiles_to_json(const Profiles& profiles) {
  return to_json(profiles);
}

std::expected<Profiles, ReadError> profiles_from_json(std::string_view text) {
  return from_json<Profiles>(text);
}

namespace {

// A reader's message without the " at line {} column {}" it ends with: a value read on its own
// has a place of its own, which would mislead in a line about the whole file.
std::string without_place(const ReadError& error) {
  const std::string place = fmt::format(" at line {} column {}", error.line, error.column);
  std::string message = error.message;
  if (message.ends_with(place)) message.resize(message.size() - place.size());
  return message;
}

}  // namespace

SettingsRead read_settings_by_field(std::string_view text) {
  constexpr std::size_t k_fields = k_profiles_fields.size();
  SettingsRead read;
  // Each known key's value as written, then read on its own: a bad one cannot stop the others.
  std::array<std::optional<std::string>, k_fields> values;
  std::bitset<k_fields> twice;
  std::vector<std::size_t> order;  // the fields in the order the text gives them
  JsonReader in(text);
  if (in.begin_object("struct Profiles")) {
    while (const auto key = in.next_member()) {
      std::size_t index = 0;
      while (index < k_fields && k_profiles_fields[index].key != *key) ++index;
      if (index == k_fields) {
        in.skip_value();
        continue;
      }
      std::string value;
      in.read_raw(value);
      if (in.failed()) break;
      if (values[index]) {
        twice.set(index);
        continue;
      }
      values[index] = std::move(value);
      order.push_back(index);
    }
    in.finish();
  }
  if (in.failed()) read.unparsed = in.error();

  for (const std::size_t index : order) {
    const JsonField<Profiles>& field = k_profiles_fields[index];
    if (twice[index]) {
      read.defaulted.push_back(fmt::format("{}: given more than once", field.key));
      continue;
    }
    Profiles trial = read.settings;
    JsonReader value(*values[index]);
    field.read(value, trial);
    value.finish();
    if (value.failed()) {
      read.defaulted.push_back(fmt::format("{}: {}", field.key, without_place(value.error())));
      continue;
    }
    if (trial.current_profile >= k_profile_slots) {
      read.defaulted.push_back(
          fmt::format("{}: {} names no profile slot", field.key, trial.current_profile));
      continue;
    }
    read.settings = std::move(trial);
  }
  // A file cut short lacks its later keys for that reason alone, which the fault already says.
  if (!read.unparsed) {
    for (std::size_t index = 0; index < k_fields; ++index) {
      const JsonField<Profiles>& field = k_profiles_fields[index];
      if (values[index] || twice[index]) continue;
      if (field.presence == Presence::Required) {
        read.defaulted.push_back(fmt::format("{}: missing", field.key));
      } else if (field.missing != nullptr) {
        field.missing(read.settings);
      }
    }
  }
  return read;
}

}  // namespace tessarine::compute::progress
