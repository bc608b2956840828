// Tests of the editor panel's pointer input and shortcuts on a panel laid out for a full-HD
// window by its real layout: which presses reach an entry, focus moves, double clicks, clicks on
// the selector and the buttons, the rate switch, the wheel, the pointer shape, Ctrl+Tab and the
// detaching of edited best code. No runs; measured with fixed-pitch stand-ins. Test thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "codeinput_test_support.hpp"
#include "platform/fatal.hpp"
#include "style/style_document.hpp"

namespace tessarine::compute::codeinput {
namespace {

using test_support::api;
using test_support::Lines;
using test_support::Point;

using robo_api::CodeableKind;

// The fixture passes this one size to loading, layout and pointer calls alike. at_pixel also
// divides by it, so pixel positions computed from an entry's layout land on the same spot in
// window coordinates.
constexpr std::uint32_t k_width = 1920;
constexpr std::uint32_t k_height = 1080;

// Window coordinates run from -1 to 1 on both axes with y growing upwards. The mean of two
// opposite edges is the middle whichever way an axis runs.
Point center(const common::GlRect& rect) {
  return {(rect.left + rect.right) / 2.0F, (rect.top + rect.bottom) / 2.0F};
}

// The window point of a pixel position from the window's top left.
Point at_pixel(float px, float py) {
  // Pixel y grows downwards and window y upwards, hence the subtraction from 1. Pixel (0, 0) gives
  // (-1, 1), the top left corner, and pixel (960, 540) gives (0, 0), the middle of the window.
  return {2.0F * px / static_cast<float>(k_width) - 1.0F,
          1.0F - 2.0F * py / static_cast<float>(k_height)};
}

// Tests load a level first, since load() also runs the layout from which the point helpers read
// their positions. After that they drive the panel with press, click and double_click, or call it
// directly where no window size is needed.
class CodeInputsPointerTest : public ::testing::Test {
 protected:
  CodeInputsPointerTest()
      : panel([] { return EditorClock::now(); },
              {std::make_unique<font::FixedPitchMeasurer>(3), &code_font}) {}

  // Loads a level of the robot alone, or of the robot and a probe, and lays the panel out.
  void load(const Lines& robot, const std::optional<Lines>& probe = std::nullopt) {
    progress::LevelProgress level;
    level.id = "a";
    level.solutions.emplace(CodeableKind::Robot, std::make_shared<const Lines>(robot));
    FunctionLists functions = {{CodeableKind::Robot, {api("robo_forward()")}}};
    // A probe needs both a solution and a function list, so the two are added together. Without
    // the argument the level has the robot alone, which several tests rely on for single-entry
    // behaviour.
    if (probe) {
      level.solutions.emplace(CodeableKind::Probe, std::make_shared<const Lines>(*probe));
      functions.emplace(CodeableKind::Probe, std::vector{api("probo_forward()")});
    }
    panel.load_level({}, level, LevelsLookup{}, functions, std::nullopt, k_width, k_height,
                     translation::Language::En);
    panel.layout(style::style_document(), k_width, k_height, 1.0F, menu);
  }

  CodeEntry& entry(CodeableKind kind) { return panel.entries.at(kind); }
  TextEntry& text(CodeableKind kind) { return entry(kind).text; }

  // The middle of the cell of column `col` on display row `row` of the visible text.
  Point at_text(CodeableKind kind, float col, float row) {
    // The row counts from the top of the visible text, not from the first line of the code, so in
    // a scrolled entry row 0 is a later line. Half a line height moves the point from the row's
    // top edge to its middle.
    const TextEntry& t = text(kind);
    // Column c's band starts half an advance left of its glyph.
    return at_pixel(
        static_cast<float>(t.pad_px) + col * t.advance,
        static_cast<float>(t.text_top_px) + row * t.row_step_px() + t.line_height_px() / 2.0F);
  }

  // A point on the entry's scrollbar strip, level with its first text row.
  Point on_strip(CodeableKind kind) {
    const CodeEntry& e = entry(kind);
    // The right edge is a fraction of the window width while the strip's width is in pixels, so
    // the edge is scaled first. Going back half the strip's width hits its middle.
    const float px = e.right_edge * static_cast<float>(k_width) - e.scrollbar_px / 2.0F;
    return {at_pixel(px, 0.0F).x, at_text(kind, 0.0F, 0.0F).y};
  }

  void press(Point p, compute::common::Modifiers modifiers = {}) {
    panel.press(p.x, p.y, k_width, k_height, modifiers);
  }
  void double_click(Point p) { panel.double_click(p.x, p.y, k_width, k_height, {}); }
  void click(Point p, compute::common::Modifiers modifiers = {}) {
    panel.click(p.x, p.y, k_width, k_height, modifiers);
  }

  // These buttons store a click in `clicked` for a later reader, unlike the two of the rate
  // switch, which act during the click itself. The pointers aim into the panel and are not owned.
  [[nodiscard]] std::vector<common::Button*> recording_buttons() {
    return {&panel.run_button, &panel.step_button, &panel.first_step_button,
            &panel.reference_button, &panel.archive_button};
  }

  // Must stay declared before the panel, which is given its address in the constructor. Members
  // are built in this order and destroyed in reverse, so the font outlives the panel.
  font::FixedPitchMeasurer code_font;
  CodeInputs panel;
  common::ButtonStyle menu{0.03F, 0.2F, 0.2F, 1.0F};
};

// Column 3 is pressed with the cursors at column 0, so a press that leaked through to the text
// would show as a moved cursor, a started drag or a changed focus.
TEST_F(CodeInputsPointerTest, ToolbarRowAndRunControlsNeverReachAnEntry) {
  load(Lines(40, "robo_forward()"), Lines(40, "probo_forward()"));
  // Let the robot's text reach the window top, so that the toolbar row lies over its text.
  CodeEntry& robot = entry(CodeableKind::Robot);
  // Window y 1.0 is the top edge. The rows are laid out again to match, from pixel 0 to half the
  // height, and this has to happen before at_text is used, because it reads the new text position.
  robot.top_y = 1.0F;
  robot.text.layout_rows(0, k_height / 2, k_height);
  const float mid_x = at_text(CodeableKind::Robot, 3.0F, 0.0F).x;
  const float toolbar_bottom = panel.reference_button.rect.bottom;

  struct Case {
    const char* name;
    Point at;
  };
  // The edge case fixes the boundary itself as part of the toolbar. For the last case, the panel's
  // edge is a fraction of the width, so its window x is 2 * edge - 1, and -0.99 instead of -1 puts
  // the point 0.01 to its right.
  const Case cases[] = {
      {"on the toolbar's bottom edge", {mid_x, toolbar_bottom}},
      {"inside the toolbar row", {mid_x, (1.0F + toolbar_bottom) / 2.0F}},
      {"run button", center(panel.run_button.rect)},
      {"step button", center(panel.step_button.rect)},
      {"first step button", center(panel.first_step_button.rect)},
      {"left of the window", {-1.5F, at_text(CodeableKind::Probe, 0.0F, 2.0F).y}},
      {"right of the panel", {2.0F * panel.panel_edge - 0.99F, 0.0F}},
  };
  for (const Case& c : cases) {
    for (CodeableKind kind : {CodeableKind::Robot, CodeableKind::Probe}) {
      // Put back before each press, so that a case cannot pass or fail because of what an earlier
      // one left behind.
      text(kind).cursor = {0, 0};
    }
    panel.focus = CodeableKind::Robot;
    press(c.at);
    for (CodeableKind kind : {CodeableKind::Robot, CodeableKind::Probe}) {
      const TextEntry& t = text(kind);
      EXPECT_EQ(t.cursor, (codetext::Position{0, 0})) << c.name;
      EXPECT_FALSE(t.drag_anchor) << c.name;
      EXPECT_FALSE(t.scrollbar_drag) << c.name;
    }
    EXPECT_EQ(panel.focus, CodeableKind::Robot) << c.name;
  }

  // Below the toolbar the same column reaches the text.
  press(at_text(CodeableKind::Robot, 3.0F, 4.0F));
  // The counter-check: the same column does take a press lower down, so the cases above were
  // stopped by the toolbar and not by a text that ignores presses. Positions are column first,
  // then line.
  EXPECT_EQ(text(CodeableKind::Robot).cursor, (codetext::Position{3, 4}));
}

TEST_F(CodeInputsPointerTest, HoverOnTheSelectorLeavesTheButtonsBelowAsTheyWere) {
  load({"x"}, Lines{"y"});
  const auto hover = [&](Point p) { panel.hover(p.x, p.y, {}); };
  hover(center(panel.run_button.rect));
  ASSERT_TRUE(panel.run_button.hover);
  // Comparing the start time later tells a hover that was kept from one that was cleared and begun
  // again.
  const double since = panel.run_button.hover->time;

  hover(center(panel.branch_select.bar.rect));
  EXPECT_TRUE(panel.branch_select.bar.hover);
  ASSERT_TRUE(panel.run_button.hover) << "kept while the pointer is on the bar";
  EXPECT_EQ(panel.run_button.hover->time, since);

  // Off the bar the buttons are judged afresh, so the hover held on the run button ends here and
  // not when the pointer left it.
  hover(center(panel.first_step_button.rect));
  EXPECT_FALSE(panel.branch_select.bar.hover);
  EXPECT_FALSE(panel.run_button.hover);
  EXPECT_TRUE(panel.first_step_button.hover);

  // A row of the open list hides the buttons too.
  panel.branch_select.bar.mark_clicked(0);
  (void)panel.branch_select.update(true);
  // Gives the open list a row to point at; back() below needs at least one entry.
  panel.branch_select.add_user_branch("mine",
                                      std::make_shared<const world::CodeMap>(panel.live_code()));
  ASSERT_TRUE(panel.branch_select.open);
  hover(center(panel.branch_select.entries.back().button.rect));
  EXPECT_TRUE(panel.branch_select.entries.back().button.hover);
  // Left over from before the list was opened: the pointer is on the row now, and the buttons keep
  // their last state.
  EXPECT_TRUE(panel.first_step_button.hover);
}

TEST_F(CodeInputsPointerTest, PressInAnotherEntryMovesTheFocusAndDropsTheOldSelection) {
  load({"robo_forward()"}, Lines{"probo_forward()", "probo_forward()"});
  panel.focus = CodeableKind::Robot;
  // Covers the first four columns, "robo". The press in the other entry has to clear it, so that
  // no selection stays behind in an entry without the focus.
  text(CodeableKind::Robot).selection = codetext::Selection::span({0, 0}, {4, 0});

  press(at_text(CodeableKind::Probe, 2.0F, 1.0F));
  EXPECT_EQ(panel.focus, CodeableKind::Probe);
  EXPECT_FALSE(text(CodeableKind::Robot).selection);
  EXPECT_EQ(text(CodeableKind::Probe).cursor, (codetext::Position{2, 1}));

  // In the focused entry the selection is the entry's own business: Shift extends it.
  press(at_text(CodeableKind::Probe, 6.0F, 1.0F),
        compute::common::Modifiers{{compute::common::Modifier::Shift}});
  EXPECT_EQ(text(CodeableKind::Probe).selection, codetext::Selection::span({2, 1}, {6, 1}));
  EXPECT_EQ(panel.focus, CodeableKind::Probe);
}

TEST_F(CodeInputsPointerTest, PressOnACompletionRowAppliesItAndFocusesItsEntry) {
  load({"robo_forward()"}, Lines{"probo_f"});
  panel.focus = CodeableKind::Robot;
  TextEntry& probe = text(CodeableKind::Probe);
  // Column 7 is the end of "probo_f", so the whole token is the prefix to complete.
  probe.cursor = {7, 0};
  probe.refresh_suggestions();
  ASSERT_FALSE(probe.suggestions.empty());
  // The list hangs one row under the token being completed.
  const Point row = at_text(CodeableKind::Probe, 1.0F, 1.0F);
  // Makes sure the point really hits the first suggestion. Otherwise the press would be an
  // ordinary one on the text, and the checks below would fail for a misleading reason.
  ASSERT_EQ(probe.suggestion_at(row.x, row.y, k_width, k_height), 0U);

  press(row);
  EXPECT_EQ(probe.lines.get(), (Lines{"probo_forward()"}));
  EXPECT_TRUE(probe.suggestions.empty());
  EXPECT_EQ(panel.focus, CodeableKind::Probe);
}

// The word is taken at the focused entry's cursor, not under the pointer. That is why a double
// click over the first step button, away from the text, still selects in the robot's code.
TEST_F(CodeInputsPointerTest, DoubleClickSelectsTheWordUnlessOverRunOrStep) {
  load({"robo_forward()"}, Lines{"probo_forward()"});
  struct Case {
    const char* name;
    Point at;
    bool selects;
  };
  const Case cases[] = {
      {"first step button", center(panel.first_step_button.rect), true},
      {"run button", center(panel.run_button.rect), false},
      {"step button", center(panel.step_button.rect), false},
      {"toolbar row", {-0.9F, panel.reference_button.rect.bottom}, false},
  };
  for (const Case& c : cases) {
    panel.focus = CodeableKind::Robot;
    // Column 3 lies inside the word "robo_forward", and the selection is cleared so that a case
    // can only find one it made itself.
    text(CodeableKind::Robot).cursor = {3, 0};
    text(CodeableKind::Robot).selection.reset();
    double_click(c.at);
    EXPECT_EQ(text(CodeableKind::Robot).selection.has_value(), c.selects) << c.name;
  }
  EXPECT_EQ(text(CodeableKind::Robot).selection, std::nullopt);
  double_click(center(panel.first_step_button.rect));
  // The table's last case selects nothing, so the double click is repeated to check the exact
  // range. From column 3 the word reaches back to 0 and on to 12, stopping before the parentheses.
  EXPECT_EQ(text(CodeableKind::Robot).selection, codetext::Selection::span({0, 0}, {12, 0}));
  EXPECT_FALSE(text(CodeableKind::Probe).selection);
}

TEST_F(CodeInputsPointerTest, ClickOnTheBarOpensTheListAndReachesNothingElse) {
  load({"x"});
  click(center(panel.branch_select.bar.rect));
  EXPECT_TRUE(panel.branch_select.bar.clicked);
  // A click on another button does ask the list to close. One on the bar must not, or the list
  // would be told to close by the click meant to open it.
  EXPECT_FALSE(panel.branch_select.close_requested);
  for (common::Button* button : recording_buttons()) EXPECT_FALSE(button->clicked);
  // A freshly loaded panel runs at rate 5, so an unchanged 5 shows that the click did not get
  // through to the rate switch.
  EXPECT_EQ(panel.rate, 5);

  (void)panel.branch_select.update(true);
  // The click is only recorded; the selector's update is what opens the list.
  EXPECT_TRUE(panel.branch_select.open);
}

TEST_F(CodeInputsPointerTest, ClickOnAButtonRecordsItAndClosesTheOpenList) {
  load({"x"}, Lines{"y"});
  const compute::common::Modifiers alt{compute::common::Modifier::Alt};
  for (common::Button* target : recording_buttons()) {
    panel.branch_select.bar.mark_clicked(0);
    (void)panel.branch_select.update(true);
    ASSERT_TRUE(panel.branch_select.open);

    click(center(target->rect), alt);
    // The recorded value is the modifier bits held during the click. It is optional, so a plain
    // click stores 0, which is different from no click at all.
    EXPECT_EQ(target->clicked, alt.bits);
    for (common::Button* other : recording_buttons()) {
      if (other != target) {
        EXPECT_FALSE(other->clicked);
      }
    }
    // Closing takes two steps as well: the click leaves a request and the next update carries it
    // out.
    EXPECT_TRUE(panel.branch_select.close_requested);
    (void)panel.branch_select.update(true);
    EXPECT_FALSE(panel.branch_select.open);
    // Nothing in this test consumes the click. Left in place, it would fail the check of the other
    // buttons on the next pass.
    target->clicked.reset();
  }
}

TEST_F(CodeInputsPointerTest, FirstStepButtonIsNotAButtonWithOneEntry) {
  load({"x"});
  // The rectangle is set by hand, half a window unit (270 pixels) above the run button. With a
  // real area clear of that button, the missing click and hover come from there being one entry,
  // not from an empty or covered rectangle.
  panel.first_step_button.rect = panel.run_button.rect;
  panel.first_step_button.rect.top += 0.5F;
  panel.first_step_button.rect.bottom += 0.5F;
  const Point p = center(panel.first_step_button.rect);
  click(p);
  EXPECT_FALSE(panel.first_step_button.clicked);
  panel.hover(p.x, p.y, {});
  EXPECT_FALSE(panel.first_step_button.hover);
}

TEST_F(CodeInputsPointerTest, StepButtonsNotOfferedTakeNoHoverClickOrShortcut) {
  load({"x"}, Lines{"y"});
  // The update hides them while stepping is locked.
  (void)panel.update(false, true, false, true);
  ASSERT_TRUE(panel.step_button.hidden);
  for (const common::Button* step : {&panel.step_button, &panel.first_step_button}) {
    const Point p = center(step->rect);
    panel.hover(p.x, p.y, {});
    click(p);
  }
  // The shortcut is tried after the hovers and clicks, so the loop below checks the three ways of
  // reaching the buttons together.
  panel.touch();  // Ctrl+T
  for (const common::Button* step : {&panel.step_button, &panel.first_step_button}) {
    EXPECT_FALSE(step->hover);
    EXPECT_FALSE(step->clicked);
  }
  // The refused step must not fall through to the run button either.
  EXPECT_FALSE(panel.run_button.clicked);
}

TEST_F(CodeInputsPointerTest, RateSwitchActsAtOnce) {
  struct Case {
    std::uint8_t from;
    bool faster;
    bool two_entries;
    bool run_active;
    bool step_hidden;
    std::uint8_t to;
    bool step_clicked;
  };
  // Rates stay within 1 to 5 here, except that a paused 0 stays 0 when lowered and goes to 1 when
  // raised. A lowering at 1 turns into a step click when there is one entry, its run is active and
  // the step button is shown; the rows after it break one of these conditions at a time.
  const Case cases[] = {
      {5, false, false, false, false, 4, false},
      {2, false, false, false, false, 1, false},
      // Lowering at 1 keeps 1; a single entry's going run pauses through the step action.
      {1, false, false, true, false, 1, true},
      {1, false, true, true, false, 1, false},
      {1, false, false, false, false, 1, false},
      {1, false, false, true, true, 1, false},
      {0, false, false, true, false, 0, false},
      {0, true, false, false, false, 1, false},
      {3, true, false, false, false, 4, false},
      {5, true, false, false, false, 5, false},
  };
  for (const Case& c : cases) {
    if (c.two_entries) {
      load({"x"}, Lines{"y"});
    } else {
      load({"x"});
    }
    // The state is set after the load, so it applies to the panel that the click below will see.
    panel.rate = c.from;
    panel.run_button.active = c.run_active;
    panel.step_button.hidden = c.step_hidden;
    const common::Button& target = c.faster ? panel.rate_switch.faster : panel.rate_switch.slower;
    click(center(target.rect));
    const std::string name = std::to_string(c.from) + (c.faster ? " up" : " down") +
                             (c.two_entries ? ", two entries" : "");
    EXPECT_EQ(panel.rate, c.to) << name;
    EXPECT_EQ(panel.step_button.clicked.has_value(), c.step_clicked) << name;
    if (c.step_clicked) {
      // The pause is recorded like a plain click on the step button, with no modifiers.
      EXPECT_EQ(panel.step_button.clicked, 0U) << name;
    }
    // The switch keeps no record of its own clicks. The new rate is already in place when click
    // returns, with no update in between.
    EXPECT_FALSE(panel.rate_switch.slower.clicked) << name;
    EXPECT_FALSE(panel.rate_switch.faster.clicked) << name;
    EXPECT_TRUE(panel.branch_select.close_requested) << name;
  }
}

TEST_F(CodeInputsPointerTest, LoweringStepByStepStopsAtOne) {
  load({"x"});
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    click(center(panel.rate_switch.slower.rect));
    seen.push_back(panel.rate);
  }
  // Starting at 5, the fourth click reaches 1 and the fifth leaves it there.
  EXPECT_EQ(seen, (std::vector<int>{4, 3, 2, 1, 1}));
  EXPECT_FALSE(panel.step_button.clicked) << "no run goes on";
}

TEST_F(CodeInputsPointerTest, RaisingFromZeroWithoutAControllerIsABrokenInvariant) {
  load({"x"});
  const CodeEntry copy = entry(CodeableKind::Robot);  // a drawing copy: no controller
  // Assigning the copy back replaces the live entry with one that has no controller. The raise
  // from 0 then has nothing through which to release a waiting phase.
  entry(CodeableKind::Robot) = copy;
  panel.rate = 0;
  try {
    click(center(panel.rate_switch.faster.rect));
    // Reached only when click returns normally. A try block is used because the failure's message
    // is checked too, not just its type.
    ADD_FAILURE() << "no failure raised";
  } catch (const platform::FatalError& error) {
    EXPECT_EQ(error.failure().message, compute::common::k_no_compute);
  }
}

// Neither entry is given the focus: the pointer's position alone picks which one scrolls.
TEST_F(CodeInputsPointerTest, WheelScrollsTheEntryUnderThePointer) {
  load(Lines(200, "x"), Lines(200, "y"));
  TextEntry& robot = text(CodeableKind::Robot);
  TextEntry& probe = text(CodeableKind::Probe);
  const Point over_robot = at_text(CodeableKind::Robot, 0.0F, 1.0F);
  robot.scroll = 2;
  panel.scroll_up(over_robot.x, over_robot.y);
  EXPECT_EQ(robot.scroll, 0U);

  // The largest scroll position that still fills the view: with 200 lines, the last one then sits
  // on the bottom row.
  const std::uint64_t last = 200 - probe.rows;
  const Point over_probe = at_text(CodeableKind::Probe, 0.0F, 1.0F);
  for (int i = 0; i < 100; ++i) panel.scroll_down(over_probe.x, over_probe.y);
  EXPECT_EQ(probe.scroll, last);
  EXPECT_EQ(robot.scroll, 0U);

  // Outside the window or above every entry nothing scrolls.
  panel.scroll_up(-1.5F, over_probe.y);
  panel.scroll_up(over_probe.x, 1.0F);
  // The probe is at its end, where a further scroll down would change nothing. Scrolling up is
  // therefore the direction that would reveal a wheel turn reaching it.
  EXPECT_EQ(probe.scroll, last);
}

TEST_F(CodeInputsPointerTest, CursorIconIsTheTextCursorOnlyOverText) {
  load(Lines(5, "robo_forward()"), Lines{"probo_f"});
  TextEntry& probe = text(CodeableKind::Probe);
  probe.cursor = {7, 0};
  probe.refresh_suggestions();
  ASSERT_FALSE(probe.suggestions.empty());
  // The branch list is opened before the cases run, so they also show that an open list leaves the
  // shape alone outside its own rows.
  panel.branch_select.bar.mark_clicked(0);
  (void)panel.branch_select.update(true);
  panel.branch_select.add_user_branch("mine",
                                      std::make_shared<const world::CodeMap>(panel.live_code()));
  ASSERT_FALSE(panel.branch_select.entries.empty());

  struct Case {
    const char* name;
    Point at;
    std::optional<CursorIcon> expected;
  };
  const TextEntry& robot = text(CodeableKind::Robot);
  // Column 40 is far beyond the 14 characters of the robot's line, yet still counts as text. The
  // completion list blocks the text cursor only where it lies: column 1 of the row is covered,
  // column 30 of the same row is not.
  const Case cases[] = {
      {"text", at_text(CodeableKind::Robot, 2.0F, 1.0F), CursorIcon::Text},
      {"past a line's end", at_text(CodeableKind::Robot, 40.0F, 1.0F), CursorIcon::Text},
      {"scrollbar strip", on_strip(CodeableKind::Robot), std::nullopt},
      {"above the text",
       at_pixel(20.0F, static_cast<float>(robot.text_top_px) - robot.row_gap_px()), std::nullopt},
      {"open completion list", at_text(CodeableKind::Probe, 1.0F, 1.0F), std::nullopt},
      {"beside the completion list", at_text(CodeableKind::Probe, 30.0F, 1.0F), CursorIcon::Text},
      {"run button", center(panel.run_button.rect), std::nullopt},
      {"right of the panel", {2.0F * panel.panel_edge - 0.9F, 0.0F}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(panel.cursor_icon(c.at.x, c.at.y, k_width, k_height), c.expected) << c.name;
  }

  // An open list's rows hide what lies under them.
  const Point row = center(panel.branch_select.entries.back().button.rect);
  ASSERT_TRUE(panel.branch_select.open);
  EXPECT_EQ(panel.cursor_icon(row.x, row.y, k_width, k_height), std::nullopt);
}

TEST_F(CodeInputsPointerTest, CtrlTabAlternatesBetweenRobotAndProbe) {
  load({"x"}, Lines(200, "y"));
  text(CodeableKind::Probe).cursor = {0, 150};
  text(CodeableKind::Probe).scroll = 0;
  panel.focus = CodeableKind::Robot;
  panel.select_next_entry();
  EXPECT_EQ(panel.focus, CodeableKind::Probe);
  EXPECT_GT(text(CodeableKind::Probe).scroll, 0U) << "the caret is brought into view";
  panel.select_next_entry();
  EXPECT_EQ(panel.focus, CodeableKind::Robot);
  panel.focus.reset();
  panel.select_next_entry();
  // With no entry focused, the switch begins at the robot.
  EXPECT_EQ(panel.focus, CodeableKind::Robot);
}

TEST_F(CodeInputsPointerTest, CtrlTabWithOnlyTheRobotFocusedDoesNothing) {
  load(Lines(200, "x"));
  text(CodeableKind::Robot).cursor = {0, 150};
  text(CodeableKind::Robot).scroll = 0;
  panel.focus = CodeableKind::Robot;
  panel.select_next_entry();
  EXPECT_EQ(panel.focus, CodeableKind::Robot);
  // The caret is out of view here too. The unchanged scroll shows that the call does nothing at
  // all, not even bringing the caret of the focused entry into view.
  EXPECT_EQ(text(CodeableKind::Robot).scroll, 0U);
}

// Only best code detaches, and only when its text differs. The lists in `best` are separate
// objects with equal contents, so the unedited case would fail if lists were compared by identity.
TEST_F(CodeInputsPointerTest, EditingBestCodeDetachesItFromItsBranch) {
  load({"robo_forward()"}, Lines{"probo_forward()"});
  // The same texts as the entries', in lists of their own.
  const world::SharedCodeMap best = world::make_code_map(
      {{CodeableKind::Robot, {"robo_forward()"}}, {CodeableKind::Probe, {"probo_forward()"}}});
  // A snapshot taken before any edit, so in the edited user and builtin cases the live code really
  // differs from the branch and the branch is kept all the same.
  const auto user = std::make_shared<const world::CodeMap>(panel.live_code());

  struct Case {
    const char* name;
    Branch branch;
    bool edit;
    bool detaches;
  };
  const Case cases[] = {
      {"best, edited", Branch{Branch::Best{true, false, false, best}}, true, true},
      {"best, equal texts", Branch{Branch::Best{true, false, false, best}}, false, false},
      {"user, edited", Branch{Branch::User{world::SharedText("mine"), user, std::nullopt}}, true,
       false},
      {"builtin, edited", Branch{Branch::Builtin{false, user}}, true, false},
  };
  for (const Case& c : cases) {
    // Undoes the edit of the case before; otherwise the case with equal texts would start from
    // changed code.
    text(CodeableKind::Probe).set_lines(codetext::SharedLines(Lines{"probo_forward()"}));
    panel.branch_select.current = c.branch;
    if (c.edit) {
      // Column 15 is the end of "probo_forward()", so the typed letter makes it
      // "probo_forward()x".
      text(CodeableKind::Probe).cursor = {15, 0};
      text(CodeableKind::Probe).char_typed(U'x', Autocomplete::no);
    }
    // The letter went straight into the text entry, past the panel. This call is what compares the
    // code with the current branch and drops the branch if needed.
    panel.on_key();
    EXPECT_EQ(!panel.branch_select.current.has_value(), c.detaches) << c.name;
  }
}

TEST_F(CodeInputsPointerTest, BestCodeOfAKindWithoutAnEntryCountsAsEdited) {
  load({"robo_forward()"});
  // The robot's text matches and nothing is edited. The sole difference is the probe, which the
  // best code lists with no lines and the panel has no entry for; even an empty list counts as a
  // difference.
  panel.branch_select.current =
      Branch{Branch::Best{false, true, false,
                          world::make_code_map({{CodeableKind::Robot, {"robo_forward()"}},
                                                {CodeableKind::Probe, {}}})}};
  panel.on_key();
  EXPECT_FALSE(panel.branch_select.current);
}

}  // namespace
}  // namespace tessarine::compute::codeinput
