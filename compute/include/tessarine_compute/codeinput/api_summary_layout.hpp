// An editor's function summary laid out through a markup text block: the block takes the
// summary's items and hands back its bottom row, sizes, place and the presses on its names; a
// published summary rebuilds the section drawing shows. Compute thread, except
// `api_summary_section`, which any thread may call on a published copy.
#pragma once

#include <cstdint>

#include "tessarine_compute/codeinput/code_entry_view.hpp"
#include "tessarine_compute/markup/markup_text_block.hpp"
#include "tessarine_compute_font/text_section.hpp"

namespace tessarine::compute::style {
class YamlValue;
}  // namespace tessarine::compute::style

namespace tessarine::compute::codeinput {

// Gives a block the text of an editor's function summary and lays it out.
void fill_markup_text(markup::MarkupText& block, const ApiSummary& summary,
                      std::uint32_t window_width, std::uint32_t window_height);

// Hands the block's result to the summary: its bottom row, sizes, place and names, and a click on
// every item whose name was released (the release records are taken).
void update_api_summary(markup::MarkupText& block, ApiSummary& summary);

// The style values of an editor's function summary in the style document: the section
// `code_input` -> `api_summary` and the Chinese scale of `style`; a missing key or one that holds
// no number keeps the default.
[[nodiscard]] markup::MarkupTextStyleValues summary_style_values(const style::YamlValue& document);

// The section of a published summary, rebuilt as its last layout built it; borrows the
// summary's texts.
[[nodiscard]] font::TextSection api_summary_section(const ApiSummary& summary);

}  // namespace tessarine::compute::codeinput
