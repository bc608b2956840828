// The interface languages a player can choose: one table of the languages, the names the saves
// give them, their language tags (as the text lookups take them), the names the language menu
// shows and the script that picks their faces; every other list of languages is derived from it.
// Any thread: constant tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessarine::translation {

// How a language's letters are drawn, as far as the choice of faces goes.
enum class Script : std::uint8_t {
  Alphabetic,  // the text faces (Latin, Cyrillic, Greek)
  Han,         // the CJK face
};

// The languages: member name, which is also the saved name, language tag, the name the language
// has in itself (as the language menu shows it) and its script.
// ORDER: the value is the position in this table; saves name a language by its member name.
#define TESSARINE_LANGUAGES(X)                     \
  X(En, "en", "English", Alphabetic)               \
  X(Ru, "ru", "Русский", Alphabetic)               \
  X(De, "de", "Deutsch", Alphabetic)               \
  X(Fr, "fr", "Français", Alphabetic)              \
  X(ZhCn, "zh-CN", "简体中文", Han)                \
  X(ZhTw, "zh-TW", "繁體中文", Han)                \
  X(Nl, "nl", "Nederlands", Alphabetic)            \
  X(Sv, "sv", "Svenska", Alphabetic)               \
  X(Pl, "pl", "Polski", Alphabetic)                \
  X(PtBr, "pt-BR", "Português-Brasil", Alphabetic) \
  X(Pt, "pt", "Português", Alphabetic)             \
  X(It, "it", "Italiano", Alphabetic)              \
  X(El, "el", "Ελληνικά", Alphabetic)

#define TESSARINE_LANGUAGE_ENUMERATOR(member, tag, own, script) member,
// One interface language.
enum class Language : std::uint8_t { TESSARINE_LANGUAGES(TESSARINE_LANGUAGE_ENUMERATOR) };
#undef TESSARINE_LANGUAGE_ENUMERATOR

// One row of the language table.
struct LanguageRow {
  std::string_view name;      // the saved name
  std::string_view tag;       // as the text lookups take it
  std::string_view own_name;  // as the language menu shows it
  Script script = Script::Alphabetic;
};

#define TESSARINE_LANGUAGE_ROW(member, tag, own, script)                               \
  LanguageRow{std::string_view(#member), std::string_view(tag), std::string_view(own), \
              Script::script},
// The language table, in value order.
inline constexpr std::array k_languages = {TESSARINE_LANGUAGES(TESSARINE_LANGUAGE_ROW)};
#undef TESSARINE_LANGUAGE_ROW

// How many languages there are.
inline constexpr std::size_t k_language_count = k_languages.size();

// One column of a language table, in table order.
template <std::size_t Count>
constexpr std::array<std::string_view, Count> language_column(
    const std::array<LanguageRow, Count>& table, std::string_view LanguageRow::*column) {
  std::array<std::string_view, Count> out{};
  for (std::size_t i = 0; i < Count; ++i) out[i] = table[i].*column;
  return out;
}

// The saved name of each language, in table order.
inline constexpr std::array<std::string_view, k_language_count> k_language_names =
    language_column(k_languages, &LanguageRow::name);

// The language tag of each language, in table order.
inline constexpr std::array<std::string_view, k_language_count> k_language_tags =
    language_column(k_languages, &LanguageRow::tag);

// The row of the language numbered `index` in `table`; the first row (English) for a number past
// its end, so a number no table knows reads as English.
template <std::size_t Count>
constexpr const LanguageRow& row_or_first(const std::array<LanguageRow, Count>& table,
                                          std::size_t index) {
  return table[index < Count ? index : 0];
}

// The row of the language numbered `index`, English's for a number past the table.
[[nodiscard]] constexpr const LanguageRow& language_row(std::size_t index) {
  return row_or_first(k_languages, index);
}

// The row of a language.
[[nodiscard]] constexpr const LanguageRow& language_row(Language language) {
  return language_row(static_cast<std::size_t>(language));
}

// The saved name of a language.
[[nodiscard]] constexpr std::string_view language_name(Language language) {
  return language_row(language).name;
}

// The tag of a language, as the text lookups take it.
[[nodiscard]] constexpr std::string_view language_tag(Language language) {
  return language_row(language).tag;
}

// Whether the language numbered `index` is drawn with the CJK face (none past the table is).
[[nodiscard]] constexpr bool uses_han_script(std::size_t index) {
  return language_row(index).script == Script::Han;
}

// Whether a language is drawn with the CJK face.
[[nodiscard]] constexpr bool uses_han_script(Language language) {
  return language_row(language).script == Script::Han;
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
