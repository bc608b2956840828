// Key presses and typed characters: the binding of every key by modifier class, Alt and unbound
// keys doing nothing but marking the action, what keys do to a selection and an open completion
// list, undo steps across keys, Shift's selection, completion while typing and the character
// filter.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "codeinput_test_support.hpp"
#include "codetext/text_columns.hpp"

namespace tessarine::compute::codeinput {
namespace {

using namespace std::chrono_literals;
using compute::common::key_name;
using compute::common::MemoryClipboard;
using compute::common::Modifier;
using compute::common::Modifiers;
using compute::common::VirtualKey;
using test_support::Lines;
using test_support::make_entry;
using test_support::ManualClock;

// The bound keys below are pressed with one of these four modifier sets, or with one of them plus
// the logo key, which must leave the binding as it is. Sets that contain Alt are built in the test
// that needs them.
const Modifiers k_none{};
const Modifiers k_shift{Modifier::Shift};
const Modifiers k_ctrl{Modifier::Ctrl};
const Modifiers k_ctrl_shift{Modifier::Ctrl, Modifier::Shift};

// A text entry with a manual clock and an in-memory clipboard.
class KeyInputTest : public testing::Test {
 protected:
  // Each entry gets the fixture's one clock, so clock_.advance() moves time for every entry a test
  // has made. Without further arguments the caret stands at the start of the text and nothing is
  // selected.
  TextEntry entry(const Lines& lines, codetext::Position cursor = {},
                  std::optional<codetext::Selection> selection = std::nullopt) {
    return make_entry(clock_, lines, cursor, selection);
  }

  // Takes the modifiers before the key, as the tables are laid out, while key_pressed wants them
  // the other way round. Passing the fixture's clipboard lets a test read back what a copy or cut
  // stored.
  void press(TextEntry& e, Modifiers modifiers, VirtualKey key) {
    e.key_pressed(key, modifiers, clipboard_);
  }

  // Types each character of `text` (ASCII) with completion off.
  static void type(TextEntry& e, std::string_view text) {
    // The cast turns one byte into one character, which holds for ASCII; a multi-byte letter would
    // arrive as several wrong characters. The clock stands still between the characters, so the
    // whole string falls into one undo grouping window.
    for (const char c : text) e.char_typed(static_cast<char32_t>(c), Autocomplete::no);
  }

  // Time moves when a test advances it, so two events without an advance between them happen at
  // the same instant.
  ManualClock clock_;
  // The starting text is what the paste rows expect to find: "ab" with the caret at column 1
  // becomes "axyb".
  MemoryClipboard clipboard_{"xy"};
};

// A row of the Bindings table: text, caret and selection before the press, then the same three
// after it. A position is written column first, so {1, 0} is column 1 of the first line. Rows are
// filled by order, so a field added in the middle would shift the values of the rows.
struct KeyCase {
  const char* name;
  Modifiers modifiers;
  VirtualKey key;
  Lines lines;
  codetext::Position cursor;
  std::optional<codetext::Selection> selection;
  Lines want_lines;
  codetext::Position want_cursor;
  // A row that leaves this out expects no selection after the press; it does not leave the
  // selection unchecked. That is how the plain arrow rows demand that the old selection is
  // cleared.
  std::optional<codetext::Selection> want_selection = std::nullopt;
};

// Start is the earlier position in every use here, whichever end the caret is on: Shift+Left from
// column 2 expects {1, 0} to {2, 0} with the caret at column 1.
codetext::Selection sel(codetext::Position start, codetext::Position end) {
  return {start, end};
}

// Rows start with a selection where the question is whether the key clears it: plain arrows, Home
// and End do, the page keys do not. Shift rows start without one or with one that ends at the
// caret, so growth can be read off: Shift+Right at column 2 turns {0, 0} to {2, 0} into {0, 0} to
// {3, 0}. Edits also fix where the caret lands: Ctrl+slash puts two characters before "ab", so the
// caret goes from column 1 to 3.
TEST_F(KeyInputTest, Bindings) {
  // clang-format off
  const KeyCase cases[] = {
      // No modifier.
      {"Home to the indentation", k_none, VirtualKey::Home, {"    ab"}, {6, 0}, sel({0, 0}, {1, 0}),
       {"    ab"}, {4, 0}},
      {"End", k_none, VirtualKey::End, {"ab"}, {0, 0}, sel({0, 0}, {1, 0}), {"ab"}, {2, 0}},
      {"Left", k_none, VirtualKey::Left, {"ab"}, {1, 0}, sel({0, 0}, {2, 0}), {"ab"}, {0, 0}},
      {"Right", k_none, VirtualKey::Right, {"ab"}, {1, 0}, sel({0, 0}, {2, 0}), {"ab"}, {2, 0}},
      {"Up", k_none, VirtualKey::Up, {"ab", "cd"}, {1, 1}, sel({0, 0}, {1, 0}), {"ab", "cd"},
       {1, 0}},
      {"Down", k_none, VirtualKey::Down, {"ab", "cd"}, {1, 0}, sel({0, 0}, {1, 0}), {"ab", "cd"},
       {1, 1}},
      {"Page Up keeps the selection", k_none, VirtualKey::PageUp, {"ab", "cd"}, {1, 1},
       sel({0, 0}, {1, 0}), {"ab", "cd"}, {1, 0}, sel({0, 0}, {1, 0})},
      {"Page Down keeps the selection", k_none, VirtualKey::PageDown, {"ab", "cd"}, {1, 0},
       sel({0, 0}, {1, 0}), {"ab", "cd"}, {1, 1}, sel({0, 0}, {1, 0})},
      {"Backspace", k_none, VirtualKey::Back, {"ab"}, {2, 0}, {}, {"a"}, {1, 0}},
      {"Backspace removes the selection", k_none, VirtualKey::Back, {"abc"}, {2, 0},
       sel({0, 0}, {2, 0}), {"c"}, {0, 0}},
      {"Delete", k_none, VirtualKey::Delete, {"ab"}, {0, 0}, {}, {"b"}, {0, 0}},
      {"Tab indents", k_none, VirtualKey::Tab, {"ab"}, {0, 0}, {}, {"    ab"}, {4, 0}},
      // Shift.
      {"Shift+Insert pastes", k_shift, VirtualKey::Insert, {"ab"}, {1, 0}, {}, {"axyb"}, {3, 0}},
      {"Shift+Delete cuts", k_shift, VirtualKey::Delete, {"abc"}, {1, 0}, sel({0, 0}, {1, 0}),
       {"bc"}, {0, 0}},
      {"Shift+Backspace", k_shift, VirtualKey::Back, {"ab"}, {2, 0}, {}, {"a"}, {1, 0}},
      {"Shift+Tab unindents", k_shift, VirtualKey::Tab, {"    ab"}, {6, 0}, {}, {"ab"}, {2, 0}},
      {"Shift+Home", k_shift, VirtualKey::Home, {"  ab"}, {4, 0}, {}, {"  ab"}, {2, 0},
       sel({2, 0}, {4, 0})},
      {"Shift+End", k_shift, VirtualKey::End, {"ab cd"}, {2, 0}, {}, {"ab cd"}, {5, 0},
       sel({2, 0}, {5, 0})},
      {"Shift+Left", k_shift, VirtualKey::Left, {"ab"}, {2, 0}, {}, {"ab"}, {1, 0},
       sel({1, 0}, {2, 0})},
      {"Shift+Right grows a selection", k_shift, VirtualKey::Right, {"abc"}, {2, 0},
       sel({0, 0}, {2, 0}), {"abc"}, {3, 0}, sel({0, 0}, {3, 0})},
      {"Shift+Up", k_shift, VirtualKey::Up, {"ab", "cd"}, {1, 1}, {}, {"ab", "cd"}, {1, 0},
       sel({1, 0}, {1, 1})},
      {"Shift+Down", k_shift, VirtualKey::Down, {"ab", "cd"}, {1, 0}, {}, {"ab", "cd"}, {1, 1},
       sel({1, 0}, {1, 1})},
      // Ctrl.
      {"Ctrl+A", k_ctrl, VirtualKey::A, {"ab", "c"}, {0, 0}, {}, {"ab", "c"}, {1, 1},
       sel({0, 0}, {1, 1})},
      {"Ctrl+V", k_ctrl, VirtualKey::V, {"ab"}, {2, 0}, {}, {"abxy"}, {4, 0}},
      {"Ctrl+X without a selection cuts the line", k_ctrl, VirtualKey::X, {"ab", "c"}, {1, 0}, {},
       {"c"}, {0, 0}},
      {"Ctrl+D", k_ctrl, VirtualKey::D, {"ab"}, {1, 0}, {}, {"ab", "ab"}, {1, 1}},
      {"Ctrl+Up", k_ctrl, VirtualKey::Up, {"ab", "cd"}, {1, 1}, {}, {"cd", "ab"}, {1, 0}},
      {"Ctrl+Down", k_ctrl, VirtualKey::Down, {"ab", "cd"}, {1, 0}, {}, {"cd", "ab"}, {1, 1}},
      {"Ctrl+Left drops the selection", k_ctrl, VirtualKey::Left, {"ab cd"}, {5, 0},
       sel({0, 0}, {1, 0}), {"ab cd"}, {3, 0}},
      {"Ctrl+Right drops the selection", k_ctrl, VirtualKey::Right, {"ab cd"}, {0, 0},
       sel({0, 0}, {1, 0}), {"ab cd"}, {2, 0}},
      {"Ctrl+Home", k_ctrl, VirtualKey::Home, {"ab", "cd"}, {1, 1}, sel({0, 0}, {1, 0}),
       {"ab", "cd"}, {0, 0}},
      {"Ctrl+End", k_ctrl, VirtualKey::End, {"ab", "cd"}, {0, 0}, sel({0, 0}, {1, 0}),
       {"ab", "cd"}, {2, 1}},
      {"Ctrl+Backspace", k_ctrl, VirtualKey::Back, {"ab cd"}, {5, 0}, {}, {"ab "}, {3, 0}},
      {"Ctrl+Delete", k_ctrl, VirtualKey::Delete, {"ab cd"}, {0, 0}, {}, {" cd"}, {0, 0}},
      {"Ctrl+slash", k_ctrl, VirtualKey::Slash, {"ab"}, {1, 0}, {}, {"# ab"}, {3, 0}},
      // Ctrl+Shift.
      {"Ctrl+Shift+Tab unindents", k_ctrl_shift, VirtualKey::Tab, {"    ab"}, {6, 0}, {}, {"ab"},
       {2, 0}},
      {"Ctrl+Shift+Home", k_ctrl_shift, VirtualKey::Home, {"ab", "cd"}, {1, 1}, {}, {"ab", "cd"},
       {0, 0}, sel({0, 0}, {1, 1})},
      {"Ctrl+Shift+End", k_ctrl_shift, VirtualKey::End, {"ab", "cd"}, {1, 0}, {}, {"ab", "cd"},
       {2, 1}, sel({1, 0}, {2, 1})},
      {"Ctrl+Shift+Left", k_ctrl_shift, VirtualKey::Left, {"ab cd"}, {5, 0}, {}, {"ab cd"}, {3, 0},
       sel({3, 0}, {5, 0})},
      {"Ctrl+Shift+Right", k_ctrl_shift, VirtualKey::Right, {"ab cd"}, {0, 0}, {}, {"ab cd"},
       {2, 0}, sel({0, 0}, {2, 0})},
      // The logo key neither blocks nor selects a table.
      {"Logo+Ctrl+A", Modifiers{Modifier::Logo, Modifier::Ctrl}, VirtualKey::A, {"ab"}, {0, 0},
       {}, {"ab"}, {2, 0}, sel({0, 0}, {2, 0})},
      {"Logo+Backspace", Modifiers{Modifier::Logo}, VirtualKey::Back, {"ab"}, {2, 0}, {}, {"a"},
       {1, 0}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The clipboard outlives a row, and the cut rows overwrite it. Without this reset the Ctrl+V
    // row would paste the "a" that Shift+Delete cut earlier instead of "xy".
    clipboard_.write_text("xy").value();
    // A new entry for each row keeps the text, undo history and completion list of one press out
    // of the next.
    auto e = entry(c.lines, c.cursor, c.selection);
    press(e, c.modifiers, c.key);
    EXPECT_EQ(*e.lines, c.want_lines);
    EXPECT_EQ(e.cursor, c.want_cursor);
    EXPECT_EQ(e.selection, c.want_selection);
  }
}

TEST_F(KeyInputTest, ClipboardKeys) {
  for (const auto& [modifiers, key] :
       {std::pair{k_ctrl, VirtualKey::C}, std::pair{k_ctrl, VirtualKey::Insert}}) {
    SCOPED_TRACE(key_name(key));
    auto e = entry({"abc"}, {2, 0}, sel({1, 0}, {2, 0}));
    press(e, modifiers, key);
    // The end column is exclusive: columns 1 to 2 of "abc" hold just the "b".
    EXPECT_EQ(clipboard_.text(), "b");
    // Copying must leave the selection in place, unlike the cut below.
    EXPECT_EQ(e.selection, sel({1, 0}, {2, 0}));
  }
  // The Bindings table checks what a cut does to the text; this part checks what reaches the
  // clipboard, here columns 1 to 3 of "abc".
  auto e = entry({"abc"}, {2, 0}, sel({1, 0}, {3, 0}));
  press(e, k_shift, VirtualKey::Delete);
  EXPECT_EQ(clipboard_.text(), "bc");
}

// Keys whose table lacks them, and every key with Alt, only mark the action and end a drag.
TEST_F(KeyInputTest, AltAndUnboundKeysChangeNothingElse) {
  const Modifiers alt{Modifier::Alt};
  // The rows with Alt mostly take a key that is bound without it, such as Ctrl+V or Shift+Right,
  // to show that adding Alt switches the binding off. The others press a key under the wrong
  // modifiers: Insert pastes with Shift but not alone, and Ctrl+Up moves a line while
  // Ctrl+Shift+Up does not. Return belongs here because a line break arrives as a typed character,
  // U'\r', through char_typed.
  const std::pair<Modifiers, VirtualKey> presses[] = {
      {alt, VirtualKey::Z},
      {alt, VirtualKey::Left},
      {alt, VirtualKey::Back},
      {Modifiers{Modifier::Ctrl, Modifier::Alt}, VirtualKey::Z},
      {Modifiers{Modifier::Ctrl, Modifier::Alt}, VirtualKey::V},
      {Modifiers{Modifier::Shift, Modifier::Alt}, VirtualKey::Right},
      {Modifiers{Modifier::Ctrl, Modifier::Shift, Modifier::Alt}, VirtualKey::End},
      {Modifiers{Modifier::Alt, Modifier::Logo}, VirtualKey::Delete},
      {k_none, VirtualKey::Return},
      {k_none, VirtualKey::Escape},
      {k_none, VirtualKey::Insert},
      {k_none, VirtualKey::A},
      {k_shift, VirtualKey::A},
      {k_shift, VirtualKey::PageUp},
      {k_ctrl, VirtualKey::Tab},
      {k_ctrl, VirtualKey::PageDown},
      {k_ctrl_shift, VirtualKey::Up},
      {k_ctrl_shift, VirtualKey::Down},
      {k_ctrl_shift, VirtualKey::Delete},
      {k_ctrl_shift, VirtualKey::Back},
  };
  for (const auto& [modifiers, key] : presses) {
    SCOPED_TRACE(testing::Message() << "modifier bits " << modifiers.bits << " " << key_name(key));
    auto e = entry({"ab cd", "ef"}, {2, 0}, sel({0, 0}, {2, 0}));
    // Set by hand so that the press has a drag to end; a new entry would leave nothing to observe.
    e.drag_anchor = codetext::Position{1, 1};
    e.refresh_suggestions();
    // A copy taken before the press, so that a change to the entry's own list shows up in the
    // comparison.
    const auto list = e.suggestions;
    // Moves the present past everything done to the entry so far. Last_action can then equal now()
    // only if the press itself set it.
    clock_.advance(1s);
    press(e, modifiers, key);
    EXPECT_EQ(*e.lines, (Lines{"ab cd", "ef"}));
    EXPECT_EQ(e.cursor, (codetext::Position{2, 0}));
    EXPECT_EQ(e.selection, sel({0, 0}, {2, 0}));
    EXPECT_EQ(e.suggestions, list);
    EXPECT_TRUE(e.history.undo_steps().empty());
    EXPECT_EQ(e.last_action, clock_.now());
    EXPECT_EQ(e.drag_anchor, std::nullopt);
  }
}

// The two halves place the grouping window between 200 ms and 400 ms. At 200 ms the typed "a" and
// the Backspace form one step that begins and ends with an empty line, so no step is left. At 400
// ms they are two steps, and the first undo brings back "a" before the second empties the line.
TEST_F(KeyInputTest, QuickEditsShareAnUndoStepAndSlowOnesDoNot) {
  auto quick = entry({""});
  quick.char_typed(U'a', Autocomplete::no);
  clock_.advance(200ms);
  press(quick, k_none, VirtualKey::Back);
  EXPECT_TRUE(quick.history.undo_steps().empty()) << "the pair restored the text";

  auto slow = entry({""});
  slow.char_typed(U'a', Autocomplete::no);
  clock_.advance(400ms);
  press(slow, k_none, VirtualKey::Back);
  // Undo takes back the Backspace alone; had the edits been joined, there would be no "a" to
  // return to.
  press(slow, k_ctrl, VirtualKey::Z);
  EXPECT_EQ(*slow.lines, Lines{"a"});
  press(slow, k_ctrl, VirtualKey::Z);
  EXPECT_EQ(*slow.lines, Lines{""});
}

TEST_F(KeyInputTest, TypingRightAfterRedoStartsAStep) {
  auto e = entry({""});
  type(e, "a");
  // Longer than the grouping window, so "b" gets a step of its own and one undo leaves "a"
  // standing.
  clock_.advance(400ms);
  type(e, "b");
  press(e, k_ctrl, VirtualKey::Z);
  // The later presses build on this state, so the test stops here if it is wrong.
  ASSERT_EQ(*e.lines, Lines{"a"});
  press(e, k_ctrl_shift, VirtualKey::Z);
  ASSERT_EQ(*e.lines, Lines{"ab"});
  // By time alone "c" would join the step of "b", and the next undo would then go back to "a". The
  // redo in between has to close that step, so undo removes "c" and gives "ab".
  type(e, "c");  // no time has passed since "b"
  press(e, k_ctrl, VirtualKey::Z);
  EXPECT_EQ(*e.lines, Lines{"ab"});
  // Ctrl+Y redoes as Ctrl+Shift+Z did above, so both bindings are covered in this test.
  press(e, k_ctrl, VirtualKey::Y);
  EXPECT_EQ(*e.lines, Lines{"abc"});
}

TEST_F(KeyInputTest, TypingRightAfterUndoStartsAStep) {
  // Each key follows the one before it at once, well inside the grouping window.
  auto undone = entry({""});
  // Three characters at the same instant make one step, which is why a single Ctrl+Z empties the
  // line.
  type(undone, "abc");
  press(undone, k_ctrl, VirtualKey::Z);
  ASSERT_EQ(*undone.lines, Lines{""});
  type(undone, "x");
  // If the x were merged into the step that was just undone, this undo and the redo after it would
  // bring "abc" back into play.
  press(undone, k_ctrl, VirtualKey::Z);
  EXPECT_EQ(*undone.lines, Lines{""}) << "the typed x is its own step";
  press(undone, k_ctrl, VirtualKey::Y);
  EXPECT_EQ(*undone.lines, Lines{"x"}) << "redo gives back the x, not the undone abc";

  // The second entry redoes straight after typing, without an undo first. New text makes the
  // undone "abc" unreachable, so both redo keys must leave "x" as it is.
  auto redone = entry({""});
  type(redone, "abc");
  press(redone, k_ctrl, VirtualKey::Z);
  type(redone, "x");
  press(redone, k_ctrl, VirtualKey::Y);
  EXPECT_EQ(*redone.lines, Lines{"x"}) << "typing emptied the redo stack";
  press(redone, k_ctrl_shift, VirtualKey::Z);
  EXPECT_EQ(*redone.lines, Lines{"x"});
}

// Pins down that the two keys differ when pressed again with the caret already at its goal. At the
// end of the text the second press drops the selection; at the start it keeps {0, 0} to {1, 1}.
// Code that treats both alike fails one half.
TEST_F(KeyInputTest, SecondCtrlShiftEndClearsAndSecondCtrlShiftHomeKeeps) {
  auto end = entry({"ab", "cd"}, {1, 0});
  press(end, k_ctrl_shift, VirtualKey::End);
  ASSERT_EQ(end.selection, sel({1, 0}, {2, 1}));
  press(end, k_ctrl_shift, VirtualKey::End);
  EXPECT_EQ(end.selection, std::nullopt);
  EXPECT_EQ(end.cursor, (codetext::Position{2, 1}));

  auto home = entry({"ab", "cd"}, {1, 1});
  press(home, k_ctrl_shift, VirtualKey::Home);
  press(home, k_ctrl_shift, VirtualKey::Home);
  EXPECT_EQ(home.selection, sel({0, 0}, {1, 1}));
}

TEST_F(KeyInputTest, ShiftMovesThatEndWhereTheyStartedLeaveNoSelection) {
  auto start = entry({"ab"});
  press(start, k_shift, VirtualKey::Left);
  EXPECT_EQ(start.selection, std::nullopt) << "nothing left of the text's start";

  // Left selects column 0 to 1 and Right brings the caret back to column 1, where the selection
  // began. The empty range has to be stored as no selection, not as a selection from {1, 0} to {1,
  // 0}.
  auto back = entry({"ab"}, {1, 0});
  press(back, k_shift, VirtualKey::Left);
  ASSERT_EQ(back.selection, sel({0, 0}, {1, 0}));
  press(back, k_shift, VirtualKey::Right);
  EXPECT_EQ(back.selection, std::nullopt);
}

// An entry on the line "ro" with the list for it open and a selection elsewhere.
class OpenListTest : public KeyInputTest {
 protected:
  TextEntry open_list() {
    auto e = entry({"ro", "var robot = 1", "var rover = 2", "var rose = 3"}, {2, 0});
    e.refresh_suggestions();
    e.selection = sel({0, 1}, {3, 1});
    return e;
  }
};

TEST_F(OpenListTest, UpAndDownMoveTheHighlightAndClearTheSelection) {
  auto e = open_list();
  const auto count = e.suggestions.size();
  // Ensures that rows 0, 1 and the last differ. It also guards count - 1, which on an unsigned
  // zero would wrap to a huge number.
  ASSERT_GE(count, 3U);
  press(e, k_none, VirtualKey::Up);
  EXPECT_EQ(e.suggestion_index, count - 1) << "wraps from the first to the last";
  EXPECT_TRUE(e.suggestion_moved);
  EXPECT_EQ(e.selection, std::nullopt);
  // While the list is open the arrows move the highlight, so the caret has to stay behind "ro".
  EXPECT_EQ(e.cursor, (codetext::Position{2, 0}));
  // From the last row Down wraps to row 0, the mirror of the Up press before it.
  press(e, k_none, VirtualKey::Down);
  EXPECT_EQ(e.suggestion_index, 0U);
  press(e, k_none, VirtualKey::Down);
  EXPECT_EQ(e.suggestion_index, 1U);
}

TEST_F(OpenListTest, PageKeysJumpToTheEndsAndKeepTheSelection) {
  auto e = open_list();
  press(e, k_none, VirtualKey::PageUp);
  EXPECT_EQ(e.suggestion_index, 0U);
  // The flag records a real change of row, not a key press. Enter depends on it, as the next test
  // shows.
  EXPECT_FALSE(e.suggestion_moved) << "already on the first row";
  press(e, k_none, VirtualKey::PageDown);
  EXPECT_EQ(e.suggestion_index, e.suggestions.size() - 1);
  EXPECT_TRUE(e.suggestion_moved);
  EXPECT_EQ(e.selection, sel({0, 1}, {3, 1}));
  EXPECT_EQ(e.cursor, (codetext::Position{2, 0}));
}

TEST_F(OpenListTest, EnterTakesTheSuggestionOnlyAfterTheHighlightMoved) {
  auto plain = open_list();
  // Removed so that the lines checked below show the effect of the line break alone.
  plain.selection.reset();
  plain.char_typed(U'\r', Autocomplete::no);
  EXPECT_EQ((*plain.lines)[0], "ro");
  // The caret stood at the end of "ro", so the break leaves an empty line behind it.
  EXPECT_EQ((*plain.lines)[1], "");
  EXPECT_TRUE(plain.suggestions.empty());

  auto moved = open_list();
  press(moved, k_none, VirtualKey::Down);
  // Copied before Enter, because taking the suggestion empties the list. Down has moved the
  // highlight from row 0 to row 1 and has also cleared the selection.
  const auto picked = moved.suggestions[1];
  moved.char_typed(U'\r', Autocomplete::no);
  // The whole line equals the suggestion, so the typed "ro" is replaced and not left in front of
  // it.
  EXPECT_EQ((*moved.lines)[0], picked);
  EXPECT_TRUE(moved.suggestions.empty());
}

// Unlike Enter, Tab takes row 0 without the highlight having moved. With the list open this comes
// before the indenting that Tab does otherwise.
TEST_F(OpenListTest, TabTakesTheHighlightedSuggestion) {
  auto e = open_list();
  const auto first = e.suggestions[0];
  press(e, k_none, VirtualKey::Tab);
  EXPECT_EQ((*e.lines)[0], first);
}

TEST_F(OpenListTest, ACaretMoveClosesTheList) {
  auto moved = open_list();
  press(moved, k_none, VirtualKey::Left);
  EXPECT_TRUE(moved.suggestions.empty());

  // The contrast to the arrow: Ctrl+Space moves no caret, so the list stays open.
  auto stayed = open_list();
  press(stayed, k_ctrl, VirtualKey::Space);
  EXPECT_FALSE(stayed.suggestions.empty());
  EXPECT_EQ(stayed.selection, sel({0, 1}, {3, 1})) << "Ctrl+Space keeps the selection";
}

TEST_F(KeyInputTest, CompletionWhileTyping) {
  // Builds a new entry for each call, types one character and returns the resulting list by value,
  // since the entry ends with the call.
  const auto typed = [this](const Lines& lines, codetext::Position cursor, char32_t c,
                            Autocomplete autocomplete) {
    auto e = entry(lines, cursor);
    e.char_typed(c, autocomplete);
    return e.suggestions;
  };
  // Column 5 is just behind the "r", so typing "o" there makes "ro", which robot completes. Column
  // 16 is the end of the line, behind the "#" and thus inside the comment.
  const Lines text = {"x = r # a remark", "var robot = 1"};
  const auto opened = typed(text, {5, 0}, U'o', Autocomplete::yes);
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.front(), "robot");
  EXPECT_TRUE(typed(text, {16, 0}, U'r', Autocomplete::yes).empty()) << "after the comment marker";
  EXPECT_TRUE(typed({"# r"}, {3, 0}, U'o', Autocomplete::yes).empty());
  EXPECT_TRUE(typed({"r"}, {1, 0}, U'#', Autocomplete::yes).empty()) << "the marker itself";
  // Same text, caret and letter as the call that opened the list, so the setting alone makes the
  // difference.
  EXPECT_TRUE(typed(text, {5, 0}, U'o', Autocomplete::no).empty()) << "the setting is off";
  EXPECT_TRUE(typed({"x ="}, {3, 0}, U' ', Autocomplete::yes).empty()) << "white space";
  EXPECT_TRUE(typed({"x ="}, {3, 0}, U'\u3000', Autocomplete::yes).empty()) << "ideographic space";
}

TEST_F(KeyInputTest, CharacterFilter) {
  struct Case {
    char32_t c;
    bool inserted;
  };
  // The values sit on both sides of each border. Control characters stop at 0x1F and 0x20 passes;
  // 0x7F to 0x9F are refused and 0xA0 passes. Surrogates, 0xD800 to 0xDFFF, and the private use
  // ranges are refused, with 0xF900 and 0xFFFFE as the first values accepted after two of them.
  // From 0x110000 on there are no Unicode code points.
  const Case cases[] = {
      {0x01, false},       {0x0A, false},     {0x1F, false},    {0x20, true},
      {0x7E, true},        {0x7F, false},     {0x80, false},    {0x9F, false},
      {0xA0, true},        {0xD7FF, true},    {0xD800, false},  {0xDFFF, false},
      {0xE000, false},     {0xF8FF, false},   {0xF900, true},   {0xFFFD, true},
      {0x1F600, true},     {0xF0000, false},  {0xFFFFD, false}, {0xFFFFE, true},
      {0x100000, false},   {0x10FFFD, false}, {0x10FFFE, true}, {0x110000, false},
      {0xFFFFFFFF, false},
  };
  for (const auto& c : cases) {
    // The cast makes the stream print a number, which std::hex then shows in the usual U+ form.
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<std::uint32_t>(c.c));
    auto e = entry({"ab"}, {1, 0});
    clock_.advance(1s);
    e.char_typed(c.c, Autocomplete::no);
    // Counts characters, not bytes: 0x1F600 takes four bytes in UTF-8 and still has to raise the
    // count from 2 to 3.
    EXPECT_EQ(codetext::char_count((*e.lines)[0]), c.inserted ? 3U : 2U);
    // Refused characters count as an action too, so the time has to be marked whether or not the
    // character is inserted.
    EXPECT_EQ(e.last_action, clock_.now()) << "every character but tab is an action";
  }

  // The Tab key does its work through key_pressed, where it indents or takes a suggestion. A tab
  // that also arrives as a character must therefore change neither the text nor the time of the
  // last action.
  auto tab = entry({"ab"}, {1, 0});
  const auto before = tab.last_action;
  clock_.advance(1s);
  tab.char_typed(U'\t', Autocomplete::no);
  EXPECT_EQ(*tab.lines, Lines{"ab"});
  EXPECT_EQ(tab.last_action, before) << "tab is ignored entirely";
}

// The two input paths differ here: char_typed leaves the drag anchor alone, while key_pressed
// clears it, even for a key that edits nothing.
TEST_F(KeyInputTest, TypedCharacterKeepsTheDragAndAKeyEndsIt) {
  auto e = entry({"ab"}, {1, 0});
  e.drag_anchor = codetext::Position{0, 0};
  e.char_typed(U'x', Autocomplete::no);
  EXPECT_EQ(e.drag_anchor, (codetext::Position{0, 0}));
  press(e, k_none, VirtualKey::F5);
  EXPECT_EQ(e.drag_anchor, std::nullopt);
}

}  // namespace
}  // namespace tessarine::compute::codeinput
