// Tests of the editor panel's turn update that start no program: the event set, Run while idle
// or while the world is not ready, dropped clicks, a step without entries, the visibility of the
// run controls, the toolbar, the branch selector's actions and Ctrl+T. Measured with fixed-pitch
// stand-ins, no fonts. Test thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "codeinput_test_support.hpp"

namespace tessarine::compute::codeinput {
namespace {

using test_support::api;
using test_support::Lines;
using test_support::ManualClock;

using robo_api::CodeableKind;

const EditorEvent k_reset{EditorEvent::Reset{}};
const EditorEvent k_start{EditorEvent::Start{}};

// A code map with the Robot kind alone, enough for the branch tests, whose levels have no probe.
world::SharedCodeMap robot_code(const Lines& lines) {
  return world::make_code_map({{CodeableKind::Robot, lines}});
}

// Equality includes the payload, so RunError for Probe and for Robot are two events, as are two
// references with different names. Of the seven events raised here five are kept, each at the
// place where it was first raised.
TEST(EditorEvents, KeepsTheFirstOfEqualEventsInRaisingOrder) {
  EditorEvents events;
  EXPECT_TRUE(events.raise({EditorEvent::RunError{CodeableKind::Probe}}));
  EXPECT_TRUE(events.raise(k_reset));
  EXPECT_FALSE(events.raise({EditorEvent::RunError{CodeableKind::Probe}}));
  EXPECT_TRUE(events.raise({EditorEvent::RunError{CodeableKind::Robot}}));
  EXPECT_FALSE(events.raise(k_reset));
  EXPECT_TRUE(events.raise({EditorEvent::OpenReference{"robo_forward"}}));
  EXPECT_TRUE(events.raise({EditorEvent::OpenReference{"robo_scan"}}));
  EXPECT_EQ(events.events(), (std::vector<EditorEvent>{{EditorEvent::RunError{CodeableKind::Probe}},
                                                       k_reset,
                                                       {EditorEvent::RunError{CodeableKind::Robot}},
                                                       {EditorEvent::OpenReference{"robo_forward"}},
                                                       {EditorEvent::OpenReference{"robo_scan"}}}));
  // Asks for the type of event whatever its payload, unlike contains, which takes a whole event.
  EXPECT_TRUE(events.holds<EditorEvent::OpenReference>());
  EXPECT_FALSE(events.holds<EditorEvent::Start>());
}

// Each test sets clicks directly on the panel's buttons, calls update once per turn and reads both
// the returned events and the panel's own state. No test here calls start_all_runs, so a Start
// event leaves the panel idle.
class EditorUpdateTest : public ::testing::Test {
 protected:
  EditorUpdateTest()
      : panel(clock.source(), {std::make_unique<font::FixedPitchMeasurer>(3), &code_font}) {}

  // A kind is put in the solutions and in the function lists together, so the level has a probe
  // entry exactly when probe is given.
  void load(const Lines& robot, const std::optional<Lines>& probe = std::nullopt) {
    progress::LevelProgress level;
    level.id = "0000";
    level.solutions.emplace(CodeableKind::Robot, std::make_shared<const Lines>(robot));
    FunctionLists functions = {{CodeableKind::Robot, {api("robo_forward()")}}};
    if (probe) {
      level.solutions.emplace(CodeableKind::Probe, std::make_shared<const Lines>(*probe));
      functions.emplace(CodeableKind::Probe, std::vector{api("probo_forward()")});
    }
    panel.load_level({}, level, LevelsLookup{}, functions, std::nullopt, 1920, 1080,
                     translation::Language::En);
  }

  // The first argument of the panel's update, false here, says that a start is pending; a test
  // that needs it true calls the panel itself.
  EditorUpdate update(bool world_ready = true, bool step_allowed = true, bool run_allowed = true) {
    return panel.update(false, world_ready, step_allowed, run_allowed);
  }

  // Opens the selector with these rows and no current branch, and clicks row `index`: the
  // selector asks to confirm it.
  void confirm_row(std::vector<Branch> rows, std::size_t index) {
    panel.branch_select.entries.clear();
    for (Branch& branch : rows) panel.branch_select.entries.push_back({std::move(branch), {}});
    // Without a current branch a click on a row asks for confirmation; with another branch current
    // it switches at once.
    panel.branch_select.current.reset();
    panel.branch_select.confirming.reset();
    panel.branch_select.open = true;
    panel.branch_select.was_open = true;
    // clicked holds the modifier keys of the click, so 0 is a plain click and an unset value is no
    // click.
    panel.branch_select.entries[index].button.clicked = 0U;
  }

  // The clock and the measurer come before the panel because its constructor uses both, and they
  // must still exist when it is destroyed.
  ManualClock clock;
  font::FixedPitchMeasurer code_font;
  CodeInputs panel;
};

TEST_F(EditorUpdateTest, RunWhileIdleAtRateZeroRestoresTheResumeRateAndOnlyStarts) {
  load({"robo_forward()"});
  // Two values, because 5 is also the panel's starting rate: the pass with 2 shows that
  // resume_rate is really used.
  for (const std::uint8_t resume : {5, 2}) {
    panel.rate = 0;
    panel.resume_rate = resume;
    panel.run_button.clicked = 0U;
    CodeEntry& entry = panel.entries.at(CodeableKind::Robot);
    entry.text.suggestions = {"robo_forward"};
    // Index and moved flag are set away from the values expected below, so the checks show that
    // Run clears them and not just the list.
    entry.text.suggestion_index = 1;
    entry.text.suggestion_moved = true;

    const EditorUpdate result = update();
    EXPECT_EQ(result.events.events(), std::vector<EditorEvent>{k_start});
    EXPECT_FALSE(result.branch);
    EXPECT_EQ(panel.rate, resume);
    EXPECT_EQ(entry.rate, resume);
    EXPECT_FALSE(panel.any_run()) << "the state starts the runs later";
    // The stamp is -10 until Run is pressed, so a positive value shows that this click was
    // recorded.
    EXPECT_GT(panel.run_pressed_at, 0.0);
    EXPECT_TRUE(entry.text.suggestions.empty()) << "the completion list closes";
    EXPECT_EQ(entry.text.suggestion_index, 0U);
    EXPECT_FALSE(entry.text.suggestion_moved);
  }
}

TEST_F(EditorUpdateTest, RunWhileTheWorldIsNotReadyResetsWithoutStamping) {
  load({"robo_forward()"});
  panel.run_button.clicked = 0U;
  const EditorUpdate result = update(false);
  EXPECT_EQ(result.events.events(), std::vector<EditorEvent>{k_reset});
  // Still the starting value: a click that only resets does not count as a press of Run.
  EXPECT_EQ(panel.run_pressed_at, -10.0);
}

TEST_F(EditorUpdateTest, ClicksWhoseConditionFailsAreTakenAndDropped) {
  // The member pointer lets one loop click a different button in each row. Each row withholds a
  // single permission, so the dropped click can be put down to that one.
  struct Case {
    const char* name;
    common::Button CodeInputs::*button;
    bool world_ready, step_allowed, run_allowed;
  };
  const Case cases[] = {
      {"run while runs are not allowed", &CodeInputs::run_button, true, true, false},
      {"step while stepping is locked", &CodeInputs::step_button, true, false, true},
      {"step while the world is not ready", &CodeInputs::step_button, false, true, true},
      {"first step while stepping is locked", &CodeInputs::first_step_button, true, false, true},
  };
  for (const Case& c : cases) {
    // Loaded with two units, so that the two step buttons have different entries to act on.
    load({"robo_forward()"}, Lines{"probo_forward()"});
    (panel.*c.button).clicked = 0U;
    const EditorUpdate result = update(c.world_ready, c.step_allowed, c.run_allowed);
    EXPECT_TRUE(result.events.empty()) << c.name;
    // The click must be taken even when refused. If it stayed set, the next turn, where everything
    // is allowed, would act on it.
    EXPECT_FALSE((panel.*c.button).clicked) << c.name;
    EXPECT_EQ(panel.rate, 5) << c.name;
    EXPECT_FALSE(panel.stepped_at) << c.name;
    EXPECT_FALSE(panel.any_run()) << c.name;
    // A dropped click stays dropped: the next turn does nothing either.
    EXPECT_TRUE(update().events.empty()) << c.name;
  }
}

TEST_F(EditorUpdateTest, AStepWithoutEntriesIsTakenAndDoesNothing) {
  // No level is loaded, so a step has no last or first entry to act on. An accepted step would set
  // rate to 0 and stamp stepped_at; neither may happen here.
  ASSERT_TRUE(panel.entries.empty());
  for (common::Button* button : {&panel.step_button, &panel.first_step_button}) {
    button->clicked = 0U;
    const EditorUpdate result = update();
    EXPECT_TRUE(result.events.empty());
    EXPECT_FALSE(button->clicked);
    EXPECT_EQ(panel.rate, 5);
    EXPECT_EQ(panel.resume_rate, 5);
    EXPECT_FALSE(panel.stepped_at);
  }
}

TEST_F(EditorUpdateTest, LockedSteppingHidesTheStepButtonAndClosesTheSelector) {
  load({"robo_forward()"});
  panel.branch_select.open = true;
  panel.branch_select.was_open = true;
  (void)update(true, false, true);
  // The lock hides only the step button and the branch bar; Run stays usable. The second update
  // swaps the permissions, which must bring both back and hide Run instead, so hidden is worked
  // out anew each turn.
  EXPECT_TRUE(panel.step_button.hidden);
  EXPECT_FALSE(panel.first_step_button.hidden);
  EXPECT_FALSE(panel.run_button.hidden);
  EXPECT_TRUE(panel.branch_select.bar.hidden);
  EXPECT_FALSE(panel.branch_select.open);

  (void)update(true, true, false);
  EXPECT_FALSE(panel.step_button.hidden);
  EXPECT_TRUE(panel.run_button.hidden);
  EXPECT_FALSE(panel.branch_select.bar.hidden);
}

TEST_F(EditorUpdateTest, IdleButtonsAreInactive) {
  load({"robo_forward()"}, Lines{"probo_forward()"});
  // All three start as active, so the update has to clear them and cannot pass by leaving them
  // alone.
  for (common::Button* button : {&panel.run_button, &panel.step_button, &panel.first_step_button}) {
    button->active = true;
  }
  // While something runs, rate 0 would light the step button; an idle panel must not show that.
  panel.rate = 0;
  (void)update();
  EXPECT_FALSE(panel.run_button.active);
  EXPECT_FALSE(panel.step_button.active);
  EXPECT_FALSE(panel.first_step_button.active);
}

TEST_F(EditorUpdateTest, AStartPendingCountsAsRunning) {
  load({"robo_forward()"});
  // No run exists yet, so only the pending start makes the panel count as running. Rate 0 then
  // lights the step button, and rate 4 below lights Run instead.
  panel.rate = 0;
  (void)panel.update(true, true, true, true);
  EXPECT_TRUE(panel.step_button.active) << "one entry: the step button follows the panel's rate";
  EXPECT_FALSE(panel.run_button.active);
  panel.rate = 4;
  (void)panel.update(true, true, true, true);
  EXPECT_FALSE(panel.step_button.active);
  EXPECT_TRUE(panel.run_button.active);
}

TEST_F(EditorUpdateTest, ToolbarClicksAreReportedInOrder) {
  load({"robo_forward()"});
  // Clicked in the opposite order to the events expected below: within one turn the panel reports
  // the reference before the archive, whatever was set first.
  panel.archive_button.clicked = 0U;
  panel.reference_button.clicked = 0U;
  EXPECT_EQ(update().events.events(), (std::vector<EditorEvent>{{EditorEvent::ReferenceClicked{}},
                                                                {EditorEvent::ArchiveClicked{}}}));
  // The first update took both clicks, so they are not reported twice.
  EXPECT_TRUE(update().events.empty());
}

TEST_F(EditorUpdateTest, ConfirmLoadsTheBranchOnlyWhenNoCodeIsLost) {
  // It carries completion info because loading a user branch without it raises a Reset, which
  // would break the check for no events.
  const Branch other{Branch::User{world::SharedText("other"), robot_code({"robo_left()"}),
                                  world::CompletedInfo{}}};
  struct Case {
    const char* name;
    Lines robot;
    std::vector<Branch> rows;
    bool accepted;
  };
  // The live code counts as kept when all its lines are empty, when the chosen branch holds the
  // same lines, or when a starting code among the rows does. A copy in another user branch does
  // not count. Lines are compared as a whole list, so two lines are not covered by a starting code
  // that has only the first.
  const std::vector<Case> cases = {
      {"every line empty", {"", ""}, {other}, true},
      {"the branch holds the live lines", {"robo_left()"}, {other}, true},
      {"a starting code holds the live lines",
       {"robo_right()"},
       {other, {Branch::Builtin{false, robot_code({"robo_right()"})}}},
       true},
      {"white space is code", {" "}, {other}, false},
      {"the live code is elsewhere", {"robo_right()"}, {other}, false},
      {"only a user branch holds the live lines",
       {"robo_right()"},
       {other, {Branch::User{world::SharedText("b"), robot_code({"robo_right()"}), {}}}},
       false},
      {"a shorter starting code",
       {"robo_right()", "robo_right()"},
       {other, {Branch::Builtin{true, robot_code({"robo_right()"})}}},
       false},
  };
  for (const Case& c : cases) {
    load(c.robot);
    // Row 0 is the branch to be loaded in each case; a second row serves only as a place where the
    // live code may be found.
    confirm_row(c.rows, 0);
    const EditorUpdate result = update();
    EXPECT_TRUE(result.events.empty()) << c.name << ": a branch with info starts no reset";
    if (c.accepted) {
      ASSERT_TRUE(result.branch) << c.name;
      EXPECT_EQ(*result.branch, other) << c.name;
      EXPECT_FALSE(panel.branch_select.open) << c.name;
    } else {
      EXPECT_FALSE(result.branch) << c.name;
      EXPECT_TRUE(panel.branch_select.open) << c.name;
      // The value is the index of the row being confirmed, so 0 means the first row is still
      // asking, not that nothing is.
      EXPECT_EQ(panel.branch_select.confirming, 0U) << c.name << ": the row keeps asking";
    }
  }
}

TEST_F(EditorUpdateTest, TheSameSharedLinesNeedNoLook) {
  load({"robo_left()"});
  // The branch is built from a copy of the live map, so loading it can lose nothing and the
  // confirmation must pass.
  const world::CodeMap live = panel.live_code();
  confirm_row(
      {{Branch::User{world::SharedText("mine"), std::make_shared<const world::CodeMap>(live),
                     world::CompletedInfo{}}}},
      0);
  EXPECT_TRUE(update().branch);
}

TEST_F(EditorUpdateTest, LoadingAUserBranchWithoutInfoResetsTheRuns) {
  const Branch fresh{Branch::User{world::SharedText("new"), robot_code({"robo_left()"}), {}}};
  const Branch done{
      Branch::User{world::SharedText("done"), robot_code({"robo_left()"}), world::CompletedInfo{}}};
  const Branch builtin{Branch::Builtin{false, robot_code({"robo_left()"})}};
  const Branch best{Branch::Best{true, false, false, robot_code({"robo_left()"})}};
  struct Case {
    const char* name;
    Branch branch;
    bool reset;
  };
  // Only the user branch without completion info expects a Reset. Both ways of loading, the switch
  // and the confirmation, are run for each row, so the rule cannot hold on one path alone.
  const Case cases[] = {{"user without info", fresh, true},
                        {"user with info", done, false},
                        {"starting code", builtin, false},
                        {"best", best, false}};
  for (const Case& c : cases) {
    // Switch: a row clicked while another branch is current.
    load({"robo_right()"});
    panel.branch_select.entries = {{c.branch, {}}};
    // Differs from the clicked row and is set, so the click loads at once, although robo_right()
    // is in none of the rows.
    panel.branch_select.current = Branch{Branch::User{world::SharedText("x"), {}, {}}};
    panel.branch_select.open = true;
    panel.branch_select.was_open = true;
    panel.branch_select.entries[0].button.clicked = 0U;
    EditorUpdate result = update();
    ASSERT_TRUE(result.branch) << c.name;
    EXPECT_EQ(*result.branch, c.branch) << c.name;
    // Compares with the expected flag, so a missing Reset fails as well as an unwanted one.
    EXPECT_EQ(result.events.contains(k_reset), c.reset) << c.name;

    // An accepted Confirm: every entry is empty.
    load({""});
    confirm_row({c.branch}, 0);
    result = update();
    ASSERT_TRUE(result.branch) << c.name;
    EXPECT_EQ(result.events.contains(k_reset), c.reset) << c.name;
  }
}

TEST_F(EditorUpdateTest, SaveNewKeepsTheLiveCodeAsABranch) {
  load({"robo_left()"});
  panel.branch_select.open = true;
  panel.branch_select.was_open = true;
  // The name together with the request to close makes this turn save a new branch.
  panel.branch_select.name = world::SharedText("mine");
  panel.branch_select.close_requested = true;
  const EditorUpdate result = update();
  // Nothing is to be loaded, since the saved code is already the live code; the new branch only
  // becomes the current one.
  EXPECT_FALSE(result.branch);
  ASSERT_TRUE(panel.branch_select.current);
  // user() gives null for a branch of another type, so the pointer is checked before its name and
  // code are read.
  const Branch::User* saved = panel.branch_select.current->user();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->name.view(), "mine");
  EXPECT_TRUE(world::code_maps_equal(*saved->code, panel.live_code()));
}

TEST_F(EditorUpdateTest, CtrlTClicksResumeWhilePausedElseStep) {
  load({"robo_forward()"});
  // touch only sets a click on a button and the next update would act on it, so this test needs no
  // update.
  panel.touch();
  EXPECT_EQ(panel.step_button.clicked, 0U);
  EXPECT_FALSE(panel.run_button.clicked);
  EXPECT_GT(panel.step_button.click_time, 0.0);

  // The first click has to be removed by hand because no update took it; otherwise the last check
  // would see it and fail.
  panel.step_button.clicked.reset();
  panel.step_button.active = true;
  panel.touch();
  EXPECT_EQ(panel.run_button.clicked, 0U);
  EXPECT_FALSE(panel.step_button.clicked);
}

}  // namespace
}  // namespace tessarine::compute::codeinput
