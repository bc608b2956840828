// What drawing reads of a code entry's text: the lines and annotations (shared), the caret and
// selection, the scroll position, the open completion list and the layout values. The compute
// thread keeps these inside its text entries and publishes a copy each turn; the copy shares the
// lines and is never edited.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessarine_compute/codetext/shared_lines.hpp"
#include "tessarine_compute/codetext/text_position.hpp"
#include "tessarine_compute/world/tile.hpp"

namespace tessarine::compute::codeinput {

// The monotonic clock every editor instant is read from.
using EditorClock = std::chrono::steady_clock;

// Where a scrollbar drag is: pointer x and y in window coordinates (-1 to 1) and the window's
// size in pixels.
struct ScrollbarDrag {
  float x = 0.0F;
  float y = 0.0F;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const ScrollbarDrag&, const ScrollbarDrag&) = default;
};

// The published part of a text entry.
struct TextEntryView {
  codetext::SharedLines lines{std::vector<std::string>(1)};  // never empty
  codetext::SharedAnnotations annotations = codetext::no_annotations();
  codetext::Position cursor;
  std::uint64_t scroll = 0;  // first visible display row (wrapped rows count)
  std::optional<codetext::Selection> selection;
  std::uint64_t columns = 90;           // character columns of the text area, the wrap width
  std::uint64_t rows = 50;              // display rows the text area shows, the page size
  EditorClock::time_point last_edit;    // start of the latest edit; groups undo steps
  EditorClock::time_point last_action;  // latest key, character or pointer action; caret blink
  std::optional<codetext::Position> drag_anchor;  // where the pointer went down in the text
  std::vector<std::string> suggestions;           // the open completion list; empty when closed
  codetext::Position suggestion_anchor;           // where the token being completed starts
  std::uint64_t suggestion_index = 0;             // the highlighted suggestion
  bool suggestion_moved = false;                  // the player moved the highlight with the keys
  world::Vec2 font_px{16.0F, 16.0F};              // font size in pixels
  float advance = 1.0F;                           // width of one column in pixels
  float side_bearing = 0.0F;
  float ascent = 0.0F;
  float descent = 0.0F;
  float line_gap = 0.0F;
  std::uint32_t pad_px = 15;       // left margin of the text
  std::uint32_t text_top_px = 15;  // top of the first row, from the window top
  std::optional<ScrollbarDrag> scrollbar_drag;
  float autocomplete_hpad = 0.0F;  // widening of the completion list's hit area, in columns

  // Height of one line of text in pixels. Pointer handling and drawing both place rows by these
  // three lengths.
  [[nodiscard]] float line_height_px() const { return std::ceil(ascent - descent); }
  // The blank between two display rows, in pixels.
  [[nodiscard]] float row_gap_px() const { return std::ceil(font_px.y / 3.0F + line_gap); }
  // The distance from one display row to the next, in pixels.
  [[nodiscard]] float row_step_px() const { return line_height_px() + row_gap_px(); }
};

}  // namespace tessarine::compute::codeinput
