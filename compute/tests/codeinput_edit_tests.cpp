// Edit operations: one table per operation, each case run as written and with its capitals as
// multi-byte letters, so that a column counted in bytes shows up as a wrong cut; the clipboard
// operations over an in-memory clipboard; undo across the edit frame.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "codeinput_test_support.hpp"
#include "platform/utf8.hpp"

namespace tessarine::compute::codeinput {
namespace {

using namespace std::chrono_literals;
using compute::common::MemoryClipboard;
using test_support::Letters;
using test_support::Lines;
using test_support::make_entry;
using test_support::ManualClock;
using test_support::spelled;
using test_support::to_multibyte;

// Positions are written as {column, line}, both counted from 0, so {8, 1} is column 8 of the
// second line. Columns count characters, which lets one set of numbers serve both spellings of a
// case.
struct EditCase {
  const char* name;
  Lines lines;
  codetext::Position cursor;
  std::optional<codetext::Selection> selection;
  Lines want_lines;
  codetext::Position want_cursor;
  // A case that leaves this out asserts that no selection is left after the edit. An operation
  // that keeps or moves the selection therefore has to spell out the expected one.
  std::optional<codetext::Selection> want_selection = std::nullopt;
};

using Edit = std::function<void(TextEntry&, Letters)>;

// Every case runs once per spelling, on a clock and an entry of its own, so no case sees the undo
// history or selection of another. Only the texts are respelled. The expected columns stay as
// written, so an operation that takes a byte offset for a column fails in the multi-byte pass.
// Keywords such as "if" and "return" are in lower case in the tables, so they read the same in
// both passes.
void run_edits(const Edit& edit, const std::vector<EditCase>& cases) {
  for (const auto letters : test_support::k_both_spellings) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.name << (letters == Letters::Ascii ? "" : " (multi-byte)"));
      // Declared before the entry that is built on it, so it is destroyed after the entry.
      ManualClock clock;
      auto entry = make_entry(clock, spelled(c.lines, letters), c.cursor, c.selection);
      edit(entry, letters);
      EXPECT_EQ(*entry.lines, spelled(c.want_lines, letters));
      EXPECT_EQ(entry.cursor, c.want_cursor);
      EXPECT_EQ(entry.selection, c.want_selection);
    }
  }
}

// Runs a plain operation of the entry.
Edit op(void (TextEntry::*operation)()) {
  // The spelling is ignored because such an operation takes no character of its own; the text it
  // works on has already been respelled by run_edits.
  return [operation](TextEntry& entry, Letters) { (entry.*operation)(); };
}

// The character a capital stands for in the given spelling.
char32_t spelled_char(char capital, Letters letters) {
  // Both spellings go through a UTF-8 string and are decoded back to one code point. The typed
  // character thus comes from the same mapping that spells the expected lines. The string must be
  // a named local, because the decoder reads through pointers into it.
  const auto text =
      letters == Letters::Ascii ? std::string(1, capital) : to_multibyte(std::string(1, capital));
  const char* cursor = text.data();
  return platform::decode_utf8_next(cursor, text.data() + text.size());
}

TEST(Edit, InsertChar) {
  // Two nested lambdas, because the capital is fixed when the table is set up while the spelling
  // is known only when run_edits calls the edit.
  const auto type = [](char capital) {
    return [capital](TextEntry& entry, Letters letters) {
      entry.insert_char(spelled_char(capital, letters));
    };
  };
  // A column past the end is pulled back to the line length first: column 10 of "AB" becomes 2,
  // the character lands there and the caret ends at 3. A selection is removed before the
  // insertion: "ABCD" without columns 1 to 3 is "AD", and the character then goes in at column 1,
  // leaving the caret at 2.
  run_edits(
      type('Z'),
      {
          {"inside a line", {"AB"}, {1, 0}, {}, {"AZB"}, {2, 0}},
          {"at the start", {"AB"}, {0, 0}, {}, {"ZAB"}, {1, 0}},
          {"at column 10 of a two-character line appends", {"AB"}, {10, 0}, {}, {"ABZ"}, {3, 0}},
          {"on an empty line", {"", "X"}, {0, 0}, {}, {"Z", "X"}, {1, 0}},
          {"replaces the selection",
           {"ABCD"},
           {3, 0},
           codetext::Selection{{1, 0}, {3, 0}},
           {"AZD"},
           {2, 0}},
          {"replaces a selection across lines",
           {"AB", "CD"},
           {1, 1},
           codetext::Selection{{1, 0}, {1, 1}},
           {"AZD"},
           {2, 0}},
      });
}

// The new line takes the indentation of the caret's line, changed by the first word on it. "if",
// "else" and "for" add four spaces; "return" and "break" take four away, but never go below 0. So
// eight spaces before "return" give four on the next line, and none before it give none.
TEST(Edit, SplitLine) {
  // The text after the caret is put behind the new indentation unchanged: splitting "    AB CD" at
  // column 6 gives four spaces plus " CD", five blanks in all, with the caret at 4, before the
  // kept blank. The keyword is looked for only left of the caret, so a split inside "if" sees "i"
  // and adds no level. A line of spaces alone hands its indentation on and is left empty.
  run_edits(
      op(&TextEntry::split_line),
      {
          {"after an opening keyword one level deeper",
           {"    if X"},
           {8, 0},
           {},
           {"    if X", "        "},
           {8, 1}},
          {"after return one level less",
           {"        return A"},
           {16, 0},
           {},
           {"        return A", "    "},
           {4, 1}},
          {"after return without indentation none",
           {"return A"},
           {8, 0},
           {},
           {"return A", ""},
           {0, 1}},
          {"between two words the blank moves along", {"AB CD"}, {2, 0}, {}, {"AB", " CD"}, {0, 1}},
          {"a line of spaces only is emptied", {"        "}, {8, 0}, {}, {"", "        "}, {8, 1}},
          {"else opens a block", {"    else"}, {8, 0}, {}, {"    else", "        "}, {8, 1}},
          {"break leaves one", {"    break"}, {9, 0}, {}, {"    break", ""}, {0, 1}},
          {"a longer word is no keyword", {"    loopy"}, {9, 0}, {}, {"    loopy", "    "}, {4, 1}},
          {"inside an indented line the rest keeps its blanks",
           {"    AB CD"},
           {6, 0},
           {},
           {"    AB", "     CD"},
           {4, 1}},
          {"only the characters before the caret count",
           {"    if"},
           {5, 0},
           {},
           {"    i", "    f"},
           {4, 1}},
          {"past the end the whole line counts",
           {"    for"},
           {20, 0},
           {},
           {"    for", "        "},
           {8, 1}},
          {"the selection goes first",
           {"ABCD"},
           {3, 0},
           codetext::Selection{{1, 0}, {3, 0}},
           {"A", "D"},
           {0, 1}},
          {"between lines", {"AB", "CD"}, {1, 0}, {}, {"A", "B", "CD"}, {0, 1}},
      });
}

// While only spaces stand before the caret, it goes back to the nearest multiple of four below its
// column: 6 and 5 go to 4, 3 goes to 0. Once a word stands before the caret, as in "  AB" at
// column 4, a single character goes. Joining at column 0 puts the caret at the former length of
// the upper line, here 2 for "CD".
TEST(Edit, Backspace) {
  run_edits(
      op(&TextEntry::backspace),
      {
          {"in leading spaces back to the tab stop", {"      A"}, {6, 0}, {}, {"    A"}, {4, 0}},
          {"one space to the tab stop", {"     A"}, {5, 0}, {}, {"    A"}, {4, 0}},
          {"three spaces at once", {"   "}, {3, 0}, {}, {""}, {0, 0}},
          {"one character", {"ABC"}, {2, 0}, {}, {"AC"}, {1, 0}},
          {"at the line end the last character", {"ABC"}, {3, 0}, {}, {"AB"}, {2, 0}},
          {"past the line end the last character", {"ABC"}, {7, 0}, {}, {"AB"}, {2, 0}},
          {"after indentation and a word one character", {"  AB"}, {4, 0}, {}, {"  A"}, {3, 0}},
          {"at column 0 joins the line to the one above",
           {"a", "b", "CD", "EF"},
           {0, 3},
           {},
           {"a", "b", "CDEF"},
           {2, 2}},
          {"at the start of the text nothing", {"AB"}, {0, 0}, {}, {"AB"}, {0, 0}},
          {"a selection is removed",
           {"AB", "CD"},
           {1, 1},
           codetext::Selection{{1, 0}, {1, 1}},
           {"AD"},
           {1, 0}},
      });
}

// The caret stays where it is while text is pulled towards it. In leading spaces, column 0 of
// eight loses four. A caret past the line end is brought back only when something is joined:
// column 5 of "AB" becomes 2 when "CD" comes up, but at the end of the text, where nothing is
// deleted, column 6 stays 6.
TEST(Edit, DeleteForward) {
  run_edits(op(&TextEntry::delete_forward),
            {
                {"in leading spaces up to the next tab stop",
                 {"        A"},
                 {0, 0},
                 {},
                 {"    A"},
                 {0, 0}},
                {"one character", {"ABC"}, {1, 0}, {}, {"AC"}, {1, 0}},
                {"at a line end joins the next line", {"AB", "CD"}, {2, 0}, {}, {"ABCD"}, {2, 0}},
                {"past a line end joins the next line", {"AB", "CD"}, {5, 0}, {}, {"ABCD"}, {2, 0}},
                {"at the end of the text nothing", {"AB"}, {2, 0}, {}, {"AB"}, {2, 0}},
                {"past the end of the text nothing", {"AB"}, {6, 0}, {}, {"AB"}, {6, 0}},
                {"a selection is removed",
                 {"ABCD"},
                 {3, 0},
                 codetext::Selection{{1, 0}, {3, 0}},
                 {"AD"},
                 {1, 0}},
            });
}

// Blanks directly before the caret are deleted together with the word in front of them, so "AB
// CD" at column 4 loses four characters. Blanks on the far side of the word stay, as in "AB ". A
// selection replaces the word step altogether: with only the "D" selected, the "C" of the same
// word survives.
TEST(Edit, DeleteWordLeft) {
  run_edits(op(&TextEntry::delete_word_left),
            {
                {"the word before the caret", {"AB CD"}, {5, 0}, {}, {"AB "}, {3, 0}},
                {"spaces with the word before them", {"AB  CD"}, {4, 0}, {}, {"CD"}, {0, 0}},
                {"at a line start the previous line's last word and the break",
                 {"AB", "CD"},
                 {0, 1},
                 {},
                 {"CD"},
                 {0, 0}},
                {"a selection alone",
                 {"AB CD"},
                 {5, 0},
                 codetext::Selection{{4, 0}, {5, 0}},
                 {"AB C"},
                 {4, 0}},
                {"at the start of the text nothing", {"AB"}, {0, 0}, {}, {"AB"}, {0, 0}},
            });
}

// The mirror of deleting to the left: blanks after the caret go with the word behind them, and the
// caret keeps its place. At a line end the break counts like a blank, so "AB" and "CD" become "AB"
// in one step.
TEST(Edit, DeleteWordRight) {
  run_edits(op(&TextEntry::delete_word_right),
            {
                {"the word after the caret", {"AB CD"}, {0, 0}, {}, {" CD"}, {0, 0}},
                {"spaces with the word after them", {"AB  CD"}, {2, 0}, {}, {"AB"}, {2, 0}},
                {"at a line end the break and the next line's first word",
                 {"AB", "CD"},
                 {2, 0},
                 {},
                 {"AB"},
                 {2, 0}},
                {"a selection alone",
                 {"AB CD"},
                 {0, 0},
                 codetext::Selection{{0, 0}, {1, 0}},
                 {"B CD"},
                 {0, 0}},
                {"at the end of the text nothing", {"AB"}, {2, 0}, {}, {"AB"}, {2, 0}},
            });
}

// Among leading spaces the step is what is missing to the next multiple of four: two from column
// 2, a full four from column 4. Inside a word it is four whatever the column, so 1 goes to 5. With
// a selection each touched line gets four spaces, even an empty one and even the last line when
// the selection ends at its column 0. Caret and both selection ends move by the same four.
TEST(Edit, Indent) {
  run_edits(op(&TextEntry::indent),
            {
                {"at column 0 four spaces", {"AB"}, {0, 0}, {}, {"    AB"}, {4, 0}},
                {"inside leading spaces up to the next tab stop",
                 {"  AB"},
                 {2, 0},
                 {},
                 {"    AB"},
                 {4, 0}},
                {"at a tab stop four more", {"    AB"}, {4, 0}, {}, {"        AB"}, {8, 0}},
                {"inside a word four spaces", {"ABC"}, {1, 0}, {}, {"A    BC"}, {5, 0}},
                {"past the end appended", {"AB"}, {5, 0}, {}, {"AB    "}, {6, 0}},
                {"a selection indents every line it touches",
                 {"AB", "", "CD"},
                 {0, 2},
                 codetext::Selection{{1, 0}, {0, 2}},
                 {"    AB", "    ", "    CD"},
                 {4, 2},
                 codetext::Selection{{5, 0}, {4, 2}}},
            });
}

// Up to four leading spaces are taken off, with no regard to tab stops: six leave two, where a
// backspace among them would stop at four. Each position moves back by what its own line lost, so
// in the two-line case column 6 becomes 2 after a loss of four and column 3 becomes 1 after a loss
// of two. Positions stop at 0, which can bring both ends together; an empty selection is not kept.
TEST(Edit, Unindent) {
  run_edits(op(&TextEntry::unindent),
            {
                {"four spaces", {"      AB"}, {7, 0}, {}, {"  AB"}, {3, 0}},
                {"fewer spaces, caret not below 0", {"  AB"}, {1, 0}, {}, {"AB"}, {0, 0}},
                {"no spaces nothing", {"AB"}, {1, 0}, {}, {"AB"}, {1, 0}},
                {"a selection over two indented lines",
                 {"    A", "    B"},
                 {2, 1},
                 codetext::Selection{{2, 0}, {2, 1}},
                 {"A", "B"},
                 {0, 1},
                 codetext::Selection{{0, 0}, {0, 1}}},
                {"selection columns after the spaces move back",
                 {"    ABCD", "  EF"},
                 {6, 0},
                 codetext::Selection{{6, 0}, {3, 1}},
                 {"ABCD", "EF"},
                 {2, 0},
                 codetext::Selection{{2, 0}, {1, 1}}},
                {"a selection whose ends meet is dropped",
                 {"    AB"},
                 {3, 0},
                 codetext::Selection{{1, 0}, {3, 0}},
                 {"AB"},
                 {0, 0}},
            });
}

// The marker is a hash and a blank, two characters, so caret and selection ends shift by two and
// stop at 0. The direction is decided once for all touched lines: markers come off only if every
// line has one, otherwise every line gets one, including those already commented. That makes a
// second toggle restore a mixed block: "# AB", "CD" becomes "# # AB", "# CD" and then goes back.
TEST(Edit, ToggleComment) {
  run_edits(op(&TextEntry::toggle_comment),
            {
                {"comments the line", {"AB"}, {1, 0}, {}, {"# AB"}, {3, 0}},
                {"uncomments the line", {"# AB"}, {3, 0}, {}, {"AB"}, {1, 0}},
                {"the caret does not go below 0", {"# AB"}, {1, 0}, {}, {"AB"}, {0, 0}},
                {"a hash without a blank is no marker", {"#AB"}, {0, 0}, {}, {"# #AB"}, {2, 0}},
                {"a line that was only the marker becomes empty", {"# "}, {2, 0}, {}, {""}, {0, 0}},
                {"a partly commented selection is commented throughout",
                 {"# AB", "CD"},
                 {1, 1},
                 codetext::Selection{{0, 0}, {1, 1}},
                 {"# # AB", "# CD"},
                 {3, 1},
                 codetext::Selection{{2, 0}, {3, 1}}},
                {"a fully commented selection loses one marker per line",
                 {"# # AB", "# CD"},
                 {3, 1},
                 codetext::Selection{{2, 0}, {3, 1}},
                 {"# AB", "CD"},
                 {1, 1},
                 codetext::Selection{{0, 0}, {1, 1}}},
                {"empty lines in a selection are commented too",
                 {"AB", "", "CD"},
                 {2, 2},
                 codetext::Selection{{0, 0}, {2, 2}},
                 {"# AB", "# ", "# CD"},
                 {4, 2},
                 codetext::Selection{{2, 0}, {4, 2}}},
                {"a selection whose ends meet is dropped",
                 {"# A"},
                 {2, 0},
                 codetext::Selection{{0, 0}, {2, 0}},
                 {"A"},
                 {0, 0}},
            });
}

TEST(Edit, DuplicateLines) {
  run_edits(op(&TextEntry::duplicate_lines),
            {
                {"the caret line", {"AB", "CD"}, {1, 0}, {}, {"AB", "AB", "CD"}, {1, 1}},
                {"the selected lines, selecting the copy",
                 {"AB", "CD", "EF"},
                 {1, 1},
                 codetext::Selection{{1, 0}, {1, 1}},
                 {"AB", "CD", "AB", "CD", "EF"},
                 {1, 3},
                 codetext::Selection{{1, 2}, {1, 3}}},
                {"the last line", {"AB"}, {2, 0}, {}, {"AB", "AB"}, {2, 1}},
            });
}

TEST(Edit, MoveLines) {
  run_edits(op(&TextEntry::move_lines_up),
            {
                {"the caret line", {"A", "B", "C"}, {1, 1}, {}, {"B", "A", "C"}, {1, 0}},
                {"the first line stays", {"A", "B"}, {1, 0}, {}, {"A", "B"}, {1, 0}},
                {"the selected block",
                 {"A", "B", "C", "D"},
                 {1, 2},
                 codetext::Selection{{0, 1}, {1, 2}},
                 {"B", "C", "A", "D"},
                 {1, 1},
                 codetext::Selection{{0, 0}, {1, 1}}},
                {"a caret on the line above the block stays on that line",
                 {"A", "B", "C"},
                 {1, 0},
                 codetext::Selection{{0, 1}, {1, 2}},
                 {"B", "C", "A"},
                 {1, 2},
                 codetext::Selection{{0, 0}, {1, 1}}},
                {"a caret elsewhere stays",
                 {"A", "B", "C", "D"},
                 {1, 3},
                 codetext::Selection{{0, 1}, {1, 1}},
                 {"B", "A", "C", "D"},
                 {1, 3},
                 codetext::Selection{{0, 0}, {1, 0}}},
            });
  run_edits(op(&TextEntry::move_lines_down),
            {
                {"the caret line", {"A", "B", "C"}, {1, 1}, {}, {"A", "C", "B"}, {1, 2}},
                {"the last line stays", {"A", "B"}, {1, 1}, {}, {"A", "B"}, {1, 1}},
                {"the selected block",
                 {"A", "B", "C", "D"},
                 {1, 2},
                 codetext::Selection{{0, 1}, {1, 2}},
                 {"A", "D", "B", "C"},
                 {1, 3},
                 codetext::Selection{{0, 2}, {1, 3}}},
                {"a caret on the line below the block stays on that line",
                 {"A", "B", "C"},
                 {1, 2},
                 codetext::Selection{{0, 0}, {1, 1}},
                 {"C", "A", "B"},
                 {1, 0},
                 codetext::Selection{{0, 1}, {1, 2}}},
            });
}

// Clipboard operations: the case's clipboard text is spelled like its lines.
struct ClipboardCase {
  EditCase edit;
  // No value means the clipboard was never given a text, which is a different case from an empty
  // string. Paste is tested with both.
  std::optional<std::string> clipboard;
  // No value here expects the clipboard to hold no text afterwards; it does not mean that the
  // check is skipped.
  std::optional<std::string> want_clipboard;
};

// The member functions are passed as they are: std::function calls them with the entry as the
// object and the clipboard as the argument. Each case gets a new clipboard, so a text cut or
// copied in one case cannot satisfy the check of the next.
void run_clipboard_edits(
    const std::function<void(TextEntry&, compute::common::Clipboard&)>& operation,
    const std::vector<ClipboardCase>& cases) {
  for (const auto letters : test_support::k_both_spellings) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.edit.name << (letters == Letters::Ascii ? "" : " (multi-byte)"));
      // A missing text passes through as missing, and the test for it comes before the
      // dereference. The same helper can therefore spell both the text put in and the optional one
      // expected.
      const auto spell = [letters](const std::optional<std::string>& text) {
        return text && letters == Letters::Multibyte ? std::optional(to_multibyte(*text)) : text;
      };
      MemoryClipboard clipboard;
      // Left untouched when the case names no text, so that the operation really meets a clipboard
      // without one.
      if (c.clipboard) set_clipboard(clipboard, *spell(c.clipboard));
      ManualClock clock;
      auto entry =
          make_entry(clock, spelled(c.edit.lines, letters), c.edit.cursor, c.edit.selection);
      operation(entry, clipboard);
      EXPECT_EQ(*entry.lines, spelled(c.edit.want_lines, letters));
      EXPECT_EQ(entry.cursor, c.edit.want_cursor);
      EXPECT_EQ(entry.selection, c.edit.want_selection);
      // Compares optionals, so an operation that stores an empty string where nothing was expected
      // fails too.
      EXPECT_EQ(clipboard.text(), spell(c.want_clipboard));
    }
  }
}

// Without a selection the caret's whole line is taken, and its text reaches the clipboard without
// a line break. A line with others below it is removed, and the caret goes to column 0 of the line
// that moves up. The last line is emptied instead, so three lines stay three. A selection across
// lines is stored with "\n" between its pieces, and the remains of its first and last line are
// joined: "A" and "F" give "AF".
TEST(Edit, Cut) {
  run_clipboard_edits(&TextEntry::cut,
                      {
                          {{"the last line of three empties it",
                            {"AB", "CD", "EF"},
                            {1, 2},
                            {},
                            {"AB", "CD", ""},
                            {0, 2}},
                           {},
                           "EF"},
                          {{"the first line of three leaves two",
                            {"AB", "CD", "EF"},
                            {1, 0},
                            {},
                            {"CD", "EF"},
                            {0, 0}},
                           {},
                           "AB"},
                          {{"the only line", {"AB"}, {1, 0}, {}, {""}, {0, 0}}, "old", "AB"},
                          {{"a selection across lines",
                            {"AB", "CD", "EF"},
                            {1, 2},
                            codetext::Selection{{1, 0}, {1, 2}},
                            {"AF"},
                            {1, 0}},
                           {},
                           "B\nCD\nE"},
                      });
}

// The selection is expected to survive, so it is given a second time as the wanted one. Without a
// selection the old clipboard text must remain; unlike cut, copy does not fall back to the caret's
// line.
TEST(Edit, Copy) {
  run_clipboard_edits(
      &TextEntry::copy,
      {
          {{"a selection",
            {"AB", "CD"},
            {1, 1},
            codetext::Selection{{1, 0}, {1, 1}},
            {"AB", "CD"},
            {1, 1},
            codetext::Selection{{1, 0}, {1, 1}}},
           "old",
           "B\nC"},
          {{"without a selection nothing", {"AB"}, {1, 0}, {}, {"AB"}, {1, 0}}, "old", "old"},
      });
}

// The text is split at "\n". The first piece is added to what stands before the caret, the last is
// put before the rest of the line, and the caret ends after the last piece. For "A\n" that last
// piece is empty, so "XY" at column 1 becomes "XA" and "Y" with the caret at column 0. Carriage
// returns are left out of the lines, while the clipboard keeps them. With nothing to paste, even a
// selection must stay, so it may be removed only once there is text to replace it.
TEST(Edit, Paste) {
  run_clipboard_edits(
      &TextEntry::paste,
      {
          {{"two lines into a line", {"XY"}, {1, 0}, {}, {"XA", "BY"}, {1, 1}}, "A\nB", "A\nB"},
          {{"a line and a line break", {"XY"}, {1, 0}, {}, {"XA", "Y"}, {0, 1}}, "A\n", "A\n"},
          {{"a line break alone", {"XY"}, {1, 0}, {}, {"X", "Y"}, {0, 1}}, "\n", "\n"},
          {{"one line", {"XY"}, {1, 0}, {}, {"XABY"}, {3, 0}}, "AB", "AB"},
          {{"carriage returns dropped", {"XY"}, {2, 0}, {}, {"XYA", "B"}, {1, 1}},
           "A\r\nB",
           "A\r\nB"},
          {{"past the line end", {"XY"}, {7, 0}, {}, {"XYAB"}, {4, 0}}, "AB", "AB"},
          {{"over a selection",
            {"XYZ"},
            {2, 0},
            codetext::Selection{{1, 0}, {2, 0}},
            {"XABZ"},
            {3, 0}},
           "AB",
           "AB"},
          {{"an empty clipboard changes nothing",
            {"XY"},
            {1, 0},
            codetext::Selection{{0, 0}, {1, 0}},
            {"XY"},
            {1, 0},
            codetext::Selection{{0, 0}, {1, 0}}},
           "",
           ""},
          {{"a clipboard without text changes nothing", {"XY"}, {1, 0}, {}, {"XY"}, {1, 0}},
           {},
           {}},
      });
}

TEST(Edit, UndoAfterDuplicatingRestoresTextSelectionAndCaret) {
  ManualClock clock;
  auto entry = make_entry(clock, {"AB", "CD", "EF"}, {1, 1}, codetext::Selection{{1, 0}, {1, 1}});
  clock.advance(400ms);
  entry.duplicate_lines();
  // Three lines plus the two copied. Duplicating has also moved caret and selection onto the copy,
  // so the checks after the undo would fail if only the text were restored.
  ASSERT_EQ(entry.lines.size(), 5U);
  entry.undo();
  EXPECT_EQ(*entry.lines, (Lines{"AB", "CD", "EF"}));
  EXPECT_EQ(entry.cursor, (codetext::Position{1, 1}));
  EXPECT_EQ(entry.selection, (codetext::Selection{{1, 0}, {1, 1}}));
}

TEST(Edit, UndoClosesACompletionListAnchoredPastTheRestoredText) {
  ManualClock clock;
  auto entry = make_entry(clock, {"AB", "CD", "EF"}, {0, 0}, codetext::Selection{{0, 0}, {0, 1}});
  clock.advance(400ms);
  entry.duplicate_lines();
  ASSERT_EQ(entry.lines.size(), 5U);
  // A list opened on the last line while the caret sits where the restored one will be.
  entry.suggestions = {"abc"};
  entry.suggestion_anchor = {0, 4};
  // Duplicating has moved the caret down by two lines. Putting it back at the place the undo
  // restores means the undo does not move it, so the list cannot be closed merely because the
  // caret changed.
  entry.cursor = {0, 0};
  entry.undo();
  ASSERT_EQ(entry.lines.size(), 3U);
  EXPECT_TRUE(entry.suggestions.empty());
}

// The list is filled by hand, so only the insertion can have emptied it. Typing "b" turns "var a"
// into "var ab", and the old name must be gone as well: the vocabulary has to match the new text,
// not just gain names.
TEST(Edit, EditsCloseTheCompletionListAndRefreshTheVocabulary) {
  ManualClock clock;
  auto entry = make_entry(clock, {"var a"}, {5, 0});
  entry.suggestions = {"abc"};
  entry.insert_char(U'b');
  EXPECT_TRUE(entry.suggestions.empty());
  EXPECT_TRUE(entry.vocabulary.contains({"ab", NameKind::Var}));
  EXPECT_FALSE(entry.vocabulary.contains({"a", NameKind::Var}));
}

TEST(Edit, EditsAtTheBordersStillRunTheFrame) {
  ManualClock clock;
  auto entry = make_entry(clock, {"AB"}, {2, 0});
  // Kept so that the test can tell a time written by the edit from one the entry already had.
  // Without it, an entry whose time equalled the clock from the start would pass too.
  const auto before = entry.last_edit;
  entry.delete_forward();
  EXPECT_EQ(entry.last_edit, clock.now());
  EXPECT_NE(entry.last_edit, before);
  // Nothing was deleted at the end of the text, so no undo step may appear even though the time of
  // the last edit was updated. Otherwise an undo would be spent on a step that changes nothing.
  EXPECT_TRUE(entry.history.undo_steps().empty());
}

}  // namespace
}  // namespace tessarine::compute::codeinput
