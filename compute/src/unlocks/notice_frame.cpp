// The measures of the frame around an unlock notice. Any thread.
#include <algorithm>
#include <cmath>
#include <optional>

#include "tessarine_compute/unlocks/notice_style.hpp"

namespace tessarine::compute::unlocks {

NoticeFrameMeasures notice_frame_measures(const NoticeStyle& style, bool chinese, float width,
                                          float height) {
  NoticeFrameMeasures measures;
  measures.half_width = width > height ? style.max_width : style.max_width_narrow;
  const float panel = measures.half_width * width;
  measures.pad = std::round(panel * style.unlock_pad);
  measures.border = std::round(panel * style.unlock_border_thickness);
  measures.head_size = std::round(std::min(width, height) * style.unlock_head_size);
  if (chinese) {
    measures.head_font = k_notice_heading_chinese_font;
    measures.head_size *= style.cjk_scale;
  }
  return measures;
}

float notice_head_room(const NoticeFrameMeasures& measures, std::optional<float> heading_height) {
  // The heading's area is rounded where the frame is drawn: its whole pixels bound it.
  const float heading = heading_height ? std::ceil(*heading_height) + 2.0F * measures.pad : 0.0F;
  return heading + measures.pad + measures.border;
}

}  // namespace tessarine::compute::unlocks
