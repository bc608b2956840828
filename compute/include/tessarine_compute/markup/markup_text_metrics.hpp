// What a laid-out markup text block keeps besides its text: its sizes and place from the last
// layout and the clickable names found in it, enough for the render side to rebuild its section
// from a published copy. Plain values; any thread.
#pragma once

#include <string>

#include "tessarine_compute_common/button.hpp"
#include "tessarine_compute_font/text_section.hpp"

namespace tessarine::compute::markup {

// A clickable function name of a markup text block. The button's `clicked` holds the id given
// with a release not yet taken and `click_time` the time of the last release.
struct NameButton {
  std::string name;
  common::Button button;

  friend bool operator==(const NameButton&, const NameButton&) = default;
};

// The sizes (whole pixels) and the place of a block, as its last layout used them.
struct MarkupTextMetrics {
  float top = 0.0F;             // the pixel row where the block begins
  float width_fraction = 0.5F;  // the share of the window width the block may span
  float indent = 0.0F;          // pixels its lines start right of its padding
  font::Scale code_size{15.0F, 15.0F};
  font::Scale body_size{15.0F, 15.0F};
  font::Scale cjk_body_size{15.0F, 15.0F};
  float pad = 0.0F;
  float window_width = 0.0F;  // of the last layout
  bool cjk = false;           // body text in the Chinese font

  friend bool operator==(const MarkupTextMetrics&, const MarkupTextMetrics&) = default;
};

}  // namespace tessarine::compute::markup
