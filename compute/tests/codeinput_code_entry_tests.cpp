// Code entries without a running program: level set-up, compile errors, rates, the stale-result
// check, tracked input, summary clicks, the answered-call note and the events of one poll.
// Test thread; nothing here starts a run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codeinput/entry/code_entry.hpp"
#include "codeinput/entry/edit_history.hpp"
#include "codeinput_test_support.hpp"
#include "style/yaml_value.hpp"

namespace tessarine::compute::codeinput {
namespace {

using test_support::api;

using test_support::Lines;

// Calls the methods of a CodeEntry one at a time and reads its public fields, with a manual clock
// and an in-memory clipboard so that neither time nor the system's clipboard plays a part. State
// that a run would bring about, such as the phase, the last analysis or the text hash, is written
// into the fields by hand before the method under test is called. Programs that are compiled here
// contain errors on purpose, so compile stops before a run. Much of the work shows only after
// poll(), which turns clicks and edits into events and drops results of an older text. The tests
// of the event list and of the language features need no entry.
LevelsLookup levels_with(std::vector<std::string> completed) {
  LevelsLookup levels;
  levels.current_id = "0000";
  levels.positions = {{"0000", 0}, {"8017", 1}};
  levels.completed.insert(completed.begin(), completed.end());
  return levels;
}

// The top lies 100 px down, not at 0, so a layout that ignored it would give wrong numbers in the
// tests below.
EntryPlacement placement() {
  return {.edge = 0.4F, .top_px = 100.0F, .bottom_px = 1000.0F, .width = 1920, .height = 1080};
}

// Copies the text of each token and keeps the order, so the comparisons below check the order of
// the functions too.
std::vector<std::string> id_texts(const std::vector<kestrel::Token>& tokens) {
  std::vector<std::string> out;
  for (const auto& token : tokens) out.emplace_back(token.id_text().view());
  return out;
}

class CodeEntryTest : public ::testing::Test {
 protected:
  void load(const Lines& lines, std::vector<std::string> completed = {}) {
    const std::vector<robo_api::Api> functions = {api("robo_forward()"), api("robo_scan()")};
    entry.load(codetext::SharedLines(lines), levels_with(std::move(completed)), functions,
               placement());
  }

  CodeEntryEvents poll() { return entry.step_run({}); }

  test_support::ManualClock clock;
  // Built from the clock's source, so the clock has to be declared first: members are constructed
  // in the order of declaration and destroyed in reverse.
  CodeEntry entry{clock.source()};
  compute::common::MemoryClipboard clipboard;
};

TEST_F(CodeEntryTest, LoadSetsUpTheFunctionsAndPause) {
  load({"robo_forward()"});
  EXPECT_EQ(id_texts(entry.compute->external_ids()),
            (std::vector<std::string>{"robo_forward()", "robo_scan()"}));
  EXPECT_EQ(entry.text.available_functions.size(), 2U);
  EXPECT_TRUE(entry.text.vocabulary.contains({"robo_scan", NameKind::Fun}));

  // A second load replaces the functions instead of adding to them. With level 8017 completed,
  // pause() joins the two that were passed in.
  load({"robo_forward()"}, {"8017"});
  EXPECT_EQ(id_texts(entry.compute->external_ids()),
            (std::vector<std::string>{"pause()", "robo_forward()", "robo_scan()"}));
}

TEST_F(CodeEntryTest, LoadPlacesTheEntryAndPutsTheCaretAtTheEnd) {
  load({"var a = 1", "robo_forward()"});
  // Pixels counted from the top become a coordinate that runs from 1 at the window's top to -1 at
  // its bottom: 1 - 2 × 100 / 1080 is about 0.815, and 1 - 2 × 1000 / 1080 about -0.852.
  EXPECT_FLOAT_EQ(entry.top_y, 1.0F - 200.0F / 1080.0F);
  EXPECT_FLOAT_EQ(entry.bottom_y, 1.0F - 2000.0F / 1080.0F);
  // Column first, then line, both counted from 0: robo_forward() has 14 characters, so the caret
  // stands after the last one on the second line.
  EXPECT_EQ(entry.text.cursor, (codetext::Position{14, 1}));
  EXPECT_FALSE(entry.text.selection);
  // Loading a text is not an edit, so there is nothing to undo back to.
  EXPECT_TRUE(entry.text.history.undo_steps().empty());
  EXPECT_EQ(entry.api_summary.right_edge, 0.4F);
  EXPECT_FALSE(entry.api_summary.cjk);
  EXPECT_FALSE(entry.api_summary.items.empty());
  // The text area runs from the entry's top (rounded up) to its bottom.
  EXPECT_GE(entry.text.text_top_px, 100U);
  EXPECT_GT(entry.text.rows, 0U);
  EXPECT_TRUE(entry.halted);
}

TEST_F(CodeEntryTest, TheSummaryIsLaidOutAboveTheText) {
  load({"robo_forward()"});
  const ApiSummary& summary = entry.api_summary;
  ASSERT_TRUE(summary.bottom_px);
  EXPECT_GT(*summary.bottom_px, 100.0F);
  // The text begins half a margin below the summary's last row.
  EXPECT_EQ(entry.text.text_top_px,
            static_cast<std::uint32_t>(*summary.bottom_px) + entry.text.pad_px / 2);
  EXPECT_EQ(summary.metrics.top, 100.0F);
  EXPECT_EQ(summary.metrics.width_fraction, 0.4F);
  EXPECT_EQ(summary.metrics.window_width, 1920.0F);
  ASSERT_FALSE(summary.names.empty());
  for (const auto& name : summary.names) {
    EXPECT_LT(name.button.rect.left, name.button.rect.right) << name.name;
    // The button coordinates grow upwards. The summary's bottom is converted from pixels in the
    // same way, so a greater value means that the name starts above it.
    EXPECT_GT(name.button.rect.top, 1.0F - 2.0F * *summary.bottom_px / 1080.0F) << name.name;
  }

  // A release on a name clicks its item; the next poll raises it once.
  const auto& first = summary.names[0];
  const auto& rect = first.button.rect;
  // The middle of the rectangle is a point surely on the button, given in the same coordinates as
  // the rectangle itself.
  press_summary(entry.api_summary, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  const CodeEntryEvents events = poll();
  ASSERT_EQ(events.size(), 1U);
  const auto* clicked = std::get_if<CodeEntryEvent::FunctionClicked>(&events.events()[0].data);
  ASSERT_NE(clicked, nullptr);
  EXPECT_EQ(clicked->name, first.name);

  // A new layout pass takes the style's sizes and a new top.
  const auto document = style::parse_yaml("code_input:\n  api_summary:\n    body_size: 0.03\n");
  ASSERT_TRUE(document);
  entry.layout_summary(*document, 0.4F, 50.0F, 1920, 1080, 1.0F, std::nullopt);
  EXPECT_EQ(entry.api_summary.metrics.body_size.y, 32.0F);  // 0.03 × 1080, rounded
  EXPECT_EQ(entry.api_summary.metrics.top, 50.0F);

  // A lane kept free of the text: from the left edge the names start right of it, any other
  // ends them before it; the code's rows start under the summary as it is laid out.
  const auto names_span = [&] {
    // Finds the outermost edges of all names in pixels: (x + 1) × 960 takes -1 to 0 and 1 to 1920.
    // Both start at the opposite side of the window, so the first name replaces them.
    float left = 1920.0F;
    float right = 0.0F;
    for (const auto& name : entry.api_summary.names) {
      left = std::min(left, (name.button.rect.left + 1.0F) * 960.0F);
      right = std::max(right, (name.button.rect.right + 1.0F) * 960.0F);
    }
    return std::pair{left, right};
  };
  // The summary's bottom is cut to whole pixels before half the padding is added. The check has to
  // round the same way as the layout to compare exactly.
  const auto rows_follow = [&] {
    return entry.text.text_top_px ==
           static_cast<std::uint32_t>(entry.api_summary.bottom_px.value_or(-1.0F)) +
               entry.text.pad_px / 2;
  };
  // The bottom without a lane, measured with the new style and top, is what the later layouts are
  // compared with.
  const float plain_bottom = entry.api_summary.bottom_px.value_or(0.0F);
  entry.place_summary(SummaryLane{0.0F, 300.0F}, 1920, 1080);
  // A glyph's bearing may reach a pixel or two left of where its line starts.
  EXPECT_GE(names_span().first, 298.0F);
  EXPECT_TRUE(rows_follow());
  // The summary's right edge is at 0.4 × 1920 = 768 px, so this lane takes its right part and
  // leaves the names 500 px. The lines wrap and the bottom moves down.
  entry.layout_summary(*document, 0.4F, 50.0F, 1920, 1080, 1.0F, SummaryLane{500.0F, 768.0F});
  EXPECT_LE(names_span().second, 500.0F);
  EXPECT_GT(entry.api_summary.bottom_px.value_or(0.0F), plain_bottom) << "narrower, it wraps";
  // Without the lane the summary must return to exactly its earlier height, so nothing of the
  // narrower layout may be left over.
  entry.place_summary(std::nullopt, 1920, 1080);
  EXPECT_EQ(entry.api_summary.bottom_px.value_or(0.0F), plain_bottom);
  EXPECT_TRUE(rows_follow());

  // With a lane held, the rows keep the room it wraps the summary into, whether the lane is
  // kept free or not: a message coming or going moves no row.
  const std::uint32_t plain_rows = entry.text.text_top_px;
  entry.held_lanes = {SummaryLane{500.0F, 768.0F}};
  entry.place_summary(std::nullopt, 1920, 1080);
  // No lane is in use at this point, only held, and still the rows move down to where the wrapped
  // summary would need them.
  const std::uint32_t held_rows = entry.text.text_top_px;
  EXPECT_GT(held_rows, plain_rows);
  EXPECT_EQ(entry.api_summary.bottom_px.value_or(0.0F), plain_bottom) << "the text keeps its lines";
  entry.place_summary(SummaryLane{500.0F, 768.0F}, 1920, 1080);
  // Now the summary really wraps, but the rows had already left room for it and stay where they
  // are.
  EXPECT_EQ(entry.text.text_top_px, held_rows);
}

TEST_F(CodeEntryTest, TheHanScriptLanguagesUseTheCjkFont) {
  for (std::size_t i = 0; i < translation::k_language_count; ++i) {
    auto where = placement();
    where.language = static_cast<translation::Language>(i);
    // An empty text with no functions is enough, because the font choice depends on the language
    // alone.
    entry.load(codetext::SharedLines(Lines{""}), levels_with({}), {}, where);
    EXPECT_EQ(entry.api_summary.cjk, translation::k_languages[i].script == translation::Script::Han)
        << translation::k_languages[i].tag;
  }
}

TEST_F(CodeEntryTest, ACompileErrorPutsTheCaretAfterItAndStartsNoRun) {
  load({"var x = 1", "var = 2", "robo_forward()", "", "", "", "", ""});
  // load put the caret at the end of the text. Moving it to the start makes sure that its later
  // place comes from compile.
  entry.text.cursor = {0, 0};
  EXPECT_FALSE(entry.compile(Pacing::paced));
  ASSERT_TRUE(entry.error);
  const kestrel::SourceSpan span = entry.error->error.span;
  EXPECT_EQ(span.end_line, 2U);
  EXPECT_EQ(entry.text.cursor, (codetext::Position{span.end_column - 1, span.end_line - 1}));
  EXPECT_EQ(entry.error->cursor, entry.text.cursor);
  EXPECT_TRUE(entry.error->called_from.empty());
  // The hash ties the error to the text it was found in, and later polls can tell by it whether
  // the text has changed.
  EXPECT_EQ(entry.error->code_hash, text_hash(*entry.text.lines));
  // A failed compile also takes the entry out of its halted state, although no run has begun.
  EXPECT_FALSE(entry.halted);
  EXPECT_FALSE(entry.phase);
  EXPECT_FALSE(entry.compute->current_phase());

  // The error stays while the text is the same and goes once it changes.
  EXPECT_TRUE(poll().empty());
  EXPECT_TRUE(entry.error);
  entry.text.set_lines(codetext::SharedLines(Lines{"var x = 1", "var y = 2"}));
  // The error is dropped by this poll, not by set_lines, and without raising an event.
  EXPECT_TRUE(poll().empty());
  EXPECT_FALSE(entry.error);
}

TEST_F(CodeEntryTest, AnErrorAtTheEndOfTheTextKeepsTheCaretInside) {
  // The if has no body, so the error is noticed only where the text ends. A caret taken straight
  // from the span could land on a line that does not exist.
  load({"if 1"});
  EXPECT_FALSE(entry.compile(Pacing::paced));
  ASSERT_TRUE(entry.error);
  EXPECT_LT(entry.text.cursor.line, entry.text.lines.size());
}

TEST_F(CodeEntryTest, StaleDisplaysClearButLocationNamesStay) {
  load({"var x = 1"});
  // Written by hand as if these displays had been made for the current text. A poll compares this
  // hash with that of the text and clears them once the two differ.
  entry.code_hash = text_hash(*entry.text.lines);
  entry.text.annotations =
      std::make_shared<const codetext::LineAnnotations>(codetext::LineAnnotations{{0, "x: 1"}});
  entry.locations = std::make_shared<const LocationMap>(LocationMap{{3, {}}});
  OrderedNames names;
  names.insert("x");
  entry.location_names = std::make_shared<const OrderedNames>(names);

  poll();
  EXPECT_FALSE(entry.text.annotations->empty());
  entry.text.set_lines(codetext::SharedLines(Lines{"var x = 2"}));
  poll();
  EXPECT_TRUE(entry.text.annotations->empty());
  EXPECT_TRUE(entry.locations->empty());
  // The names outlive the stale check, unlike the annotations and the locations themselves.
  EXPECT_EQ(entry.location_names->names(), (std::vector<std::string>{"x"}));
}

TEST_F(CodeEntryTest, RateChangesReachTheController) {
  load({""});
  entry.set_rate(0);
  EXPECT_EQ(entry.compute->pause(), kestrel::k_paused_until_released);
  // Setting the rate it already has must change nothing.
  entry.set_rate(0);
  EXPECT_EQ(entry.rate, 0);
  entry.set_rate(3);
  EXPECT_EQ(entry.compute->pause(), k_execution_pauses[3]);
  // Resets and loads keep the rate.
  entry.reset_run();
  load({""});
  EXPECT_EQ(entry.rate, 3);
}

TEST_F(CodeEntryTest, TrackedEditsWhileRunningResetAtTheNextPoll) {
  load({"robo_forward()"});
  // Makes the entry count as running without starting a run, since edits lead to a reset only
  // then.
  entry.halted = false;

  entry.key_pressed_tracked(compute::common::VirtualKey::Left, {}, clipboard, true);
  EXPECT_FALSE(entry.edited) << "a caret move changes no text";
  entry.char_typed_tracked(U'x', {});
  EXPECT_FALSE(entry.edited) << "untracked";
  // Both characters change the text, but only this one comes with locked set, and only it marks
  // the entry as edited.
  entry.char_typed_tracked(U'y', {.locked = true});
  EXPECT_TRUE(entry.edited);

  // Typing merely sets the mark. The reset itself waits for the poll, which raises the event,
  // clears the mark and halts the entry.
  const CodeEntryEvents events = poll();
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(events.events()[0], CodeEntryEvent{CodeEntryEvent::Reset{}});
  EXPECT_FALSE(entry.edited);
  EXPECT_TRUE(entry.halted);

  // Unlike the caret key above, Backspace has a character to delete here, so it sets the mark,
  // even though the entry is halted again.
  entry.key_pressed_tracked(compute::common::VirtualKey::Back, {}, clipboard, true);
  EXPECT_TRUE(entry.edited);
}

TEST_F(CodeEntryTest, SummaryClicksRaiseEventsOnlyWhileNoPhaseIsShown) {
  load({""});
  // Two items are given as already clicked. The comma between them is not, so it raises nothing.
  entry.api_summary.items = {
      {"`robo_forward()`", false, true}, {", ", false, false}, {"`robo_scan()`", false, true}};
  const CodeEntryEvents events = poll();
  // Each event names the function as the reference's sections do: the span before its "(".
  EXPECT_EQ(events.events(),
            (std::vector<CodeEntryEvent>{{CodeEntryEvent::FunctionClicked{"robo_forward"}},
                                         {CodeEntryEvent::FunctionClicked{"robo_scan"}}}));

  // A click that may not act is still used up. If it stayed set, it would raise its event on some
  // later poll, long after the press.
  const auto consumed_without_event = [&](bool frozen) {
    entry.api_summary.items[0].clicked = true;
    EXPECT_TRUE(entry.step_run({.frozen = frozen}).empty());
    EXPECT_FALSE(entry.api_summary.items[0].clicked);
  };
  consumed_without_event(true);
  // An empty PhaseView will do, because only the presence of a phase counts.
  entry.phase = PhaseView{};
  consumed_without_event(false);
}

// Two events are equal only if both kind and content agree. Of the five raised, the second Paused
// and the second click on a are dropped, while the click on b stays as a different event.
TEST(CodeEntryEvents, EachDistinctEventOnceInFirstOrder) {
  CodeEntryEvents events;
  events.raise({CodeEntryEvent::Paused{}});
  events.raise({CodeEntryEvent::FunctionClicked{"a"}});
  events.raise({CodeEntryEvent::Paused{}});
  events.raise({CodeEntryEvent::FunctionClicked{"b"}});
  events.raise({CodeEntryEvent::FunctionClicked{"a"}});
  EXPECT_EQ(events.events(), (std::vector<CodeEntryEvent>{{CodeEntryEvent::Paused{}},
                                                          {CodeEntryEvent::FunctionClicked{"a"}},
                                                          {CodeEntryEvent::FunctionClicked{"b"}}}));
}

TEST_F(CodeEntryTest, CallNotesSkipPlainVarLines) {
  struct Case {
    const char* line;
    bool noted;
  };
  // The indented var line holds exactly what the call returned, so it gets no note. Wrapped in f()
  // or with 1 added, the variable differs from the call's result, and the note is made.
  const std::vector<Case> cases = {
      {"if robo_scan() is 2", true},
      {"    var s = robo_scan()", false},
      {"var s = f(robo_scan())", true},
      {"var s = robo_scan() + 1", true},
      {"robo_scan()", true},
  };
  for (const auto& c : cases) {
    // The second case expects no note directly after the first has left one, so an old note must
    // not survive into the next case.
    load({c.line});
    entry.phase = PhaseView{};
    entry.phase->span = {1, 5, 1, 16};
    entry.note_call_result(world::CallLabel::signature("robo_scan()"), 2, NumberKind::Plain);
    EXPECT_EQ(entry.call_note.has_value(), c.noted) << c.line;
  }
}

TEST_F(CodeEntryTest, CallNotesNeedAPacedPhaseOnALineOfTheText) {
  load({"robo_scan()"});
  const auto note = [&] {
    entry.note_call_result(world::CallLabel::signature("robo_scan()"), 2, NumberKind::Plain);
    return entry.call_note.has_value();
  };
  EXPECT_FALSE(note()) << "no phase";
  entry.phase = PhaseView{};
  entry.phase->span = {3, 1, 3, 5};
  EXPECT_FALSE(note()) << "a line past the text";
  entry.phase->span = {1, 1, 1, 12};
  EXPECT_TRUE(note());
  entry.unpaced = true;
  // The span still fits and a note was made just before, so the call must also remove the note
  // that is there.
  EXPECT_FALSE(note()) << "unpaced runs show nothing";
}

TEST_F(CodeEntryTest, ANoteOnTheAnalysedPhaseShowsAtOnce) {
  load({"if robo_scan() is 2", "    robo_forward()"});
  entry.phase = PhaseView{};
  entry.phase->phase_id = 7;
  entry.phase->span = {1, 4, 1, 15};
  // The analysis belongs to phase 6 while phase 7 is shown, so its annotations are not the place
  // for this note.
  entry.last_analysis = {{6, clock.now()}};
  entry.note_call_result(world::CallLabel::signature("robo_scan()"), 2, NumberKind::Plain);
  EXPECT_TRUE(entry.text.annotations->empty()) << "the analysis was of another phase";

  entry.last_analysis = {{7, clock.now()}};
  // The phase ids now agree, and the note appears without a poll. The value is 3 again in the
  // text, but its kind, Direction, adds the arrow.
  entry.note_call_result(world::CallLabel::signature("robo_scan()"), 3, NumberKind::Direction);
  EXPECT_EQ(*entry.text.annotations, (codetext::LineAnnotations{{0, "robo_scan(): 3 (↓)"}}));
}

TEST_F(CodeEntryTest, TheDisplayCopySharesTheImmutableParts) {
  // The broken line gives the entry an error, so the comparison of errors below has something to
  // compare.
  load({"var = 1"});
  entry.compile(Pacing::paced);
  const CodeEntryView view = entry.display_copy();
  EXPECT_EQ(view.error, entry.error);
  // These are shared pointers, so being equal means pointing to the same map, not to one with
  // equal contents.
  EXPECT_EQ(view.locations, entry.locations);
  EXPECT_TRUE(view.text.lines.shares_with(entry.text.lines));
  EXPECT_EQ(view.text.cursor, entry.text.cursor);
  const CodeEntry copy = entry;
  // The controller is not copied along. The run stays with the original entry, and the copy has
  // nothing to step or cancel.
  EXPECT_FALSE(copy.compute.has_value());
}

TEST(LanguageFeatures, CompletedLevelsUnlockKeywordsOneByOne) {
  struct Case {
    std::size_t completed;
    bool comparisons;
    bool pause;
    std::set<std::string, std::less<>> keywords;
  };
  const std::vector<Case> cases = {
      {0, false, false, {}},
      {1, false, false, {"loop"}},
      {2, false, false, {"loop", "if", "is"}},
      {3, true, false, {"loop", "if", "is", "var", "else", "not"}},
      {4, true, true, {"loop", "if", "is", "var", "else", "not"}},
      {6, true, true, {"loop", "if", "is", "var", "else", "not", "break", "continue"}},
  };
  for (const auto& c : cases) {
    LevelsLookup levels;
    // The ids are just "0", "1" and so on, without positions, so the features can depend only on
    // how many levels are completed.
    for (std::size_t i = 0; i < c.completed; ++i) levels.completed.insert(std::to_string(i));
    const LanguageFeatures features = language_features(levels);
    // Asserted, because the checks after it read through limited, which is empty once no limits
    // apply.
    ASSERT_TRUE(features.limited) << c.completed;
    EXPECT_EQ(features.limited->comparisons, c.comparisons) << c.completed;
    EXPECT_EQ(features.limited->pause, c.pause) << c.completed;
    EXPECT_EQ(features.limited->keywords, c.keywords) << c.completed;
  }
  LevelsLookup seven;
  for (int i = 0; i < 7; ++i) seven.completed.insert(std::to_string(i));
  // From the seventh completed level on there is no list of allowed keywords any more, rather than
  // a list that names them all.
  EXPECT_FALSE(language_features(seven).limited);
}

}  // namespace
}  // namespace tessarine::compute::codeinput
