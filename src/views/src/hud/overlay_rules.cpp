// The tutorial overlays' fades, placements and text choices. Pure; main thread.
#include "views/hud/overlay_rules.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/utf8.hpp"
#include "tessarine_compute_common/easing.hpp"

namespace tessarine::views::hud {
namespace {

constexpr std::string_view k_white_space = " \t\r\n\v\f";
// Where the text sits against the arrow, in units of the handwriting size or of the arrow.
constexpr float k_text_raise = 0.175F;
constexpr float k_ascent_share = 0.667F;
// The right-pointing arrow sits with its middle this much of its height above its anchor, its
// text this far left of it.
constexpr float k_point_right_lift = 0.7F;
constexpr float k_point_right_gap = 0.15F;
// The text beside an arrow up from below sits this far left of it and this far down it.
constexpr float k_below_text_gap = 0.2F;

std::string_view trim_right(std::string_view text) {
  const auto end = text.find_last_not_of(k_white_space);
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

std::string_view trim_left(std::string_view text) {
  const auto begin = text.find_first_not_of(k_white_space);
  return begin == std::string_view::npos ? std::string_view{} : text.substr(begin);
}

bool has_area(const compute::common::PixelRect& r) {
  return r.right > r.left && r.bottom > r.top;
}

bool in_range(char32_t c, char32_t first, char32_t last) {
  return c >= first && c <= last;
}

// Whether `c` is a capital letter of the Latin, Greek or Cyrillic scripts the texts are
// written in, where capitals and small letters alternate by code point in most blocks.
bool capital(char32_t c) {
  const bool even = (c & 1U) == 0;
  if (in_range(c, U'A', U'Z')) return true;
  if (in_range(c, 0xC0, 0xDE)) return c != 0xD7;
  // Latin Extended-A: the capitals are on odd code points in two runs.
  if (in_range(c, 0x139, 0x148) || in_range(c, 0x179, 0x17E)) return !even;
  if (in_range(c, 0x100, 0x17F) || in_range(c, 0x218, 0x21B) || in_range(c, 0x1E00, 0x1EFF)) {
    return even;
  }
  if (c == 0x386 || in_range(c, 0x388, 0x38F) || in_range(c, 0x391, 0x3AB)) return true;
  if (in_range(c, 0x400, 0x42F)) return true;
  if (in_range(c, 0x460, 0x481) || in_range(c, 0x48A, 0x4BF) || in_range(c, 0x4D0, 0x52F)) {
    return even;
  }
  return false;
}

// Whether `c` is a letter of a script without capitals: Thai, Hangul, kana or a CJK ideograph.
bool caseless_letter(char32_t c) {
  return in_range(c, 0xE01, 0xE2E) || in_range(c, 0x1100, 0x11FF) || in_range(c, 0x3041, 0x30FF) ||
         in_range(c, 0x3400, 0x4DBF) || in_range(c, 0x4E00, 0x9FFF) || in_range(c, 0xAC00, 0xD7A3);
}

// The full stops of the CJK scripts, which need no space after them.
bool wide_stop(char32_t c) {
  return c == 0x3002 || c == 0xFF01 || c == 0xFF1F;
}

// The stretches of `text` between two sentences, in bytes: where the space after one sentence
// begins and where the next sentence begins. A sentence ends at a full stop, an exclamation or a
// question mark that follows a letter (not an ellipsis's dots) and that space and a capital, or
// a letter without capitals, follow; or at a CJK full stop with more text after it.
std::vector<std::array<std::size_t, 2>> sentence_gaps(std::string_view text) {
  std::vector<std::array<std::size_t, 2>> gaps;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  char32_t before = 0;
  for (const char* at = begin; at < end;) {
    const char32_t c = platform::decode_utf8_next(at, end);
    const char* next = at;
    while (next < end && *next == ' ') ++next;
    const std::array<std::size_t, 2> gap{static_cast<std::size_t>(at - begin),
                                         static_cast<std::size_t>(next - begin)};
    if (wide_stop(c) && next < end) {
      gaps.push_back(gap);
    } else if ((c == U'.' || c == U'!' || c == U'?') && before != U'.' && before != U' ' &&
               before != 0 && next > at && next < end) {
      const char32_t first = platform::decode_utf8_next(next, end);
      if (capital(first) || caseless_letter(first)) gaps.push_back(gap);
    }
    before = c;
  }
  return gaps;
}

}  // namespace

bool overlaps(const compute::common::PixelRect& a, const compute::common::PixelRect& b, float gap) {
  return a.left < b.right + gap && a.right > b.left - gap && a.top < b.bottom + gap &&
         a.bottom > b.top - gap;
}

float overlap_area(const compute::common::PixelRect& a, const compute::common::PixelRect& b) {
  const float w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const float h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0.0F;
}

float overlay_fade_in(double now, double start, double delay) {
  const double e = now - (start + delay);
  if (!(e > 0)) return 0;
  if (e >= k_overlay_fade_seconds) return 1;
  return static_cast<float>(compute::common::ease_quad_in(e, 0, 1, k_overlay_fade_seconds));
}

double overlay_message_delay(TutorialOverlay kind, std::size_t index, double start,
                             double scan_changed_at) {
  const compute::overlay::TutorialHint& hint = compute::overlay::tutorial_hint(kind);
  double from = start;
  // Such a hint waits for the later of its start and the notices' last change.
  if (hint.start == compute::overlay::HintStart::after_notices && !std::isnan(scan_changed_at)) {
    from = std::max(start, scan_changed_at);
  }
  return from - start + hint.messages[std::min(index, hint.messages.size() - 1)].delay;
}

float overlay_fade_out(double now, double stopped) {
  const double e = now - stopped;
  if (!(e > 0)) return 1;
  if (e >= k_overlay_fade_seconds) return 0;
  return static_cast<float>(compute::common::ease_quad_out(e, 1, -1, k_overlay_fade_seconds));
}

FadingOverlay stopped_overlay(TutorialOverlay kind, double stopped) {
  return {
      .kind = kind, .stopped = stopped, .hold = compute::overlay::tutorial_hint(kind).fading_hold};
}

float fading_overlay_alpha(const FadingOverlay& overlay, double now) {
  return overlay_fade_out(now, overlay.stopped + overlay.hold);
}

bool faded_out(const FadingOverlay& overlay, double now) {
  return !(overlay.stopped > now - k_overlay_fade_seconds - overlay.hold);
}

double faded_out_at(const FadingOverlay& overlay) {
  return overlay.stopped + overlay.hold + k_overlay_fade_seconds;
}

double fade_in_not_before(std::span<const compute::common::PixelRect> boxes,
                          std::span<const FadingBox> fading) {
  double not_before = -std::numeric_limits<double>::infinity();
  for (const compute::common::PixelRect& mine : boxes) {
    if (!has_area(mine)) continue;
    for (const FadingBox& other : fading) {
      if (has_area(other.box) && overlaps(mine, other.box)) {
        not_before = std::max(not_before, other.gone_at);
      }
    }
  }
  return not_before;
}

float held_fade_in(HeldFadeIns& held, TutorialOverlay kind, double since, std::size_t index,
                   float alpha, std::span<const compute::common::PixelRect> boxes,
                   std::span<const FadingBox> fading, double now) {
  if (held.kind != kind || held.since != since) held = {.kind = kind, .since = since};
  double& not_before = held.not_before.at(index);
  // Only a message that has shown nothing yet may wait longer: a later start would make it
  // vanish. Its own fade may have begun before its first frame, so that is not asked.
  if (!held.shown.at(index)) not_before = std::max(not_before, fade_in_not_before(boxes, fading));
  const float faded_in = std::min(alpha, overlay_fade_in(now, not_before, 0));
  if (faded_in > 0) held.shown.at(index) = true;
  return faded_in;
}

float message_text_size(const MessageFrame& frame) {
  return std::min(frame.width, frame.height) * frame.ui_scale * frame.overlay_scale;
}

MessageGeometry message_geometry(MessagePrimitive primitive, float x, float y, PictureSize picture,
                                 const MessageFrame& frame, bool width_bounded, float arrow_width) {
  const float s = message_text_size(frame);
  const float k = primitive == MessagePrimitive::point_up_long ? 0.5F : 1.0F;
  const float iw = arrow_width > 0 ? arrow_width : k * s * picture.width * k_arrow_texel_scale;
  const float ih = picture.width > 0 ? iw * picture.height / picture.width : 0;
  const float ascent = s * frame.font_ascent / (frame.font_ascent - frame.font_descent);
  const float w = frame.width;

  MessageGeometry g;
  g.icon_width = iw;
  g.icon_height = ih;
  switch (primitive) {
    case MessagePrimitive::point_left:
    case MessagePrimitive::point_left_runs:
      g.icon_left = x;
      g.icon_top = std::round(y - ih / 2);
      g.text_x = x + iw;
      g.text_y = g.icon_top - k_text_raise * s;
      if (!width_bounded) g.bounds_width = w - g.text_x - 5;
      g.leading_space = true;
      break;
    case MessagePrimitive::point_up_long: {
      g.icon_left = x - iw / 2;
      g.icon_top = y;
      g.text_x = x;
      g.text_y = y + ih;
      g.align = TextAlign::centre;
      // A NaN anchor falls back to the room on the right.
      const float left_room = x - 3;
      const float right_room = w - x - 3;
      if (!width_bounded) g.bounds_width = 2 * (left_room < right_room ? left_room : right_room);
      break;
    }
    case MessagePrimitive::point_up_text_right:
      g.mirror = ArrowMirror::upside_down;
      g.icon_left = x - 0.25F * iw;
      g.icon_top = y - 0.2F * ih;
      g.text_x = g.icon_left + iw;
      g.text_y = g.icon_top + ih - k_ascent_share * ascent;
      g.bounds_width = std::max(w - g.text_x, 0.0F);
      g.leading_space = true;
      break;
    case MessagePrimitive::point_down_text_right:
      g.icon_left = x - 0.25F * iw;
      g.icon_top = y - ih;
      g.text_x = g.icon_left + iw;
      g.text_y = g.icon_top + ascent;
      g.vertical = TextVerticalAlign::bottom;
      g.bounds_width = std::max(w - g.text_x, 0.0F);
      g.leading_space = true;
      break;
    case MessagePrimitive::point_down_text_above:
      // The arrow of the text on the right, its text over the tail instead.
      g.icon_left = x - 0.25F * iw;
      g.icon_top = y - ih;
      g.text_x = g.icon_left + iw;
      g.text_y = g.icon_top;
      g.align = TextAlign::centre;
      g.vertical = TextVerticalAlign::bottom;
      g.bounds_width = 2 * std::max(std::min(g.text_x, w - g.text_x), 0.0F);
      break;
    case MessagePrimitive::point_down_text_left:
      g.mirror = ArrowMirror::left_to_right;
      g.icon_left = x - 0.75F * iw;
      g.icon_top = y - ih;
      g.text_x = g.icon_left - 0.2F * iw;
      g.text_y = g.icon_top + ascent;
      g.align = TextAlign::right;
      g.vertical = TextVerticalAlign::bottom;
      g.bounds_width = std::max(g.text_x, 0.0F);
      break;
    case MessagePrimitive::point_up_text_left:
      g.mirror = ArrowMirror::half_turn;
      g.icon_left = x - 0.75F * iw;
      g.icon_top = y - 0.2F * ih;
      g.text_x = g.icon_left;
      g.text_y = g.icon_top + ih - k_ascent_share * ascent;
      g.align = TextAlign::right;
      g.bounds_width = g.icon_left;
      break;
    case MessagePrimitive::point_right:
      // The anchor is the height the arrow is centred on a little above, and its tip.
      g.mirror = ArrowMirror::left_to_right;
      g.icon_left = x - iw;
      g.icon_top = std::round(y - k_point_right_lift * ih);
      g.text_x = g.icon_left - k_point_right_gap * s;
      g.text_y = g.icon_top - k_text_raise * s;
      g.align = TextAlign::right;
      g.bounds_width = g.text_x - 5;
      break;
    case MessagePrimitive::point_up_from_below:
      g.icon_left = x;
      g.icon_top = y;
      g.text_x = x - k_below_text_gap * s;
      g.text_y = y + k_below_text_gap * ih;
      g.align = TextAlign::right;
      g.vertical = TextVerticalAlign::centre;
      g.bounds_width = x;
      g.arrow_shadow = false;
      g.over_world = true;
      break;
  }
  return g;
}

std::array<bool, 3> add_lines_done(std::span<const std::string> lines) {
  static constexpr std::array<std::string_view, 3> k_wanted{"robo_forward()", "robo_forward()",
                                                            "robo_left()"};
  std::array<bool, 3> done{};
  std::size_t next = 0;
  for (const auto& line : lines) {
    if (next == k_wanted.size()) break;
    const auto shown = trim_right(line);
    if (shown.empty()) continue;
    if (shown != k_wanted[next]) break;
    done[next++] = true;
  }
  return done;
}

std::optional<std::string_view> coding_hint_text(std::uint8_t hint,
                                                 std::span<const std::string> lines) {
  if (hint == 0) return "Try using `loop` in your solution";
  if (hint != 1) return std::nullopt;
  const bool comparison = std::ranges::any_of(lines, [](std::string_view line) {
    return line.find_first_of("<>") != std::string_view::npos ||
           line.find(" and ") != std::string_view::npos ||
           line.find(" or ") != std::string_view::npos;
  });
  const bool branches = std::ranges::any_of(lines, [](std::string_view line) {
    const auto code = trim_left(line);
    return code.starts_with("else") || code.starts_with("while");
  });
  if (branches) return "Try using a comparison like `>`";
  return comparison ? "Try using `else`" : "Try using `else` and \na comparison like `>`";
}

std::string_view break_sentences(std::string_view text, std::string& scratch) {
  if (text.find('\n') != std::string_view::npos) return text;
  const std::vector<std::array<std::size_t, 2>> gaps = sentence_gaps(text);
  if (gaps.empty()) return text;
  if (text.data() != scratch.data()) scratch.assign(text);
  for (auto gap = gaps.rbegin(); gap != gaps.rend(); ++gap) {
    scratch.replace((*gap)[0], (*gap)[1] - (*gap)[0], "\n");
  }
  return scratch;
}

std::vector<MessagePiece> backtick_pieces(std::string_view text) {
  std::vector<MessagePiece> pieces;
  bool code = false;
  for (;;) {
    const auto at = text.find('`');
    pieces.push_back({text.substr(0, at), code});
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
    code = !code;
  }
}

}  // namespace tessarine::views::hud
