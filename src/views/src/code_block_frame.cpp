// The frame around a page's code block.
#include "views/code_block_frame.hpp"

#include <algorithm>
#include <cmath>

namespace tessarine::views {

// Returns the border's outer rectangle first, then the padded block inside it, both moved up by
// the scroll.
CodeBlockFrame code_block_frame(float x, float y, float pad_x, float pad_y, float text_width,
                                float height, float scroll, float border_factor) {
  // A factor of 0.1 with padding 4 gives 0.4, which rounds to 0 and is raised to 1.
  const float m = std::max(std::round(border_factor * pad_x), 1.0F);
  const float left = x - pad_x;
  const float top = y - pad_y - scroll;
  const float right = x + text_width + pad_x;
  const float bottom = top + height;
  return {{left - m, top - m, right + m, bottom + m}, {left, top, right, bottom}};
}

// Takes the first finite line width, not the widest, or 0 when there is none.
float code_text_width(const compute::markup::MarkupElement::Parts::CodeBlock& block) {
  for (const auto& line : block.lines) {
    if (std::isfinite(line.bounds.width)) return line.bounds.width;
  }
  return 0.0F;
}

}  // namespace tessarine::views
