// The unlock notice's layout for one frame: the mask, the scanning line and its shadow, or the
// frame coloured by the notice's kind, the revealed items with their covers and fades, the
// heading or the decoding line, the acknowledge mark, and for a body taller than its view the
// clips that keep it between the heading and the button with the thumb that shows its scroll;
// with the fade and frame numbers the reference pages share. Pure values from the panel's numbers
// and the style, text measured with the compute side's measurer, so every rule is checked without a
// GPU. Any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/markup/markup.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/reference/unlock_panel.hpp"
#include "tessarine_compute/style/style.hpp"
#include "tessarine_compute/style/style_color.hpp"
#include "tessarine_compute/unlocks/notice_style.hpp"
#include "tessarine_compute_common/button.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_compute_font/text_measurer.hpp"
#include "tessarine_compute_font/text_section.hpp"

namespace tessarine::views::screens {

namespace font = compute::font;

// Font slots of the panel's text brush: the reference fonts (the heading face second, the
// Chinese, Japanese and Korean face fourth), then the scanning and code obliques and the icons.
inline constexpr font::FontId k_notice_heading_font = compute::unlocks::k_notice_heading_font;
inline constexpr font::FontId k_notice_cjk_font = compute::unlocks::k_notice_heading_chinese_font;
inline constexpr font::FontId k_notice_scanning_font = 4;
inline constexpr font::FontId k_notice_icon_font = 6;

// A style colour as the panel's text and marks take it: the noise factor is dropped.
[[nodiscard]] font::Rgba panel_rgba(const compute::style::StyleColor& c);

// `colour` with its alpha multiplied by `fade`; the noise factor is kept.
[[nodiscard]] compute::style::StyleColor faded_colour(const compute::style::StyleColor& colour,
                                                      float fade);

// A page rectangle in pixels, moved up by `scroll`, in device units of a w × h window.
[[nodiscard]] compute::common::GlRect page_device_rect(const compute::markup::WholePixelRect& rect,
                                                       float scroll, float w, float h);

// The notice frame in device units around content of half width `half_width` that begins at
// pixel `content_top`, for a heading area `heading_area` pixels tall, pads and border in
// pixels, and a button whose bottom lies at device y `button_bottom`.
struct NoticeFrame {
  compute::common::GlRect border{};
  compute::common::GlRect background{};
  compute::common::GlRect separator{};
  float panel_top_px = 0.0F;

  friend bool operator==(const NoticeFrame&, const NoticeFrame&) = default;
};
[[nodiscard]] NoticeFrame notice_frame(float half_width, float content_top, float heading_area,
                                       float pad, float border, float button_bottom, float w,
                                       float h);

// The colour of one revealed run after the scan, whose fade is `fade`: quoted text takes the
// panel's quote colour and the coded rest of a cut run the coded colour (both already faded);
// other runs keep their own colour, faded.
[[nodiscard]] font::Rgba revealed_run_colour(const compute::reference::RevealedRun& run, float fade,
                                             const font::Rgba& quote, const font::Rgba& coded);

// What the notice is laid out from: the window, the panel's numbers and its texts, the latter
// already translated.
struct NoticeInputs {
  std::array<float, 2> window{1.0F, 1.0F};  // pixels
  float ui_scale = 1.0F;
  double now = 0.0;
  compute::reference::ReferenceStyle panel_style;
  bool cjk = false;  // the texts are Chinese, Japanese or Korean: their own face and scale
  double scan_start = 0.0;
  bool skip_scan = false;
  double dismissed_at = 0.0;            // when the reveal was hurried (not a number: never)
  std::int32_t notice_top = 0;          // pixels: where the notice's content begins
  std::int32_t notice_view_height = 0;  // pixels of the content that show at once
  std::int32_t notice_scroll = 0;
  std::int32_t notice_max_scroll = 0;  // above 0 while the content is taller than its view
  compute::common::GlRect button;      // the acknowledge button, device units
  bool button_hovered = false;
  compute::reference::NoticeBackground background = compute::reference::NoticeBackground::Message;
  std::string_view scanning_text;  // shown while scanning, its dots appearing
  std::string_view heading_text;
  std::string_view decoding_text;  // shown in the heading's place while the reveal begins
  compute::reference::SharedElements notice;
  compute::reference::SharedElements garbled;  // the notice's coded twin
};

// One line of the notice's text in window pixels, middled vertically on its position.
struct NoticeLine {
  std::string text;
  font::FontId font = 0;
  float size = 0.0F;
  font::Rgba colour{};
  font::Point position;
  font::HorizontalAlign horizontal = font::HorizontalAlign::Left;

  friend bool operator==(const NoticeLine&, const NoticeLine&) = default;
};

// The scanning line with the shadow behind it.
struct NoticeScan {
  NoticeLine shadow;
  NoticeLine line;
};

// A picture over a item: its rectangle in device units, its alpha and how noisy it still is.
struct NoticeImage {
  compute::common::GlRect rect{};
  float alpha = 1.0F;
  float noise = 0.0F;

  friend bool operator==(const NoticeImage&, const NoticeImage&) = default;
};

// One revealed item of the notice, in drawing order.
struct NoticeItem {
  enum class Kind : std::uint8_t { Text, CodeBlock, Demo, Picture };
  Kind kind = Kind::Text;
  std::size_t element = 0;  // its position in the notice
  std::size_t reveal = 0;   // its entry in the layout's reveal
  // Code blocks still coded: the scrambled cover; demos fading in: the copy of the scene laid
  // over the window; pictures: the picture. None for text, finished code and settled demos.
  std::optional<NoticeImage> image;
};

// Where everything of the notice goes this frame.
struct NoticeLayout {
  compute::style::StyleColor mask;  // over the whole window
  // While scanning, the scanning line; nothing but the mask and it is drawn then.
  std::optional<NoticeScan> scan;
  float fade = 0.0F;    // of everything drawn after the scan
  float scroll = 0.0F;  // pixels the notice is moved up by
  NoticeFrame frame;
  compute::style::StyleColor border;      // the frame's border and separator
  compute::style::StyleColor background;  // by the notice's kind
  font::Rgba quote{};
  font::Rgba coded{};
  compute::reference::NoticeReveal reveal;
  std::vector<NoticeItem> items;      // text, code and demos in the notice's order, then pictures
  std::optional<NoticeLine> heading;  // none when the heading has no extent
  NoticeLine check;                   // the acknowledge mark, centred on its button
  // While the body scrolls: the parts of the frame above and below the body's view, which the
  // body must not be drawn over (the heading and the mark are drawn before them), and the thumb
  // in the frame's right pad. Empty and none while it all shows.
  std::vector<compute::common::GlRect> clips;
  std::optional<compute::common::GlRect> thumb;
  compute::reference::UnlockPanelOutcome outcome;
};

// The notice's layout at `in.now`, its texts measured with `measurer` over the panel's fonts.
[[nodiscard]] NoticeLayout notice_layout(const NoticeInputs& in, const compute::style::Style& style,
                                         font::TextMeasurer& measurer);

}  // namespace tessarine::views::screens
