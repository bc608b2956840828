// The frame drawn around a code block of a page (the reference's, a notice's): the one rule the
// pages draw it by and the hints keep off it by. Pure values; any thread.
#pragma once

#include "tessarine_compute/markup/markup.hpp"
#include "tessarine_compute_common/rect.hpp"

namespace tessarine::views {

// The frame of a code block in window pixels: the border (outer) and the background (inner).
struct CodeBlockFrame {
  compute::common::PixelRect border{};
  compute::common::PixelRect background{};
};

// The frame around a block whose first line starts at (x, y) before scrolling, with the
// block's horizontal and vertical pads, text width (without pads) and height (with pads): the
// background spans the pads around the text, the border `border_factor` × pad_x further (at
// least one pixel).
[[nodiscard]] CodeBlockFrame code_block_frame(float x, float y, float pad_x, float pad_y,
                                              float text_width, float height, float scroll,
                                              float border_factor);

// The width of a code block's text: its lines' wrapping width, which the layout made the
// block's text width; 0 when no line has one.
[[nodiscard]] float code_text_width(const compute::markup::MarkupElement::Parts::CodeBlock& block);

}  // namespace tessarine::views
