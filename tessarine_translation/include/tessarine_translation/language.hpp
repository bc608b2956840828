// The game's current language and the lookups that turn an English interface text or a
// function documentation id into text for a language. The compute thread writes the language;
// any thread reads it, one shared lock acquisition per lookup.
#pragma once

#include <shared_mutex>
#include <string>
#include <string_view>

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

// The interface text for `language` given its English source text; the source text itself
// when there is no translation. Never fails.
[[nodiscard]] std::string_view translate(std::string_view language, std::string_view text);

// The function documentation `id` in `language`, falling back to English.
[[nodiscard]] std::string_view function_doc(std::string_view language, FunctionDocId id);

}  // namespace tessarine::translation
