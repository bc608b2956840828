// The tutorial overlays: which one is due, in priority order, when each is done, and the slot's
// turn-by-turn bookkeeping. Test thread.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessarine_compute/overlay/tutorial_overlay.hpp"
#include "world_step_test_support.hpp"

namespace tessarine::compute::overlay {
namespace {

using enum progress::Overlay;
using robo_api::CodeableKind;
using world::StageOutcome;

// Stands for a time nobody knows. A comparison with NaN is false, so a stamp holding it can't pass
// a "later than" test, and the cases using it check that the rules rely on this.
constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
// When the overlay under test came up.
constexpr double k_since = 10.0;
// One second either side of k_since. A stamp of 9.0 belongs to something done before the overlay
// came up and must not finish it; 11.0 is clearly after it.
constexpr double k_before = 9.0;
constexpr double k_later = 11.0;

// A world of the tutorial's levels and one ordinary level, the shown set and what the editor
// and the screen show: a robot entry without a run at the fastest rate, nothing open.
struct Scene {
  // Holds the levels with their stages and pips, the speed switch and the exit button. The helpers
  // below write to whichever level is current, so a test enters its level before it calls them.
  world::World world;
  std::set<TutorialOverlay> shown;
  EditorFacts editor;
  ScreenFacts screen;

  // Stage counts matter to the cases below: 24ee has four normal stages, 8017 two, 5f54 two normal
  // and one dark, and the other five levels three each. The pip counts follow from them, such as 2
  // + 1 = 3 on 5f54. Changing a count here breaks cases that name stages or pips by position.
  Scene() {
    std::vector<world::Level> levels;
    for (const std::string_view id : {"9ea0", "c434", "psw1", "key1", "aaaa"}) {
      levels.push_back(world::test_level(id, {"s x", "s x", "s x"}, {}, {"robo_forward()"}));
    }
    levels.push_back(
        world::test_level("24ee", {"s x", "s x", "s x", "s x"}, {}, {"robo_forward()"}));
    levels.push_back(world::test_level("8017", {"s x", "s x"}, {}, {"robo_forward()"}));
    levels.push_back(world::test_level("5f54", {"s x", "s x"}, {"s x"}, {"robo_forward()"}));
    world = world::World::create(1.0F);
    world.set_levels(std::move(levels), 1200, 800);
    // The robot goes in first and stays at the front, which is where robot() looks. Its phase id
    // is left unset, which means that no run is under way.
    editor.entries.push_back(EntryFacts{.kind = CodeableKind::Robot});
  }

  [[nodiscard]] OverlayInputs inputs() const { return {world, shown, editor, screen}; }

  // ASSERT_EQ returns from this helper and not from the test that called it. An unknown id is thus
  // reported as a failure, while the test goes on with whatever level is current.
  void enter(std::string_view id) {
    world.select_level(id, 1200, 800);
    ASSERT_EQ(level().id.view(), id);
  }

  world::Level& level() { return world.current(); }

  // Needs at least one entry, since front() on an empty vector is undefined. Cases that add a
  // probe append it behind the robot, and those that clear the entries don't use the robot helpers
  // afterwards.
  EntryFacts& robot() { return editor.entries.front(); }

  // The current level's normal stages end so, in order.
  void outcomes(std::vector<std::optional<StageOutcome>> normal,
                std::vector<std::optional<StageOutcome>> dark = {}) {
    // Outcomes are matched to stages by position. A nullopt in the list clears that stage's
    // outcome, while stages past the end of the list keep what they had: {Success} on 24ee sets
    // the first stage and leaves the other three alone.
    set_outcomes(level().stages, normal);
    set_outcomes(level().dark_stages, dark);
  }

  // Having a phase id at all is what marks a run, so 0 is a run in its first phase and not the
  // absence of one.
  void robot_run(std::uint64_t phase) { robot().phase_id = phase; }

  // Replaces the set of known names instead of adding to it, so a second call forgets the names of
  // the first.
  void robot_knows(std::initializer_list<std::string_view> names) {
    auto set = std::make_shared<codeinput::OrderedNames>();
    for (const std::string_view name : names) set->insert(name);
    robot().identifiers = std::move(set);
  }

  // Swaps in a new list of lines and leaves the old one untouched for anyone still holding it.
  // Trailing blanks are kept as written, because the counting rule for AddSomeLines is tested on
  // them.
  void robot_lines(std::vector<std::string> lines) {
    robot().lines = std::make_shared<const std::vector<std::string>>(std::move(lines));
  }

  // One button per stage, the normal stages first and the dark ones after them. On 5f54 index 0
  // and 1 are normal pips and index 2 is the dark one.
  std::vector<common::Button>& pips() { return world.variant_select.buttons; }

 private:
  // A stage is shared and not edited in place: the helper copies it, sets the outcome on the copy
  // and puts the copy in the level's list. Other holders of the old pointer keep seeing the old
  // outcome.
  static void set_outcomes(std::vector<world::SharedStage>& stages,
                           const std::vector<std::optional<StageOutcome>>& outcomes) {
    // Stops at the shorter of the two lists. Surplus outcomes are dropped without an error, so a
    // case that names more stages than its level has would quietly test less than it seems to.
    for (std::size_t i = 0; i < outcomes.size() && i < stages.size(); ++i) {
      world::LevelStage stage = *stages[i];
      stage.outcome = outcomes[i];
      stages[i] = std::make_shared<const world::LevelStage>(std::move(stage));
    }
  }
};

using Setup = std::function<void(Scene&)>;

// For cases in which the level and the shown set alone settle the result.
void nothing(Scene& /*scene*/) {}

// ---------------------------------------------------------------------------------------------
// Which overlay is due.

struct DueCase {
  // Becomes the last part of the googletest name, so it has to be unique within the list and made
  // of letters, digits and underscores; a space here would make the registration fail.
  std::string name;
  // A view of a string literal, which lives as long as the program, so copying the case around is
  // harmless.
  std::string_view level;
  // The kinds already done, which may not be picked again. A case fills it with the earlier hints
  // of its level to bring a later one to the front.
  std::set<TutorialOverlay> shown;
  Setup setup;
  // Empty means that no overlay may come up.
  std::optional<TutorialOverlay> expected;
};

// Carries no state of its own. Each case builds a fresh Scene, so the cases can run in any order.
class TutorialOverlayChoice : public testing::TestWithParam<DueCase> {};

TEST_P(TutorialOverlayChoice, PicksTheFirstDueKind) {
  const DueCase& c = GetParam();
  Scene scene;
  // The level is entered before the setup runs because setups change the current level's stages,
  // flags and pips. With the order turned round they would alter a different level from the one
  // the rule then reads.
  scene.enter(c.level);
  scene.shown = c.shown;
  c.setup(scene);
  EXPECT_EQ(tutorial_overlay(scene.inputs()), c.expected);
}

// The four hints that come ahead of ChangeSpeed on 24ee. With them done, a ChangeSpeed case there
// isn't answered by an earlier kind, and an empty result really means that ChangeSpeed isn't due.
const std::set<TutorialOverlay> k_keep_going_taught = {UsePips, OneCodeManyPips, SolveFirstStage,
                                                       SolveAllStages};

// Many cases come in pairs that differ in one fact, so a failure points at the condition that fact
// feeds. Keep that when adding a rule: one case where it is due, then one for each condition taken
// away.
std::vector<DueCase> due_cases() {
  return {
      {"HelloZiroStartsWithTypeHere", "9ea0", {}, nothing, TypeHere},
      {"TitleScreenHoldsTheTutorial",
       "9ea0",
       {},
       [](Scene& s) { s.screen.front.title = true; },
       std::nullopt},
      {"FacilityViewHoldsTheTutorial",
       "9ea0",
       {},
       [](Scene& s) { s.screen.front.facility = true; },
       std::nullopt},
      {"RunningScanHoldsTheTutorial",
       "9ea0",
       {},
       [](Scene& s) { s.screen.front.unread_notices = true; },
       std::nullopt},
      {"FinishedScanLetsItThrough",
       "9ea0",
       {},
       [](Scene& s) { s.screen.front.unread_notices = false; },
       TypeHere},
      {"MessageRevealHoldsTheTutorial",
       "9ea0",
       {},
       [](Scene& s) { s.screen.front.ending = true; },
       std::nullopt},
      {"AddSomeLinesFollowsTypeHere", "9ea0", {TypeHere}, nothing, AddSomeLines},
      {"PressPlayOnAnyLevelWhateverIsOnScreen",
       "aaaa",
       {AddSomeLines},
       [](Scene& s) {
         // Either flag holds TypeHere back in the cases above. Here both are set on a level
         // without hints of its own, and PressPlay still comes once AddSomeLines is in the shown
         // set.
         s.screen.front.title = true;
         s.screen.front.facility = true;
       },
       PressPlay},
      {"GetToTheExitWaitsForAStageToEnd",
       "9ea0",
       {TypeHere, AddSomeLines, PressPlay},
       [](Scene& s) {
         // The first stage has ended, but in success, and the others have no outcome. That brings
         // no hint, whereas a fall in the same stage does in the next case.
         s.outcomes({StageOutcome::Success, std::nullopt});
       },
       std::nullopt},
      {"GetToTheExitAfterAFall",
       "9ea0",
       {TypeHere, AddSomeLines, PressPlay},
       [](Scene& s) { s.outcomes({StageOutcome::Fell}); },
       GetToTheExit},
      {"ExitLevelIgnoresTheGate",
       "9ea0",
       {},
       [](Scene& s) {
         // Success is what makes ExitLevel due. The two screen flags are there to show that they
         // don't hold it back, unlike the hints that need a quiet screen.
         s.level().succeeded = true;
         s.screen.front.title = true;
         s.screen.front.facility = true;
       },
       ExitLevel},
      {"KeepGoingStartsWithUsePips", "24ee", {}, nothing, UsePips},
      {"ASolvedLevelShowsNoGatedHint",
       "24ee",
       {},
       [](Scene& s) { s.level().succeeded = true; },
       std::nullopt},
      {"OneCodeManyPipsFollowsUsePips", "24ee", {UsePips}, nothing, OneCodeManyPips},
      {"SolveFirstStageFollows", "24ee", {UsePips, OneCodeManyPips}, nothing, SolveFirstStage},
      {"SolveAllStagesWaitsForTheFirstStage",
       "24ee",
       {UsePips, OneCodeManyPips, SolveFirstStage},
       [](Scene& s) { s.outcomes({StageOutcome::Fell}); },
       std::nullopt},
      {"SolveAllStagesOnceTheFirstStageIsSolved",
       "24ee",
       {UsePips, OneCodeManyPips, SolveFirstStage},
       [](Scene& s) { s.outcomes({StageOutcome::Success}); },
       SolveAllStages},
      {"SolveAllStagesNotDuringAnUnpausedRun",
       "24ee",
       {UsePips, OneCodeManyPips, SolveFirstStage},
       [](Scene& s) {
         // The outcomes are the same as in the case before, so the unpaused run alone turns
         // SolveAllStages into no overlay.
         s.outcomes({StageOutcome::Success});
         s.editor.running_unpaused = true;
       },
       std::nullopt},
      {"ChangeSpeedOnKeepGoingAfterTwoSolvedStages", "24ee", k_keep_going_taught,
       [](Scene& s) {
         // Two of the four stages are solved, which is the threshold. The run is the second
         // condition, and the next case drops it while keeping the outcomes.
         s.outcomes({StageOutcome::Success, StageOutcome::Success});
         s.robot_run(7);
       },
       ChangeSpeed},
      {"ChangeSpeedNeedsARun", "24ee", k_keep_going_taught,
       [](Scene& s) {
         s.outcomes({StageOutcome::Success, StageOutcome::Success});
       },
       std::nullopt},
      {"ChangeSpeedCountsSolvedStagesPastAFailure", "24ee", k_keep_going_taught,
       [](Scene& s) {
         // The two successes are counted across the fall between them, so they need not be
         // neighbours or come first.
         s.outcomes({StageOutcome::Success, StageOutcome::Fell, StageOutcome::Success});
         s.robot_run(7);
       },
       ChangeSpeed},
      {"ChangeSpeedNotAfterOneSolvedStage", "24ee", k_keep_going_taught,
       [](Scene& s) {
         // One success and one fall make two finished stages but one solved stage, which is below
         // the threshold of two.
         s.outcomes({StageOutcome::Success, StageOutcome::Fell});
         s.robot_run(7);
       },
       std::nullopt},
      {"ChangeSpeedAnywhereOnceKeepGoingSucceeded",
       "aaaa",
       {},
       [](Scene& s) {
         // The flag is set on 24ee while aaaa is the current level. Success there is what opens
         // ChangeSpeed to other levels; the two solved stages still have to be on the current one.
         s.world.find_level("24ee")->succeeded = true;
         s.screen.front.facility = true;
         s.outcomes({StageOutcome::Success, StageOutcome::Success});
         // The run belongs to the probe and the robot has none, so a run of either entry will do.
         // Its phase is 0, which must count as a run too.
         s.editor.entries.push_back(EntryFacts{.kind = CodeableKind::Probe, .phase_id = 0});
       },
       ChangeSpeed},
      // Left unanswered on the results of three more levels of several stages, it stops coming.
      {"ChangeSpeedStillAfterTwoMoreSolvedLevels",
       "aaaa",
       {},
       [](Scene& s) {
         // Three solved levels in total: 24ee, which opens the hint, and two more. The hint is
         // still offered.
         for (const std::string_view id : {"24ee", "c434", "psw1"}) {
           s.world.find_level(id)->succeeded = true;
         }
         s.outcomes({StageOutcome::Success, StageOutcome::Success});
         s.robot_run(7);
       },
       ChangeSpeed},
      {"ChangeSpeedLeavesAfterThreeMoreSolvedLevels",
       "aaaa",
       {},
       [](Scene& s) {
         // With key1 added, three levels besides 24ee are solved and the hint is withdrawn. Stages
         // and run match the case before, so the number of solved levels alone decides.
         for (const std::string_view id : {"24ee", "c434", "psw1", "key1"}) {
           s.world.find_level(id)->succeeded = true;
         }
         s.outcomes({StageOutcome::Success, StageOutcome::Success});
         s.robot_run(7);
       },
       std::nullopt},
      {"ChangeSpeedElsewhereNeedsKeepGoingSucceeded",
       "aaaa",
       {},
       [](Scene& s) {
         // Everything the hint needs on the current level is present, and 24ee is left unsolved to
         // show that this alone is not enough away from it.
         s.outcomes({StageOutcome::Success, StageOutcome::Success});
         s.robot_run(7);
       },
       std::nullopt},
      {"LookBeforeYouLeapStartsWithTheReference", "c434", {}, nothing, CodeReference},
      {"TheLowerKindComesFirst",
       "c434",
       {},
       [](Scene& s) { s.screen.front.reference_tab = ReferenceTab::CodeReference; },
       CodeReference},
      {"CloseTheOpenReference",
       "c434",
       {CodeReference},
       [](Scene& s) { s.screen.front.reference_tab = ReferenceTab::MessageArchive; },
       CloseCodeReference},
      {"TryRunningItOnceTheReferenceIsClosed", "c434", {CodeReference}, nothing, TryRunningIt},
      {"TestingGroundsShowsTheArchive", "8017", {}, nothing, MessageArchive},
      {"ReadComparisonWhileTheRequirementStands",
       "8017",
       {},
       [](Scene& s) {
         // The level counts as succeeded, yet its stages have no outcome and its requirement still
         // stands. The comparison hint is meant for that combination, and the following cases each
         // take one part of it away.
         s.level().succeeded = true;
         // Checks that the test level really comes with a requirement; the cases that reset it
         // would prove nothing otherwise. A failure here ends the setup and not the whole test.
         ASSERT_TRUE(s.level().requirement.has_value());
       },
       ReadComparison},
      {"ReadComparisonOnlyWhilePending",
       "8017",
       {},
       [](Scene& s) {
         s.level().succeeded = true;
         // 8017 has two stages, so two successes leave none pending and there is nothing left to
         // compare.
         s.outcomes({StageOutcome::Success, StageOutcome::Success});
       },
       std::nullopt},
      {"ReadComparisonNotAfterAFailure",
       "8017",
       {},
       [](Scene& s) {
         s.level().succeeded = true;
         // The second stage is still pending, but the first one was stopped. A failed stage rules
         // the hint out even though another has yet to end.
         s.outcomes({StageOutcome::Stopped});
       },
       std::nullopt},
      {"ReadComparisonNotOnceTheRequirementIsMet",
       "8017",
       {},
       [](Scene& s) {
         s.level().succeeded = true;
         s.level().requirement.reset();
       },
       std::nullopt},
      {"ReadComparisonNeedsAQuietWorld",
       "8017",
       {},
       [](Scene& s) {
         s.level().succeeded = true;
         s.screen.front.ending = true;
       },
       std::nullopt},
      {"PowersStartWithThePauseButton", "psw1", {}, nothing, PauseButton},
      {"StepThroughCodeDuringAPausedRun",
       "psw1",
       {PauseButton},
       [](Scene& s) {
         // Phase 0 is a run that has just begun and rate 0 is the paused rate. The hint needs
         // both; the next two cases give it one at a time.
         s.robot_run(0);
         s.editor.rate = 0;
       },
       StepThroughCode},
      {"StepThroughCodeNeedsAPausedRate",
       "psw1",
       {PauseButton},
       [](Scene& s) {
         s.robot_run(0);
         s.editor.rate = 3;
       },
       std::nullopt},
      {"StepThroughCodeNeedsARun",
       "psw1",
       {PauseButton},
       [](Scene& s) { s.editor.rate = 0; },
       std::nullopt},
      {"StepThroughCodeAltFollows",
       "psw1",
       {PauseButton, StepThroughCode},
       [](Scene& s) {
         s.robot_run(4);
         s.editor.rate = 0;
       },
       StepThroughCodeAlt},
      {"BranchSelectOnceSteppingIsTaught",
       "aaaa",
       {StepThroughCode},
       [](Scene& s) {
         // Assigning the whole selector also puts the members not named here, among them the click
         // times, back to their defaults.
         s.editor.branch_selector = {.shown = true, .entries = {BranchKind::StartingCode}};
       },
       BranchSelect},
      {"BranchSelectNeedsAnEntry",
       "aaaa",
       {StepThroughCode},
       [](Scene& s) { s.editor.branch_selector = {.shown = true}; },
       std::nullopt},
      {"BranchSelectNeedsTheSelectorShown",
       "aaaa",
       {StepThroughCode},
       [](Scene& s) {
         // The entry is there but the selector is hidden, so the hint would have nothing to point
         // at.
         s.editor.branch_selector = {.shown = false, .entries = {BranchKind::UserBranch}};
       },
       std::nullopt},
      {"BranchSelectNeedsAQuietWorld",
       "aaaa",
       {StepThroughCode},
       [](Scene& s) {
         s.editor.branch_selector = {.shown = true, .entries = {BranchKind::UserBranch}};
         s.screen.front.facility = true;
       },
       std::nullopt},
      {"BranchSelectAlsoOnASolvedLevel",
       "aaaa",
       {StepThroughCode},
       [](Scene& s) {
         // Unlike the level hints of 24ee, which stop once that level is solved, this one isn't
         // tied to an unsolved level.
         s.level().succeeded = true;
         s.editor.branch_selector = {.shown = true, .entries = {BranchKind::UserBranch}};
       },
       BranchSelect},
      {"BranchSelect2NeedsABestSolution",
       "aaaa",
       {StepThroughCode, BranchSelect},
       [](Scene& s) {
         // Two entries, as in the next case, but no BestSolution among them. It is the kind of
         // entry that counts and not how many there are.
         s.editor.branch_selector = {.shown = true,
                                     .entries = {BranchKind::UserBranch, BranchKind::StartingCode}};
       },
       std::nullopt},
      {"BranchSelect2ShowsTheBestSolution",
       "aaaa",
       {StepThroughCode, BranchSelect},
       [](Scene& s) {
         s.editor.branch_selector = {
             .shown = true, .entries = {BranchKind::StartingCode, BranchKind::BestSolution}};
       },
       BranchSelect2},
      {"HiddenExitOnceTheProgramHoldsIt",
       "key1",
       {},
       [](Scene& s) {
         // Another name stands beside exit_location to show that the rule looks for that name in
         // the set and doesn't expect it alone.
         s.robot_knows({"data_store_scan", "exit_location"});
       },
       GetToTheHiddenExit},
      {"HiddenExitNotWithoutTheVariable",
       "key1",
       {},
       [](Scene& s) { s.robot_knows({"in_front_1"}); },
       std::nullopt},
      {"HiddenExitNotDuringARun",
       "key1",
       {},
       [](Scene& s) {
         s.robot_knows({"exit_location"});
         s.robot_run(3);
       },
       std::nullopt},
      {"HiddenExitNotWhileTheStartIsHeld",
       "key1",
       {},
       [](Scene& s) {
         // Identical to the case where the hint comes, apart from the held start, which blocks it
         // just as a run does.
         s.robot_knows({"exit_location"});
         s.screen.run_start_held = true;
       },
       std::nullopt},
      {"IntoTheUnknownStartsWithDarkStage", "5f54", {}, nothing, DarkStage},
      {"DarkStage2Follows", "5f54", {DarkStage}, nothing, DarkStage2},
      {"FailDarkStageIgnoresTheGate",
       "5f54",
       {DarkStage, DarkStage2},
       [](Scene& s) {
         // Both normal stages solved and the dark one fallen is the state that makes FailDarkStage
         // due. The open facility view doesn't stop it.
         s.outcomes({StageOutcome::Success, StageOutcome::Success}, {StageOutcome::Fell});
         s.screen.front.facility = true;
       },
       FailDarkStage},
      {"FailDarkStageNeedsTheNormalStagesSolved",
       "5f54",
       {DarkStage, DarkStage2},
       [](Scene& s) {
         // One normal stage is unfinished. The dark failure is then not yet the thing standing
         // between the player and the exit, and no hint comes.
         s.outcomes({StageOutcome::Success, std::nullopt}, {StageOutcome::Fell});
       },
       std::nullopt},
      {"FailDarkStage2OnAnUnsolvedLevel",
       "5f54",
       {DarkStage, DarkStage2, FailDarkStage},
       [](Scene& s) {
         s.outcomes({StageOutcome::Success, StageOutcome::Success}, {StageOutcome::Stopped});
       },
       FailDarkStage2},
      {"FailDarkStage2NotOnASolvedLevel",
       "5f54",
       {DarkStage, DarkStage2, FailDarkStage},
       [](Scene& s) {
         // Same stages as the case before. The success flag alone withdraws the second failure
         // hint.
         s.outcomes({StageOutcome::Success, StageOutcome::Success}, {StageOutcome::Stopped});
         s.level().succeeded = true;
       },
       std::nullopt},
      {"TheFailureHintTakesOverFromTheDarkStageHint",
       "5f54",
       {},
       [](Scene& s) {
         // The shown set is empty, so DarkStage would come first if it were still due. It isn't
         // once the dark stage has failed, which lets the later kind through.
         s.outcomes({StageOutcome::Success, StageOutcome::Success}, {StageOutcome::Stopped});
       },
       FailDarkStage},
      {"TheFailureHintTakesOverFromTheSecondDarkStageHint",
       "5f54",
       {DarkStage},
       [](Scene& s) {
         s.outcomes({StageOutcome::Success, StageOutcome::Success}, {StageOutcome::Fell});
       },
       FailDarkStage},
      {"NoDarkStageHintOnceTheFailureHintWasRead",
       "5f54",
       {FailDarkStage, FailDarkStage2},
       nothing,
       std::nullopt},
      {"NothingOnAnOrdinaryLevel", "aaaa", {}, nothing, std::nullopt},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, TutorialOverlayChoice, testing::ValuesIn(due_cases()),
                         [](const auto& test) { return test.param.name; });

TEST(TutorialOverlay, DoneKindsAreNeverChosenAgain) {
  Scene scene;
  scene.enter("9ea0");
  scene.level().succeeded = true;
  // Walks the table of names and casts each index to a kind, so it relies on the kinds being
  // numbered from 0 without gaps and on one name for each.
  for (std::size_t value = 0; value < progress::k_overlay_names.size(); ++value) {
    scene.shown.insert(static_cast<TutorialOverlay>(value));
  }
  EXPECT_EQ(tutorial_overlay(scene.inputs()), std::nullopt);
  // Taking out this one kind brings it straight back, which proves that the shown set was what
  // withheld it and not some other condition of the scene.
  scene.shown.erase(ExitLevel);
  EXPECT_EQ(tutorial_overlay(scene.inputs()), ExitLevel);
}

TEST(TutorialOverlay, TwoStagesSolvedCountsTheCurrentLevelDuringARun) {
  Scene scene;
  scene.enter("24ee");
  // Stages two and four are solved, so the count is already two. The first check still gives false
  // because there is no run, and starting one at phase 0 flips it.
  scene.outcomes({std::nullopt, StageOutcome::Success, StageOutcome::Fell, StageOutcome::Success});
  EXPECT_FALSE(two_stages_solved(scene.inputs()));
  scene.robot_run(0);
  EXPECT_TRUE(two_stages_solved(scene.inputs()));
  // Clears the fourth stage and leaves one success. The run is still going, so the count is now
  // what fails.
  scene.outcomes({std::nullopt, StageOutcome::Success, StageOutcome::Fell, std::nullopt});
  EXPECT_FALSE(two_stages_solved(scene.inputs()));
}

TEST(TutorialOverlay, AHiddenExitWithoutARobotEntryIsABrokenInvariant) {
  Scene scene;
  scene.enter("key1");
  // With the entry gone the rule can't look up what the program knows. It stops with a fatal
  // message instead of treating the variable as missing.
  scene.editor.entries.clear();
  EXPECT_EQ(world::fatal_message([&] { (void)tutorial_overlay(scene.inputs()); }),
            "The robot has no code entry");
  // The rule stops before it reads the entry when an earlier test fails.
  scene.screen.run_start_held = true;
  EXPECT_EQ(tutorial_overlay(scene.inputs()), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// When an overlay is done.

struct DoneCase {
  std::string name;
  // Handed straight to overlay_done, so a kind is tested whether or not it would have been due on
  // that level.
  TutorialOverlay kind;
  std::string_view level;
  Setup setup;
  bool expected;
};

class TutorialOverlayDone : public testing::TestWithParam<DoneCase> {};

TEST_P(TutorialOverlayDone, ReadsTheRule) {
  const DoneCase& c = GetParam();
  Scene scene;
  scene.enter(c.level);
  c.setup(scene);
  // The overlay is taken to have come up at 10.0, so each stamp in the cases is judged against
  // that instant.
  EXPECT_EQ(overlay_done(c.kind, k_since, scene.inputs()), c.expected);
}

// Sets the flag and leaves the stage outcomes and the requirement alone. Cases using it therefore
// test rules that read the level's success, not those that count solved stages.
void succeed(Scene& s) {
  s.level().succeeded = true;
}
void run_pressed_later(Scene& s) {
  s.editor.last_run_action = k_later;
}
// The run is part of the condition: two_stages_solved gives false for the same outcomes without
// one.
void two_solved(Scene& s) {
  s.outcomes({StageOutcome::Success, StageOutcome::Success});
  s.robot_run(9);
}

std::vector<DoneCase> done_cases() {
  return {
      {"TypeHereIgnoresKeysInItsFirstHalfSecond", TypeHere, "9ea0",
       [](Scene& s) { s.screen.last_key_press = k_since + 0.5; }, false},
      {"TypeHereAfterAKeyPress", TypeHere, "9ea0",
       [](Scene& s) { s.screen.last_key_press = k_since + 0.6; }, true},
      {"TypeHereNeverByAnUnknownTime", TypeHere, "9ea0",
       [](Scene& s) { s.screen.last_key_press = k_nan; }, false},
      {"AddSomeLinesWithThreeCalls", AddSomeLines, "9ea0",
       [](Scene& s) {
         // Four lines, three of which count. The empty one is skipped, and trailing spaces, a tab
         // and the wide space U+3000 don't spoil a call.
         s.robot_lines({"robo_forward()", "", "robo_left()  \t", "robo_forward()\u3000"});
       },
       true},
      {"AddSomeLinesNotWithTwoCalls", AddSomeLines, "9ea0",
       [](Scene& s) {
         // The middle line holds a call with a comment after it and isn't counted, which leaves
         // two, one short of the three needed.
         s.robot_lines({"robo_forward()", "robo_left() # turn", "robo_forward()"});
       },
       false},
      {"AddSomeLinesNotWithoutText", AddSomeLines, "9ea0", nothing, false},
      {"AddSomeLinesAwayFromTheGateWaitsForSuccess", AddSomeLines, "9ea0",
       [](Scene& s) {
         // The three calls would finish the hint on a quiet screen. With the facility open they
         // don't count, and the level's success would be needed.
         s.screen.front.facility = true;
         s.robot_lines({"robo_forward()", "robo_forward()", "robo_forward()"});
       },
       false},
      {"AddSomeLinesWhenHelloZiroSucceeds", AddSomeLines, "9ea0", succeed, true},
      {"PressPlayNotByARunAtTheSameInstant", PressPlay, "9ea0",
       [](Scene& s) { s.editor.last_run_action = k_since; }, false},
      {"PressPlayByALaterRun", PressPlay, "9ea0", run_pressed_later, true},
      {"PressPlayWhenHelloZiroSucceeds", PressPlay, "9ea0", succeed, true},
      {"PressPlayElsewhereNotBySuccess", PressPlay, "aaaa", succeed, false},
      {"GetToTheExitByALaterRun", GetToTheExit, "9ea0", run_pressed_later, true},
      {"GetToTheExitNotByAnEarlierRun", GetToTheExit, "9ea0",
       [](Scene& s) { s.editor.last_run_action = k_before; }, false},
      {"TryRunningItByALaterRun", TryRunningIt, "c434", run_pressed_later, true},
      {"ExitLevelWhenTheFacilityOpens", ExitLevel, "9ea0",
       [](Scene& s) { s.screen.front.facility = true; }, true},
      {"ExitLevelWhenTheReferenceOpens", ExitLevel, "9ea0",
       [](Scene& s) { s.screen.front.reference_tab = ReferenceTab::MessageArchive; }, true},
      {"ExitLevelWaits", ExitLevel, "9ea0", succeed, false},
      {"UsePipsWhenEveryOtherPipWasClicked", UsePips, "24ee",
       [](Scene& s) {
         ASSERT_EQ(s.pips().size(), 4U);
         // Starts at 1 because the first pip is exempt: its stage is the one already selected on
         // entry, so three clicks out of four pips are enough.
         for (std::size_t i = 1; i < 4; ++i) s.pips()[i].click_time = k_later;
       },
       true},
      {"UsePipsNotWhileOneIsMissing", UsePips, "24ee",
       [](Scene& s) {
         s.pips()[1].click_time = k_later;
         s.pips()[3].click_time = k_later;
         // Clicked at 9.0, before the overlay came up at 10.0. It counts as not clicked, and one
         // such pip keeps the hint up although the other two are done.
         s.pips()[2].click_time = k_before;
       },
       false},
      {"UsePipsWithoutOtherPips", UsePips, "24ee", [](Scene& s) { s.pips().resize(1); }, true},
      {"UsePipsByTwoSolvedStages", UsePips, "24ee", two_solved, true},
      {"UsePipsAwayFromTheGateNotByClicks", UsePips, "24ee",
       [](Scene& s) {
         // Every pip is clicked late enough, so the open title screen is the sole reason that the
         // hint stays.
         for (auto& pip : s.pips()) pip.click_time = k_later;
         s.screen.front.title = true;
       },
       false},
      {"UsePipsWhenKeepGoingSucceeds", UsePips, "24ee", succeed, true},
      {"OneCodeManyPipsByTheFirstPip", OneCodeManyPips, "24ee",
       [](Scene& s) { s.pips()[0].click_time = k_later; }, true},
      {"OneCodeManyPipsNotByAnotherPip", OneCodeManyPips, "24ee",
       [](Scene& s) { s.pips()[1].click_time = k_later; }, false},
      {"OneCodeManyPipsWithoutPips", OneCodeManyPips, "24ee", [](Scene& s) { s.pips().clear(); },
       true},
      {"OneCodeManyPipsByTwoSolvedStages", OneCodeManyPips, "24ee", two_solved, true},
      {"OneCodeManyPipsNeverAwayFromTheGate", OneCodeManyPips, "24ee",
       [](Scene& s) {
         // No screen flag is set here. Success itself takes the level out of reach of the gate,
         // and the click on the first pip, enough on an unsolved level, no longer finishes the
         // hint. UsePips differs: success finishes it.
         succeed(s);
         s.pips()[0].click_time = k_later;
       },
       false},
      {"SolveFirstStageByALaterRun", SolveFirstStage, "24ee", run_pressed_later, true},
      {"SolveAllStagesByTwoSolvedStages", SolveAllStages, "24ee", two_solved, true},
      {"SolveAllStagesWaits", SolveAllStages, "24ee",
       [](Scene& s) { s.outcomes({StageOutcome::Success}); }, false},
      {"CodeReferenceWhenItsTabOpens", CodeReference, "c434",
       [](Scene& s) { s.screen.front.reference_tab = ReferenceTab::CodeReference; }, true},
      {"CodeReferenceNotByTheArchive", CodeReference, "c434",
       [](Scene& s) { s.screen.front.reference_tab = ReferenceTab::MessageArchive; }, false},
      {"CodeReferenceNotAwayFromTheGate", CodeReference, "c434",
       [](Scene& s) {
         s.screen.front.reference_tab = ReferenceTab::CodeReference;
         s.screen.front.title = true;
       },
       false},
      {"CodeReferenceOnTheSolvedLevel", CodeReference, "c434",
       [](Scene& s) {
         // For this hint a solved level is no obstacle, as it is for OneCodeManyPips. Opening the
         // tab finishes it as long as the screen is quiet.
         succeed(s);
         s.screen.front.reference_tab = ReferenceTab::CodeReference;
       },
       true},
      {"CloseCodeReferenceWhenClosed", CloseCodeReference, "c434", nothing, true},
      {"CloseCodeReferenceWhileOpen", CloseCodeReference, "c434",
       [](Scene& s) { s.screen.front.reference_tab = ReferenceTab::CodeReference; }, false},
      {"MessageArchiveWhenItsTabOpens", MessageArchive, "8017",
       [](Scene& s) { s.screen.front.reference_tab = ReferenceTab::MessageArchive; }, true},
      {"MessageArchiveOnTheSolvedLevel", MessageArchive, "8017",
       [](Scene& s) {
         succeed(s);
         s.screen.front.reference_tab = ReferenceTab::MessageArchive;
       },
       true},
      {"MessageArchiveNotByTheCodeTab", MessageArchive, "8017",
       [](Scene& s) { s.screen.front.reference_tab = ReferenceTab::CodeReference; }, false},
      {"ChangeSpeedBySlower", ChangeSpeed, "aaaa",
       [](Scene& s) { s.world.speed_switch.slower.click_time = k_later; }, true},
      {"ChangeSpeedByFasterBesideAnUnknownTime", ChangeSpeed, "aaaa",
       [](Scene& s) {
         // The two buttons have to be judged separately. Folding their times into one maximum
         // could yield NaN and hide the real click at 11.0.
         s.world.speed_switch.slower.click_time = k_nan;
         s.world.speed_switch.faster.click_time = k_later;
       },
       true},
      {"ChangeSpeedWaits", ChangeSpeed, "aaaa",
       [](Scene& s) { s.world.speed_switch.faster.click_time = k_since; }, false},
      {"PauseButtonByALaterClick", PauseButton, "psw1",
       [](Scene& s) { s.editor.last_pause_click = k_later; }, true},
      {"PauseButtonNotAwayFromTheGate", PauseButton, "psw1",
       [](Scene& s) {
         s.editor.last_pause_click = k_later;
         s.screen.front.unread_notices = true;
       },
       false},
      {"PauseButtonWhenPowersSucceeds", PauseButton, "psw1", succeed, true},
      {"StepThroughCodeWhenTheRunEnds", StepThroughCode, "psw1", nothing, true},
      {"StepThroughCodeNotEarlyInTheRun", StepThroughCode, "psw1", [](Scene& s) { s.robot_run(4); },
       false},
      {"StepThroughCodeAtTheFifthPhase", StepThroughCode, "psw1", [](Scene& s) { s.robot_run(5); },
       true},
      {"StepThroughCodeNotByTheProbesPhase", StepThroughCode, "psw1",
       [](Scene& s) {
         // The probe has reached phase 5, the number that finishes the hint, while the robot is at
         // 2. The rule follows the robot's phase and not the highest one.
         s.robot_run(2);
         s.editor.entries.push_back(EntryFacts{.kind = CodeableKind::Probe, .phase_id = 5});
       },
       false},
      {"StepThroughCodeWhenPowersSucceeds", StepThroughCode, "psw1",
       [](Scene& s) {
         succeed(s);
         // Phase 1 would keep the hint up by itself, so the success is what finishes it here.
         s.robot_run(1);
       },
       true},
      {"StepThroughCodeAltWhenTheRunEnds", StepThroughCodeAlt, "psw1", nothing, true},
      {"StepThroughCodeAltNotByTheFifthPhase", StepThroughCodeAlt, "psw1",
       [](Scene& s) { s.robot_run(5); }, false},
      {"ReadComparisonByTheCodeTab", ReadComparison, "8017",
       [](Scene& s) { s.screen.front.reference_tab = ReferenceTab::CodeReference; }, true},
      {"ReadComparisonByALaterRun", ReadComparison, "8017", run_pressed_later, true},
      {"ReadComparisonWhenTheRequirementIsMet", ReadComparison, "8017",
       [](Scene& s) {
         succeed(s);
         // Success with the requirement still standing leaves the hint up, as the next case shows.
         // Clearing the requirement is what finishes it.
         s.level().requirement.reset();
       },
       true},
      {"ReadComparisonNotWhileTheRequirementStands", ReadComparison, "8017", succeed, false},
      {"HiddenExitStaysWhileTheVariableIsKnown", GetToTheHiddenExit, "key1",
       [](Scene& s) { s.robot_knows({"exit_location"}); }, false},
      {"HiddenExitWhenTheVariableIsGone", GetToTheHiddenExit, "key1",
       [](Scene& s) { s.robot_knows({"in_front_1"}); }, true},
      {"HiddenExitWithoutARobotEntry", GetToTheHiddenExit, "key1",
       [](Scene& s) { s.editor.entries.clear(); }, true},
      {"BranchSelectByASelectorButton", BranchSelect, "aaaa",
       [](Scene& s) { s.editor.branch_selector.button_clicks[1] = k_later; }, true},
      {"BranchSelect2ByTheExitButton", BranchSelect2, "aaaa",
       [](Scene& s) { s.world.exit_level_button.click_time = k_later; }, true},
      {"BranchSelectWaits", BranchSelect, "aaaa",
       [](Scene& s) { s.editor.branch_selector.button_clicks[0] = k_before; }, false},
      {"DarkStageByTheDarkPip", DarkStage, "5f54",
       [](Scene& s) {
         // Two normal pips and one dark one. The check also protects back(), which needs a list
         // that isn't empty.
         ASSERT_EQ(s.pips().size(), 3U);
         s.pips().back().click_time = k_later;
       },
       true},
      {"DarkStageNotByANormalPip", DarkStage, "5f54",
       [](Scene& s) { s.pips().front().click_time = k_later; }, false},
      {"DarkStageNotWithoutPips", DarkStage, "5f54", [](Scene& s) { s.pips().clear(); }, false},
      {"DarkStage2ByAnyPip", DarkStage2, "5f54", [](Scene& s) { s.pips()[1].click_time = k_later; },
       true},
      {"FailDarkStageByALaterRun", FailDarkStage, "5f54", run_pressed_later, true},
      {"FailDarkStageByTheExit", FailDarkStage, "5f54",
       [](Scene& s) { s.world.exit_level_button.click_time = k_later; }, true},
      {"FailDarkStage2ByTheExit", FailDarkStage2, "5f54",
       [](Scene& s) { s.world.exit_level_button.click_time = k_later; }, true},
      {"DarkStageGivesWayToAFailedDarkStage", DarkStage, "5f54",
       [](Scene& s) {
         // Nothing is clicked or run. The failed dark stage alone finishes the hint, which frees
         // the slot for FailDarkStage.
         s.outcomes({StageOutcome::Success, StageOutcome::Success}, {StageOutcome::Stopped});
       },
       true},
      {"DarkStage2GivesWayToAFailedDarkStage", DarkStage2, "5f54",
       [](Scene& s) {
         s.outcomes({StageOutcome::Success, StageOutcome::Success}, {StageOutcome::Fell});
       },
       true},
      {"DarkStageStaysWhileTheDarkStageRuns", DarkStage, "5f54",
       [](Scene& s) {
         // The normal stages are solved but the dark one has no outcome yet. Without a failure
         // there is nothing to give way to, so the hint stays.
         s.outcomes({StageOutcome::Success, StageOutcome::Success}, {std::nullopt});
       },
       false},
      {"FailDarkStage2Waits", FailDarkStage2, "5f54",
       [](Scene& s) {
         // A run and clicks on every pip, all at 9.0. They predate the overlay, so none of them
         // may finish it.
         s.editor.last_run_action = k_before;
         for (auto& pip : s.pips()) pip.click_time = k_before;
       },
       false},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, TutorialOverlayDone, testing::ValuesIn(done_cases()),
                         [](const auto& test) { return test.param.name; });

// Whether the unlock notices wait for a hint, with the slot holding `on_screen` (if any) since
// k_since on Into The Unknown.
struct NoticesCase {
  // Shown through SCOPED_TRACE and not used as a test name, so spaces are fine here.
  std::string name;
  // Empty means that the slot is free, in which case the answer depends on what would be due next.
  std::optional<TutorialOverlay> on_screen;
  std::set<TutorialOverlay> shown;
  Setup setup;
  bool wait;
};

// The state in which FailDarkStage is due, and after it FailDarkStage2 while the level is
// unsolved.
void dark_stage_failed(Scene& s) {
  s.outcomes({StageOutcome::Success, StageOutcome::Success}, {StageOutcome::Stopped});
}

// The notices wait while a failure hint is on screen, when one is due and the slot is free, or
// when the hint on screen is about to give way to one. They don't wait once both were read, nor
// behind an unrelated hint such as ChangeSpeed.
TEST(TutorialOverlay, TheNoticesWaitForTheFailureHints) {
  const std::vector<NoticesCase> cases = {
      {"the failure hint on screen", FailDarkStage, {}, dark_stage_failed, true},
      {"the note on screen", FailDarkStage2, {FailDarkStage}, dark_stage_failed, true},
      {"the failure hint due", std::nullopt, {}, dark_stage_failed, true},
      {"the dark-stage hint giving way to it", DarkStage, {}, dark_stage_failed, true},
      {"both read", std::nullopt, {FailDarkStage, FailDarkStage2}, dark_stage_failed, false},
      {"the note not due on a solved level",
       std::nullopt,
       {FailDarkStage},
       [](Scene& s) {
         dark_stage_failed(s);
         // FailDarkStage has been read and success rules out FailDarkStage2, so no failure hint is
         // left to wait for.
         s.level().succeeded = true;
       },
       false},
      {"another hint on screen first", ChangeSpeed, {}, dark_stage_failed, false},
      {"no dark stage failed", DarkStage, {}, nothing, false},
  };
  for (const NoticesCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scene per case, so that outcomes and flags set by one don't leak into the next.
    Scene scene;
    scene.enter("5f54");
    scene.shown = c.shown;
    c.setup(scene);
    std::optional<CurrentOverlay> slot;
    // The slot records the level it came up on. It names the level entered above, so the overlay
    // counts as belonging to the current one.
    if (c.on_screen) slot = CurrentOverlay{*c.on_screen, k_since, "5f54"};
    EXPECT_EQ(notices_wait(slot, scene.inputs()), c.wait);
  }
}

TEST(TutorialOverlay, BranchSelectorClicksCountOnlyAfterTheStart) {
  // An overlay stamped before the start instant still waits for a real click.
  Scene scene;
  scene.enter("aaaa");
  // Nothing has been clicked. With a start as early as -5.0, the stamp of an untouched button must
  // not be mistaken for a later click.
  EXPECT_FALSE(overlay_done(BranchSelect, -5.0, scene.inputs()));
  scene.world.exit_level_button.click_time = 0.25;
  EXPECT_TRUE(overlay_done(BranchSelect, -5.0, scene.inputs()));
}

TEST(TutorialOverlay, RulesThatReadTheRobotEntryNeedOne) {
  Scene scene;
  scene.enter("9ea0");
  scene.editor.entries.clear();
  EXPECT_EQ(
      world::fatal_message([&] { (void)overlay_done(AddSomeLines, k_since, scene.inputs()); }),
      "The robot has no code entry");
  scene.enter("psw1");
  // Gives the scene a run, so the rule goes on to the robot's phase and finds no robot entry. The
  // probe's entry doesn't stand in for it.
  scene.editor.entries.push_back(EntryFacts{.kind = CodeableKind::Probe, .phase_id = 1});
  EXPECT_EQ(
      world::fatal_message([&] { (void)overlay_done(StepThroughCode, k_since, scene.inputs()); }),
      "The robot has no code entry");
  // Without a run the rule is settled before it reads the entry.
  scene.editor.entries.clear();
  EXPECT_TRUE(overlay_done(StepThroughCode, k_since, scene.inputs()));
}

// ---------------------------------------------------------------------------------------------
// The slot, turn by turn.

// Plays one turn and adds a finished overlay to the done set, as the game state does.
void turn(Scene& scene, std::optional<CurrentOverlay>& slot, double now) {
  // advance_overlay updates the slot in place and returns a kind when that kind was finished.
  // Adding it to the shown set is the caller's job; without this step the same hint would be due
  // again on the next turn.
  if (const auto done = advance_overlay(slot, scene.inputs(), now)) scene.shown.insert(*done);
}

TEST(TutorialOverlaySlot, AnOverlayComesUpStaysAndGoesWhenDone) {
  Scene scene;
  scene.enter("9ea0");
  std::optional<CurrentOverlay> slot;
  turn(scene, slot, 20.0);
  EXPECT_EQ(slot, (CurrentOverlay{TypeHere, 20.0, "9ea0"}));
  // 0.3 seconds after the overlay came up, inside the half second in which keys are ignored. The
  // slot also keeps its start of 20.0 and isn't restamped at 20.4.
  scene.screen.last_key_press = 20.3;
  turn(scene, slot, 20.4);
  EXPECT_EQ(slot, (CurrentOverlay{TypeHere, 20.0, "9ea0"}));
  // A full second after the start, past the half second, so this press counts.
  scene.screen.last_key_press = 21.0;
  turn(scene, slot, 21.0);
  // The turn that finishes an overlay leaves the slot empty. The next one comes up a turn later,
  // with that turn's time as its start.
  EXPECT_EQ(slot, std::nullopt);
  EXPECT_EQ(scene.shown, std::set<TutorialOverlay>{TypeHere});
  turn(scene, slot, 21.1);
  EXPECT_EQ(slot, (CurrentOverlay{AddSomeLines, 21.1, "9ea0"}));
}

TEST(TutorialOverlaySlot, LeavingTheLevelDropsTheOverlayUndone) {
  Scene scene;
  scene.enter("24ee");
  std::optional<CurrentOverlay> slot;
  turn(scene, slot, 5.0);
  ASSERT_EQ(slot, (CurrentOverlay{UsePips, 5.0, "24ee"}));
  // Leaves the level while UsePips is up and not finished. aaaa has no hint due, so the slot stays
  // empty after the drop.
  scene.enter("aaaa");
  turn(scene, slot, 6.0);
  EXPECT_EQ(slot, std::nullopt);
  // A dropped overlay is not reported as done. That is why UsePips returns on coming back, with a
  // new start of 7.0 in place of 5.0.
  EXPECT_TRUE(scene.shown.empty());
  scene.enter("24ee");
  turn(scene, slot, 7.0);
  EXPECT_EQ(slot, (CurrentOverlay{UsePips, 7.0, "24ee"}));
}

TEST(TutorialOverlaySlot, SucceedingTheLevelFinishesItsOverlayAtOnce) {
  Scene scene;
  scene.enter("9ea0");
  // Marks the two earlier hints as done so that PressPlay is the first one due on this level.
  scene.shown = {TypeHere, AddSomeLines};
  std::optional<CurrentOverlay> slot;
  turn(scene, slot, 3.0);
  ASSERT_EQ(slot, (CurrentOverlay{PressPlay, 3.0, "9ea0"}));
  scene.level().succeeded = true;
  turn(scene, slot, 3.5);
  // PressPlay is finished by the success, but ExitLevel, which is due from the same moment,
  // doesn't take the slot in this turn.
  EXPECT_EQ(slot, std::nullopt);
  EXPECT_TRUE(scene.shown.contains(PressPlay));
  // The next turn shows the way out.
  turn(scene, slot, 3.6);
  EXPECT_EQ(slot, (CurrentOverlay{ExitLevel, 3.6, "9ea0"}));
}

}  // namespace
}  // namespace tessarine::compute::overlay
