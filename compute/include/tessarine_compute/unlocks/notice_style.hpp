// The text measures an unlock notice is laid out with, and the frame the panel draws around it.
// The information panel's style record holds them as its own first part, so the panel hands its
// record to the notice as it is; the drawing reads the frame's measures from the same record, so
// the layout keeps in the window exactly the frame that is drawn. Plain values; any thread.
#pragma once

#include <optional>

#include "tessarine_compute_font/text_section.hpp"

namespace tessarine::compute::unlocks {

// The panel's style values a notice reads, each already multiplied by the UI scale where the
// style says so: fractions of the shorter window side unless noted.
struct NoticeStyle {
  float max_width = 1.0F;         // text width fraction of a wide window
  float max_width_narrow = 1.0F;  // text width fraction of a tall or square window
  float body_size = 0.01F;
  float head_size = 0.01F;
  float code_size = 0.01F;
  float code_block_size = 0.01F;
  float section_gap = 1.0F;   // a fraction of the body size
  float cjk_scale = 1.0F;     // the Chinese languages' factor on body and heading sizes
  float button_size = 0.05F;  // the panel buttons' size
  float button_vpad = 0.0F;   // the room below the buttons, a fraction of their size
  // The frame: the size of the panel's heading (a fraction of the shorter side), and its pad and
  // border (fractions of the panel's width, not scaled: the width already is). None by default.
  float unlock_head_size = 0.0F;
  float unlock_pad = 0.0F;
  float unlock_border_thickness = 0.0F;
  // The thickness the demo scenes' camera keeps room for, a share of a tile's height (not
  // scaled): the layout places the scenes' floor as the drawing does.
  float demo_tile_thickness = 0.0F;

  friend bool operator==(const NoticeStyle&, const NoticeStyle&) = default;
};

// The heading's font in the reference font list, and the Chinese face that replaces it.
inline constexpr font::FontId k_notice_heading_font = 1;
inline constexpr font::FontId k_notice_heading_chinese_font = 3;

// The frame's measures in a window.
struct NoticeFrameMeasures {
  float half_width = 0.0F;  // of the content, in device units: the window's width fraction
  float pad = 0.0F;         // pixels between the frame and what it holds, rounded
  float border = 0.0F;      // pixels, rounded
  font::FontId head_font = k_notice_heading_font;
  float head_size = 0.0F;  // pixels

  friend bool operator==(const NoticeFrameMeasures&, const NoticeFrameMeasures&) = default;
};

// The frame's measures in a window of `width` x `height` pixels.
[[nodiscard]] NoticeFrameMeasures notice_frame_measures(const NoticeStyle& style, bool chinese,
                                                        float width, float height);

// How far above the notice's content the frame reaches, in pixels: the heading's area (its line
// `heading_height` pixels tall with a pad above and below; none without a heading), the pad
// above it and the border.
[[nodiscard]] float notice_head_room(const NoticeFrameMeasures& measures,
                                     std::optional<float> heading_height);

}  // namespace tessarine::compute::unlocks
