// Tests of the branch selector: best-branch grouping, the list for a level and after a
// completion, name matching, labels and bar width, switching, and the turn update with naming,
// confirmation and deletion. Measured with a fixed-pitch stand-in, no fonts. Test thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "style/yaml_value.hpp"
#include "tessarine_compute/codeinput/branch_select.hpp"

namespace tessarine::compute::codeinput {
namespace {

using robo_api::CodeableKind;
using VirtualKey = compute::common::VirtualKey;
using Modifier = compute::common::Modifier;

// Builds a map with a robot entry alone. Repeated calls with the same lines give separate maps of
// equal contents, which the grouping and equality tests rely on.
world::SharedCodeMap code(std::vector<std::string> robot) {
  return world::make_code_map({{CodeableKind::Robot, std::move(robot)}});
}

// Takes the codes in the order time, solution, run and sets nothing else of the scores, so what a
// test sees follows from which codes are equal.
world::BestScores best_of(world::SharedCodeMap t, world::SharedCodeMap s, world::SharedCodeMap r) {
  world::BestScores best;
  best.tu.code = std::move(t);
  best.solution.code = std::move(s);
  best.run.code = std::move(r);
  return best;
}

// The flags of a Best branch, as "tsr" with dashes for unset flags.
std::string flags(const Branch& branch) {
  // std::get throws on a branch that is not a Best, so a wrong kind of row fails the test instead
  // of yielding misleading flags. A branch holding time and run gives "t-r".
  const auto& best = std::get<Branch::Best>(branch.data);
  return std::string(best.time ? "t" : "-") + (best.solution ? "s" : "-") + (best.run ? "r" : "-");
}

// The texts of a label section, joined.
std::string texts(const font::TextSection& section) {
  // Joining the runs lets a test compare the whole label without caring how it is split between
  // fonts.
  std::string out;
  for (const auto& text : section.texts) out += text.text;
  return out;
}

// Labels as the list shows them.
std::vector<std::string> row_labels(const BranchSelect& select) {
  // Asks for each label with its index, not just its branch, because a row awaiting confirmation
  // shows the question in place of its name.
  std::vector<std::string> out;
  for (std::size_t i = 0; i < select.entries.size(); ++i) {
    out.push_back(texts(select.branch_label(i, select.entries[i])));
  }
  return out;
}

// Leaves the completion info unset, so two such branches differ by name or code alone unless a
// test fills the info in.
Branch user(std::string_view name, world::SharedCodeMap c) {
  return {Branch::User{world::SharedText(name), std::move(c), std::nullopt}};
}

// Gives each test a selector that is already laid out, plus three distinct codes. Input is
// simulated by setting button fields or typing characters, and most of it takes effect at the next
// update, whose returned action tells what the caller has to do.
class BranchSelectTest : public ::testing::Test {
 protected:
  // The null document supplies no style values of its own; the width test passes a real document
  // to override some. The bar may extend between -0.5 and 0.5.
  BranchSelectTest() : select(std::make_unique<font::FixedPitchMeasurer>(3)) {
    select.layout(style::YamlValue::null(), 1000, 1000, menu, -0.5F, 0.5F, 1.0F);
  }

  // Opens the list through a click on the bar and one update.
  void open_list() {
    // A click is recognised by being present, not by its number, so 0 counts as one.
    select.bar.clicked = 0U;
    EXPECT_TRUE(select.update(true).none());
    // A failed ASSERT leaves just this helper. The calling test records the failure but carries on
    // with a closed list.
    ASSERT_TRUE(select.open);
  }

  // Sets the time along with the click, because the update weighs when a row was clicked against
  // when the name was last set. A click without a fresh time could count as older than the name.
  void click_row(std::size_t i) {
    select.entries[i].button.clicked = 0U;
    select.entries[i].button.click_time = platform::seconds_since_start();
  }

  // The cast is right for ASCII only; other characters must go to type_char directly as char32_t
  // literals.
  void type(std::string_view text) {
    for (const char c : text) select.type_char(static_cast<char32_t>(c));
  }

  // A list of best (all three flags), "initial code" and a user branch "mine"; live code `live`.
  void load_three(const world::CodeMap& live_code) {
    // Tests address the resulting rows by index: 0 is the best branch, 1 the initial code, 2
    // "mine". Passing `best` as live code makes row 0 current, while `other` matches no row and
    // leaves none current.
    progress::LevelProgress level;
    // The id matters: this level has an initial code to offer, whereas the tests that want no such
    // row use "zzzz".
    level.id = "c434";
    level.user_branches.emplace(world::SharedText("mine"),
                                progress::SavableUserBranch{"mine", mine, std::nullopt});
    select.load_level(best_of(best, best, best), std::nullopt, level, live_code);
  }

  common::ButtonStyle menu{0.05F, 0.2F, 0.2F, 1.0F};
  BranchSelect select;
  world::SharedCodeMap best = code({"robo_forward()"});
  world::SharedCodeMap mine = code({"robo_left()"});
  world::SharedCodeMap other = code({"robo_right()"});
};

// The five cases are all the ways three codes can be equal or different. Take a, b, a: time opens
// a branch for a, solution finds no equal code and opens one for b, and run joins the first,
// giving "t-r" then "-s-".
TEST(BestBranches, GroupsEqualCodesInTimeSolutionRunOrder) {
  const auto a = code({"a"});
  const auto a_copy = code({"a"});  // equal lines in another map
  const auto b = code({"b"});
  const auto c = code({"c"});
  struct Case {
    world::SharedCodeMap t, s, r;
    std::vector<std::string> flags;
    std::vector<world::SharedCodeMap> codes;
  };
  const std::vector<Case> cases = {
      {a, a_copy, a, {"tsr"}, {a}},
      {a, a, b, {"ts-", "--r"}, {a, b}},
      {a, b, b, {"t--", "-sr"}, {a, b}},
      {a, b, a, {"t-r", "-s-"}, {a, b}},
      {a, b, c, {"t--", "-s-", "--r"}, {a, b, c}},
  };
  for (const Case& test : cases) {
    const auto branches = best_branches(best_of(test.t, test.s, test.r));
    // Must stop the test on a mismatch, since the loop below indexes the expected lists by the
    // number of branches returned.
    ASSERT_EQ(branches.size(), test.flags.size());
    for (std::size_t i = 0; i < branches.size(); ++i) {
      EXPECT_EQ(flags(branches[i]), test.flags[i]) << i;
      // Compares contents, not pointers, because a group may hold whichever of several equal maps
      // came first.
      EXPECT_TRUE(world::code_maps_equal(branches[i].code(), *test.codes[i])) << i;
    }
  }
  EXPECT_TRUE(best_branches(std::nullopt).empty());
}

// Equality looks into the code's lines, so the same name with a separately built but equal map
// still matches. The kind of branch and the builtin's flag count too, even where the code is the
// same.
TEST(BranchEquality, ComparesVariantFieldsAndInfo) {
  const auto a = code({"a"});
  EXPECT_EQ(user("n", a), user("n", code({"a"})));
  EXPECT_NE(user("n", a), user("m", a));
  EXPECT_NE((Branch{Branch::Builtin{false, a}}), (Branch{Branch::Builtin{true, a}}));
  EXPECT_NE((Branch{Branch::Builtin{false, a}}), user("initial code", a));

  // Comparing the object with itself also shows that equality takes no shortcut through identity.
  Branch with_nan = user("n", a);
  std::get<Branch::User>(with_nan.data).info = world::CompletedInfo{std::nan(""), nullptr};
  EXPECT_NE(with_nan, with_nan);  // a NaN completion time equals nothing, itself included
}

// Covers all eight combinations of the three flags. Held scores are named in the fixed order time,
// solution, run, and the last case pins the text for a branch that holds none.
TEST(BadgeLabel, NamesTheHeldScores) {
  struct Case {
    bool time;
    bool solution;
    bool run;
    std::string_view label;
  };
  const Case cases[] = {
      {true, true, true, "time, solution, run"},
      {true, true, false, "time, solution"},
      {true, false, true, "time, run"},
      {true, false, false, "time"},
      {false, true, true, "solution, run"},
      {false, true, false, "solution"},
      {false, false, true, "run"},
      {false, false, false, "hmmm"},
  };
  for (const Case& c : cases) {
    // The code is null because the label has to come from the flags alone.
    const Branch::Best best{.time = c.time, .solution = c.solution, .run = c.run, .code = nullptr};
    EXPECT_EQ(badge_label(best), c.label) << c.time << " " << c.solution << " " << c.run;
  }
}

// With no scores, no last level code, no user branches and an id without initial code, no source
// of rows is left.
TEST_F(BranchSelectTest, EmptyLevelHasNoRowsAndShowsDots) {
  progress::LevelProgress level;
  level.id = "zzzz";
  select.load_level(std::nullopt, std::nullopt, level, *mine);
  EXPECT_TRUE(select.entries.empty());
  EXPECT_EQ(texts(select.bar_label()), "...");
}

// The live code equals the best code, so row 0 becomes current without any saved branch name.
TEST_F(BranchSelectTest, LevelListOrderAndCurrentBest) {
  load_three(*best);
  EXPECT_EQ(row_labels(select), (std::vector<std::string>{"\uF005 time, solution, run",
                                                          "\uF021 initial code", "mine"}));
  ASSERT_TRUE(select.current);
  EXPECT_EQ(*select.current, select.entries[0].branch);
  EXPECT_EQ(texts(select.bar_label()), "\uF005 time, solution, run");
}

// The saved name picks the branch and the live code has to confirm it. In the second load the live
// code equals the best code, yet nothing becomes current, because a saved name rules out that
// match.
TEST_F(BranchSelectTest, SavedCurrentBranchMustHoldTheLiveCode) {
  progress::LevelProgress level;
  level.user_branches.emplace(world::SharedText("mine"),
                              progress::SavableUserBranch{"mine", mine, std::nullopt});
  level.current_user_branch = world::SharedText("mine");
  select.load_level(best_of(best, best, best), std::nullopt, level, *mine);
  ASSERT_TRUE(select.current && select.current->user());

  // A named branch that no longer matches does not fall back to the best branch.
  select.load_level(best_of(best, best, best), std::nullopt, level, *best);
  EXPECT_FALSE(select.current);
}

// The id has no initial code, so the last level code is the sole possible row and its
// disappearance after success shows as an empty list.
TEST_F(BranchSelectTest, SucceededLevelNeverOffersLastLevelCode) {
  progress::LevelProgress level;
  level.id = "zzzz";
  select.load_level(std::nullopt, *other, level, *mine);
  EXPECT_EQ(row_labels(select), (std::vector<std::string>{"\uF021 last level code"}));
  level.succeeded = true;
  select.load_level(std::nullopt, *other, level, *mine);
  EXPECT_TRUE(select.entries.empty());
}

// Four rows stay four: the old best and the last level code go, and the improved time splits the
// best into two rows. "mine" therefore sits at index 3 before and after, and the live code makes
// the new time row current.
TEST_F(BranchSelectTest, RefreshBestPutsNewBestFirstAndDropsOldBestAndLastLevelCode) {
  progress::LevelProgress level;
  level.id = "c434";
  level.user_branches.emplace(world::SharedText("mine"),
                              progress::SavableUserBranch{"mine", mine, std::nullopt});
  select.load_level(best_of(best, best, best), *other, level, *other);
  ASSERT_EQ(select.entries.size(), 4U);
  // An arbitrary mark that would be lost if the refresh rebuilt the row.
  select.entries[3].button.click_time = 42.0;  // the user row keeps its button

  const auto improved = code({"robo_forward()", "robo_left()"});
  select.refresh_best(best_of(improved, best, best), *improved);
  EXPECT_EQ(row_labels(select), (std::vector<std::string>{"\uF005 time", "\uF005 solution, run",
                                                          "\uF021 initial code", "mine"}));
  EXPECT_EQ(select.entries[3].button.click_time, 42.0);
  ASSERT_TRUE(select.current);
  EXPECT_EQ(flags(*select.current), "t--");
}

// Removal goes by the label's text, whatever the kind of branch. The added row makes four, and
// removing "initial code" takes both the builtin and the user row of that name, leaving two.
TEST_F(BranchSelectTest, UserBranchNamedLikeBuiltinMatchesByName) {
  load_three(*other);
  select.add_user_branch("initial code", other);
  select.remove_labelled("initial code");
  EXPECT_EQ(row_labels(select), (std::vector<std::string>{"\uF005 time, solution, run", "mine"}));
}

// The builtin row has a label in the list, but the closed bar does not show it even while that
// branch is current.
TEST_F(BranchSelectTest, ClosedBarShowsDotsForBuiltin) {
  load_three(*other);
  select.current = select.entries[1].branch;
  EXPECT_EQ(texts(select.bar_label()), "...");
}

// Opening puts the current user branch's name into the editable name. Typing "x" turns "mine" into
// "minex", which no longer names the current branch, so the font changes back.
TEST_F(BranchSelectTest, OpenBarNameIsItalicExactlyForTheCurrentUserBranch) {
  load_three(*other);
  select.current = select.entries[2].branch;
  open_list();
  ASSERT_EQ(texts(select.bar_label()), "mine");
  EXPECT_EQ(select.bar_label().texts[0].font, k_branch_italic_font);
  type("x");
  EXPECT_EQ(select.bar_label().texts[0].font, k_branch_label_font);
}

// With a minimum width of 0 the label decides the width, between two limits: the toggle's width
// below and the left bound above.
TEST_F(BranchSelectTest, BarWidthFollowsItsLabelWithinBounds) {
  common::ButtonStyle narrow = menu;
  const style::YamlValue document = style::parse_yaml(
                                        "code_input:\n  branch_select:\n    min_width: 0\n"
                                        "    label_font_size: 0.02\n")
                                        .value();
  select.layout(document, 1000, 1000, narrow, -0.5F, 0.5F, 1.0F);
  const float toggle_width = select.toggle.rect.right - select.toggle.rect.left;
  const float dots_width = select.bar.rect.right - select.bar.rect.left;
  EXPECT_GE(dots_width, toggle_width);
  EXPECT_GT(select.bar.rect.left, select.left_bound);

  select.add_user_branch("a rather long name!!", mine);
  // Adding a branch directly does not apply the limit of twenty typed characters, so this name is
  // long enough to push the bar to its left bound.
  select.add_user_branch(std::string(400, 'w'), mine);
  EXPECT_GT(select.bar.rect.right - select.bar.rect.left, dots_width);
  EXPECT_EQ(select.bar.rect.left, select.left_bound);
  EXPECT_EQ(select.toggle.rect.left, select.left_bound);
}

// The question is longer than the name "a", so a width measured from the name could be too small
// for it. The check allows equality because the minimum width may already hold both.
TEST_F(BranchSelectTest, ConfirmingRowIsMeasuredWithTheQuestion) {
  select.add_user_branch("a", mine);
  select.current.reset();
  select.open = true;
  // Needed after setting the state by hand, as the rectangles change when the layout is run again.
  select.relayout();
  const float plain = select.bar.rect.right - select.bar.rect.left;
  select.confirming = 0;
  EXPECT_EQ(texts(select.branch_label(0, select.entries[0])), "Replace current?");
  select.relayout();
  EXPECT_GE(select.bar.rect.right - select.bar.rect.left, plain);
}

// The second argument is the live code. Leaving "mine" first stores that code, here `other`, in
// its row, so edits survive the switch. In the second call the live code already equals the
// target's and the result is false.
TEST_F(BranchSelectTest, SwitchToKeepsEditsInTheCurrentUserBranch) {
  load_three(*mine);
  select.current = select.entries[2].branch;
  EXPECT_TRUE(select.switch_to(select.entries[0].branch, *other));
  EXPECT_TRUE(world::code_maps_equal(select.entries[2].branch.code(), *other));
  EXPECT_FALSE(select.switch_to(select.entries[0].branch, *best));
}

// --- Naming and the turn update --------------------------------------------------------------

TEST_F(BranchSelectTest, NameTakesAtMostTwentyPrintableCharacters) {
  // A space is refused at the start but accepted after a letter, and "é" and the tab are dropped.
  // "a b" has 3 characters, so 17 more fit: c to s are taken and t to z ignored.
  open_list();
  type(" ");
  EXPECT_EQ(select.name.view(), "");
  select.type_char(U'é');
  select.type_char(U'\t');
  type("a b");
  EXPECT_EQ(select.name.view(), "a b");
  type("cdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(select.name.view(), "a bcdefghijklmnopqrs");
  select.erase_char(VirtualKey::Back, {});
  EXPECT_EQ(select.name.view(), "a bcdefghijklmnopqr");
}

// Shift, Ctrl and Alt each block the erase on their own, while the logo key leaves it working and
// one letter goes.
TEST_F(BranchSelectTest, BackspaceWithModifiersDoesNothingButTheLogoKey) {
  open_list();
  type("abc");
  for (const Modifier held : {Modifier::Shift, Modifier::Ctrl, Modifier::Alt}) {
    select.erase_char(VirtualKey::Back, {held});
  }
  EXPECT_EQ(select.name.view(), "abc");
  select.erase_char(VirtualKey::Back, {Modifier::Logo});
  EXPECT_EQ(select.name.view(), "ab");
}

// A trailing space has to be accepted while typing, since a letter may follow, so it is cut when
// Enter's request is handled by the next update. Saving also empties the name.
TEST_F(BranchSelectTest, TrailingSpaceIsTrimmedWhenSaving) {
  open_list();
  type("a ");
  select.type_char(U'\r');
  const BranchAction action = select.update(true);
  const auto* save = std::get_if<BranchAction::SaveNew>(&action.data);
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->name.view(), "a");
  EXPECT_EQ(select.name.view(), "");
}

// A best branch gives the bar no name to keep, so closing through the toggle with an empty name
// gives up the current branch and reports no action.
TEST_F(BranchSelectTest, OpeningAndClosingWithBestCurrentLeavesNoBranch) {
  load_three(*best);
  ASSERT_TRUE(select.current);
  open_list();
  select.toggle.clicked = 0U;
  EXPECT_TRUE(select.update(true).none());
  EXPECT_FALSE(select.open);
  EXPECT_FALSE(select.current);
}

// Here the name is filled from the current branch on opening, so closing finds it unchanged and
// has nothing to save.
TEST_F(BranchSelectTest, OpeningAndClosingWithUserCurrentChangesNothing) {
  load_three(*other);
  select.current = select.entries[2].branch;
  open_list();
  EXPECT_EQ(select.name.view(), "mine");
  select.close_requested = true;
  EXPECT_TRUE(select.update(true).none());
  EXPECT_EQ(select.current, select.entries[2].branch);
}

// "mine" already belongs to row 2, which is not current. Saving under it would replace that
// branch's code, so the update returns no action.
TEST_F(BranchSelectTest, ClosingWithAnotherRowsNameSavesNothingAndLeavesNoBranch) {
  load_three(*best);
  open_list();
  type("mine");
  select.type_char(U'\r');
  EXPECT_TRUE(select.update(true).none());
  EXPECT_FALSE(select.current);
}

TEST_F(BranchSelectTest, ClickingTheCurrentRowOnlyCloses) {
  load_three(*best);
  open_list();
  click_row(0);
  EXPECT_TRUE(select.update(true).none());
  EXPECT_FALSE(select.open);
  EXPECT_TRUE(select.current);  // the click came after the name was stamped
}

// The question belongs to one row. Clicking row 1 asks there, clicking row 2 moves the question
// instead of switching, and a second click on row 2 confirms. The switch then closes the list and
// clears the question.
TEST_F(BranchSelectTest, WithoutCurrentARowAsksBeforeSwitching) {
  load_three(*other);
  ASSERT_FALSE(select.current);
  open_list();
  click_row(1);
  BranchAction action = select.update(true);
  EXPECT_TRUE(std::holds_alternative<BranchAction::Confirm>(action.data));
  EXPECT_EQ(select.confirming, 1U);
  EXPECT_EQ(row_labels(select)[1], "Replace current?");

  click_row(2);
  action = select.update(true);
  EXPECT_TRUE(std::holds_alternative<BranchAction::Confirm>(action.data));
  EXPECT_EQ(select.confirming, 2U);

  click_row(2);
  action = select.update(true);
  const auto* chosen = std::get_if<BranchAction::Switch>(&action.data);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->branch, select.entries[2].branch);
  EXPECT_FALSE(select.open);
  EXPECT_FALSE(select.confirming);
}

// The unsaved new name takes precedence over the clicked row: the one action returned is the save,
// not a switch to "mine".
TEST_F(BranchSelectTest, TypingANameThenClickingAnotherRowSaves) {
  load_three(*best);
  open_list();
  type("fresh");
  click_row(2);
  const BranchAction action = select.update(true);
  const auto* save = std::get_if<BranchAction::SaveNew>(&action.data);
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->name.view(), "fresh");
}

// Deletion goes by name, so both rows called "mine" disappear and four rows become two. An update
// must run first, because it is what reveals the delete button.
TEST_F(BranchSelectTest, DeleteRemovesTheCurrentUserBranchAndKeepsTheListOpen) {
  load_three(*other);
  select.add_user_branch("mine", other);  // a second row of the same name
  open_list();
  EXPECT_TRUE(select.update(true).none());  // shows the delete icon
  EXPECT_FALSE(select.delete_button.hidden);
  select.delete_button.clicked = 0U;
  EXPECT_TRUE(select.update(true).none());
  EXPECT_EQ(row_labels(select),
            (std::vector<std::string>{"\uF005 time, solution, run", "\uF021 initial code"}));
  EXPECT_FALSE(select.current);
  EXPECT_EQ(select.name.view(), "");
  EXPECT_TRUE(select.open);
}

// A pending click on the bar does not open a disabled selector. Disabling an open one closes it
// like any other close, so a name already typed is still returned for saving.
TEST_F(BranchSelectTest, DisabledSelectorNeitherOpensNorStaysOpen) {
  select.bar.clicked = 0U;
  EXPECT_TRUE(select.update(false).none());
  EXPECT_FALSE(select.open);
  EXPECT_TRUE(select.bar.hidden);

  open_list();
  type("new");
  const BranchAction action = select.update(false);
  EXPECT_FALSE(select.open);
  EXPECT_TRUE(std::holds_alternative<BranchAction::SaveNew>(action.data));
}

// Copying leaves the measurer behind, so work that needs text widths, such as layout, belongs on
// the live selector and not on a copy.
TEST(BranchSelectCopy, HasNoMeasurer) {
  const BranchSelect live(std::make_unique<font::FixedPitchMeasurer>(3));
  const BranchSelect copy = live;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_TRUE(live.measurer.has_value());
  EXPECT_FALSE(copy.measurer.has_value());
}

}  // namespace
}  // namespace tessarine::compute::codeinput
