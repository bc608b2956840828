// The settings file: its default text, the reading rules for each key, the lenient effects
// level, the strict snowfall, times, the current-profile reset, the thousandths and which
// settings differ between two records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "progress/save_json.hpp"

namespace tessarine::compute::progress {
namespace {

const std::string k_default_text =
    R"({"fullscreen":true,"sound_vol":800,"music_vol":400,"ui_scale":1150,"current_profile":0,)"
    R"("in_title_screen":true,"fx_resolution":"Medium","snowfall":"On","last_splash":null,)"
    R"("vsync":false})";

TEST(Profiles, DefaultsWriteTheFixedText) {
  EXPECT_EQ(profiles_to_json(Profiles{}), k_default_text);
  EXPECT_EQ(profiles_from_json(k_default_text).value(), Profiles{});
}

struct ReadCase {
  std::string_view name;
  std::string input;
  std::string written;  // the record written back, or "error: " and the message
};

class ProfilesRead : public testing::TestWithParam<ReadCase> {};

// One table covers success and failure, because the outcome is folded into one string: either the
// record written back or the message after `error: `. A message carries line and column, so a
// reader that stops one character earlier or later fails the case too.
TEST_P(ProfilesRead, ReadsAndWritesBack) {
  const ReadCase& test = GetParam();
  const auto profiles = profiles_from_json(test.input);
  const std::string got =
      profiles ? profiles_to_json(*profiles) : "error: " + profiles.error().message;
  EXPECT_EQ(got, test.written) << test.input;
  if (profiles) {
    // The settings file holds the number of the current profile and not the profiles, so the list
    // stays empty after reading. That holds even for `ExtraKeys`, whose input has a `profiles`
    // array.
    EXPECT_TRUE(profiles->profiles.empty());
    // Writing may normalise the input, for example `Native` to `Max`, and the normalised text has
    // to read back as the same record.
    EXPECT_EQ(profiles_from_json(got).value(), *profiles);
  }
}

// The default text with the first `from` replaced by `to`.
std::string default_with(std::string_view from, std::string_view to) {
  std::string text(k_default_text);
  // `from` has to occur in the default text: for a missing one `find` gives `npos` and `replace`
  // throws `std::out_of_range`. Passing `null` hits `last_splash`, the one null in the text.
  text.replace(text.find(from), from.size(), to);
  return text;
}

// What is written for an input with nothing but the two required keys, given in the other order.
// The writer keeps its own key order and fills in the defaults.
const std::string k_windowed_profile_1 =
    R"({"fullscreen":false,"sound_vol":800,"music_vol":400,"ui_scale":1150,"current_profile":1,)"
    R"("in_title_screen":true,"fx_resolution":"Medium","snowfall":"On","last_splash":null,)"
    R"("vsync":false})";

// The text before the member is 39 characters long, so the member starts at column 40. That gives
// the columns in the table: `"fx_resolution":` fills 40 to 55 and the number after it stands at
// 56.
std::string minimal_with(std::string_view member) {
  return "{\"fullscreen\":true,\"current_profile\":0," + std::string(member) + "}";
}

const std::string k_native = minimal_with(R"("fx_resolution":"Native")");
const std::string k_ultra = minimal_with(R"("fx_resolution":"Ultra")");
const std::string k_fx_number = minimal_with(R"("fx_resolution":2)");
const std::string k_snow_lower = minimal_with(R"("snowfall":"off")");
const std::string k_snow_object = minimal_with(R"("snowfall":{"Off":null})");
const std::string k_steam_null = minimal_with(R"("steam_id":null)");
const std::string k_steam = minimal_with(R"("steam_id":76561197960287930)");
const std::string k_sound_float = minimal_with(R"("sound_vol":800.0)");
const std::string k_sound_negative = minimal_with(R"("sound_vol":-1)");
// 2 to the power of 32, one more than a u32 can hold.
const std::string k_volume_range = minimal_with(R"("music_vol":4294967296)");
const std::string k_extra_key = minimal_with(R"("language":"de","profiles":[1,{"x":null}])");
const std::string k_twice = minimal_with(R"("vsync":true,"vsync":false)");
// 14:34:56 at two hours ahead of UTC is 12:34:56Z, the form that is written.
const std::string k_splash_offset = minimal_with(R"("last_splash":"2021-06-01T14:34:56+02:00")");
// A tenth of a microsecond is 100 nanoseconds, so the fraction is written with nine digits,
// `.000000100`.
const std::string k_splash_nanos = minimal_with(R"("last_splash":"2021-06-01T12:34:56.0000001Z")");
const std::string k_splash_bad = minimal_with(R"("last_splash":"2021-06-01")");
const std::string k_splash_number = minimal_with(R"("last_splash":5)");
const std::string k_profile_3 = R"({"fullscreen":true,"current_profile":3})";
// The largest u64 reads without error; like 3 it names no slot and is reset to 0.
const std::string k_profile_huge = R"({"fullscreen":true,"current_profile":18446744073709551615})";
const std::string k_bool_null = minimal_with(R"("in_title_screen":null)");

// Two keys are required, and `{}` reports the first of them. A bad number is reported at its last
// character, as with `-1` at column 53, and a missing field at the closing brace. An unknown
// `fx_resolution` string falls back to `Medium`, while a number there, or an unknown `snowfall`,
// is an error. The default text has 184 characters, so after one space the second value starts at
// column 186.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfilesRead,
    testing::Values(
        ReadCase{"Empty", "{}", "error: missing field `fullscreen` at line 1 column 2"},
        ReadCase{"NoCurrentProfile", R"({"fullscreen":true})",
                 "error: missing field `current_profile` at line 1 column 19"},
        ReadCase{"WindowedProfile1", R"({"current_profile":1,"fullscreen":false})",
                 k_windowed_profile_1},
        ReadCase{"NativeIsMax", k_native, default_with("Medium", "Max")},
        ReadCase{"UnknownFxIsMedium", k_ultra, k_default_text},
        ReadCase{"FxNumber", k_fx_number,
                 "error: invalid type: integer `2`, expected a string at line 1 column 56"},
        ReadCase{"SnowfallCase", k_snow_lower,
                 "error: unknown variant `off`, expected one of `On`, `BackgroundOnly`, `Off` at "
                 "line 1 column 55"},
        ReadCase{"SnowfallObject", k_snow_object, default_with(R"("On")", R"("Off")")},
        ReadCase{"SteamNull", k_steam_null, k_default_text},
        ReadCase{"Steam", k_steam,
                 default_with("false}", R"(false,"steam_id":76561197960287930})")},
        ReadCase{"SoundFloat", k_sound_float,
                 "error: invalid type: floating point `800.0`, expected u32 at line 1 column 56"},
        ReadCase{"SoundNegative", k_sound_negative,
                 "error: invalid value: integer `-1`, expected u32 at line 1 column 53"},
        ReadCase{"VolumeRange", k_volume_range,
                 "error: invalid value: integer `4294967296`, expected u32 at line 1 column 61"},
        ReadCase{"ExtraKeys", k_extra_key, k_default_text},
        ReadCase{"Twice", k_twice, "error: duplicate field `vsync` at line 1 column 60"},
        ReadCase{"SplashOffset", k_splash_offset,
                 default_with("null", R"("2021-06-01T12:34:56Z")")},
        ReadCase{"SplashNanos", k_splash_nanos,
                 default_with("null", R"("2021-06-01T12:34:56.000000100Z")")},
        ReadCase{"SplashBad", k_splash_bad, "error: premature end of input at line 1 column 65"},
        ReadCase{"SplashNumber", k_splash_number,
                 "error: invalid type: integer `5`, expected an RFC 3339 formatted date and time "
                 "string at line 1 column 54"},
        ReadCase{"CurrentProfile3ResetsTo0", k_profile_3, k_default_text},
        ReadCase{"CurrentProfileHugeResetsTo0", k_profile_huge, k_default_text},
        ReadCase{"BoolNull", k_bool_null,
                 "error: invalid type: null, expected a boolean at line 1 column 61"},
        ReadCase{"NotAnObject", "[true,0]",
                 "error: invalid type: sequence, expected struct Profiles at line 1 column 1"},
        ReadCase{"TrailingWhiteSpace", std::string(k_default_text) + " \n", k_default_text},
        ReadCase{"SecondValue", std::string(k_default_text) + " {}",
                 "error: trailing characters at line 1 column 186"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Profiles, CurrentProfileBelowThreeIsKept) {
  for (std::uint64_t slot = 0; slot < k_profile_slots; ++slot) {
    const std::string text =
        R"({"fullscreen":true,"current_profile":)" + std::to_string(slot) + "}";
    EXPECT_EQ(profiles_from_json(text)->current_profile, slot);
  }
}

// 0.0625 is exact in binary and gives 62.5, so it tells rounding away from zero (63) from rounding
// to even (62). `1.15f` lies slightly below 1.15, and cutting off instead of rounding would give
// 1149. 5e6 times 1000 is past the u32 range and stops at 4294967295; negative values and NaN
// become 0.
TEST(Profiles, ThousandthsRoundHalfAwayFromZeroAndSaturate) {
  struct Case {
    float value;
    std::uint32_t stored;
  };
  const Case cases[] = {{0.0625f, 63},
                        {1.0f, 1000},
                        {0.8f, 800},
                        {1.15f, 1150},
                        {0.0f, 0},
                        {-0.5f, 0},
                        {std::numeric_limits<float>::quiet_NaN(), 0},
                        {5e6f, 4294967295u},
                        {std::numeric_limits<float>::infinity(), 4294967295u}};
  for (const Case& test : cases) EXPECT_EQ(to_thousandths(test.value), test.stored) << test.value;
  EXPECT_EQ(from_thousandths(63), 0.063f);
  EXPECT_EQ(from_thousandths(1150), 1.15f);
}

TEST(Profiles, ChangedSettingsAreNamedByTheirKeysInFileOrder) {
  const Profiles before;
  EXPECT_TRUE(changed_settings(before, before).empty());
  Profiles after = before;
  // The settings are changed in another order than the file's: `steam_id` is set first here and
  // must be named last.
  after.steam_id = 7;
  after.last_splash = UtcDateTime{1'700'000'000, 5};
  after.settings.volumes.sound = 1;
  after.profiles.push_back(Progress::create());  // the loaded profiles are no setting
  EXPECT_EQ(changed_settings(before, after),
            (std::vector<std::string_view>{"sound_vol", "last_splash", "steam_id"}));
  after = before;
  after.settings.snowfall = Snowfall::Off;
  after.settings.fullscreen = false;
  EXPECT_EQ(changed_settings(after, before),
            (std::vector<std::string_view>{"fullscreen", "snowfall"}));
}

}  // namespace
}  // namespace tessarine::compute::progress
