// The text model of a code entry: the text hash, undo grouping and history bounds, replacing the
// text, the completion vocabulary, span clamping, the selection arithmetic and the shared lines
// of snapshots and drawing copies.
#include <xxhash.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "codeinput_test_support.hpp"

namespace tessarine::compute::codeinput {
namespace {

using namespace std::chrono_literals;
using test_support::Letters;
using test_support::Lines;
using test_support::make_entry;
using test_support::ManualClock;
using test_support::spelled;

// Drives entries, histories, selections and shared line lists directly, then compares text, caret,
// selection and step lists with values written out by hand. Time comes from a ManualClock whose
// source goes into each TextEntry, so undo grouping depends on the advances a test makes and not
// on how fast it runs. Several tests loop over a case table, and some run it once per spelling
// with the same expected columns, because columns count characters. Small helpers supply hashes of
// explicit bytes with seed 0, step counts after timed typing, and history steps whose hash matches
// their lines.
std::uint64_t xxh64_of(std::initializer_list<std::uint8_t> bytes) {
  const std::vector<std::uint8_t> data(bytes);
  return XXH64(data.data(), data.size(), 0);
}

// The hashed bytes are the line count as eight little-endian bytes, then each line's UTF-8 bytes
// followed by 0xFF. For {"a", "b"} that is 2 and seven zeros, 'a', 0xFF, 'b', 0xFF. The byte 0xFF
// cannot occur in valid UTF-8, so an end mark cannot be mistaken for text. The first case is a
// literal, which pins the result independently of the helper.
TEST(TextHash, LaysOutCountLinesAndEndMarks) {
  const struct {
    Lines lines;
    std::uint64_t hash;
  } cases[] = {
      {{"abc"}, 0x3f9f09ff579a2ef6},
      {{""}, xxh64_of({1, 0, 0, 0, 0, 0, 0, 0, 0xFF})},
      {{"a", "b"}, xxh64_of({2, 0, 0, 0, 0, 0, 0, 0, 'a', 0xFF, 'b', 0xFF})},
      {{"ä"}, xxh64_of({1, 0, 0, 0, 0, 0, 0, 0, 0xC3, 0xA4, 0xFF})},
      {{}, xxh64_of({0, 0, 0, 0, 0, 0, 0, 0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.lines));
    EXPECT_EQ(text_hash(c.lines), c.hash);
  }
  // The end marks keep line breaks apart from the characters themselves.
  EXPECT_NE(text_hash(Lines{"ab"}), text_hash(Lines{"a", "b"}));
  // Two empty lines differ from one in the count, 2 against 1, and in a second end mark.
  EXPECT_NE(text_hash(Lines{"", ""}), text_hash(Lines{""}));
}

// Types one character per pause, each pause before its character.
std::size_t undo_steps_after_typing(std::initializer_list<std::chrono::nanoseconds> pauses) {
  ManualClock clock;
  TextEntry entry(clock.source());
  for (const auto pause : pauses) {
    // The clock has to move before the insertion, because the pause is measured at the moment the
    // edit happens.
    clock.advance(pause);
    entry.insert_char(U'x');
  }
  return entry.history.undo_steps().size();
}

// The limit is inclusive: a gap of 333'000'000 ns joins the previous step and one nanosecond more
// opens another. Each edit restarts the measurement, so three gaps of 300 ms stay one step
// although the last edit comes 900 ms after the first. A first edit with no pause still opens a
// step, since a new entry dates its last edit 334 ms back.
TEST(EditGrouping, EditsAtMostTheGroupingTimeApartShareAStep) {
  const struct {
    const char* name;
    std::initializer_list<std::chrono::nanoseconds> pauses;
    std::size_t steps;
  } cases[] = {
      {"first edit after construction", {0ns}, 1},
      {"three characters 100 ms apart", {0ns, 100ms, 100ms}, 1},
      {"exactly the grouping time joins", {0ns, 333'000'000ns}, 1},
      {"one nanosecond more splits", {0ns, 333'000'001ns}, 2},
      {"334 ms splits", {0ns, 334'000'000ns}, 2},
      {"a pause before the fourth character", {0ns, 100ms, 100ms, 334ms}, 2},
      {"grouping measures from the previous edit, not the first", {0ns, 300ms, 300ms, 300ms}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(undo_steps_after_typing(c.pauses), c.steps);
  }
}

// The insertion opens a step holding "Cde", and the deletion 200 ms later belongs to the same
// group. The text is then equal to what the step holds, so undoing it would have no visible effect
// and the step must be gone. The inserted letter takes two bytes, so backspace must remove both to
// get "Cde" back.
TEST(EditGrouping, TypingAndDeletingWithinTheGroupingTimeLeavesNoStep) {
  ManualClock clock;
  auto entry = make_entry(clock, {"Cde"}, {1, 0});
  entry.insert_char(U'ä');
  clock.advance(200ms);
  entry.backspace();
  EXPECT_EQ(*entry.lines, Lines{"Cde"});
  EXPECT_TRUE(entry.history.undo_steps().empty());
}

TEST(EditGrouping, AnEditThatChangesNothingLeavesNoStep) {
  ManualClock clock;
  auto entry = make_entry(clock, {"abc"});
  entry.backspace();  // at (0, 0)
  EXPECT_TRUE(entry.history.undo_steps().empty());
}

// The history holds at most 100 steps. Each step stores the text before its edit, so 101 separate
// edits would store the texts from empty up to 100 letters, and the bound pushes out the empty
// one.
TEST(EditHistory, TheHundredAndFirstStepDropsTheOldest) {
  ManualClock clock;
  TextEntry entry(clock.source());
  for (int i = 0; i < 101; ++i) {
    // 400 ms is more than the 333 ms grouping time, so every insertion gets its own step.
    clock.advance(400ms);
    entry.insert_char(U'a');
  }
  ASSERT_EQ(entry.history.undo_steps().size(), 100U);
  // The oldest kept step is the text after the first character; the empty text is gone.
  EXPECT_EQ(*entry.history.undo_steps().front().lines, Lines{"a"});
  // This asks for one undo more than there are steps; the last call finds nothing and must leave
  // the text at "a".
  for (int i = 0; i < 101; ++i) entry.undo();
  EXPECT_EQ(*entry.lines, Lines{"a"});
}

// Builds a step the way the history compares it: the hash is computed from the very lines stored,
// and the last member keeps its default. Two calls with equal arguments give equal steps in
// separate lists.
HistoryEntry step(const Lines& lines, codetext::Position cursor = {}) {
  return {codetext::SharedLines(lines), text_hash(lines), cursor, {}};
}

TEST(EditHistory, PushingTheNewestStepAgainChangesNothing) {
  EditHistory history;
  history.push(step({"a"}));
  history.push(step({"b"}));
  // Undo takes the newest step, "b", off the undo list and puts the state passed in, "c", on the
  // redo list. That leaves "a" as the newest undo step and one redo step for the pushes below to
  // keep or clear.
  ASSERT_TRUE(history.undo(step({"c"})));
  ASSERT_EQ(history.undo_steps().size(), 1U);
  ASSERT_EQ(history.redo_steps().size(), 1U);

  // Equal lines held in another list: the same step, and the redo stack stays.
  history.push(step({"a"}));
  EXPECT_EQ(history.undo_steps().size(), 1U);
  EXPECT_EQ(history.redo_steps().size(), 1U);

  // A different caret is a different step.
  history.push(step({"a"}, {1, 0}));
  // A push that does add a step also clears the redo list, since the undone text no longer follows
  // from the current one.
  EXPECT_EQ(history.undo_steps().size(), 2U);
  EXPECT_TRUE(history.redo_steps().empty());
}

// With nothing to go back to, undo must not store the current state as a redo step, and the caret
// and selection must stay too. The empty undo list at the end also shows that filling an entry
// through set_lines records no step.
TEST(EditHistory, UndoAndRedoWithEmptyListsChangeNothing) {
  ManualClock clock;
  auto entry = make_entry(clock, {"abc"}, {2, 0}, codetext::Selection{{0, 0}, {1, 0}});
  entry.undo();
  entry.redo();
  EXPECT_EQ(*entry.lines, Lines{"abc"});
  EXPECT_EQ(entry.cursor, (codetext::Position{2, 0}));
  EXPECT_EQ(entry.selection, (codetext::Selection{{0, 0}, {1, 0}}));
  EXPECT_TRUE(entry.history.undo_steps().empty());
  EXPECT_TRUE(entry.history.redo_steps().empty());
}

TEST(EditHistory, UndoRestoresAndRedoReturns) {
  ManualClock clock;
  auto entry = make_entry(clock, {"ab"}, {2, 0});
  entry.insert_char(U'C');
  // One second exceeds the grouping time, so C and D become two steps: "ab" with the caret at
  // column 2, and "abC" with the caret at column 3.
  clock.advance(1s);
  entry.insert_char(U'D');
  ASSERT_EQ(*entry.lines, Lines{"abCD"});

  entry.undo();
  EXPECT_EQ(*entry.lines, Lines{"abC"});
  EXPECT_EQ(entry.cursor, (codetext::Position{3, 0}));
  entry.undo();
  EXPECT_EQ(*entry.lines, Lines{"ab"});
  EXPECT_EQ(entry.cursor, (codetext::Position{2, 0}));
  entry.redo();
  EXPECT_EQ(*entry.lines, Lines{"abC"});
  // The remaining redo step is "abCD"; "ab" is back on the undo list. The clock has not moved
  // since D was typed, so time alone would let the next insertion join a group.
  EXPECT_EQ(entry.history.redo_steps().size(), 1U);

  // After a redo the next edit starts a step of its own, however soon it comes.
  entry.insert_char(U'E');
  EXPECT_EQ(entry.history.undo_steps().size(), 2U);
  EXPECT_TRUE(entry.history.redo_steps().empty());
  entry.undo();
  EXPECT_EQ(*entry.lines, Lines{"abC"});
}

TEST(SetLines, ReplacesTheTextAndKeepsWhatStillExists) {
  const struct {
    const char* name;
    Lines lines;
    codetext::Position cursor;
    std::optional<codetext::Selection> selection;
    Lines replacement;
    Lines want_lines;
    codetext::Position want_cursor;
    std::optional<codetext::Selection> want_selection;
  } cases[] = {
      {"an empty list leaves one empty line", {"AB"}, {1, 0}, {}, {}, {""}, {1, 0}, {}},
      {"caret below the text goes to the end",
       {"a", "b", "c"},
       {0, 2},
       codetext::Selection{{0, 0}, {1, 1}},
       {"XYZ", "AB"},
       {"XYZ", "AB"},
       {2, 1},
       {}},
      {"the caret column is not clamped", {"abcdef", "x"}, {6, 0}, {}, {"A"}, {"A"}, {6, 0}, {}},
      {"a selection whose lines exist stays, whatever its columns",
       {"a", "b", "c"},
       {0, 0},
       codetext::Selection{{9, 0}, {9, 1}},
       {"A", "B"},
       {"A", "B"},
       {0, 0},
       codetext::Selection{{9, 0}, {9, 1}}},
      {"a selection whose end line is gone is dropped",
       {"a", "b", "c"},
       {0, 0},
       codetext::Selection{{0, 0}, {0, 2}},
       {"A", "B"},
       {"A", "B"},
       {0, 0},
       {}},
  };
  for (const auto letters : test_support::k_both_spellings) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      ManualClock clock;
      auto entry = make_entry(clock, spelled(c.lines, letters), c.cursor, c.selection);
      entry.history.push(entry.snapshot());  // a step that the replacement must keep
      entry.set_lines(codetext::SharedLines(spelled(c.replacement, letters)));
      EXPECT_EQ(*entry.lines, spelled(c.want_lines, letters));
      EXPECT_EQ(entry.cursor, c.want_cursor);
      EXPECT_EQ(entry.selection, c.want_selection);
      // The count stays at one, so replacing the text neither clears the history nor adds a step
      // of its own.
      EXPECT_EQ(entry.history.undo_steps().size(), 1U);
    }
  }
}

TEST(SetLines, SharesTheGivenProgram) {
  ManualClock clock;
  TextEntry entry(clock.source());
  const world::ProgramLines program =
      std::make_shared<const std::vector<std::string>>(Lines{"var a = 1"});
  entry.set_lines(program);
  // This compares pointers and not contents: the entry holds the given list itself, without a
  // copy.
  EXPECT_EQ(entry.lines.share(), program);
  // The first edit copies; the program itself never changes.
  entry.insert_char(U'2');
  EXPECT_EQ(*program, Lines{"var a = 1"});
  EXPECT_EQ(*entry.lines, Lines{"2var a = 1"});
}

// Names declared by var, fun and seq are collected, while the loop variable i is not. Without
// limits, pause is offered as well. The first check needs no refresh because set_lines has already
// rebuilt the vocabulary.
TEST(Vocabulary, CollectsDeclaredNamesAndGameFunctions) {
  ManualClock clock;
  auto entry = make_entry(clock, {"var speed = 1", "fun turn()", "seq path = []", "for i in path"});
  EXPECT_EQ(entry.vocabulary, (Vocabulary{{"speed", NameKind::Var},
                                          {"turn", NameKind::Fun},
                                          {"path", NameKind::Seq},
                                          {"pause", NameKind::Fun}}));

  // Default limits leave pause out, and the functions offered are then those in
  // available_functions. Features and functions are plain members, so the test calls
  // refresh_vocabulary after assigning them.
  entry.features.limited = LimitedFeatures{};
  entry.available_functions = {robo_api::api_by_name("robo_forward").value()};
  entry.refresh_vocabulary();
  EXPECT_EQ(entry.vocabulary, (Vocabulary{{"speed", NameKind::Var},
                                          {"turn", NameKind::Fun},
                                          {"path", NameKind::Seq},
                                          {"robo_forward", NameKind::Fun}}));

  entry.features.limited->pause = true;
  entry.refresh_vocabulary();
  EXPECT_TRUE(entry.vocabulary.contains({"pause", NameKind::Fun}));
}

TEST(Vocabulary, ALineThatDoesNotLexAddsNothingWhileTheOtherLinesCountAndTheListCloses) {
  ManualClock clock;
  auto entry = make_entry(clock, {"var speed = 1"});
  // An open suggestion list is set up by hand, with the second item chosen, so that the reset of
  // all three members can be seen after the text is replaced.
  entry.suggestions = {"speed", "spin"};
  entry.suggestion_index = 1;
  entry.suggestion_moved = true;
  entry.set_lines(
      codetext::SharedLines(Lines{"var other = $", "var turns = 2", "   var odd = 1", "fun go()"}));
  EXPECT_EQ(entry.vocabulary,
            (Vocabulary{{"turns", NameKind::Var}, {"go", NameKind::Fun}, {"pause", NameKind::Fun}}))
      << "the old text's names are gone; the unreadable and badly indented lines add none";
  EXPECT_TRUE(entry.suggestions.empty());
  EXPECT_EQ(entry.suggestion_index, 0U);
  EXPECT_FALSE(entry.suggestion_moved);
}

TEST(ClampSpan, KeepsSpansInsideTheText) {
  const struct {
    kestrel::SourceSpan span;
    kestrel::SourceSpan clamped;
  } cases[] = {
      {{2, 40, 2, 50}, {2, 11, 2, 11}},
      {{1, 2, 2, 3}, {1, 2, 2, 3}},
      {{1, 9, 1, 9}, {1, 5, 1, 5}},  // "ABCD" has four characters, whatever their bytes
      {{0, 1, 9, 1}, {1, 1, 2, 1}},  // lines outside the text are brought inside
  };
  for (const auto letters : test_support::k_both_spellings) {
    ManualClock clock;
    const auto entry = make_entry(clock, spelled({"ABCD", "0123456789"}, letters));
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::PrintToString(c.span));
      EXPECT_EQ(entry.clamp_span(c.span), c.clamped);
    }
  }
}

// `from` and `to` are the caret before and after a move. If `from` is an end of the selection,
// that end moves to `to`; otherwise, if `to` is an end, that end moves to `from`. So 4 to 6 on
// 2..6 gives 2..4, and 0 to 2 gives 0..6. The ends are put back in order when they cross, as 2 to
// 8 gives 6..8. An empty result, or a move touching neither end, gives no selection.
TEST(SelectionExtend, FollowsTheMoveFromEitherEnd) {
  const codetext::Selection s{{2, 0}, {6, 0}};
  const struct {
    const char* name;
    codetext::Position from;
    codetext::Position to;
    std::optional<codetext::Selection> want;
  } cases[] = {
      {"move from the start back to the end empties it", {2, 0}, {6, 0}, std::nullopt},
      {"move from the start inwards shrinks it",
       {2, 0},
       {4, 0},
       codetext::Selection{{4, 0}, {6, 0}}},
      {"move from the start past the end flips it",
       {2, 0},
       {8, 0},
       codetext::Selection{{6, 0}, {8, 0}}},
      {"move from the end onwards grows it", {6, 0}, {9, 0}, codetext::Selection{{2, 0}, {9, 0}}},
      {"move before the start growing to the end",
       {0, 0},
       {2, 0},
       codetext::Selection{{0, 0}, {6, 0}}},
      {"move elsewhere drops it", {0, 0}, {1, 0}, std::nullopt},
      {"move from inside to the end", {4, 0}, {6, 0}, codetext::Selection{{2, 0}, {4, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(s.extend(c.from, c.to), c.want);
  }
}

TEST(SelectionText, ReadsCharactersNotBytes) {
  const Lines text{"AB", "CD", "EF"};
  const struct {
    const char* name;
    codetext::Selection selection;
    Lines want;
  } cases[] = {
      {"within a line", {{0, 1}, {1, 1}}, {"C"}},
      {"across three lines", {{2, 0}, {1, 2}}, {"", "CD", "E"}},
      {"start column past the end selects nothing there", {{5, 0}, {1, 1}}, {"", "C"}},
      {"end column past the end reads to the line end", {{1, 0}, {9, 0}}, {"B"}},
      {"start past the end on one line", {{4, 1}, {6, 1}}, {""}},
      {"whole end line when its column is not below its length", {{0, 0}, {2, 1}}, {"AB", "CD"}},
      {"lines below the text stand for its end", {{1, 1}, {0, 7}}, {"D", "EF"}},
      {"a selection wholly below the text is empty", {{0, 5}, {1, 6}}, {""}},
  };
  for (const auto letters : test_support::k_both_spellings) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(c.selection.text(spelled(text, letters)), spelled(c.want, letters));
    }
  }
}

// The part before the start joins the part after the end: "AB", "CD", "EF" cut from (1, 0) to (1,
// 2) leaves "AF". An end column at the line's length removes the end line whole and joins nothing,
// so "A" and "EF" stay apart. Removing just a line break returns two empty strings, one for each
// side of it.
TEST(SelectionRemove, CutsOnCharacterBoundaries) {
  const struct {
    const char* name;
    Lines lines;
    codetext::Selection selection;
    Lines want_lines;
    Lines want_removed;
  } cases[] = {
      {"within a line", {"ABCD"}, {{1, 0}, {3, 0}}, {"AD"}, {"BC"}},
      {"across three lines", {"AB", "CD", "EF"}, {{1, 0}, {1, 2}}, {"AF"}, {"B", "CD", "E"}},
      {"end column at the line end takes the whole line",
       {"AB", "CD", "EF"},
       {{1, 0}, {2, 1}},
       {"A", "EF"},
       {"B", "CD"}},
      {"end column 0 joins the end line", {"AB", "CD"}, {{2, 0}, {0, 1}}, {"ABCD"}, {"", ""}},
      {"start past the end on one line removes nothing", {"AB"}, {{4, 0}, {6, 0}}, {"AB"}, {""}},
      {"end line below the text ends at the text's end",
       {"AB", "CD"},
       {{1, 0}, {0, 9}},
       {"A"},
       {"B", "CD"}},
  };
  for (const auto letters : test_support::k_both_spellings) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      // A copy that can be changed is needed here, because remove edits the list in place and
      // returns what it took out.
      auto lines = spelled(c.lines, letters);
      EXPECT_EQ(c.selection.remove(lines), spelled(c.want_removed, letters));
      EXPECT_EQ(lines, spelled(c.want_lines, letters));
    }
  }
}

TEST(SharedText, SnapshotsAndDrawingCopiesShareTheLines) {
  ManualClock clock;
  auto entry = make_entry(clock, {"abc", "def"}, {1, 0});
  entry.annotations =
      std::make_shared<const codetext::LineAnnotations>(codetext::LineAnnotations{{0, "3"}});
  // From here the history holds the same list as the entry, and the drawing copy below becomes its
  // third holder.
  entry.history.push(entry.snapshot());

  const auto copy = entry.display_copy();
  EXPECT_TRUE(copy.lines.shares_with(entry.lines));
  EXPECT_EQ(copy.annotations, entry.annotations);
  EXPECT_TRUE(entry.history.undo_steps().back().lines.shares_with(entry.lines));

  // The first change after sharing copies; the copy and the snapshot keep the old text.
  entry.insert_str("X");
  EXPECT_FALSE(copy.lines.shares_with(entry.lines));
  EXPECT_EQ(*copy.lines, (Lines{"abc", "def"}));
  EXPECT_EQ(*entry.lines, (Lines{"aXbc", "def"}));
  EXPECT_EQ(copy.cursor, (codetext::Position{1, 0}));
}

// Compares the address of the list object and not of its elements, which push_back may move even
// without a copy.
TEST(SharedText, AnUnsharedListIsChangedInPlace) {
  codetext::SharedLines lines(Lines{"a"});
  const auto* before = &lines.get();
  lines.make_mut().push_back("b");
  EXPECT_EQ(&lines.get(), before);
  {
    const codetext::SharedLines held = lines;
    lines.make_mut().push_back("c");
    // The old list is still alive in `held`, so the new one cannot happen to reuse its address and
    // make this check meaningless.
    EXPECT_NE(&lines.get(), before);
    EXPECT_EQ(*held, (Lines{"a", "b"}));
  }
  // The other holder is gone: the copy made above is this holder's alone again.
  const auto* copied = &lines.get();
  lines.make_mut().push_back("d");
  EXPECT_EQ(&lines.get(), copied);
}

TEST(TextEntry, StartsWithTheInitialValues) {
  ManualClock clock;
  const TextEntry entry(clock.source());
  EXPECT_EQ(*entry.lines, Lines{""});
  EXPECT_EQ(entry.columns, 90U);
  EXPECT_EQ(entry.rows, 50U);
  // 334 ms is one more than the grouping time, so an edit made right after construction finds no
  // earlier group to join.
  EXPECT_EQ(clock.now() - entry.last_edit, 334'000'000ns);
  EXPECT_EQ(clock.now() - entry.last_action, 334'000'000ns);
  EXPECT_EQ(entry.pad_px, 15U);
  EXPECT_FALSE(entry.features.limited);
}

TEST(TextEntry, ResetHistoryForgetsStepsAndSelection) {
  ManualClock clock;
  auto entry = make_entry(clock, {"ab"}, {2, 0});
  entry.insert_char(U'c');
  // Undoing moves the typed text to the redo list, which gives the reset a redo step to forget.
  entry.undo();
  entry.selection = codetext::Selection{{0, 0}, {1, 0}};
  entry.reset_history();
  EXPECT_TRUE(entry.history.undo_steps().empty());
  EXPECT_TRUE(entry.history.redo_steps().empty());
  EXPECT_FALSE(entry.selection);
}

}  // namespace
}  // namespace tessarine::compute::codeinput
