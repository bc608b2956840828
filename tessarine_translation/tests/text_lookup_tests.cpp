// The text lookups: `translate` and its seven steps, the document lookups with their English
// fallback, over small fixture tables (where translations can be chosen) and over the game's own.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "platform/fatal.hpp"
#include "tessarine_translation/language.hpp"
#include "text_tables.hpp"

namespace tessarine::translation {
namespace {

using namespace std::string_view_literals;

// `translate` is callable with an argument of type Text.
template <class Text>
concept TranslatableFrom = requires(Text&& text) {
  // Forwarding keeps the value category of the argument. A plain type such as std::string is
  // tested as a temporary, while std::string& is tested as a named object, so the assertions below
  // can tell the two apart.
  translate("de", std::forward<Text>(text));
};

static_assert(TranslatableFrom<std::string_view>);
// The type of a literal such as "Begin": five characters plus the terminator. A literal has static
// storage, so a view of it returned on a miss stays valid.
static_assert(TranslatableFrom<const char (&)[6]>);
static_assert(TranslatableFrom<std::string&>);
static_assert(TranslatableFrom<const std::string&>);
// The result of a miss would view the temporary.
static_assert(!TranslatableFrom<std::string>);
// A const temporary needs its own check: a parameter of type std::string&& does not bind to it, so
// rejecting only non-const temporaries would let it convert to a view and dangle.
static_assert(!TranslatableFrom<const std::string>);

// An interface table with a few keys, as the game's would hold them once translated.
constexpr std::array k_keys{"Begin"sv, "Run"sv, "{} ms"sv,
                            "Modify the commands and \nre-run to reach the exit"sv};
// Texts stand at the position of their key in k_keys, so a reordering there must be repeated in
// every language array. The last entry is a null view, which marks a key without a translation;
// ""sv would be a present but empty text. Two keys share "Start" because translations need not be
// unique.
constexpr std::array k_german{"Start"sv, "Start"sv, "{} ms"sv, std::string_view{}};
constexpr std::array k_russian{"Начать"sv, "Пуск"sv, "{}"sv, "Измените команды"sv};
constexpr std::array k_brazilian{"Início"sv, "Executar"sv, "{} ms"sv, "Modifique"sv};
// Differs from the pt-BR array in the first text, "Começar" against "Início", so a lookup that
// confused the two tags would show up in the cases for "Begin".
constexpr std::array k_portuguese{"Começar"sv, "Executar"sv, "{} ms"sv, "Modifique"sv};
constexpr std::array k_fixture_languages{
    data::InterfaceLanguage{"de", k_german}, data::InterfaceLanguage{"ru", k_russian},
    data::InterfaceLanguage{"pt-BR", k_brazilian}, data::InterfaceLanguage{"pt", k_portuguese}};

// A lookup in the fixture table and what it should find (nothing: no translation).
struct TranslationCase {
  std::string_view tag;
  std::string_view text;
  // A null view, written {} in the cases, stands for no translation.
  std::string_view expected;
};

// Names a case on one line, line breaks written as \n.
void PrintTo(const TranslationCase& c, std::ostream* out) {
  *out << '"' << c.tag << "\" \"";
  // Going byte by byte leaves multi-byte UTF-8 characters intact, because none of their bytes can
  // equal a line break.
  for (char ch : c.text) {
    *out << (ch == '\n' ? std::string_view("\\n") : std::string_view(&ch, 1));
  }
  *out << '"';
}

class FixtureTranslations : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(FixtureTranslations, MatchTagAndTextByteForByte) {
  // Each case builds its own table from the constant arrays, so the cases do not depend on each
  // other or on the game's texts.
  const InterfaceTable table = build_interface_table(k_keys, k_fixture_languages);
  const TranslationCase& c = GetParam();
  const std::string_view found = find_translation(table, c.tag, c.text);
  // The pointer has to be checked here, since comparing views by content treats a null view and an
  // empty string as equal, and a miss would then pass for an empty translation.
  if (c.expected.data() == nullptr) {
    EXPECT_EQ(found.data(), nullptr) << found;
  } else {
    EXPECT_EQ(found, c.expected);
  }
}

// The hits cover each fixture language, including a translation that lacks the "ms" of its key.
// The misses change one thing at a time: a blank or the case in the text, the case or a trailing
// blank in the tag, then a tag or key the table does not hold. "en" misses like "ja" because the
// fixture has no entry for it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FixtureTranslations,
    ::testing::Values(
        TranslationCase{"de", "Begin", "Start"}, TranslationCase{"de", "Run", "Start"},
        TranslationCase{"ru", "{} ms", "{}"}, TranslationCase{"pt-BR", "Begin", "Início"},
        TranslationCase{"pt", "Begin", "Começar"},
        TranslationCase{"ru", "Modify the commands and \nre-run to reach the exit",
                        "Измените команды"},
        // The same key without its blank before the line break is another text.
        TranslationCase{"ru", "Modify the commands and\nre-run to reach the exit", {}},
        TranslationCase{"de", " Begin", {}}, TranslationCase{"de", "Begin ", {}},
        TranslationCase{"de", "begin", {}},
        // A key the language leaves untranslated.
        TranslationCase{"de", "Modify the commands and \nre-run to reach the exit", {}},
        TranslationCase{"PT-BR", "Begin", {}}, TranslationCase{"pt-br", "Begin", {}},
        TranslationCase{"de ", "Begin", {}}, TranslationCase{"ja", "Begin", {}},
        TranslationCase{"en", "Begin", {}}, TranslationCase{"de", "Not a key", {}}));

// `translate` hands back the caller's own view whenever it finds nothing.
TEST(Translate, AMissReturnsTheVeryViewItWasGiven) {
  // The expectations for "de" and "pt-BR" hold only while the game's table has no translation of
  // this text for them. Adding one means choosing another text here.
  const std::string text = "Available:";
  const std::string padded = " Available: ";
  const std::string blanks = "  ";
  // The tags take different ways to the same result: "en" and the blank tags, U+3000 among them,
  // need no lookup, while the others are looked up and find nothing for these inputs.
  for (std::string_view language :
       {"en"sv, "EN"sv, ""sv, "  "sv, "\t\n"sv, "\u3000"sv, "de"sv, "pt-BR"sv, "xx"sv}) {
    for (const std::string* input : {&text, &padded, &blanks}) {
      const std::string_view result = translate(language, *input);
      // Pointer and size are both compared: a copy would have another address, and a view with its
      // trailing blanks cut off would keep the address but be shorter.
      EXPECT_EQ(result.data(), input->data()) << language << " " << *input;
      EXPECT_EQ(result.size(), input->size()) << language << " " << *input;
    }
  }
  // A named string is needed because a temporary does not compile. Its data() is not null even
  // when empty, so the comparison shows that the view itself came back.
  const std::string empty;
  EXPECT_EQ(translate("de", empty).data(), empty.data());
}

TEST(Translate, UpperCaseEnIsLookedUpNotTakenAsEnglish) {
  const std::string_view result = translate("EN", "Begin");
  EXPECT_EQ(result, "Begin");
  // Getting the key back would look the same after the English shortcut, so the build count is
  // checked as well. It is 1 whether this test builds the table or an earlier one already did.
  EXPECT_EQ(table_builds(TextTable::Interface), 1U);
}

TEST(Translate, GivesTheStoredTranslationOfEveryKeyPresent) {
  const InterfaceTable& table = ui_texts();
  for (const data::InterfaceLanguage& language : data::interface_languages()) {
    for (std::size_t position = 0; position < language.texts.size(); ++position) {
      // Keys and texts are parallel, so one position serves both.
      const std::string_view key = data::interface_keys()[position];
      const std::string_view stored = language.texts[position];
      const std::string_view result = translate(language.tag, key);
      // Comparing addresses shows that the result views the stored data itself. A null entry must
      // lead back to the key that was passed in.
      EXPECT_EQ(result.data(), stored.data() != nullptr ? stored.data() : key.data())
          << language.tag << ": " << key;
    }
  }
  EXPECT_EQ(table.languages.size(), data::interface_languages().size());
}

// A colony table of a few letters: English, a German letter, and French showing English.
constexpr std::string_view k_english_intro = "Welcome";
constexpr std::string_view k_english_vault = "The vault";
// German has no "vault" record, which leaves a gap for the fallback to fill. The French records
// reuse the named English constants because two equal literals written separately need not share
// an address, and the test compares addresses.
constexpr std::array k_colony_fixture{data::DocumentRecord{"en", "primer-intro", k_english_intro},
                                      data::DocumentRecord{"en", "vault", k_english_vault},
                                      data::DocumentRecord{"de", "primer-intro", "Willkommen"},
                                      data::DocumentRecord{"fr", "primer-intro", k_english_intro},
                                      data::DocumentRecord{"fr", "vault", k_english_vault}};

// A lookup in the fixture table and the text it falls to.
struct DocumentCase {
  std::string_view tag;
  ColonyId id;
  std::string_view expected;
};

void PrintTo(const DocumentCase& c, std::ostream* out) {
  *out << '"' << c.tag << "\" " << id_text(c.id);
}

class FixtureDocuments : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(FixtureDocuments, FallBackToEnglish) {
  const auto table = build_document_table<ColonyId>(k_colony_fixture);
  const DocumentCase& c = GetParam();
  const std::string_view found = find_document(table, c.tag, c.id);
  EXPECT_EQ(found, c.expected);
  // Equal content would not reveal a copy, so the cases that end at the English intro also compare
  // addresses. "Willkommen" and the vault text are compared by content only.
  if (c.expected == k_english_intro) {
    EXPECT_EQ(found.data(), k_english_intro.data()) << "English texts are shared, not copied";
  }
}

// The cases reach English in different ways: German lacks the vault, French lists the English text
// as its own, and "zh-CN", the blank tags and the upper-case "DE" and "EN" match no tag in the
// fixture.
INSTANTIATE_TEST_SUITE_P(
    Cases, FixtureDocuments,
    ::testing::Values(DocumentCase{"de", ColonyId::PrimerIntro, "Willkommen"},
                      DocumentCase{"de", ColonyId::Vault, k_english_vault},
                      DocumentCase{"fr", ColonyId::PrimerIntro, k_english_intro},
                      DocumentCase{"en", ColonyId::PrimerIntro, k_english_intro},
                      DocumentCase{"zh-CN", ColonyId::PrimerIntro, k_english_intro},
                      DocumentCase{"", ColonyId::PrimerIntro, k_english_intro},
                      DocumentCase{"  ", ColonyId::Vault, k_english_vault},
                      DocumentCase{"DE", ColonyId::PrimerIntro, k_english_intro},
                      DocumentCase{"EN", ColonyId::PrimerIntro, k_english_intro}));

// Runs `body` and returns the message of the broken invariant it raises.
template <class Body>
std::string fatal_message(Body&& body) {
  // Only FatalError is turned into a message; another exception leaves the helper and fails the
  // test. If nothing is thrown, the placeholder text returned at the end matches none of the
  // expected messages.
  try {
    body();
  } catch (const platform::FatalError& error) {
    return error.failure().message;
  }
  return "(no failure)";
}

TEST(FindDocument, AnIdMissingInEnglishIsABrokenInvariant) {
  const auto table = build_document_table<ColonyId>(k_colony_fixture);
  // No fixture language has a record for Power. The German lookup therefore misses, falls back to
  // English and misses there too, which ends in the same failure as asking for English directly.
  EXPECT_EQ(fatal_message([&] { (void)find_document(table, "de", ColonyId::Power); }),
            "no entry found for key");
  EXPECT_EQ(fatal_message([&] { (void)find_document(table, "en", ColonyId::Power); }),
            "no entry found for key");
}

TEST(BuildDocumentTable, AnIdTextThatDoesNotParseIsABrokenInvariant) {
  // Id texts are matched with their case: "vault" is accepted in the fixture above, while "Vault"
  // is rejected when the table is built, before any lookup.
  const std::array records{data::DocumentRecord{"en", "Vault", "text"}};
  EXPECT_EQ(fatal_message([&] { (void)build_document_table<ColonyId>(records); }),
            "Unknown colony id: Vault");
}

TEST(BuildDocumentTable, CompanyTextsOfATagWithATranslationOfItsOwn) {
  // Brazilian Portuguese has mails of its own but shows the English primer.
  const std::array company{data::DocumentRecord{"en", "c-ack", "Acknowledge"},
                           data::DocumentRecord{"pt-BR", "c-ack", "Confirmar"}};
  const std::array primer{data::DocumentRecord{"en", "loops", "# Loops"},
                          data::DocumentRecord{"pt-BR", "loops", "# Loops"}};
  // The temporary table lives until the whole comparison is done, and the view it yields points to
  // the literal in the record.
  EXPECT_EQ(find_document(build_document_table<CompanyId>(company), "pt-BR", CompanyId::Ack),
            "Confirmar");
  EXPECT_EQ(find_document(build_document_table<PrimerId>(primer), "pt-BR", PrimerId::Loops),
            "# Loops");
}

// The game's document tables answer every language tag for every id.
template <class Id>
void expect_every_tag_answers(std::string_view (*lookup)(std::string_view, Id), std::size_t count,
                              const DocumentTableOf<Id>& table) {
  for (std::string_view tag :
       {"de"sv, "en"sv, "fr"sv, "pt-BR"sv, "ru"sv, "nl"sv, "zh-CN"sv, ""sv, "  "sv, "EN"sv}) {
    for (std::size_t value = 0; value < count; ++value) {
      // The cast relies on the ids being numbered from 0 to count - 1 without gaps. The same
      // number indexes the texts of a language.
      const auto id = static_cast<Id>(value);
      const std::string_view text = lookup(tag, id);
      // Checked separately because the address comparison below would also hold for an empty text.
      EXPECT_FALSE(text.empty()) << tag << " " << id_text(id);
      const auto language = table.languages.find(tag);
      // The test for the end of the map comes first, so a tag without an entry, such as "nl" in
      // the function docs, is never dereferenced and English is expected. A listed tag with a null
      // slot also expects English, for that id alone.
      const bool own =
          language != table.languages.end() && language->second[value].data() != nullptr;
      EXPECT_EQ(text.data(), own ? language->second[value].data() : lookup("en", id).data())
          << tag << " " << id_text(id);
    }
  }
}

TEST(DocumentLookups, EveryTagAnswersEveryIdFromItsOwnTextOrEnglish) {
  expect_every_tag_answers<FunctionDocId>(function_doc, k_function_doc_id_count, function_docs());
  expect_every_tag_answers<ColonyId>(colony_text, k_colony_id_count, colony_texts());
  expect_every_tag_answers<PrimerId>(primer_text, k_primer_id_count, primer_texts());
  expect_every_tag_answers<CompanyId>(company_text, k_company_id_count, company_texts());
}

// French (and Brazilian Portuguese for all but the company texts) show the English documents
// from the English storage.
template <class Id>
void expect_shared_with_english(std::string_view tag,
                                std::string_view (*lookup)(std::string_view, Id), std::size_t count,
                                const DocumentTableOf<Id>& table) {
  // Without this check an unlisted tag would pass as well, since it falls back to the same English
  // storage. A failure leaves only this helper, and the calls after it in the test still run.
  ASSERT_TRUE(table.languages.contains(tag)) << tag;
  for (std::size_t value = 0; value < count; ++value) {
    const auto id = static_cast<Id>(value);
    EXPECT_EQ(lookup(tag, id).data(), lookup("en", id).data()) << tag << " " << id_text(id);
  }
}

TEST(DocumentLookups, FrenchAndBrazilianShareTheEnglishStorage) {
  expect_shared_with_english<FunctionDocId>("fr", function_doc, k_function_doc_id_count,
                                            function_docs());
  expect_shared_with_english<ColonyId>("fr", colony_text, k_colony_id_count, colony_texts());
  expect_shared_with_english<PrimerId>("fr", primer_text, k_primer_id_count, primer_texts());
  expect_shared_with_english<CompanyId>("fr", company_text, k_company_id_count, company_texts());
  expect_shared_with_english<FunctionDocId>("pt-BR", function_doc, k_function_doc_id_count,
                                            function_docs());
  expect_shared_with_english<ColonyId>("pt-BR", colony_text, k_colony_id_count, colony_texts());
  expect_shared_with_english<PrimerId>("pt-BR", primer_text, k_primer_id_count, primer_texts());
}

// Every id has an English text, the fallback of every other tag.
template <class Table>
bool english_is_complete(const Table& table) {
  const auto english = table.languages.find("en");
  if (english == table.languages.end()) return false;
  for (const std::string_view text : english->second) {
    // A null slot is an id that got no English record. Looking it up would break the invariant
    // tested in FindDocument, whatever the tag, unless the language had its own text.
    if (text.data() == nullptr) return false;
  }
  return true;
}

TEST(DocumentLookups, EnglishIsCompleteAndOnlyListedTagsHaveTexts) {
  EXPECT_TRUE(english_is_complete(function_docs()));
  EXPECT_TRUE(english_is_complete(colony_texts()));
  EXPECT_TRUE(english_is_complete(primer_texts()));
  EXPECT_TRUE(english_is_complete(company_texts()));
  // "nl" and the blank tag still get answers from the lookups, but through the fallback: asking
  // for them must not need an entry in the table.
  EXPECT_FALSE(function_docs().languages.contains("nl"));
  EXPECT_FALSE(function_docs().languages.contains(""));
}

TEST(DocumentLookups, TheCurrentLanguageSelectsTheDocuments) {
  // The current language is state that outlives a single call, so the test sets a known value
  // before the first lookup.
  set_language("");
  const auto current_letter = [] {
    return with_current_language(
        [](std::string_view language) { return colony_text(language, ColonyId::Vault); });
  };
  EXPECT_EQ(current_letter().data(), colony_text("en", ColonyId::Vault).data());
  set_language("de");
  EXPECT_EQ(current_letter().data(), colony_text("de", ColonyId::Vault).data());
  // Set after "de" so that a blank tag has to replace a chosen language, not merely serve as a
  // starting value.
  set_language("   ");
  EXPECT_EQ(current_letter().data(), colony_text("en", ColonyId::Vault).data());
  // Leaves the language blank again, so that a later test in the same process does not inherit a
  // setting from this one.
  set_language("");
}

}  // namespace
}  // namespace tessarine::translation
