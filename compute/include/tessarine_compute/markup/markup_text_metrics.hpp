// The template a laid-out markup text block rebuilds its section with from its published sizes
// and place (the metrics a code entry's function summary keeps). Plain values; any thread.
#pragma once

#include <vector>

#include "tessarine_compute/codeinput/code_entry_view.hpp"
#include "tessarine_compute/markup/markup_text.hpp"

namespace tessarine::compute::markup {

using codeinput::MarkupTextMetrics;
using codeinput::NameButton;

// The template a block with `metrics` lays `pieces` out with: body and headings in the body font
// (the Chinese one with `cjk`), code spans in the code font, white, at depth 0, wrapped at the
// block's width less its padding on both sides.
[[nodiscard]] SectionTemplate markup_text_template(std::vector<TextPiece> pieces,
                                                   const MarkupTextMetrics& metrics);

}  // namespace tessarine::compute::markup
