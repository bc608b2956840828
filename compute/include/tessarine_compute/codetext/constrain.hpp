// Line constraining: the one routine that wraps program lines to a width in characters, breaking
// only between word pieces, indenting continuation rows like their line and placing each line's
// annotation after its code. Used by the code editor's layout, cursor moves and scrolling and by
// the markup's code blocks. Pure functions over the caller's text (the results point into it);
// any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/codetext/shared_lines.hpp"
#include "tessarine_compute/codetext/text_position.hpp"

namespace tessarine::compute::codetext {

// The break points of a text: consecutive slices that together cover it. Word boundaries of
// Unicode text segmentation decide, except that a piece not ending in a space runs on over a
// directly following "(" (and a ")" right after it) or "[" (and "]"), so a call without
// arguments such as `robo_forward()` is never split. The text must outlive the iterator.
class WordPieces {
 public:
  explicit WordPieces(std::string_view text);
  WordPieces(WordPieces&& other) noexcept;
  WordPieces& operator=(WordPieces&& other) noexcept;
  WordPieces(const WordPieces&) = delete;
  WordPieces& operator=(const WordPieces&) = delete;
  ~WordPieces();

  // The next piece; none once the text is used up.
  std::optional<std::string_view> next();

 private:
  struct Segmenter;

  // The end of the word segment that starts at `from`.
  std::size_t segment_end(std::size_t from);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::unique_ptr<Segmenter> segmenter_;  // made on the first call of next()
};

// One visual row of a constrained line.
struct ConstrainedRow {
  std::string_view text;                       // the part of the line shown here; may be empty
  std::optional<std::string_view> annotation;  // the part of the annotation shown here
  std::uint64_t indent =
      0;  // spaces drawn before `text`: the line's leading spaces on a continuation
  bool continued = false;  // the row continues the previous row of the same line

  friend bool operator==(const ConstrainedRow&, const ConstrainedRow&) = default;
};

// Where a continuation row starts.
struct WrapPoint {
  std::uint64_t line = 0;  // source line, from 0
  std::uint64_t column =
      0;  // characters from the line's start; counts on past its end on annotation rows
  std::uint64_t row = 0;  // index of the row in ConstrainedLines::rows

  friend bool operator==(const WrapPoint&, const WrapPoint&) = default;
};

// Lines wrapped to a width: every row of every line in order (at least one per line), and one
// wrap point per continuation row, in the same order.
struct ConstrainedLines {
  std::vector<ConstrainedRow> rows;
  std::vector<WrapPoint> wraps;
};

// Where a text position is shown: its display row and its column within that row's text.
struct DisplayPlace {
  std::uint64_t row = 0;
  std::uint64_t col = 0;

  friend bool operator==(const DisplayPlace&, const DisplayPlace&) = default;
};

// The display place of `p` in `layout`: the line's first row plus the rows of the lines before
// it, or the last continuation row of its line that starts at or before its column. Scrolling,
// the completion list and drawing all place positions this way.
[[nodiscard]] DisplayPlace display_place(const ConstrainedLines& layout, Position p);

// Wraps `lines` so that each row's text, indent and annotation (with a two-character gap when
// an annotation is split) fit `max` characters. A piece wider than a row stays whole on a row
// of its own, so the result always exists, however small `max` is.
[[nodiscard]] ConstrainedLines constrain_lines(std::span<const std::string> lines,
                                               const LineAnnotations& annotations,
                                               std::uint64_t max);

// The same over one text split into lines at line feeds: a carriage return before a line feed
// is dropped, and a final line feed starts no further line (the empty text has no lines).
[[nodiscard]] ConstrainedLines constrain_lines(std::string_view text,
                                               const LineAnnotations& annotations,
                                               std::uint64_t max);

}  // namespace tessarine::compute::codetext
