// The text of a code entry with everything that edits it: the lines, caret and selection, the
// undo history and its grouping of quick edits, the completion vocabulary and list, the
// navigation and edit operations, the key and character input that drives them, and the copy
// published for drawing. Compute thread; the
// published copy shares the lines and is never edited.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "codeinput/entry/edit_history.hpp"
#include "kestrel_lang/parse.hpp"
#include "kestrel_lang/source_span.hpp"
#include "tessarine_compute/codeinput/text_entry_view.hpp"
#include "tessarine_compute/codetext/constrain.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute_common/clipboard.hpp"
#include "tessarine_compute_common/compute_only.hpp"
#include "tessarine_compute_common/input_event.hpp"
#include "tessarine_compute_font/text_measurer.hpp"

namespace tessarine::compute::style {
class YamlValue;
}

namespace tessarine::compute::codeinput {

// The indentation unit; tab stops lie at the columns it divides.
inline constexpr std::uint64_t k_indent_width = 4;
inline constexpr std::string_view k_indent_unit = "    ";

// What a commented line starts with.
inline constexpr std::string_view k_comment_marker = "# ";

// Edits at most this far apart form one undo step.
inline constexpr std::chrono::nanoseconds k_edit_grouping{333'000'000};

// An age of the last edit that always starts a new undo step (just over the grouping time).
inline constexpr std::chrono::nanoseconds k_ungrouped_edit_age{334'000'000};

// How a name of the completion vocabulary was declared: Var 0, Fun 1, Seq 2.
using NameKind = kestrel::DeclKind;

// The names completion offers, each with how it was declared; one name may come with two kinds.
// An ordered set (by name, then kind), never a hash set: completion lists equally scored names
// in this order, so the same text must always give the same list.
using Vocabulary = kestrel::Declarations;

// What a level that limits the language lets completion offer.
struct LimitedFeatures {
  bool comparisons = false;  // the comparison operators
  bool pause = false;        // the function "pause()"
  std::set<std::string, std::less<>> keywords;
};

// What the current level lets the player use: everything, or a limited set.
struct LanguageFeatures {
  std::optional<LimitedFeatures> limited;  // none: everything

  // Whether completion offers "pause()".
  [[nodiscard]] bool offers_pause() const { return !limited || limited->pause; }
};

// Whether typing a character opens the completion list for the word being typed.
enum class Autocomplete : bool { no, yes };

// The bytes of the program text that `lines` make, joined by line feeds as the language reads
// them.
[[nodiscard]] std::size_t program_bytes(const std::vector<std::string>& lines);

// Reads the monotonic clock; tests pass their own so that grouping never needs real waiting.
using EditClockSource = std::function<EditorClock::time_point()>;

// A code entry's text and its editing. The fields that drawing reads are the TextEntryView part.
struct TextEntry : TextEntryView {
  // A text of one empty line; both instants lie k_ungrouped_edit_age before now, so the first
  // edit always records an undo step.
  explicit TextEntry(EditClockSource clock = [] { return EditorClock::now(); });

  EditHistory history;
  std::vector<robo_api::Api> available_functions;  // what this entry's programs may call
  Vocabulary vocabulary;
  LanguageFeatures features;
  // Set when a key, a typed character or a press was refused because its edit would have made
  // the text longer than the longest program the language reads, and longer than it was; the
  // code entry takes it to tell the player. A text loaded longer than that still shrinks.
  bool refused_too_long = false;
  // Set when a paste found a clipboard that could not be read; the code entry takes it to tell
  // the player.
  bool clipboard_unreadable = false;

  // --- The whole text -------------------------------------------------------------------

  // The copy that goes into the drawing snapshot: it shares the lines and annotations.
  [[nodiscard]] TextEntryView display_copy() const { return *this; }

  // Makes `lines` the text (an empty list becomes one empty line), moving the caret to the end
  // when its line is gone and dropping a selection whose lines are gone and a waiting paste. The
  // history stays.
  void set_lines(codetext::SharedLines lines);

  // Closes the completion list and collects the names the text declares, plus "pause" when the
  // level allows it and the available game functions; a line that does not lex adds no names.
  void refresh_vocabulary();

  // A source span (1-based) inside the text: lines kept within the text, columns at most one
  // past their line's end.
  [[nodiscard]] kestrel::SourceSpan clamp_span(kestrel::SourceSpan span) const;

  // Forgets every undo and redo step and the selection.
  void reset_history();

  // The current state as an undo step; shares the lines.
  [[nodiscard]] HistoryEntry snapshot() const;

  // Opens an edit: records an undo step unless the previous edit was at most k_edit_grouping ago.
  void start_edit();

  // Closes an edit: an edit group that restored the text leaves no step; refreshes the vocabulary.
  void finish_edit();

  // The text wrapped to `columns`, with its annotations.
  [[nodiscard]] codetext::ConstrainedLines constrained() const;

  // Fits the text area between `top` pixels from the window top and `bottom` pixels above the
  // window's bottom edge: the first row's top, the page size in rows, and a scroll that still
  // fills the page.
  void layout_rows(std::uint32_t top, std::uint32_t bottom, std::uint32_t window_height);

  // --- Layout and pointer -----------------------------------------------------------------

  // Derives the font size and metrics, the left margin, the column count and the completion
  // list's hit widening from the style section code_input → entry, for a text area
  // `width_fraction` of the window wide. Measures the editor's monospace font through
  // `measurer` (font `font`); the overload without one uses the embedded font.
  void layout(const style::YamlValue& document, float width_fraction, std::uint32_t width,
              std::uint32_t height, float ui_scale, const font::TextMeasurer& measurer,
              font::FontId font = 0);
  void layout(const style::YamlValue& document, float width_fraction, std::uint32_t width,
              std::uint32_t height, float ui_scale);

  // The text position under a window position (x and y from -1 to 1): continuation rows map
  // onto their line, a click below the text lands at column 999 of the last line, and a click
  // in blank indentation snaps to the nearest tab stop. The column is not clamped to the line.
  [[nodiscard]] codetext::Position pos_at_point(float x, float y, std::uint32_t width,
                                                std::uint32_t height) const;

  // A pointer press: picks a completion row, starts a scrollbar drag (`on_scrollbar`, the
  // panel's decision) or places the caret (extending the selection with Shift) and starts a
  // drag. False when the press lies above the text.
  bool press(float x, float y, std::uint32_t width, std::uint32_t height,
             compute::common::Modifiers modifiers, bool on_scrollbar);

  // The pointer moved: a held press selects from its anchor, a hover highlights a completion
  // row, and a scrollbar drag scrolls.
  void pointer_moved(float x, float y, std::uint32_t width, std::uint32_t height);

  // Selects the word (or run of spaces or other characters) at the caret, the caret at its end;
  // whether a selection was made.
  bool select_word();

  // Scrolls so that the scrollbar's thumb is centred on `py` pixels from the window top, as far
  // as the track allows.
  void scroll_to_pointer(float py);

  // Scrolls three rows down, not past the last page; the new scroll.
  std::uint64_t scroll_down();

  // Scrolls three rows up, not past the first row; the new scroll.
  std::uint64_t scroll_up();

  // --- Keys and typed characters --------------------------------------------------------

  // One key press with the modifiers held: the editing and navigation bindings for no
  // modifier, Shift, Ctrl and Ctrl+Shift; any combination with Alt does nothing. Every press
  // counts as an action and ends a pointer drag; a caret that moved closes the completion list.
  // An edit (a paste, say) that would grow the text past the language's limit is refused.
  void key_pressed(compute::common::VirtualKey key, compute::common::Modifiers modifiers,
                   compute::common::Clipboard& clipboard);

  // One typed character: carriage return splits the line (or takes the completion the player
  // picked with the keys), tab and control, surrogate and private-use characters are dropped,
  // anything else is inserted. With autocomplete the list then opens for the word being typed,
  // unless the character is white space or the line has a comment marker before the caret. A
  // character that would grow the text past the language's limit is refused.
  void char_typed(char32_t c, Autocomplete autocomplete);

  // --- Completion -----------------------------------------------------------------------

  // Opens the completion list for the token before the caret (closing it when nothing fits):
  // declared names, game functions, allowed keywords and operators, best matches first.
  void refresh_suggestions();

  // Replaces the token at the list's anchor with the highlighted suggestion (taking in a " = ",
  // "()" or "[]" already there), drops the selection (its columns no longer fit the line), closes
  // the list and, after "loop", "break", "continue" or a function declaration, starts a new
  // line. Outside the edit frame: a press on a list row uses it directly.
  void apply_suggestion();

  // apply_suggestion inside the edit frame, as Tab and Enter use it.
  void accept_suggestion();

  // The list row under a window position (x and y from -1 to 1) in a window of the given size;
  // none when the list is closed or the position misses it.
  [[nodiscard]] std::optional<std::uint64_t> suggestion_at(float x, float y, std::uint32_t width,
                                                           std::uint32_t height) const;

  // Closes the completion list.
  void close_suggestions();

  // --- Navigation: moves the caret; none changes the text or the history ---------------

  // Whether the first n characters of `line` are spaces (also when the line is shorter and all
  // spaces, and when n is 0).
  [[nodiscard]] bool only_spaces_before(std::uint64_t n, std::uint64_t line) const;

  // By a character, or back to the previous tab stop within leading spaces; at a line start to
  // the end of the line above.
  void cursor_left();
  // By a character, or over spaces to the next tab stop; at a line end to the next line.
  void cursor_right();
  // To the first non-space of the line; from there (or inside the indentation) to column 0.
  void home();
  // To the end of the line; a column already past it stays.
  void line_end();
  // Over a run of one character class (spaces with the word before them), across line starts.
  void word_left();
  // Over a run of one character class (spaces with the word after them), across line ends.
  void word_right();
  // The word moves, growing or shrinking the selection (or starting one).
  void select_word_left();
  void select_word_right();
  // By one display row, keeping the display column: wrapped rows count, short lines keep the
  // column even past their end.
  void cursor_up();
  void cursor_down();
  // By `rows` lines, keeping the column.
  void page_up();
  void page_down();
  // To the start or the end of the text.
  void text_start();
  void text_end();
  // Selects everything, leaving the caret at the end.
  void select_all();

  // Grows, shrinks or starts the selection by the caret's move from `before` to where it is
  // now, as Shift with a movement key does; a caret that did not move changes nothing.
  void extend_selection(codetext::Position before);

  // Scrolls so that the display row of `position` is visible; the caret stays.
  void scroll_to_cursor(codetext::Position position);

  // --- Edits: each runs inside start_edit/finish_edit, except undo, redo, copy and the
  // building blocks ----------------------------------------------------------------------

  // Restores the newest undo step, keeping the current state for redo.
  void undo();
  // Restores the newest redo step; the next edit starts a step of its own.
  void redo();
  // Types `c` (not a line break), replacing the selection.
  void insert_char(char32_t c);
  // Breaks the line at the caret, indenting the new line by the block the old one opens or leaves.
  void split_line();
  // Removes the selection, or the character (or indentation up to a tab stop) before the caret.
  void backspace();
  // Removes the selection, or the character (or indentation up to a tab stop) after the caret.
  void delete_forward();
  // Removes the selection, or the word move's span before or after the caret.
  void delete_word_left();
  void delete_word_right();
  // Moves the selection, or else the whole caret line, to the clipboard.
  void cut(compute::common::Clipboard& clipboard);
  // Puts the selection on the clipboard; without one, nothing happens.
  void copy(compute::common::Clipboard& clipboard) const;
  // Inserts the clipboard's lines at the caret, replacing the selection; each tab in them comes
  // in as four spaces. When another program holds the clipboard its text may come later: the
  // paste then waits, and keys and typed characters meanwhile edit the text at once, as ever
  // (nothing the player types is held back behind a clipboard they cannot see). Once the text
  // has come, deliver_paste puts it in where the caret is then. It replaces the selection only
  // when that is still the one the paste was asked for: a selection made while it waited (to
  // copy, say) is dropped, never overwritten. A paste while one waits pastes the same text once
  // more when it comes.
  void paste(compute::common::Clipboard& clipboard);
  // Puts in the text of a waiting paste once it has come, as its key would now, once for each
  // paste that waits for it; whether it came.
  bool deliver_paste();
  // Whether a paste waits for the clipboard's text.
  [[nodiscard]] bool paste_waiting() const { return waiting_paste_.has_value(); }
  // Indents the selected lines by one unit, or inserts spaces up to the next tab stop.
  void indent();
  // Takes up to one unit of leading spaces from the caret line or the selected lines.
  void unindent();
  // Comments the caret line or selected lines, or uncomments them when all carry the marker.
  void toggle_comment();
  // Copies the caret line or the selected lines below themselves, selecting the copy.
  void duplicate_lines();
  // Swaps the caret line or the selected block with the line above or below it.
  void move_lines_up();
  void move_lines_down();

  // Building blocks, without the edit frame. Inserts `text` (no line break) at the caret.
  void insert_str(std::string_view text);
  // The body of backspace.
  void remove_backward();
  // Empties `line` when it holds nothing but spaces.
  void clear_blank_line(std::uint64_t line);

 private:
  // The text with its caret, selection, scroll and history as they were before an edit.
  struct BeforeEdit {
    codetext::SharedLines lines;
    codetext::Position cursor;
    std::optional<codetext::Selection> selection;
    std::uint64_t scroll = 0;
    EditHistory history;
    EditorClock::time_point last_edit;
  };
  [[nodiscard]] BeforeEdit before_edit() const;

  // Puts back the text as it was before an edit that took it past the longest program the
  // language reads and made it longer, and marks the edit refused: a program text grows only
  // as far as it can still be run.
  void keep_within_source_limit(const BeforeEdit& before);

  // The caret line's character count.
  [[nodiscard]] std::uint64_t cursor_line_chars() const;

  // Removes the selection when there is one, putting the caret at its start.
  void remove_selection();

  // Carries out `action` as a key press does: the press counts as an action and ends a drag, a
  // caret that moved closes the completion list, and an edit past the longest program is
  // refused.
  template <typename Action>
  void as_key(Action&& action);

  // Inserts what a paste read: its lines, or nothing with the failure marked for the code entry.
  void insert_pasted(const compute::common::ClipboardText& text);

  // A paste whose text has not come yet, the selection it may replace, and how many pastes wait
  // for it.
  struct WaitingPaste {
    compute::common::ClipboardRead read;
    std::optional<codetext::Selection> selection;
    std::size_t count = 1;
  };

  // Moves the caret to display row `row` at display column `x`.
  void move_to_row(const codetext::ConstrainedLines& layout, std::uint64_t row, std::uint64_t x);

  // The first and last line the selection touches, or the caret line twice.
  [[nodiscard]] std::pair<std::uint64_t, std::uint64_t> touched_lines() const;

  EditClockSource clock_;
  // The waiting paste; none in copies, which are never edited.
  compute::common::ComputeOnly<WaitingPaste> waiting_paste_;
};

}  // namespace tessarine::compute::codeinput
