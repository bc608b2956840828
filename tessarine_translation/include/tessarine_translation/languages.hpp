// The interface languages a player can choose: one table of the languages, the names the saves
// give them and their language tags, as the text lookups take them. Any thread: constant tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tessarine::translation {

// The languages: member name, which is also the saved name, and language tag.
// ORDER: the value is the position in this table; saves name a language by its member name.
#define TESSARINE_LANGUAGES(X) \
  X(En, "en")                  \
  X(Ru, "ru")                  \
  X(De, "de")                  \
  X(Fr, "fr")                  \
  X(ZhCn, "zh-CN")             \
  X(ZhTw, "zh-TW")             \
  X(Nl, "nl")                  \
  X(Sv, "sv")                  \
  X(Pl, "pl")                  \
  X(PtBr, "pt-BR")             \
  X(Pt, "pt")                  \
  X(It, "it")                  \
  X(El, "el")

#define TESSARINE_LANGUAGE_ENUMERATOR(member, tag) member,
// One interface language.
enum class Language : std::uint8_t { TESSARINE_LANGUAGES(TESSARINE_LANGUAGE_ENUMERATOR) };
#undef TESSARINE_LANGUAGE_ENUMERATOR

#define TESSARINE_LANGUAGE_COUNT(member, tag) +1
// How many languages there are.
inline constexpr std::size_t k_language_count = 0 TESSARINE_LANGUAGES(TESSARINE_LANGUAGE_COUNT);
#undef TESSARINE_LANGUAGE_COUNT

#define TESSARINE_LANGUAGE_NAME(member, tag) std::string_view(#member),
// The saved name of each language, in table order.
inline constexpr std::array<std::string_view, k_language_count> k_language_names = {
    TESSARINE_LANGUAGES(TESSARINE_LANGUAGE_NAME)};
#undef TESSARINE_LANGUAGE_NAME

#define TESSARINE_LANGUAGE_TAG(member, tag) std::string_view(tag),
// The language tag of each language, in table order.
inline constexpr std::array<std::string_view, k_language_count> k_language_tags = {
    TESSARINE_LANGUAGES(TESSARINE_LANGUAGE_TAG)};
#undef TESSARINE_LANGUAGE_TAG

// The saved name of a language.
[[nodiscard]] constexpr std::string_view language_name(Language language) {
  return k_language_names[static_cast<std::size_t>(language)];
}

// The tag of a language, as the text lookups take it.
[[nodiscard]] constexpr std::string_view language_tag(Language language) {
  return k_language_tags[static_cast<std::size_t>(language)];
}

// The name each language has in itself, as the language menu shows it, in table order.
inline constexpr std::array<std::string_view, k_language_count> k_native_names = {
    "English", "Русский", "Deutsch",          "Français",  "简体中文", "繁體中文", "Nederlands",
    "Svenska", "Polski",  "Português-Brasil", "Português", "Italiano", "Ελληνικά"};

// The name a language has in itself.
[[nodiscard]] constexpr std::string_view native_name(Language language) {
  return k_native_names[static_cast<std::size_t>(language)];
}

// The language whose tag is exactly `tag` (letter case counts, nothing trimmed); none else.
[[nodiscard]] constexpr std::optional<Language> from_code(std::string_view tag) {
  for (std::size_t i = 0; i < k_language_count; ++i) {
    if (k_language_tags[i] == tag) return static_cast<Language>(i);
  }
  return std::nullopt;
}

// The next language in menu order, the first after the last.
[[nodiscard]] constexpr Language next_language(Language language) {
  return static_cast<Language>((static_cast<std::size_t>(language) + 1) % k_language_count);
}

// The previous language in menu order, the last before the first.
[[nodiscard]] constexpr Language previous_language(Language language) {
  const auto i = static_cast<std::size_t>(language);
  return static_cast<Language>((i + k_language_count - 1) % k_language_count);
}

}  // namespace tessarine::translation
