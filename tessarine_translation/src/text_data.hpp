// The compiled-in texts, as the build step writes them from the files under
// tessarine_translation/texts: the interface texts by language and the four kinds of document
// by language and id. Constant data; any thread.
#pragma once

#include <span>
#include <string_view>

namespace tessarine::translation::data {

// The translated interface texts of one language, in the order of `interface_keys`; a text whose
// data() is null has no translation in that language.
struct InterfaceLanguage {
  std::string_view tag;
  std::span<const std::string_view> texts;
};

// One document of one language: the language tag, the document's id text and the document.
// Tags that show the English documents point at the English texts themselves.
struct DocumentRecord {
  std::string_view tag;
  std::string_view id;
  std::string_view text;
};

// The English source texts of the interface, in table order; they are the lookup keys.
[[nodiscard]] std::span<const std::string_view> interface_keys() noexcept;

// Every language with an interface-text file other than English.
[[nodiscard]] std::span<const InterfaceLanguage> interface_languages() noexcept;

// The function documentation pages and summaries of every language.
[[nodiscard]] std::span<const DocumentRecord> function_doc_records() noexcept;

// The colony letters of every language.
[[nodiscard]] std::span<const DocumentRecord> colony_records() noexcept;

// The primer pages of every language.
[[nodiscard]] std::span<const DocumentRecord> primer_records() noexcept;

// The company texts of every language.
[[nodiscard]] std::span<const DocumentRecord> company_records() noexcept;

}  // namespace tessarine::translation::data
