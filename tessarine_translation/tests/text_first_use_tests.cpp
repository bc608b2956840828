// The first use of the text tables, which needs a process in which no lookup has run yet: the
// English shortcut and blank input never build the interface table, a table nobody asks for is
// never built, and sixteen threads that need a table first at the same moment build it once.
// Runs under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <latch>
#include <string_view>
#include <thread>
#include <vector>

#include "tessarine_translation/language.hpp"
#include "text_tables.hpp"

namespace tessarine::translation {
namespace {

constexpr int k_threads = 16;

TEST(FirstUse, ShortcutsBuildNothingAndConcurrentFirstUsesBuildOnce) {
  for (TextTable table : {TextTable::Interface, TextTable::FunctionDocs, TextTable::Colony,
                          TextTable::Primer, TextTable::Company}) {
    ASSERT_EQ(table_builds(table), 0U) << "another test in this process used the tables";
  }

  // Steps 1 to 3 of `translate` return before the table is needed.
  const std::string_view text = "Begin";
  EXPECT_EQ(translate("en", text).data(), text.data());
  EXPECT_EQ(translate("", text).data(), text.data());
  EXPECT_EQ(translate(" \t\u00a0", text).data(), text.data());
  for (const std::string_view blank :
       {std::string_view(""), std::string_view("  "), std::string_view("\u2003\n")}) {
    EXPECT_EQ(translate("de", blank).data(), blank.data());
  }
  EXPECT_EQ(table_builds(TextTable::Interface), 0U);

  // Sixteen threads ask at once for the interface texts and for a letter.
  std::latch start(k_threads);
  std::vector<std::thread> threads;
  std::vector<std::string_view> translations(k_threads);
  std::vector<std::string_view> letters(k_threads);
  for (int index = 0; index < k_threads; ++index) {
    threads.emplace_back([&, index] {
      start.arrive_and_wait();
      translations[index] = translate("de", text);
      letters[index] = colony_text("fr", ColonyId::PrimerIntro);
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(table_builds(TextTable::Interface), 1U);
  EXPECT_EQ(table_builds(TextTable::Colony), 1U);
  const std::string_view english_letter = colony_text("en", ColonyId::PrimerIntro);
  for (int index = 0; index < k_threads; ++index) {
    const std::string_view expected = find_translation(ui_texts(), "de", text);
    EXPECT_EQ(translations[index].data(),
              expected.data() != nullptr ? expected.data() : text.data());
    EXPECT_EQ(letters[index].data(), english_letter.data());
  }

  // The tables nobody asked for are still unbuilt.
  EXPECT_EQ(table_builds(TextTable::FunctionDocs), 0U);
  EXPECT_EQ(table_builds(TextTable::Primer), 0U);
  EXPECT_EQ(table_builds(TextTable::Company), 0U);
}

}  // namespace
}  // namespace tessarine::translation
