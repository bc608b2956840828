// The current language: its start, its changes and its readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tessarine_translation/language.hpp"
#include "tessarine_translation/languages.hpp"

namespace tessarine::translation {
namespace {

// The tag is copied into a std::string inside the callback, so what the tests compare later does
// not depend on a view of a value that set_language may have replaced by then.
std::string current() {
  return with_current_language([](std::string_view language) { return std::string(language); });
}

// The current language is shared by the whole process, so the empty start holds only while no
// earlier test leaves one set. That is why this test and the threaded one both end with
// set_language("").
TEST(Language, StartsEmptyAndFollowsSetLanguage) {
  EXPECT_EQ(current(), "");
  set_language("de");
  EXPECT_EQ(current(), "de");
  set_language("");
  EXPECT_EQ(current(), "");
}

TEST(Language, ReadersAndAWriterDoNotTear) {
  std::vector<std::thread> readers;
  for (int reader = 0; reader < 4; ++reader) {
    readers.emplace_back([] {
      for (int pass = 0; pass < 2000; ++pass) {
        const std::string seen = current();
        // A reader may run before the first write and see the empty start. The two tags differ in
        // length, so a mixed read, such as "de" with the length of "pt-BR", matches none of the
        // three.
        ASSERT_TRUE(seen.empty() || seen == "de" || seen == "pt-BR") << seen;
      }
    });
  }
  for (int pass = 0; pass < 2000; ++pass) {
    // Even passes write "de" and odd ones "pt-BR", so pass 1999 leaves "pt-BR" behind until the
    // reset below.
    set_language(pass % 2 == 0 ? "de" : "pt-BR");
  }
  // Joining comes first: destroying a std::thread that is still joinable ends the program.
  for (auto& reader : readers) {
    reader.join();
  }
  set_language("");
}

TEST(LanguageTable, NextAndPreviousWrapAndVisitEveryLanguage) {
  using translation::Language;
  const auto last = static_cast<Language>(translation::k_language_count - 1);
  EXPECT_EQ(translation::next_language(last), Language::En);
  EXPECT_EQ(translation::previous_language(Language::En), last);
  // Stepping on from English visits the table's rows in order and comes back.
  Language at = Language::En;
  // As many steps as there are rows: the last one leaves the final row and wraps to English, which
  // the check after the loop relies on.
  for (std::size_t i = 0; i < translation::k_language_count; ++i) {
    EXPECT_EQ(translation::language_tag(at), translation::k_languages[i].tag) << i;
    EXPECT_EQ(translation::previous_language(translation::next_language(at)), at);
    at = translation::next_language(at);
  }
  EXPECT_EQ(at, Language::En);
}

TEST(LanguageTable, TagsAndOwnNamesWithEnglishPastTheTable) {
  using translation::Language;
  const struct {
    Language language;
    std::string_view tag;
    std::string_view name;
  } cases[] = {
      {Language::En, "en", "English"},
      {Language::Ru, "ru", "Русский"},
      {Language::ZhCn, "zh-CN", "简体中文"},
      {Language::ZhTw, "zh-TW", "繁體中文"},
      {Language::PtBr, "pt-BR", "Português-Brasil"},
      {Language::El, "el", "Ελληνικά"},
      {static_cast<Language>(k_language_count), "en", "English"},
      {static_cast<Language>(255), "en", "English"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(language_tag(c.language), c.tag) << c.tag;
    EXPECT_EQ(language_row(c.language).own_name, c.name) << c.tag;
  }
}

TEST(LanguageTable, ARowAddedToATableIsFoundByItsNumberAndItsColumns) {
  // One row more than the real table: the copy fills positions 0 to k_language_count - 1, and
  // back() is position k_language_count.
  std::array<LanguageRow, k_language_count + 1> table{};
  std::ranges::copy(k_languages, table.begin());
  table.back() = {.name = "Xx", .tag = "xx", .own_name = "Xxisch", .script = Script::Han};
  EXPECT_EQ(row_or_first(table, k_language_count).own_name, "Xxisch");
  EXPECT_EQ(row_or_first(table, k_language_count).script, Script::Han);
  EXPECT_EQ(row_or_first(table, k_language_count + 1).own_name, "English") << "past the end";
  EXPECT_EQ(language_column(table, &LanguageRow::tag).back(), "xx");
  EXPECT_EQ(row_or_first(k_languages, k_language_count).tag, "en");
}

TEST(LanguageTable, ChineseInBothScriptsIsTheHanScript) {
  for (std::size_t i = 0; i < k_language_count; ++i) {
    const auto language = static_cast<Language>(i);
    EXPECT_EQ(uses_han_script(language), language == Language::ZhCn || language == Language::ZhTw)
        << language_tag(language);
  }
}

}  // namespace
}  // namespace tessarine::translation
