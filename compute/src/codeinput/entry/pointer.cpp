// A text entry's geometry and pointer handling: font size and metrics from the style document,
// the mapping from window positions to text positions with its indentation snap, presses,
// drags, word selection and scrollbar scrolling. Compute thread; drawing places rows by the
// same values.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "codeinput/entry/text_entry.hpp"
#include "codetext/text_columns.hpp"
#include "style/yaml_value.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_compute_common/saturating_cast.hpp"
#include "tessarine_compute_font/fonts.hpp"

namespace tessarine::compute::codeinput {
namespace {

// A click below the text lands this far right on the last line: past the end of any real line.
constexpr std::uint64_t k_below_text_column = 999;

// Rows the mouse wheel scrolls per notch.
constexpr std::uint64_t k_wheel_rows = 3;

// Style defaults for a document that lacks the keys.
constexpr double k_default_font_size = 0.015;
// In multiples of the font size, not in pixels.
constexpr double k_default_size_pad = 1.0;
constexpr double k_default_autocomplete_hpad = 0.0;

double style_number(const style::YamlValue& section, std::string_view key, double fallback) {
  return section[key].number().value_or(fallback);
}

// The editor's monospace font alone, measured without drawing.
const font::TextMeasurer& code_font_measurer() {
  // Built on the first call and reused by later ones.
  static const font::GlyphCalculator measurer(font::FontList{font::DEJAVU_SANS_MONO.get()});
  return measurer;
}

template <class T>
T to_unsigned(double value) {
  // A plain cast of a NaN or out-of-range value would be undefined behavior, and the divisions
  // here can produce both.
  return compute::common::saturating_cast<T>(value);
}

}  // namespace

void TextEntry::layout(const style::YamlValue& document, float width_fraction, std::uint32_t width,
                       std::uint32_t height, float ui_scale) {
  layout(document, width_fraction, width, height, ui_scale, code_font_measurer());
}

// Works out the font metrics, padding and column count that pos_at_point() relies on, so it has to
// run before pointer positions are mapped, and again when the window size or scale changes.
void TextEntry::layout(const style::YamlValue& document, float width_fraction, std::uint32_t width,
                       std::uint32_t height, float ui_scale, const font::TextMeasurer& measurer,
                       font::FontId font) {
  const style::YamlValue& entry = document["code_input"]["entry"];
  const auto font_size = static_cast<float>(style_number(entry, "font_size", k_default_font_size));
  // Scaled by the window's smaller side and rounded to whole pixels: 1920 x 1080 at scale 1 and
  // 0.015 gives 16.2, so 16.
  const float size = std::round(static_cast<float>(std::min(width, height)) * ui_scale * font_size);
  font_px = {size, size};

  const font::ScaledFontMetrics metrics =
      font::scaled_metrics(measurer, font, {font_px.x, font_px.y}, U'x');
  advance = metrics.advance;
  side_bearing = metrics.side_bearing;
  ascent = metrics.ascent;
  descent = metrics.descent;
  line_gap = metrics.line_gap;

  const auto size_pad = static_cast<float>(style_number(entry, "size_pad", k_default_size_pad));
  pad_px = to_unsigned<std::uint32_t>(std::round(size_pad * font_px.x));
  // Only whole characters count: a width of 1920 at fraction 0.5 with padding 16 and advance 10
  // gives 94.4, so 94 columns.
  columns = to_unsigned<std::uint64_t>(std::floor(
      (static_cast<float>(width) * width_fraction - static_cast<float>(pad_px)) / advance));
  autocomplete_hpad =
      static_cast<float>(style_number(entry, "autocomplete_hpad", k_default_autocomplete_hpad));
}

// The returned line always exists, but the column may lie past its end; callers that index the
// text must clamp it.
codetext::Position TextEntry::pos_at_point(float x, float y, std::uint32_t width,
                                           std::uint32_t height) const {
  const float px = compute::common::pixel_x(x, width);
  const float py = compute::common::pixel_y(y, height);
  const float gap = row_gap_px();
  // Shifted by half a character so that the caret goes to the nearer gap between characters. With
  // padding 16 and advance 10, x = 20 gives column 0 and x = 22 gives column 1.
  const float from_left = std::max(px - (static_cast<float>(pad_px) - advance / 2.0F), 0.0F);
  // Counted from the first visible row. Starting half a gap above the text gives the first row
  // that strip as well, and anything higher is held to the same row.
  const std::uint64_t row =
      scroll +
      to_unsigned<std::uint64_t>(std::floor(
          std::max(py - (static_cast<float>(text_top_px) - gap / 2.0F), 0.0F) / row_step_px()));
  std::uint64_t col = to_unsigned<std::uint64_t>(std::floor(from_left / advance));

  const codetext::ConstrainedLines layout = constrained();
  std::uint64_t line = 0;
  const auto wrap = std::ranges::find(layout.wraps, row, &codetext::WrapPoint::row);
  bool below_text = false;
  if (wrap != layout.wraps.end()) {
    // A continuation row: its columns continue the line from the wrap point, and a pointer
    // right of the row lands on its last character.
    const codetext::ConstrainedRow& shown = layout.rows[wrap->row];
    // Signed, because a row without text makes `last` smaller than the indent and the offset below
    // negative.
    const auto indent = static_cast<std::int64_t>(shown.indent);
    const auto last = std::max<std::int64_t>(
        indent + static_cast<std::int64_t>(codetext::char_count(shown.text)) - 1, 0);
    // The column is capped at INT64_MAX before the cast, or a saturated value would turn negative.
    // A pointer within the indent counts as the row's first character.
    const std::int64_t within =
        std::min(last, std::max(static_cast<std::int64_t>(std::min<std::uint64_t>(col, INT64_MAX)),
                                indent)) -
        indent;
    line = wrap->line;
    col = static_cast<std::uint64_t>(
        std::max<std::int64_t>(static_cast<std::int64_t>(wrap->column) + within, 0));
  } else {
    const auto before = std::ranges::count_if(
        layout.wraps, [row](const codetext::WrapPoint& point) { return point.row < row; });
    // Every wrap above added a row, so they are taken off to get the line. A row below the text
    // gives a line past the last one, which is caught next.
    line = row - static_cast<std::uint64_t>(before);
  }
  if (line >= lines.size()) {
    line = lines.size() - 1;
    col = k_below_text_column;
    below_text = true;
  }
  // A press below the text still goes on to the snap, so on a blank last line the column comes
  // from the pointer and not from k_below_text_column.
  if (!below_text && col % k_indent_width == 0) return {col, line};

  // Inside blank indentation the caret goes to the nearest tab stop, halves rounding up.
  const std::uint64_t stop = col / k_indent_width * k_indent_width;
  // Checks up to the next stop, so that both stops the caret may go to lie in blank space.
  if (only_spaces_before(stop + k_indent_width, line)) {
    // Rounds from the pointer itself, not from the floored column: with a width of 4 and advance
    // 10, 27 pixels is 0.675 stops and gives column 4, while 17 pixels gives 0.
    col = to_unsigned<std::uint64_t>(
              std::round(from_left / (static_cast<float>(k_indent_width) * advance))) *
          k_indent_width;
  }
  return {col, line};
}

// Returns whether the entry took the press. The completion list is tried first, then the
// scrollbar, then the text, so a press on the list or scrollbar never places the caret.
bool TextEntry::press(float x, float y, std::uint32_t width, std::uint32_t height,
                      compute::common::Modifiers modifiers, bool on_scrollbar) {
  const float py = compute::common::pixel_y(y, height);
  if (py < static_cast<float>(text_top_px) - row_gap_px() / 2.0F) return false;

  if (const auto row = suggestion_at(x, y, width, height)) {
    // Taken before the completion changes the text, because the limit check afterwards compares
    // against it.
    const BeforeEdit before = before_edit();
    suggestion_index = *row;
    apply_suggestion();
    keep_within_source_limit(before);
    return true;
  }
  if (on_scrollbar) {
    // While this is set, pointer_moved() keeps scrolling.
    scrollbar_drag = ScrollbarDrag{x, y, width, height};
    scroll_to_pointer(py);
    return true;
  }

  const codetext::Position at = pos_at_point(x, y, width, height);
  last_action = clock_();
  // The fixed end of a selection made by dragging; pointer_moved() selects from here, and a key
  // press clears it.
  drag_anchor = at;
  const codetext::Position before = cursor;
  cursor = at;
  if (modifiers.has(compute::common::Modifier::Shift)) {
    extend_selection(before);
  } else {
    selection.reset();
  }
  if (cursor != before) close_suggestions();
  return true;
}

void TextEntry::pointer_moved(float x, float y, std::uint32_t width, std::uint32_t height) {
  if (drag_anchor) {
    codetext::Position anchor = *drag_anchor;
    const std::uint64_t last = lines.size() - 1;
    // The text may have become shorter since the press, which would leave the anchor on a line
    // that no longer exists.
    if (anchor.line > last) anchor = {k_below_text_column, last};
    const codetext::Position at = pos_at_point(x, y, width, height);
    last_action = clock_();
    cursor = at;
    // The selection covers text only: both ends are held to their lines' ends.
    const codetext::Position from{std::min(anchor.col, codetext::char_count(lines[anchor.line])),
                                  anchor.line};
    const codetext::Position to{std::min(at.col, codetext::char_count(lines[at.line])), at.line};
    // Built anew from the anchor on each move, so dragging back shrinks it. The caret itself keeps
    // its unclamped column.
    selection = codetext::Selection::span(from, to);
  } else if (const auto row = suggestion_at(x, y, width, height)) {
    // Hovering changes the highlight without setting suggestion_moved, so it doesn't by itself
    // make Enter take the completion.
    suggestion_index = *row;
  }
  if (scrollbar_drag) scroll_to_pointer(compute::common::pixel_y(y, height));
}

void TextEntry::scroll_to_pointer(float py) {
  const auto total = static_cast<double>(constrained().rows.size());
  const double step = row_step_px();
  const double track = static_cast<double>(rows) * step;
  // The thumb's share of the track is the visible share of the rows: 10 of 40 rows with a step of
  // 20 make a track of 200 and a thumb of 50.
  const double thumb = track * track / (step * total);
  // Puts the thumb's middle under the pointer. In that example, a pointer 100 below the top gives
  // (100 - 25) / 150 = 0.5, and half of the 30 hidden rows scrolls to 15.
  const double f =
      std::clamp((static_cast<double>(py) - text_top_px - thumb / 2.0) / (track - thumb), 0.0, 1.0);
  const double last = std::max(total - static_cast<double>(rows), 0.0);
  // A text that fits gives 0 / 0 here, which the clamp leaves as NaN and the cast turns to 0.
  scroll = to_unsigned<std::uint64_t>(std::round(f * last));
}

std::uint64_t TextEntry::scroll_down() {
  const auto total = static_cast<std::uint64_t>(constrained().rows.size());
  const std::uint64_t last = total > rows ? total - rows : 0;
  // The last notch may be shorter: with `last` at 30, 28 goes to 30.
  if (scroll < last) scroll = std::min(scroll + k_wheel_rows, last);
  return scroll;
}

std::uint64_t TextEntry::scroll_up() {
  scroll = scroll > k_wheel_rows ? scroll - k_wheel_rows : 0;
  return scroll;
}

// Selects the run of like characters that touches the caret and moves the caret to its end.
// Returns false on an empty line, leaving the selection alone.
bool TextEntry::select_word() {
  const std::u32string chars = codetext::decode_chars(lines[cursor.line]);
  const std::uint64_t k = std::min<std::uint64_t>(cursor.col, chars.size());
  const bool has_before = k > 0;
  const bool has_at = k < chars.size();
  if (!has_before && !has_at) return false;
  // A missing neighbor counts as a space.
  const codetext::CharClass before =
      has_before ? codetext::char_class(chars[k - 1]) : codetext::CharClass::Space;
  const codetext::CharClass at =
      has_at ? codetext::char_class(chars[k]) : codetext::CharClass::Space;

  codetext::CharClass wanted = at;
  if (!has_at) {
    wanted = before;
  } else if (!has_before || before == codetext::CharClass::Space) {
    wanted = at;
  } else if (before == codetext::CharClass::Word) {
    // A word wins over whatever follows it, so a caret right after a word selects that word.
    wanted = codetext::CharClass::Word;
  } else {
    // After a character that is neither word nor space, a word on the right wins; otherwise the
    // run on the left is taken, even if a space follows.
    wanted =
        at == codetext::CharClass::Word ? codetext::CharClass::Word : codetext::CharClass::Other;
  }

  std::uint64_t end = k;
  while (end < chars.size() && codetext::char_class(chars[end]) == wanted) ++end;
  // Both scans start at the caret, so one side may add nothing: in "foo bar" at column 3, the end
  // stays 3 and the start goes back to 0.
  std::uint64_t start = k;
  while (start > 0 && codetext::char_class(chars[start - 1]) == wanted) --start;

  cursor.col = end;
  selection = codetext::Selection::span({start, cursor.line}, {end, cursor.line});
  return selection.has_value();
}

}  // namespace tessarine::compute::codeinput
