// JSON form of the settings record and the thousandths of its fractional settings. Any thread
// that owns the record.
#include "tessarine_compute/progress/profiles.hpp"

#include <bitset>
#include <cmath>

namespace tessarine::compute::progress {

namespace {

// ORDER: the stored fields of Profiles; the writer and the reader's cases follow it.
constexpr std::array<std::string_view, 11> k_keys = {
    "fullscreen",    "sound_vol", "music_vol",   "ui_scale", "current_profile", "in_title_screen",
    "fx_resolution", "snowfall",  "last_splash", "vsync",    "steam_id"};

// Keys whose absence fails the read: fullscreen and current_profile.
const std::bitset<11> k_required("00000010001");

constexpr std::string_view k_date_time_expected = "an RFC 3339 formatted date and time string";

std::optional<UtcDateTime> read_last_splash(JsonReader& in) {
  if (in.take_null()) return std::nullopt;
  const std::string text = in.read_string(k_date_time_expected);
  if (in.failed()) return std::nullopt;
  auto time = parse_rfc3339(text);
  if (!time) {
    in.fail(std::move(time.error()));
    return std::nullopt;
  }
  return *time;
}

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

void write_json(JsonWriter& out, const Profiles& profiles) {
  out.begin_object();
  out.key(k_keys[0]);
  out.boolean(profiles.fullscreen);
  out.key(k_keys[1]);
  out.u64(profiles.sound_vol);
  out.key(k_keys[2]);
  out.u64(profiles.music_vol);
  out.key(k_keys[3]);
  out.u64(profiles.ui_scale);
  out.key(k_keys[4]);
  out.u64(profiles.current_profile);
  out.key(k_keys[5]);
  out.boolean(profiles.in_title_screen);
  out.key(k_keys[6]);
  out.string(k_fx_resolution_names[static_cast<std::size_t>(profiles.fx_resolution)]);
  out.key(k_keys[7]);
  out.string(k_snowfall_names[static_cast<std::size_t>(profiles.snowfall)]);
  out.key(k_keys[8]);
  if (profiles.last_splash) {
    std::string time;
    append_rfc3339(time, *profiles.last_splash);
    out.string(time);
  } else {
    out.null();
  }
  out.key(k_keys[9]);
  out.boolean(profiles.vsync);
  if (profiles.steam_id) {
    out.key(k_keys[10]);
    out.u64(*profiles.steam_id);
  }
  out.end_object();
}

std::string profiles_to_json(const Profiles& profiles) {
  std::string text;
  JsonWriter out(text);
  write_json(out, profiles);
  return text;
}

FxResolution read_fx_resolution(JsonReader& in) {
  const std::string name = in.read_string();
  if (name == "Native") return FxResolution::Max;
  for (std::size_t index = 0; index < k_fx_resolution_names.size(); ++index) {
    if (name == k_fx_resolution_names[index]) return static_cast<FxResolution>(index);
  }
  return FxResolution::Medium;
}

Profiles read_profiles(JsonReader& in) {
  Profiles profiles;
  const auto seen = read_fields(in, "struct Profiles", k_keys, [&](std::size_t field) {
    switch (field) {
      case 0:
        profiles.fullscreen = in.read_bool();
        break;
      case 1:
        profiles.sound_vol = in.read_u32();
        break;
      case 2:
        profiles.music_vol = in.read_u32();
        break;
      case 3:
        profiles.ui_scale = in.read_u32();
        break;
      case 4:
        profiles.current_profile = in.read_u64();
        break;
      case 5:
        profiles.in_title_screen = in.read_bool();
        break;
      case 6:
        profiles.fx_resolution = read_fx_resolution(in);
        break;
      case 7:
        profiles.snowfall = static_cast<Snowfall>(read_unit_variant(in, k_snowfall_names));
        break;
      case 8:
        profiles.last_splash = read_last_splash(in);
        break;
      case 9:
        profiles.vsync = in.read_bool();
        break;
      default:
        if (in.take_null()) {
          profiles.steam_id.reset();
        } else {
          profiles.steam_id = in.read_u64();
        }
        break;
    }
  });
  require_fields(in, seen, k_required, k_keys);
  if (profiles.current_profile >= k_profile_slots) profiles.current_profile = 0;
  return profiles;
}

std::expected<Profiles, JsonError> profiles_from_json(std::string_view text) {
  return read_json_document(text, read_profiles);
}

}  // namespace tessarine::compute::progress
