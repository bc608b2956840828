// Documents in the current language made ready for markup layout: function documentation and
// colony letters with their "$tu{" and "$render{" placeholders expanded (each expanded text
// cached per language and id for the life of the process), company mails as document sections,
// and the lookups the reference reads its letters and primer pages through. Any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "tessarine_compute/markup/markup.hpp"
#include "tessarine_compute/world/level_unlock.hpp"
#include "tessarine_translation/document_ids.hpp"

namespace tessarine::compute::markup {

// A placeholder and the text that replaces it.
using Replacement = std::pair<std::string_view, std::string_view>;

// The demo blocks of the function documentation pages, in expansion order.
[[nodiscard]] std::span<const Replacement> doc_render_blocks();

// The run times of the function documentation pages, in expansion order.
[[nodiscard]] std::span<const Replacement> doc_time_units();

// The demo blocks and the image line of the colony letters, in expansion order.
[[nodiscard]] std::span<const Replacement> colony_render_blocks();

// `text` with the placeholders of each table expanded, tables and entries in order; a
// replacement is open to later entries. Every occurrence is expanded. Nothing when no
// placeholder occurs.
[[nodiscard]] std::optional<std::string> expanded_placeholders(
    std::string_view text, std::span<const std::span<const Replacement>> tables);

// As expanded_placeholders, for texts expanded once each: returns `text` itself when nothing was
// replaced, else a text that lives until the process ends.
[[nodiscard]] std::string_view expand_placeholders(
    std::string_view text, std::span<const std::span<const Replacement>> tables);

// The function documentation page or summary in the current language, expanded.
[[nodiscard]] std::string_view function_doc_markup(translation::FunctionDocId id);

// The colony letter in the current language, expanded.
[[nodiscard]] std::string_view colony_markup(translation::ColonyId id);

// The company text in the current language, with no gap above it.
[[nodiscard]] DocSection company_section(translation::CompanyId id);

// The reference's document lookups over the current language.
[[nodiscard]] world::UnlockTexts current_unlock_texts();

}  // namespace tessarine::compute::markup
