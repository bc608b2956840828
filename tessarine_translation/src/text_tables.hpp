// The text tables behind the lookups: the interface-text table and the four document tables,
// each built from the compiled-in records once, on its first use, and never changed or freed.
// Builders run on whichever thread first needs a table; lookups run on any thread without a lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "tessarine_translation/document_ids.hpp"
#include "text_data.hpp"

namespace tessarine::translation {

// The interface texts: which position each English source text has, and per language tag the
// translations in that order (a text with null data() has none).
struct InterfaceTable {
  std::unordered_map<std::string_view, std::size_t> key_positions;
  std::unordered_map<std::string_view, std::span<const std::string_view>> languages;
};

// Builds an interface table that views `keys` and `languages`; copies no text.
[[nodiscard]] InterfaceTable build_interface_table(
    std::span<const std::string_view> keys, std::span<const data::InterfaceLanguage> languages);

// The translation of `text` under `tag` (both matched byte for byte); null data() when the table
// lacks the tag, the text or its translation.
[[nodiscard]] std::string_view find_translation(const InterfaceTable& table, std::string_view tag,
                                                std::string_view text) noexcept;

// The documents of one kind by language tag, each language's texts indexed by id value (the id
// is its own perfect hash); a text with null data() is missing in that language.
template <std::size_t Count>
struct DocumentTable {
  std::unordered_map<std::string_view, std::array<std::string_view, Count>> languages;
};

template <class Id>
struct IdCount;
template <>
struct IdCount<ColonyId> : std::integral_constant<std::size_t, k_colony_id_count> {};
template <>
struct IdCount<PrimerId> : std::integral_constant<std::size_t, k_primer_id_count> {};
template <>
struct IdCount<CompanyId> : std::integral_constant<std::size_t, k_company_id_count> {};
template <>
struct IdCount<FunctionDocId> : std::integral_constant<std::size_t, k_function_doc_id_count> {};

// The document table of one id enumeration.
template <class Id>
using DocumentTableOf = DocumentTable<IdCount<Id>::value>;

// Builds a document table from `records`, parsing each record's id text with the id's parser;
// an id text that does not parse is a broken invariant of the compiled-in content.
template <class Id>
[[nodiscard]] DocumentTableOf<Id> build_document_table(
    std::span<const data::DocumentRecord> records);

// The document `id` under `tag`, else under "en"; an id missing under "en" too is a broken
// invariant ("no entry found for key").
template <class Id>
[[nodiscard]] std::string_view find_document(const DocumentTableOf<Id>& table, std::string_view tag,
                                             Id id);

// The tables of the game, each built on its first use.
[[nodiscard]] const InterfaceTable& ui_texts();
[[nodiscard]] const DocumentTableOf<FunctionDocId>& function_docs();
[[nodiscard]] const DocumentTableOf<ColonyId>& colony_texts();
[[nodiscard]] const DocumentTableOf<PrimerId>& primer_texts();
[[nodiscard]] const DocumentTableOf<CompanyId>& company_texts();

// Which table a build counter counts.
enum class TextTable : std::uint8_t { Interface, FunctionDocs, Colony, Primer, Company };

// How often a table of the game has been built in this process: 0 until its first use, then 1.
// Lets tests see which lookups reach a table and that concurrent first uses build it once.
[[nodiscard]] unsigned table_builds(TextTable table) noexcept;

}  // namespace tessarine::translation
