// Line constraining and the word pieces it breaks at. Word boundaries come from ICU's word
// break iterator over the UTF-8 bytes; each thread keeps one iterator for reuse, since building
// one from the rules costs far more than a line's worth of wrapping. Any thread.
#include "tessarine_compute/codetext/constrain.hpp"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <utility>

#include "codetext/text_columns.hpp"
#include "platform/fatal.hpp"

namespace tessarine::compute::codetext {
namespace {

// The spare word break iterator of this thread; empty while a WordPieces holds it.
std::unique_ptr<icu::BreakIterator>& spare_iterator() {
  thread_local std::unique_ptr<icu::BreakIterator> spare;
  return spare;
}

std::unique_ptr<icu::BreakIterator> take_iterator() {
  if (auto spare = std::move(spare_iterator())) return spare;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> made(
      icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !made) platform::fatal("ICU word break rules unavailable");
  return made;
}

}  // namespace

struct WordPieces::Segmenter {
  explicit Segmenter(std::string_view text) : iterator(take_iterator()) {
    UErrorCode status = U_ZERO_ERROR;
    utext_openUTF8(&utext, text.data(), static_cast<int64_t>(text.size()), &status);
    iterator->setText(&utext, status);
    if (U_FAILURE(status)) platform::fatal("ICU word break iterator refused a text");
  }
  Segmenter(const Segmenter&) = delete;
  Segmenter& operator=(const Segmenter&) = delete;
  ~Segmenter() {
    utext_close(&utext);
    auto& spare = spare_iterator();
    if (!spare) spare = std::move(iterator);
  }

  UText utext = UTEXT_INITIALIZER;
  std::unique_ptr<icu::BreakIterator> iterator;
};

WordPieces::WordPieces(std::string_view text) : text_(text) {}
WordPieces::WordPieces(WordPieces&& other) noexcept = default;
WordPieces& WordPieces::operator=(WordPieces&& other) noexcept = default;
WordPieces::~WordPieces() = default;

std::size_t WordPieces::segment_end(std::size_t from) {
  const auto boundary = segmenter_->iterator->following(static_cast<int32_t>(from));
  if (boundary == icu::BreakIterator::DONE || static_cast<std::size_t>(boundary) > text_.size()) {
    return text_.size();
  }
  return static_cast<std::size_t>(boundary);
}

std::optional<std::string_view> WordPieces::next() {
  if (pos_ >= text_.size()) return std::nullopt;
  if (!segmenter_) segmenter_ = std::make_unique<Segmenter>(text_);
  const auto start = pos_;
  auto end = segment_end(start);
  if (text_[end - 1] != ' ' && end < text_.size()) {
    // A bracket right after a word goes with it, and its closing partner with it.
    const char open = text_[end];
    const char close = open == '(' ? ')' : open == '[' ? ']' : '\0';
    if (close != '\0' && segment_end(end) == end + 1) {
      end += 1;
      if (end < text_.size() && text_[end] == close && segment_end(end) == end + 1) end += 1;
    }
  }
  pos_ = end;
  return text_.substr(start, end - start);
}

WordPieces word_pieces(std::string_view text) {
  return WordPieces(text);
}

namespace {

// The longest run of whole pieces of `text` with at most `room` characters: its byte length and
// its characters.
std::pair<std::size_t, std::uint64_t> longest_fitting_run(std::string_view text,
                                                          std::uint64_t room) {
  std::size_t bytes = 0;
  std::uint64_t chars = 0;
  WordPieces pieces(text);
  while (const auto piece = pieces.next()) {
    const auto piece_chars = char_count(*piece);
    if (chars + piece_chars > room) break;
    chars += piece_chars;
    bytes += piece->size();
  }
  return {bytes, chars};
}

// What of `text` goes on a row that holds nothing before it and has `room` characters: the
// longest run of whole pieces, or, when not even the first piece fits, as many of its characters
// as fit, so that a word wider than the row is broken rather than run past the row's end. A run
// of spaces is never broken: it shows nothing, and a line of them is all indentation. Its byte
// length and its characters; nothing when the row has no room or starts with too many spaces.
std::pair<std::size_t, std::uint64_t> row_start_run(std::string_view text, std::uint64_t room) {
  const auto run = longest_fitting_run(text, room);
  if (run.first != 0 || text.starts_with(' ')) return run;
  const std::size_t bytes = char_to_byte(text, room);
  return {bytes, char_count(text.substr(0, bytes))};
}

// The room left in a row of `max` after `used` characters; 0 when nothing is left.
constexpr std::uint64_t room_after(std::uint64_t max, std::uint64_t used) {
  return used < max ? max - used : 0;
}

void constrain_line(std::uint64_t index, std::string_view text,
                    std::optional<std::string_view> annotation, std::uint64_t max,
                    ConstrainedLines& out) {
  const auto lead = leading_spaces(text);
  std::string_view rem = text;
  bool continued = false;
  std::uint64_t start = 0;
  const auto indent = [&] { return continued ? lead : 0; };
  const auto wrap = [&](std::uint64_t advance) {
    start += advance;
    out.wraps.push_back({index, start, out.rows.size()});
    continued = true;
  };

  // The code, broken between pieces while it does not fit.
  for (;;) {
    const auto ind = indent();
    if (char_count(rem) + ind <= max) break;
    const auto [bytes, chars] = row_start_run(rem, room_after(max, ind));
    // A row without room (a width of 0, or an indent as wide as the row) or one that starts
    // with a space run wider than the row takes the rest of the line along, unbroken.
    if (bytes == 0) break;
    out.rows.push_back({rem.substr(0, bytes), std::nullopt, ind, continued});
    rem.remove_prefix(bytes);
    wrap(chars);
  }
  if (!annotation) {
    out.rows.push_back({rem, std::nullopt, indent(), continued});
    return;
  }

  // The annotation after the code: beside it when it fits, else split over further rows.
  std::string_view note = *annotation;
  for (;;) {
    const auto ind = indent();
    if (char_count(rem) + ind + char_count(note) <= max) {
      out.rows.push_back({rem, note, ind, continued});
      return;
    }
    const std::uint64_t gap = !rem.empty() && !rem.ends_with("  ") ? 2 : 0;
    const auto code = char_count(rem) + gap;
    const auto [bytes, chars] = rem.empty()
                                    ? row_start_run(note, room_after(max, ind))
                                    : longest_fitting_run(note, room_after(max, ind + code));
    if (bytes == 0 && rem.empty()) {
      out.rows.push_back({rem, note, ind, continued});
      return;
    }
    out.rows.push_back(
        {rem, bytes == 0 ? std::nullopt : std::optional(note.substr(0, bytes)), ind, continued});
    note.remove_prefix(bytes);
    rem = {};
    wrap(code + chars);
  }
}

template <typename Lines>
ConstrainedLines constrain_all(const Lines& lines, const LineAnnotations& annotations,
                               std::uint64_t max) {
  ConstrainedLines out;
  out.rows.reserve(lines.size());
  auto note = annotations.begin();
  for (std::uint64_t index = 0; index < lines.size(); ++index) {
    while (note != annotations.end() && note->first < index) ++note;
    std::optional<std::string_view> annotation;
    if (note != annotations.end() && note->first == index) annotation = note->second;
    constrain_line(index, lines[index], annotation, max, out);
  }
  return out;
}

// The lines of a text: split at line feeds, a carriage return before one dropped, no line after
// a final line feed.
std::vector<std::string_view> split_text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto feed = text.find('\n');
    auto line = text.substr(0, feed);
    text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

ConstrainedLines constrain_lines(std::span<const std::string> lines,
                                 const LineAnnotations& annotations, std::uint64_t max) {
  return constrain_all(lines, annotations, max);
}

ConstrainedLines constrain_lines(std::string_view text, const LineAnnotations& annotations,
                                 std::uint64_t max) {
  return constrain_all(split_text_lines(text), annotations, max);
}

DisplayPlace display_place(const ConstrainedLines& layout, Position p) {
  DisplayPlace place{p.line, p.col};
  for (const auto& wrap : layout.wraps) {
    if (wrap.line > p.line) break;
    if (wrap.line < p.line) {
      ++place.row;
    } else if (p.col >= wrap.column) {
      place = {wrap.row, p.col - wrap.column};
    }
  }
  return place;
}

}  // namespace tessarine::compute::codetext
