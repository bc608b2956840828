// The player's saved choices: `Settings`, the choices the settings file "profiles.json" keeps
// (window, volumes, UI scale, effects, snowfall, vsync), and `ProfileChoices`, the choices each
// profile's slot file keeps. Each is one record with its defaults written once, copied whole by
// the menus, the copy the save synchronisation reads and the saved records. Also the effects
// quality and snowfall values, named as the settings file writes them. Kept apart from the
// settings file's record so that the menus can hold them without the save records. Any thread:
// plain values and constant tables.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tessarine::compute::progress {

#define TESSARINE_ENUMERATOR(member) member,
#define TESSARINE_NAME(member) std::string_view(#member),

// Effects qualities by member name, which is also the saved name.
// ORDER: the value is the position in this table.
#define TESSARINE_FX_RESOLUTIONS(X) X(Low) X(Medium) X(High) X(Max)
// Effects quality.
enum class FxResolution : std::uint8_t { TESSARINE_FX_RESOLUTIONS(TESSARINE_ENUMERATOR) };
// The saved name of each effects quality, in table order.
inline constexpr auto k_fx_resolution_names =
    std::to_array({TESSARINE_FX_RESOLUTIONS(TESSARINE_NAME)});

// Where snow is drawn, by member name, which is also the saved name.
// ORDER: the value is the position in this table.
#define TESSARINE_SNOWFALLS(X) X(On) X(BackgroundOnly) X(Off)
// Where snow is drawn.
enum class Snowfall : std::uint8_t { TESSARINE_SNOWFALLS(TESSARINE_ENUMERATOR) };
// The saved name of each snowfall setting, in table order.
inline constexpr auto k_snowfall_names = std::to_array({TESSARINE_SNOWFALLS(TESSARINE_NAME)});

#undef TESSARINE_ENUMERATOR
#undef TESSARINE_NAME

// A fraction stored in thousandths: times 1000, rounded half away from zero, saturated to the
// unsigned 32-bit range (negative and NaN give 0).
[[nodiscard]] std::uint32_t to_thousandths(float value);
// A stored thousandths value as the fraction.
[[nodiscard]] float from_thousandths(std::uint32_t thousandths);

// Full volume in thousandths; a hand-edited settings file may hold more.
inline constexpr std::uint32_t k_full_volume = 1000;

// The two volumes in thousandths of full volume, as the settings file stores them: the menus'
// steps are whole thousandths, and a stored value reads back as itself.
struct Volumes {
  std::uint32_t sound = 800;
  std::uint32_t music = 400;

  friend bool operator==(const Volumes&, const Volumes&) = default;
};

// The saved settings the menus show and change. Default-constructed they are the settings of a
// fresh installation.
struct Settings {
  bool fullscreen = true;  // borderless fullscreen rather than a maximised window
  Volumes volumes;
  // The interface scale in thousandths, as the settings file stores it: every layout reads the
  // state's live scale, which follows this choice.
  std::uint32_t ui_scale = 1150;
  FxResolution effects = FxResolution::Medium;
  Snowfall snowfall = Snowfall::On;
  bool vsync = false;  // takes effect when the window is built anew

  friend bool operator==(const Settings&, const Settings&) = default;
};

// The choices a player makes for their own profile, which its slot file keeps. Default-constructed
// they are a new profile's; the menus, the synchronisation and the profile copy them whole.
struct ProfileChoices {
  bool autocomplete_while_typing = true;  // the completion list opens as a word is typed

  friend bool operator==(const ProfileChoices&, const ProfileChoices&) = default;
};

}  // namespace tessarine::compute::progress
