// How complete each language's interface texts are: which languages the table holds, how many
// texts each one words differently from English, which texts stay English, and the rows whose
// wording is fixed. A key a language's file leaves out shows in English until it is translated:
// such keys count as English wherever English is required, are named on the test's output and
// fail nothing. Runs over the compiled-in tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_translation/language.hpp"
#include "text_tables.hpp"

namespace tessarine::translation {
namespace {

using namespace std::string_view_literals;
using KeySet = std::set<std::string_view>;

// The languages the game carries interface texts for.
constexpr std::string_view k_tags[] = {"bg", "cs", "da", "de", "el", "es", "fi",    "fr",   "hu",
                                       "it", "ja", "ko", "nl", "no", "pl", "pt-BR", "pt",   "ro",
                                       "ru", "sv", "th", "tr", "uk", "vi", "zh-CN", "zh-TW"};

// The languages that translate the interface in part, keeping the statistics, the editor's help
// and the level names in English.
constexpr std::string_view k_partial_tags[] = {"bg", "cs", "da", "el", "es", "fi", "hu",
                                               "it", "ja", "ko", "nl", "no", "pl", "pt",
                                               "ro", "sv", "th", "tr", "uk", "vi"};

// How many texts a language words differently from English, at least and at most.
struct Completeness {
  std::size_t least;
  std::size_t most;
};

const std::map<std::string_view, Completeness>& completeness() {
  static const std::map<std::string_view, Completeness> table = [] {
    std::map<std::string_view, Completeness> counts{
        {"ru", {180, 180}},    {"de", {149, 149}}, {"zh-CN", {135, 135}},
        {"zh-TW", {135, 135}}, {"fr", {104, 104}}, {"pt-BR", {95, 95}},
    };
    for (std::string_view tag : k_partial_tags) {
      counts.emplace(tag, Completeness{75, 83});
    }
    return counts;
  }();
  return table;
}

std::span<const std::string_view> texts_of(std::string_view tag) {
  for (const data::InterfaceLanguage& language : data::interface_languages()) {
    if (language.tag == tag) {
      return language.texts;
    }
  }
  return {};
}

// The keys a language's file gives the English text, that is whose text equals the key.
KeySet english_in(std::string_view tag) {
  const auto keys = data::interface_keys();
  const auto texts = texts_of(tag);
  KeySet english;
  for (std::size_t position = 0; position < texts.size(); ++position) {
    if (texts[position] == keys[position]) {
      english.insert(keys[position]);
    }
  }
  return english;
}

// The keys a language's file leaves out, which show in English.
KeySet left_out_in(std::string_view tag) {
  const auto keys = data::interface_keys();
  const auto texts = texts_of(tag);
  KeySet left_out;
  for (std::size_t position = 0; position < texts.size(); ++position) {
    if (texts[position].data() == nullptr) {
      left_out.insert(keys[position]);
    }
  }
  return left_out;
}

// The keys from `first` to `last`, both included, in table order.
KeySet keys_from(std::string_view first, std::string_view last) {
  const auto keys = data::interface_keys();
  const auto begin = std::find(keys.begin(), keys.end(), first);
  const auto end = std::find(keys.begin(), keys.end(), last);
  EXPECT_TRUE(begin != keys.end() && end != keys.end() && begin <= end) << first << " .. " << last;
  if (begin == keys.end() || end == keys.end() || begin > end) {
    return {};
  }
  return KeySet(begin, end + 1);
}

KeySet keys_from(std::string_view first) {
  return keys_from(first, data::interface_keys().back());
}

KeySet joined(KeySet set, const KeySet& more) {
  set.insert(more.begin(), more.end());
  return set;
}

KeySet without(KeySet set, const KeySet& less) {
  for (std::string_view key : less) {
    set.erase(key);
  }
  return set;
}

constexpr std::string_view k_robot_sum =
    "Sum of robot function call runtimes & environmental delays";

KeySet level_names() {
  return keys_from("Hello Ziro", "Ziro Pinball");
}

KeySet demo_end_texts() {
  return keys_from("Thank you for playing the demo");
}

// The keys that stay English under French.
KeySet french_english() {
  return joined(joined(KeySet{"Audio", "Maximum", "Vsync", "Menu", "Pause", k_robot_sum},
                       keys_from("Finished in:", "last level code")),
                keys_from("Functions"));
}

// The keys a language leaves in English; for the partial languages, those beyond the few menu
// and tooltip labels each may keep as well.
KeySet required_english(std::string_view tag) {
  if (tag == "ru") {
    return demo_end_texts();
  }
  if (tag == "de") {
    return joined(level_names(), {"k", "{} ms", "Credits", "Video", "Audio", "Vsync", "Pause"});
  }
  if (tag == "zh-CN" || tag == "zh-TW") {
    return joined(joined(joined(level_names(), demo_end_texts()),
                         keys_from("time, solution, run", "last level code")),
                  {k_robot_sum, "Time:", "Solution:", "Run:"});
  }
  if (tag == "fr") {
    return french_english();
  }
  if (tag == "pt-BR") {
    return joined(without(french_english(), {"Maximum", "Pause"}),
                  keys_from("Duplicate line/selection", "Autocomplete apply"));
  }
  KeySet english = without(keys_from(k_robot_sum), {"Number of distinct evaluated code phrases",
                                                    "Total number of evaluated code phrases"});
  if (tag == "sv") {
    english = without(english, {"Undo", "Redo", "Copy", "Paste"});
  }
  return joined(english,
                {"Your solution has a flaw uncovered by a hidden stage variant",
                 "Future levels are unlocked as normal, but\ndark stage completion is required to "
                 "score",
                 "Vsync"});
}

TEST(InterfaceCompleteness, TheTableHoldsTheTwentySixLanguages) {
  std::vector<std::string_view> tags;
  for (const data::InterfaceLanguage& language : data::interface_languages()) {
    tags.push_back(language.tag);
  }
  std::sort(tags.begin(), tags.end());
  std::vector<std::string_view> wanted(std::begin(k_tags), std::end(k_tags));
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(tags, wanted);
}

TEST(InterfaceCompleteness, EachLanguageTranslatesAsManyTextsAsItsShare) {
  const std::size_t key_count = data::interface_keys().size();
  for (std::string_view tag : k_tags) {
    const auto texts = texts_of(tag);
    ASSERT_EQ(texts.size(), key_count) << tag;
    const std::size_t translated = key_count - english_in(tag).size() - left_out_in(tag).size();
    const Completeness wanted = completeness().at(tag);
    EXPECT_GE(translated, wanted.least) << tag;
    EXPECT_LE(translated, wanted.most) << tag;
  }
}

TEST(InterfaceCompleteness, EachLanguageKeepsItsShareOfEnglish) {
  const KeySet menus_and_tooltips = keys_from("Begin", "Dark Stage");
  constexpr std::size_t k_most_kept_labels = 8;
  for (std::string_view tag : k_tags) {
    const KeySet left_out = left_out_in(tag);
    for (std::string_view key : left_out) {
      std::cout << tag << " shows in English, not yet translated: " << key << '\n';
    }
    const KeySet english = english_in(tag);
    const KeySet required = required_english(tag);
    const KeySet missing = without(without(required, english), left_out);
    EXPECT_TRUE(missing.empty()) << tag
                                 << ": translated although it stays English: " << *missing.begin();
    const KeySet extra = without(english, required);
    const bool partial = std::find(std::begin(k_partial_tags), std::end(k_partial_tags), tag) !=
                         std::end(k_partial_tags);
    if (!partial) {
      EXPECT_TRUE(extra.empty()) << tag << ": left in English: " << *extra.begin();
      continue;
    }
    EXPECT_LE(extra.size(), k_most_kept_labels) << tag;
    for (std::string_view key : extra) {
      EXPECT_TRUE(menus_and_tooltips.contains(key))
          << tag << ": only menu and tooltip labels may stay English: " << key;
    }
  }
}

// A key and the text a language must give it.
struct FixedRow {
  std::string_view tag;
  std::string_view key;
  std::string_view text;
};

constexpr FixedRow k_fixed_rows[] = {
    {"de", "Begin", "Start"},
    {"fr", "Begin", "Commencer"},
    {"ru", "Begin", "Начать"},
    {"zh-CN", "Begin", "开始"},
    {"pt-BR", "Begin", "Início"},
    {"pt", "Begin", "Começar"},
    {"de", "Run", "Start"},
    {"fr", "Run", "Exécuter"},
    {"ru", "Run", "Пуск"},
    {"zh-CN", "Run", "执行"},
    {"de", "{} slower than best", "{} Langsamer als Highscore"},
    {"fr", "{} slower than best", "{} plus lent que le meilleur"},
    {"ru", "{} slower than best", "{} медленнее, чем лучшее"},
    {"zh-CN", "{} slower than best", "比最好的慢{}ms"},
    {"de", "{} ms", "{} ms"},
    {"fr", "{} ms", "{} ms"},
    {"ru", "{} ms", "{}"},
    {"ru", "{} phrases", "{}"},
    {"zh-CN", "{} ms", "{}ms"},
    {"de", "Levels have multiple stages\nclick here to view each",
     "Die Levels haben mehrere Phasen. Klicken Sie hier, um die einzelnen Phasen anzuzeigen"},
    {"fr", "Levels have multiple stages\nclick here to view each",
     "Les niveaux ont plusieurs étapes \ncliquez ici pour les afficher"},
    {"ru", "Levels have multiple stages\nclick here to view each",
     "Уровни имеют несколько этажей, \nнажмите здесь, чтобы посмотреть каждый"},
    {"zh-CN", "Levels have multiple stages\nclick here to view each",
     "每个等级有多个阶段，点击此处可查看各个阶段"},
    {"de", "k", "k"},
    {"fr", "k", "k"},
    {"ru", "k", "к"},
    {"zh-CN", "k", "千"},
    {"de", "Hello Ziro", "Hello Ziro"},
    {"fr", "Hello Ziro", "Hello Ziro"},
    {"ru", "Hello Ziro", "Привет, Зиро!"},
    {"zh-CN", "Hello Ziro", "Hello Ziro"},
};

TEST(InterfaceCompleteness, FixedRowsReadAsWritten) {
  for (const FixedRow& row : k_fixed_rows) {
    EXPECT_EQ(translate(row.tag, row.key), row.text) << row.tag << ": " << row.key;
  }
}

TEST(InterfaceCompleteness, LevelNamesAreTranslatedOnlyInRussian) {
  for (std::string_view tag : k_tags) {
    const KeySet left_out = left_out_in(tag);
    for (std::string_view name : level_names()) {
      const bool russian = tag == "ru" && !left_out.contains(name);
      EXPECT_EQ(translate(tag, name) != name, russian) << tag << ": " << name;
    }
  }
}

}  // namespace
}  // namespace tessarine::translation
