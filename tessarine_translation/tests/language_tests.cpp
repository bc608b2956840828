// The current language and the interface-text lookup.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tessarine_translation/language.hpp"

namespace tessarine::translation {
namespace {

std::string current() {
  return with_current_language([](std::string_view language) { return std::string(language); });
}

TEST(Language, StartsEmptyAndFollowsSetLanguage) {
  EXPECT_EQ(current(), "");
  set_language("de");
  EXPECT_EQ(current(), "de");
  set_language("");
  EXPECT_EQ(current(), "");
}

TEST(Language, TranslateGivesBackTheVeryTextWhenUntranslated) {
  const std::string text = "Available:";
  for (std::string_view language : {"en", "EN", "", "  ", "de", "pt-BR"}) {
    const std::string_view result = translate(language, text);
    EXPECT_EQ(result.data(), text.data()) << language;
    EXPECT_EQ(result.size(), text.size()) << language;
  }
  EXPECT_EQ(translate("de", "  "), "  ");
  EXPECT_EQ(translate("de", " Available: "), " Available: ");
}

TEST(Language, ReadersAndAWriterDoNotTear) {
  std::vector<std::thread> readers;
  for (int reader = 0; reader < 4; ++reader) {
    readers.emplace_back([] {
      for (int pass = 0; pass < 2000; ++pass) {
        const std::string seen = current();
        ASSERT_TRUE(seen.empty() || seen == "de" || seen == "pt-BR") << seen;
      }
    });
  }
  for (int pass = 0; pass < 2000; ++pass) {
    set_language(pass % 2 == 0 ? "de" : "pt-BR");
  }
  for (auto& reader : readers) {
    reader.join();
  }
  set_language("");
}

}  // namespace
}  // namespace tessarine::translation
