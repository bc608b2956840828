// Documents of the current language: placeholder expansion and the per-language caches.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/markup/translation_ext.hpp"
#include "tessarine_translation/language.hpp"

namespace tessarine::compute::markup {
namespace {

using translation::ColonyId;
using translation::FunctionDocId;

// Sets the current language for one test and restores English afterwards.
class ScopedLanguage {
 public:
  // The tag goes to state outside this object, which functions such as colony_markup read later
  // without a tag parameter, so the object has to stay alive across each call that should see its
  // language.
  explicit ScopedLanguage(std::string_view tag) { translation::set_language(tag); }
  // A copy would reset the language in its own destructor, while the original is still in scope.
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;
  // The language from before construction is not remembered, so nested scopes would not bring the
  // outer one back.
  ~ScopedLanguage() { translation::set_language(""); }
};

// Scans from the front and returns the first match. The result is a view, not a copy, so the text
// behind the table must outlive it.
std::string_view replacement_of(std::span<const Replacement> table, std::string_view placeholder) {
  for (const auto& [key, value] : table) {
    if (key == placeholder) return value;
  }
  // ADD_FAILURE marks the test as failed without returning, which a fatal check could not do here
  // because those need a void function. The caller then goes on with an empty text.
  ADD_FAILURE() << "no placeholder " << placeholder;
  return {};
}

TEST(MarkupTranslation, TablesHoldTheseReplacements) {
  const struct {
    std::span<const Replacement> table;
    std::size_t size;
    std::string_view placeholder;
    std::string_view replacement;
  } cases[] = {
      {doc_render_blocks(), 14, "$render{robo_left}",
       "¬¬¬start=lfl,decorate=robo_left,height_factor=8\nn s n\n¬¬¬"},
      {doc_render_blocks(), 14, "$render{robo_detect_3}",
       "¬¬¬start=l,height_factor=12,call=robo_detect_3():0.4\n. ? n s\n. . ?\n¬¬¬"},
      {doc_time_units(), 19, "$tu{robo_left()}", "275"},
      {doc_time_units(), 19, "$tu{robo_forward()}", "450"},
      {doc_time_units(), 19, "$tu{robo_location()}", "25"},
      {doc_time_units(), 19, "$tu{robo_use_power}", "1000"},
      {doc_time_units(), 19, "$tu{robo_use_direction}", "50"},
      {doc_time_units(), 19, "$tu{probo_left()}", "95"},
      {doc_time_units(), 19, "$tu{transmit(vv)}", "25"},
      {colony_render_blocks(), 7, "$render{power}", "¬¬¬height_factor=8\np1a\n¬¬¬"},
      {colony_render_blocks(), 7, "$render{pause}", "![](debugging-bc3.ktx)"},
      {colony_render_blocks(), 7, "$render{launch-landings}", "![](launch-landings-bc3.ktx)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.placeholder));
    // The size is pinned as well, so a row added or lost fails here even when its placeholder is
    // not among the cases.
    EXPECT_EQ(c.table.size(), c.size);
    EXPECT_EQ(replacement_of(c.table, c.placeholder), c.replacement);
  }
}

TEST(MarkupTranslation, ExpansionReplacesLikeThis) {
  // Order matters: "$a" turns into "[$b]" first, and the later "$b" entry then makes that "[B]".
  // With the two entries swapped, "$b" would be left standing in the output.
  const std::array<Replacement, 2> chain{{{"$a", "[$b]"}, {"$b", "B"}}};
  const std::array<std::span<const Replacement>, 1> tables{chain};
  const struct {
    std::string_view text;
    std::string_view expanded;
  } cases[] = {
      {"no placeholders", "no placeholders"},
      {"x $b y", "x B y"},
      {"later entries expand earlier replacements: $a",
       "later entries expand earlier replacements: [B]"},
      {"every occurrence: $b $b", "every occurrence: B B"},
      {"unknown $c stays", "unknown $c stays"},
      {"$b", "B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(expand_placeholders(c.text, tables), c.expanded);
  }
  // Text without a placeholder comes back as the same characters at the same address, so nothing
  // is copied for it.
  const std::string_view plain = "untouched";
  EXPECT_EQ(expand_placeholders(plain, tables).data(), plain.data());
}

TEST(MarkupTranslation, ColonyLettersGetNoRunTimes) {
  // Only the colony table is passed, so "$tu{robo_left()}" has no entry and stays as written,
  // although doc_time_units knows it.
  const std::array tables{colony_render_blocks()};
  EXPECT_EQ(expand_placeholders("$tu{robo_left()} $render{pause}", tables),
            "$tu{robo_left()} ![](debugging-bc3.ktx)");
}

TEST(MarkupTranslation, FunctionDocsExpandInEnglish) {
  ScopedLanguage english("");
  const std::string expected =
      std::string(
          "`robo_location()` Returns the id of the current tile the robot is standing on. Runtime "
          "25 "
          "ms.\n") +
      std::string(replacement_of(doc_render_blocks(), "$render{robo_location}"));
  // Two tables take part: the 25 ms come from the time units, the block after the sentence from
  // the render blocks.
  const std::string_view text = function_doc_markup(FunctionDocId::Location);
  EXPECT_TRUE(text.starts_with(expected)) << text;
  // A '$' left anywhere in the text would mean a placeholder that none of the tables could
  // replace.
  EXPECT_EQ(text.find('$'), std::string_view::npos);
  EXPECT_EQ(function_doc_markup(FunctionDocId::Location).data(), text.data());  // cached
  const std::string_view summary = function_doc_markup(FunctionDocId::ShortLeft);
  // The addresses are compared, not just the words: a summary without placeholders is handed out
  // straight from the translation table.
  EXPECT_EQ(summary.data(), translation::function_doc("en", FunctionDocId::ShortLeft).data());
}

TEST(MarkupTranslation, LanguagesPickTheirTexts) {
  const struct {
    std::string_view tag;
    std::string_view table_tag;  // whose table text comes back
  } cases[] = {
      {"", "en"},   {"  ", "en"}, {"xx", "en"},    {"de", "de"},       {"ru", "ru"},
      {"fr", "fr"}, {"nl", "en"}, {"zh-CN", "en"}, {"pt-BR", "pt-BR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tag));
    // Declared inside the loop, so each case's language ends before the next one is set.
    ScopedLanguage language(c.tag);
    const std::array tables{colony_render_blocks()};
    const std::string_view want =
        expand_placeholders(translation::colony_text(c.table_tag, ColonyId::Vault), tables);
    EXPECT_EQ(colony_markup(ColonyId::Vault), want);
    EXPECT_EQ(function_doc_markup(FunctionDocId::ShortLeft),
              translation::function_doc(c.table_tag, FunctionDocId::ShortLeft));
  }
  // If German and English had the same text here, the cases above could not tell a language's own
  // text from the English fallback.
  EXPECT_NE(translation::colony_text("de", ColonyId::Vault),
            translation::colony_text("en", ColonyId::Vault));
}

}  // namespace
}  // namespace tessarine::compute::markup
