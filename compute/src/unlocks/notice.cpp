// Unlock notices: the markup text of an unlock, its layout placed with the panel's heading and
// button in the window, and its garbled copy. Compute thread.
#include "unlocks/notice.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "tessarine_compute/markup/demo_camera.hpp"
#include "tessarine_compute/markup/translation_ext.hpp"
#include "tessarine_compute_font/candidate_list.hpp"
#include "tessarine_translation/language.hpp"
#include "unlocks/garble.hpp"

namespace tessarine::compute::unlocks {

namespace {

// A whole number of pixels from a float measure, saturating; NaN gives 0.
std::int32_t saturate(double value) {
  if (std::isnan(value)) return 0;
  // Both limits of the type are exact as doubles. They are compared before the cast because
  // converting a double outside the integer's range is undefined behaviour, so an infinite or huge
  // measure has to be caught here.
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  // The cast drops any fraction towards zero, so callers round, floor or ceil first where the
  // direction matters.
  return static_cast<std::int32_t>(value);
}

// Moves every positioned element down by `shift` pixels; spaces have no position.
void move_down(std::vector<markup::MarkupElement>& elements, std::int32_t shift) {
  using Parts = markup::MarkupElement::Parts;
  // Rectangles move by the whole number and text positions by the same number as a float, so
  // pictures, rules and lines keep their distances from each other.
  const auto fshift = static_cast<float>(shift);
  auto move_rect = [shift](markup::WholePixelRect& rect) {
    rect.y0 += shift;
    rect.y1 += shift;
  };
  for (markup::MarkupElement& element : elements) {
    std::visit(
        [&](auto& e) {
          using T = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<T, Parts::Image> || std::is_same_v<T, Parts::Rule> ||
                        std::is_same_v<T, Parts::Demo>) {
            move_rect(e.rect);
          } else if constexpr (std::is_same_v<T, Parts::Text>) {
            e.section.position.y += fshift;
          } else if constexpr (std::is_same_v<T, Parts::CodeBlock>) {
            // Each line of a code block is a section with its own position, so moving the block
            // means moving every line.
            for (markup::OwnedTextSection& line : e.lines) line.position.y += fshift;
          }
        },
        element.value);
  }
}

bool slow(platform::Duration elapsed) {
  // Nanoseconds decide only when the seconds are equal. The test is strict: 0 s and 20,000,000 ns
  // is not slow, one nanosecond more is, and 1 s with 0 ns is slow by its seconds alone.
  return elapsed.secs > k_slow_garbling.secs ||
         (elapsed.secs == k_slow_garbling.secs && elapsed.nanos > k_slow_garbling.nanos);
}

platform::Duration since(std::chrono::steady_clock::time_point start) {
  return platform::Duration::from(std::chrono::steady_clock::now() - start);
}

// The height of the heading's line as the panel draws it; none when it has no glyphs.
std::optional<float> heading_height(font::TextMeasurer& measurer, const std::string& heading,
                                    const NoticeFrameMeasures& frame) {
  // With no height to add, notice_head_room leaves out the heading's area together with its two
  // pads and keeps only the frame's own pad and border.
  if (heading.empty()) return std::nullopt;
  font::TextSection section;
  // The line is not wrapped, so its height does not depend on the panel's width and no bounds are
  // set.
  section.layout = {.wrap = false,
                    .breaks = font::LineBreaks::Unicode,
                    .horizontal = font::HorizontalAlign::Left,
                    .vertical = font::VerticalAlign::Top};
  section.texts.push_back({heading, {frame.head_size, frame.head_size}, frame.head_font, {}, 0.0F});
  const auto& bounds = measurer.lay_out(section)->bounds;
  if (!bounds) return std::nullopt;
  return bounds->bottom - bounds->top;
}

}  // namespace

// The room is what the window has left after both margins, the head and the foot. With a window of
// 1000, margin 20, head 80 and foot 100 it is 780. Content of 500 leaves 280 spare, moves down 140
// and starts at 240 with nothing to scroll. Content of 900 starts at 100, shows 780 and scrolls
// 120.
NoticePlace place_notice(const NoticeSpan& span) {
  // Rounding up counts a partly covered last pixel row as content, so it is not cut off; a
  // negative height counts as none.
  const double content = std::max(std::ceil(span.content), 0.0);
  const double head = std::ceil(span.head_room);
  const double room = span.window_height - 2.0 * span.margin - head - span.foot_room;
  NoticePlace place;
  if (content <= room) {
    const double spare = room - content;
    // A spare of 2 pixels gives no shift, while a spare of 3 gives round(1.5) = 2.
    const double shift = spare > k_centring_slack ? std::round(0.5 * spare) : 0.0;
    place.top = saturate(span.margin + head + shift);
    place.view_height = saturate(content);
    return place;
  }
  place.top = saturate(span.margin + head);
  // Head and foot can together exceed a small window and make the room negative. The view is then
  // 0 high and the whole content counts as scroll distance.
  place.view_height = std::max(saturate(std::floor(room)), 0);
  // Taken from the clamped view height, so view and scroll distance together add up to the content
  // and the last row can be reached.
  place.max_scroll = std::max(saturate(content - place.view_height), 0);
  return place;
}

// `top` must be the y at which the elements were laid out, since the demo rectangles are measured
// from it. With heights summing to 500 and a last demo ending at y 500 whose floor hangs 40 lower,
// the result from top 0 is 540. If text after that demo brings the sum to 620, the result is 620.
double notice_content_height(const std::vector<markup::MarkupElement>& elements, double top,
                             const markup::DemoSight& sight) {
  double total = 0.0;
  double hanging = 0.0;
  for (const markup::MarkupElement& element : elements) {
    total += element.height();
    const auto* demo = std::get_if<markup::MarkupElement::Parts::Demo>(&element.value);
    // Only a demo with a stage has a floor to measure; other elements count by their height alone.
    if (demo == nullptr || !demo->stage) continue;
    const std::optional<float> below = markup::demo_floor_below(demo->rect, *demo->stage, sight);
    if (below) {
      hanging = std::max(hanging, demo->rect.y1 + static_cast<double>(*below) - top);
    }
  }
  return std::max(total, hanging);
}

std::vector<std::string> unlock_markup_text(const world::LevelUnlock* unlock) {
  // An empty list gives the layout no sections, so a missing unlock passes through the same path
  // as a real one.
  if (unlock == nullptr) return {};
  return {std::visit(
      [&](const auto& kind) -> std::string {
        using T = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<T, world::unlock::Message> ||
                      std::is_same_v<T, world::unlock::Debugging>) {
          return std::string(markup::colony_markup(kind.id));
        } else if constexpr (std::is_same_v<T, world::unlock::Primer>) {
          return std::string(translation::with_current_language(
              [&](std::string_view tag) { return translation::primer_text(tag, kind.id); }));
        } else if constexpr (std::is_same_v<T, world::unlock::Function> ||
                             std::is_same_v<T, world::unlock::FunctionUpdate>) {
          return std::string(markup::function_doc_markup(kind.id));
        } else {
          // The remaining kinds name no document, so the text stored in the unlock itself is used.
          return unlock->text;
        }
      },
      unlock->kind)};
}

NoticeGeometry notice_geometry(const NoticeStyle& style, bool chinese, std::uint32_t width,
                               std::uint32_t height) {
  NoticeGeometry geometry;
  // A square window counts as narrow because the test is strict. notice_frame_measures chooses by
  // the same test, which keeps the frame and the text on the same fraction; change both together.
  geometry.width_fraction = width > height ? style.max_width : style.max_width_narrow;
  const double f = geometry.width_fraction;
  // Half of what the text leaves free: at a fraction of 0.5 in a window 1600 wide, the margin is
  // 400 and the text 800 wide.
  geometry.left = markup::round_pixels((1.0 - f) * static_cast<double>(width) * 0.5);
  geometry.text_width = geometry.width_fraction * static_cast<float>(width);
  // Text sizes follow the shorter side, so stretching a window along its longer side does not
  // enlarge them.
  const double m = std::min(width, height);
  const double cjk = chinese ? static_cast<double>(style.cjk_scale) : 1.0;
  geometry.body = markup::round_pixels(static_cast<double>(style.body_size) * m * cjk);
  geometry.head = markup::round_pixels(static_cast<double>(style.head_size) * m * cjk);
  // The code sizes leave out the Chinese scale, as code keeps its own font in every language.
  geometry.code = markup::round_pixels(static_cast<double>(style.code_size) * m);
  geometry.code_block = markup::round_pixels(static_cast<double>(style.code_block_size) * m);
  // Derived from the body size already rounded and scaled, so the gap grows with Chinese text too.
  geometry.gap = markup::round_pixels(static_cast<double>(style.section_gap) * geometry.body);
  if (chinese) {
    geometry.body_font = k_notice_chinese_font;
    geometry.second_font = k_notice_chinese_font;
  }
  return geometry;
}

// The order matters: the elements are laid out from y 0, measured there, placed, moved down, and
// only then garbled, so that the garbled copy takes over the final positions.
NoticeLayout layout_unlock_markup(const NoticeSource& source, const NoticeStyle& style,
                                  font::TextMeasurer& measurer, std::uint32_t width,
                                  std::uint32_t height, float ui_scale) {
  const NoticeGeometry g = notice_geometry(style, source.chinese, width, height);
  // A missing list or an index past its end gives a null unlock, which ends as a notice without
  // text.
  const world::LevelUnlock* unlock = source.unlocks && source.index < source.unlocks->size()
                                         ? &(*source.unlocks)[source.index]
                                         : nullptr;
  const std::vector<std::string> texts = unlock_markup_text(unlock);

  auto square = [](std::int32_t size) {
    return font::Scale{static_cast<float>(size), static_cast<float>(size)};
  };
  const font::Rgba white{1.0F, 1.0F, 1.0F, 1.0F};
  markup::MarkupLayoutParams params;
  for (const std::string& text : texts) params.sections.push_back({text, 0});
  params.body = {g.body_font, square(g.body), white};
  params.quote = {g.second_font, square(g.body), {0.5F, 0.5F, 0.5F, 1.0F}};
  params.heading = {g.body_font, square(g.head), white};
  params.code = {k_notice_code_font, square(g.code), white};
  params.code_block = {k_notice_code_font, square(g.code_block), white};
  params.depth = 0.0F;
  params.width = g.text_width;
  // No height limit: a notice taller than the window is still laid out whole, and place_notice
  // turns the excess into scrolling.
  params.max_height = std::numeric_limits<float>::infinity();
  params.left = static_cast<float>(g.left);
  params.top = 0.0F;  // placed below, once its height is known
  params.gap = static_cast<float>(g.gap);
  params.rule_thickness = k_notice_rule_thickness;
  // A larger UI scale lowers the reference: at scale 2 it is 550 instead of 1100.
  params.image_reference = k_notice_image_reference / ui_scale;
  // What follows a demo begins a gap below the floor its scene draws: clear of the rock that
  // hangs under the demo's rectangle, and no further down where a small scene ends higher, so
  // the room under a demo looks like the room under a picture.
  const markup::DemoSight sight{static_cast<float>(width), static_cast<float>(height),
                                style.demo_tile_thickness};
  // The same sight is passed to notice_content_height below, so the spacing after a demo and the
  // measured height rest on the same floor.
  params.demo_sight = sight;

  std::vector<markup::MarkupElement> plain =
      markup::collect_markup_elements(markup::layout_markup(measurer, params, width, height));

  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  const NoticeFrameMeasures frame = notice_frame_measures(style, source.chinese, w, h);
  const double m = std::min(width, height);
  // The foot is this size times one plus the vertical padding: a button of 40 with a padding of
  // 0.5 takes 60 pixels, before the frame's pad and border.
  const double button = markup::round_pixels(m * static_cast<double>(style.button_size));
  const NoticePlace place = place_notice(
      {.window_height = h,
       .margin = static_cast<double>(g.gap),
       .head_room = notice_head_room(frame, heading_height(measurer, source.heading, frame)),
       .content = notice_content_height(plain, 0.0, sight),
       .foot_room =
           button * (static_cast<double>(style.button_vpad) + 1.0) + frame.pad + frame.border});

  NoticeLayout notice;
  notice.top_offset = place.top;
  notice.view_height = place.view_height;
  notice.max_scroll = place.max_scroll;
  notice.scroll = 0;
  notice.scroll_step = k_notice_wheel_bodies * g.body;
  // Must come after notice_content_height, which measured from 0, and before the list becomes
  // const and is garbled.
  move_down(plain, place.top);
  notice.plain = std::make_shared<const std::vector<markup::MarkupElement>>(std::move(plain));

  const auto start = std::chrono::steady_clock::now();
  // Reads the stored list, because `plain` has been moved from by now.
  notice.garbled = std::make_shared<const std::vector<markup::MarkupElement>>(
      garbled_markup(*notice.plain, measurer));
  if (slow(since(start))) {
    // The clock is read a second time here. A steady clock never runs backwards, so the later
    // reading is still above the limit and the warning has a value.
    if (const auto warning = slow_garbling_warning(since(start))) {
      platform::logger(k_unlocks_log_target)->warn("{}", *warning);
    }
  }

  return notice;
}

std::vector<markup::MarkupElement> garbled_markup(
    const std::vector<markup::MarkupElement>& elements, const font::TextMeasurer& measurer) {
  using Parts = markup::MarkupElement::Parts;
  std::vector<markup::MarkupElement> garbled;
  garbled.reserve(elements.size());
  for (const markup::MarkupElement& element : elements) {
    if (const auto* text = std::get_if<Parts::Text>(&element.value)) {
      Parts::Text copy{text->height, {}};
      // Position, bounds and layout are copied rather than computed again, so replacements of
      // slightly different width cannot move the section.
      copy.section.position = text->section.position;
      copy.section.bounds = text->section.bounds;
      copy.section.layout = text->section.layout;
      copy.section.texts.reserve(text->section.texts.size());
      for (const markup::OwnedTextRun& run : text->section.texts) {
        copy.section.texts.push_back(garble_section(run, measurer));
      }
      // Made in place: moving a whole element makes GCC 12 read the variant's other
      // alternatives as uninitialised.
      garbled.emplace_back().value.emplace<Parts::Text>(std::move(copy));
    } else {
      // The placeholder keeps the indices of both lists in step. Its zero height shifts nothing,
      // as each text carries its own position.
      garbled.emplace_back().value.emplace<Parts::Space>(Parts::Space{0.0F});
    }
  }
  return garbled;
}

markup::OwnedTextRun garble_section(const markup::OwnedTextRun& run,
                                    const font::TextMeasurer& measurer) {
  // Checked before any text is read: garble_text looks at the font only when it meets a visible
  // character, so a blank run with a bad font would otherwise pass unnoticed.
  if (run.font >= measurer.font_count()) {
    platform::fatal(fmt::format("index out of bounds: the len is {} but the index is {}",
                                measurer.font_count(), run.font));
  }
  // Copying the whole run keeps its font, size and colour; only the text is then replaced.
  markup::OwnedTextRun garbled = run;
  garbled.text = garble_text(run.text, run.font, measurer, font::font_char_samples());
  return garbled;
}

std::optional<std::string> slow_garbling_warning(platform::Duration elapsed) {
  if (!slow(elapsed)) return std::nullopt;
  return fmt::format("unlocks::garbled_markup took {}", platform::format_duration(elapsed));
}

}  // namespace tessarine::compute::unlocks
