// The current language: its start, its changes and its readers.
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
