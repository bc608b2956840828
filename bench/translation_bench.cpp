// The text lookups as the drawing code uses them, many labels a frame: the English shortcut, a
// language without a table of its own, a hit in a table of the full size (26 languages of 181
// texts), and a document that falls back to English.
#include <benchmark/benchmark.h>

#include <array>
#include <string_view>
#include <vector>

#include "tessarine_translation/language.hpp"
#include "text_tables.hpp"

namespace {

using tessarine::translation::translate;

constexpr std::string_view k_label = "Sum of robot function call runtimes & environmental delays";

void BM_TranslateEnglish(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(translate("en", k_label));
  }
}
BENCHMARK(BM_TranslateEnglish);

void BM_TranslateLanguageWithoutTexts(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(translate("eo", k_label));
  }
}
BENCHMARK(BM_TranslateLanguageWithoutTexts);

void BM_FindTranslationFullTable(benchmark::State& state) {
  namespace data = tessarine::translation::data;
  constexpr std::array<std::string_view, 26> k_tags{
      "bg", "cs", "da",    "de", "el", "es", "fi", "fr", "hu", "it", "ja", "ko",    "nl",
      "no", "pl", "pt-BR", "pt", "ro", "ru", "sv", "th", "tr", "uk", "vi", "zh-CN", "zh-TW"};
  const auto keys = data::interface_keys();
  std::vector<data::InterfaceLanguage> languages;
  for (std::string_view tag : k_tags) {
    languages.push_back({tag, keys});  // every language "translates" to the English texts
  }
  const auto table = tessarine::translation::build_interface_table(keys, languages);
  std::size_t index = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tessarine::translation::find_translation(table, "pt-BR", keys[index]));
    index = (index + 1) % keys.size();
  }
}
BENCHMARK(BM_FindTranslationFullTable);

void BM_PrimerPageFallingBackToEnglish(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        tessarine::translation::primer_text("zh-CN", tessarine::translation::PrimerId::Loops));
  }
}
BENCHMARK(BM_PrimerPageFallingBackToEnglish);

}  // namespace
