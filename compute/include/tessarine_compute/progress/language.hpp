// The interface languages a profile can choose, with the names the saves give them and their
// language tags. Any thread: constant tables.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tessarine::compute::progress {

// One interface language. ORDER: k_language_names and k_language_tags follow this order.
enum class Language : std::uint8_t { En, Ru, De, Fr, ZhCn, ZhTw, Nl, Sv, Pl, PtBr, Pt, It, El };

// The saved name of each language, in enumeration order.
inline constexpr std::array<std::string_view, 13> k_language_names = {
    "En", "Ru", "De", "Fr", "ZhCn", "ZhTw", "Nl", "Sv", "Pl", "PtBr", "Pt", "It", "El"};

// The language tag of each language, in enumeration order.
inline constexpr std::array<std::string_view, 13> k_language_tags = {
    "en", "ru", "de", "fr", "zh-CN", "zh-TW", "nl", "sv", "pl", "pt-BR", "pt", "it", "el"};

// The saved name of a language.
[[nodiscard]] constexpr std::string_view language_name(Language language) {
  return k_language_names[static_cast<std::size_t>(language)];
}

// The tag of a language, as the text lookups take it.
[[nodiscard]] constexpr std::string_view language_tag(Language language) {
  return k_language_tags[static_cast<std::size_t>(language)];
}

}  // namespace tessarine::compute::progress
