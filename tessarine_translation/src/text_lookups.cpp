// The text lookups and the tables they read. Any thread: each table is built once, by the first
// thread that needs it (others wait for it), and only read afterwards, without a lock.
#include <atomic>
#include <string_view>

#include "platform/fatal.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"
#include "tessarine_translation/language.hpp"
#include "text_tables.hpp"

namespace tessarine::translation {

namespace {

// Interface texts and documents take different paths on a miss. `translate` goes through
// `find_translation` and hands back its own argument, while the document lookups go through
// `find_document`, which retries under this tag and ends in `platform::fatal` if that misses too.
// In both tables a null data() marks a missing text, so an empty text with non-null data() counts
// as present. The tables hold views of the compiled-in data and copy no text.
constexpr std::string_view k_english = "en";

// Whether `text` holds only Unicode white space; stops at the first other character, so a long
// label costs a glance at its first byte.
bool is_blank(std::string_view text) noexcept {
  // An empty view has cursor equal to end at once and so counts as blank. The loop relies on the
  // decoder moving `cursor` forward past each character.
  const char* cursor = text.data();
  const char* const end = cursor + text.size();
  while (cursor != end) {
    if (!platform::is_white_space(platform::decode_utf8_next(cursor, end))) {
      return false;
    }
  }
  return true;
}

// ORDER: TextTable.
std::atomic<unsigned> g_table_builds[5];

void count_build(TextTable table) noexcept {
  // Relaxed order is enough because the counter publishes nothing; the initialization of the
  // static tables does that. The enum value is the index, so a new `TextTable` member needs a
  // larger array.
  g_table_builds[static_cast<std::size_t>(table)].fetch_add(1, std::memory_order_relaxed);
}

// The number of distinct language tags among `records`.
std::size_t count_tags(std::span<const data::DocumentRecord> records) {
  // Compares each record with those before it and counts a tag at its first appearance: tags en,
  // en, de give 2. The result only sizes the hash map.
  std::size_t count = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    bool seen = false;
    for (std::size_t j = 0; j < i && !seen; ++j) {
      seen = records[j].tag == records[i].tag;
    }
    count += seen ? 0 : 1;
  }
  return count;
}

// A table of the game, built once from its compiled-in records and never freed, so that
// lookups from threads that outlive static destruction stay safe.
template <class Id>
const DocumentTableOf<Id>& game_table(std::span<const data::DocumentRecord> (*records)() noexcept,
                                      TextTable counter) {
  // One static per instantiation, that is per id enumeration.
  static const auto* const table = [&] {
    // Runs inside the static's initializer, so once per `Id`. Later calls ignore both arguments,
    // so two tables must not share an id enumeration.
    count_build(counter);
    return new DocumentTableOf<Id>(build_document_table<Id>(records()));
  }();
  return *table;
}

}  // namespace

InterfaceTable build_interface_table(std::span<const std::string_view> keys,
                                     std::span<const data::InterfaceLanguage> languages) {
  InterfaceTable table;
  table.key_positions.reserve(keys.size());
  for (std::size_t position = 0; position < keys.size(); ++position) {
    // `emplace` keeps the first position if a key occurs twice.
    table.key_positions.emplace(keys[position], position);
  }
  table.languages.reserve(languages.size());
  for (const data::InterfaceLanguage& language : languages) {
    table.languages.emplace(language.tag, language.texts);
  }
  return table;
}

std::string_view find_translation(const InterfaceTable& table, std::string_view tag,
                                  std::string_view text) noexcept {
  const auto language = table.languages.find(tag);
  if (language == table.languages.end()) {
    return {};
  }
  const auto key = table.key_positions.find(text);
  // A language's list may be shorter than the key list: with 5 texts, a key at position 5 has no
  // translation.
  if (key == table.key_positions.end() || key->second >= language->second.size()) {
    return {};
  }
  // May itself be a view with null data(), which callers must treat as no translation.
  return language->second[key->second];
}

template <class Id>
DocumentTableOf<Id> build_document_table(std::span<const data::DocumentRecord> records) {
  DocumentTableOf<Id> table;
  table.languages.reserve(count_tags(records));
  for (const data::DocumentRecord& record : records) {
    const auto id = from_str<Id>(record.id);
    if (!id) {
      // The next statement dereferences `id`, so this call must not return.
      platform::fatal(id.error());
    }
    // The first record of a tag creates its array with every view null, so ids without a record
    // stay marked as missing. A repeated tag and id pair keeps the last text.
    table.languages[record.tag][static_cast<std::size_t>(*id)] = record.text;
  }
  return table;
}

template <class Id>
std::string_view find_document(const DocumentTableOf<Id>& table, std::string_view tag, Id id) {
  const auto index = static_cast<std::size_t>(id);
  if (const auto language = table.languages.find(tag); language != table.languages.end()) {
    // The index is not checked, so `id` must be a real enumerator.
    if (const std::string_view text = language->second[index]; text.data() != nullptr) {
      return text;
    }
  }
  if (const auto english = table.languages.find(k_english); english != table.languages.end()) {
    if (const std::string_view text = english->second[index]; text.data() != nullptr) {
      return text;
    }
  }
  platform::fatal("no entry found for key");
}

// The two templates are defined in this source file, so each id type must be instantiated here for
// other sources to link against them. A new id enumeration needs its own line below.
#define TESSARINE_DOCUMENT_TABLE(Id)                                                            \
  template DocumentTableOf<Id> build_document_table<Id>(std::span<const data::DocumentRecord>); \
  template std::string_view find_document<Id>(const DocumentTableOf<Id>&, std::string_view, Id);
TESSARINE_DOCUMENT_TABLE(ColonyId)
TESSARINE_DOCUMENT_TABLE(PrimerId)
TESSARINE_DOCUMENT_TABLE(CompanyId)
TESSARINE_DOCUMENT_TABLE(FunctionDocId)
#undef TESSARINE_DOCUMENT_TABLE

const InterfaceTable& ui_texts() {
  static const auto* const table = [] {
    count_build(TextTable::Interface);
    return new InterfaceTable(
        build_interface_table(data::interface_keys(), data::interface_languages()));
  }();
  return *table;
}

const DocumentTableOf<FunctionDocId>& function_docs() {
  return game_table<FunctionDocId>(data::function_doc_records, TextTable::FunctionDocs);
}

const DocumentTableOf<ColonyId>& colony_texts() {
  return game_table<ColonyId>(data::colony_records, TextTable::Colony);
}

const DocumentTableOf<PrimerId>& primer_texts() {
  return game_table<PrimerId>(data::primer_records, TextTable::Primer);
}

const DocumentTableOf<CompanyId>& company_texts() {
  return game_table<CompanyId>(data::company_records, TextTable::Company);
}

unsigned table_builds(TextTable table) noexcept {
  return g_table_builds[static_cast<std::size_t>(table)].load(std::memory_order_relaxed);
}

std::string_view translate(std::string_view language, std::string_view text) noexcept {
  // These tests come before `ui_texts()`, so English or blank input never builds the table. The
  // match with "en" is exact; "EN" goes on to the table and falls back only by missing there.
  if (language == k_english || is_blank(text) || is_blank(language)) {
    return text;
  }
  const std::string_view translation = find_translation(ui_texts(), language, text);
  return translation.data() != nullptr ? translation : text;
}

std::span<const std::string_view> interface_texts() noexcept {
  // Reads the compiled-in keys directly and builds no table.
  return data::interface_keys();
}

std::string_view function_doc(std::string_view language, FunctionDocId id) {
  return find_document(function_docs(), language, id);
}

std::string_view colony_text(std::string_view language, ColonyId id) {
  return find_document(colony_texts(), language, id);
}

std::string_view primer_text(std::string_view language, PrimerId id) {
  return find_document(primer_texts(), language, id);
}

std::string_view company_text(std::string_view language, CompanyId id) {
  return find_document(company_texts(), language, id);
}

}  // namespace tessarine::translation
