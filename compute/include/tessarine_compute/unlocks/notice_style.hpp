// The text measures an unlock notice is laid out with. The information panel's style record
// holds them as its own first part, so the panel hands its record to the notice as it is.
// Plain values; any thread.
#pragma once

namespace tessarine::compute::unlocks {

// The panel's style values a notice reads, each already multiplied by the UI scale: fractions
// of the shorter window side unless noted.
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

  friend bool operator==(const NoticeStyle&, const NoticeStyle&) = default;
};

}  // namespace tessarine::compute::unlocks
