// The notice of one unlock as the information panel shows it: its markup text, laid out once as
// it reads and once garbled with the same geometry, and placed so that the whole panel (the
// frame with its heading above the notice, the acknowledge button below) stands in the window:
// centred when it fits, else with the heading at the top, the button at the bottom and the
// notice's body scrolling between them. The result is one value the panel stores whole. Compute
// thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/duration.hpp"
#include "tessarine_compute/markup/markup.hpp"
#include "tessarine_compute/unlocks/notice_style.hpp"
#include "tessarine_compute/world/level_unlock.hpp"
#include "tessarine_compute_font/text_measurer.hpp"

namespace tessarine::compute::unlocks {

// Garbling slower than this is logged; it is the only guard on the garbling's cost.
inline constexpr platform::Duration k_slow_garbling{0, 20'000'000};
// A notice short of its space by this many pixels or fewer is left where it is.
inline constexpr double k_centring_slack = 2.0;
// One wheel step scrolls a notice by this many body text sizes, as far as a reference page's.
inline constexpr std::int32_t k_notice_wheel_bodies = 5;
// The width in pixels of a rule in a notice.
inline constexpr std::uint32_t k_notice_rule_thickness = 2;
// The shorter window side at which a notice's images show at their natural size, at UI scale 1.
inline constexpr float k_notice_image_reference = 1100.0F;

// The markup fonts' ids: the notice reads these fonts of the reference font list.
inline constexpr font::FontId k_notice_code_font = 0;
inline constexpr font::FontId k_notice_body_font = 1;
inline constexpr font::FontId k_notice_second_font = 2;
inline constexpr font::FontId k_notice_chinese_font = 3;

// The pixel measures of a notice in one window.
struct NoticeGeometry {
  float width_fraction = 0.0F;
  std::int32_t left = 0;    // the left margin, rounded
  float text_width = 0.0F;  // not rounded
  std::int32_t body = 0;
  std::int32_t head = 0;
  std::int32_t code = 0;
  std::int32_t code_block = 0;
  std::int32_t gap = 0;
  font::FontId body_font = k_notice_body_font;
  font::FontId second_font = k_notice_second_font;

  friend bool operator==(const NoticeGeometry&, const NoticeGeometry&) = default;
};

// Which notice to lay out: the level's unlock list, the index of the one shown (an index past
// the list shows nothing) and whether the current language is one of the Chinese ones.
struct NoticeSource {
  world::UnlockList unlocks;
  std::size_t index = 0;
  bool chinese = false;
  std::string heading{};  // the panel's heading above the notice, translated; empty for none
};

// A laid-out notice: the two layouts (the garbled one element for element with the plain one)
// and the panel's vertical placement in pixels.
struct NoticeLayout {
  std::shared_ptr<const std::vector<markup::MarkupElement>> plain;
  std::shared_ptr<const std::vector<markup::MarkupElement>> garbled;
  std::int32_t top_offset = 0;   // where the content begins
  std::int32_t view_height = 0;  // how much of the content shows at once, from top_offset
  std::int32_t scroll = 0;
  std::int32_t max_scroll = 0;
  std::int32_t scroll_step = 0;  // one wheel step
};

// What decides where a notice stands, in pixels of a window `window_height` tall.
struct NoticeSpan {
  double window_height = 0.0;
  double margin = 0.0;     // kept clear above and below the frame
  double head_room = 0.0;  // the frame above the content: the heading, pads and border
  double content = 0.0;    // the content, a demo's hanging floor included
  double foot_room = 0.0;  // below the content: the button with its padding, the frame's pad
                           // and border
};

// Where a notice's content stands: its top, the height of it that shows, and how far the rest
// scrolls.
struct NoticePlace {
  std::int32_t top = 0;
  std::int32_t view_height = 0;
  std::int32_t max_scroll = 0;

  friend bool operator==(const NoticePlace&, const NoticePlace&) = default;
};

// The place of a notice: the whole panel centred between the margins when it fits (a panel
// short of its room by k_centring_slack pixels or fewer stays at the top), else its content
// begins under the heading at the top margin and shows as much as leaves the button over the
// bottom margin, the rest scrolling; never less than nothing.
[[nodiscard]] NoticePlace place_notice(const NoticeSpan& span);

// How far a laid-out notice reaches below where it begins: its elements' heights, or further
// where a demo's floor, drawn as `sight` says, hangs below its scene.
[[nodiscard]] double notice_content_height(const std::vector<markup::MarkupElement>& elements,
                                           double top, const markup::DemoSight& sight);

// The notice's markup text: none for no unlock, else one text, the document the unlock names in
// the current language or the unlock's own text.
[[nodiscard]] std::vector<std::string> unlock_markup_text(const world::LevelUnlock* unlock);

// The pixel measures of a notice in a window of `width` x `height`.
[[nodiscard]] NoticeGeometry notice_geometry(const NoticeStyle& style, bool chinese,
                                             std::uint32_t width, std::uint32_t height);

// Lays out the notice `source` names in a window of `width` x `height` over `measurer` (the
// panel's, over the reference fonts, held by the caller for the call) and places it with its
// heading and button in the window (`place_notice`), with its garbled copy. Logs garbling slower
// than k_slow_garbling.
[[nodiscard]] NoticeLayout layout_unlock_markup(const NoticeSource& source,
                                                const NoticeStyle& style,
                                                font::TextMeasurer& measurer, std::uint32_t width,
                                                std::uint32_t height, float ui_scale);

// The garbled copy of a laid-out notice, element for element: texts keep their geometry and
// styles with their words garbled; every other element becomes an empty space of height 0.
[[nodiscard]] std::vector<markup::MarkupElement> garbled_markup(
    const std::vector<markup::MarkupElement>& elements, const font::TextMeasurer& measurer);

// One run of a text with its text garbled in its own font; a font past the measurer's list ends
// the thread.
[[nodiscard]] markup::OwnedTextRun garble_section(const markup::OwnedTextRun& run,
                                                  const font::TextMeasurer& measurer);

// The warning slow garbling logs, "unlocks::garbled_markup took 23.456789ms"; none when
// `elapsed` is not above k_slow_garbling.
[[nodiscard]] std::optional<std::string> slow_garbling_warning(platform::Duration elapsed);

}  // namespace tessarine::compute::unlocks
