// The effects quality and snowfall settings, named as the settings file writes them. Kept apart
// from the settings record so that the menus can hold them without the save records. Any
// thread: constant tables.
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

}  // namespace tessarine::compute::progress
