// The game's current language and the lookups that turn an English interface text, or the id
// of a document, into text for a language, with English as the fallback. The compute thread
// writes the language; any thread reads it, one shared lock acquisition per lookup.
#pragma once

#include <concepts>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "tessarine_translation/document_ids.hpp"

namespace tessarine::translation {

namespace detail {
// The lock around the current language; readers go through `with_current_language`.
std::shared_mutex& current_language_mutex();
// The current language's text; only valid while `current_language_mutex` is held.
const std::string& current_language_text();
}  // namespace detail

// Replaces the current language (a tag such as "de" or "pt-BR"; any text, the empty one
// meaning English). The copy is made before the lock is taken so writers hold it briefly.
void set_language(std::string_view tag);

// Calls `lookup` with the current language while holding the shared lock, so a lookup never
// sees a language being replaced; the result must not refer to the language text.
template <class Lookup>
decltype(auto) with_current_language(Lookup&& lookup) {
  std::shared_lock lock(detail::current_language_mutex());
  return lookup(std::string_view(detail::current_language_text()));
}

// The interface text for `language` given its English source text: the translation, or
// `text` itself (the very same view) when the language is "en" or blank, the text is blank, or
// there is no translation. Allocates nothing; never fails. The result may be `text`, so `text`
// must outlive it.
[[nodiscard]] std::string_view translate(std::string_view language, std::string_view text) noexcept;

// A temporary std::string would leave the result of a missed lookup dangling.
template <class Text>
requires std::same_as<std::remove_cvref_t<Text>, std::string> &&
    (!std::is_lvalue_reference_v<Text>)std::string_view
    translate(std::string_view language, Text&& text) = delete;

// Every English interface text, the keys `translate` takes, in table order.
[[nodiscard]] std::span<const std::string_view> interface_texts() noexcept;

// The function documentation page or summary `id` in `language`, else in English; the text as
// stored, placeholders unexpanded.
[[nodiscard]] std::string_view function_doc(std::string_view language, FunctionDocId id);

// The colony letter `id` in `language`, else in English.
[[nodiscard]] std::string_view colony_text(std::string_view language, ColonyId id);

// The primer page `id` in `language`, else in English.
[[nodiscard]] std::string_view primer_text(std::string_view language, PrimerId id);

// The company text `id` in `language`, else in English.
[[nodiscard]] std::string_view company_text(std::string_view language, CompanyId id);

}  // namespace tessarine::translation
