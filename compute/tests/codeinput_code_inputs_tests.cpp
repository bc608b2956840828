// Tests of the editor panel without runs: the panel edge and slot geometry from the style
// document, the scrollbar strip, level loads moving entries between the level and the spares,
// the previous level's code, branch code loads and the drawing copy. Measured with fixed-pitch
// stand-ins, no fonts. Test thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "codeinput_test_support.hpp"
#include "style/style_document.hpp"
#include "style/yaml_value.hpp"

namespace tessarine::compute::codeinput {
namespace {

using test_support::api;

using robo_api::CodeableKind;

// The level gets a Robot solution even when robot has no lines, but a Probe solution only when
// probe is given, so a test can tell a kind that is missing from one that is empty.
progress::LevelProgress record(std::string id, std::vector<std::string> robot,
                               std::optional<std::vector<std::string>> probe = std::nullopt) {
  progress::LevelProgress level;
  level.id = std::move(id);
  level.solutions.emplace(CodeableKind::Robot,
                          std::make_shared<const std::vector<std::string>>(std::move(robot)));
  if (probe) {
    level.solutions.emplace(CodeableKind::Probe,
                            std::make_shared<const std::vector<std::string>>(std::move(*probe)));
  }
  return level;
}

// The kinds listed here decide which entries a load puts in the level, not the solutions: a level
// without any solution still gets both entries from k_robot_and_probe.
const FunctionLists k_robot_only = {{CodeableKind::Robot, {api("robo_forward()")}}};
const FunctionLists k_robot_and_probe = {{CodeableKind::Robot, {api("robo_forward()")}},
                                         {CodeableKind::Probe, {api("probo_forward()")}}};

class CodeInputsTest : public ::testing::Test {
 protected:
  CodeInputsTest()
      : panel([] { return EditorClock::now(); },
              {std::make_unique<font::FixedPitchMeasurer>(3), &code_font}) {}

  // Passes the records member, which is empty unless a test fills it first, so by default there is
  // no earlier level to take code from.
  void load(const progress::LevelProgress& level, const FunctionLists& functions,
            std::uint32_t width = 1920, std::uint32_t height = 1080) {
    panel.load_level(records, level, levels, functions, std::nullopt, width, height,
                     translation::Language::En);
  }

  std::vector<std::string> text_of(CodeableKind kind) {
    return panel.entries.at(kind).text.lines.get();
  }

  // Declared before the panel because the panel is built with its address; members are destroyed
  // in reverse order, so the measurer outlives the panel.
  font::FixedPitchMeasurer code_font;
  CodeInputs panel;
  LevelsLookup levels;
  std::vector<progress::LevelProgress> records;
  common::ButtonStyle menu{0.03F, 0.2F, 0.2F, 1.0F};
};

TEST_F(CodeInputsTest, PanelEdgeFromTheShippedStyle) {
  // The edge is a fraction of the window width: 0.365625 of 1920 is 702 pixels.
  panel.layout(style::style_document(), 1920, 1080, 1.0F, menu);
  EXPECT_FLOAT_EQ(panel.panel_edge, 0.365625F);

  // This style has a code_input section with max_abs_width alone, which must not move the edge. A
  // panel that was never laid out before then stays at 0.5, the middle of the window.
  const style::YamlValue without_width =
      style::parse_yaml("code_input:\n  max_abs_width: 0.1\n").value();
  CodeInputs fresh([] { return EditorClock::now(); },
                   {std::make_unique<font::FixedPitchMeasurer>(3), &code_font});
  fresh.layout(without_width, 1920, 1080, 1.0F, menu);
  EXPECT_EQ(fresh.panel_edge, 0.5F);
  panel.layout(without_width, 1920, 1080, 1.0F, menu);
  EXPECT_FLOAT_EQ(panel.panel_edge, 0.365625F);  // keeps its last value
}

TEST_F(CodeInputsTest, ScrollbarStripGrowsWithWidthAndScale) {
  load(record("a", {"x"}), k_robot_only);
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
    float ui_scale;
    float expected;
  };
  // Widths 800 and 1920 at scale 1 both give 7, so the smaller window does not get a thinner
  // strip, while 3840 at scale 1.5 gives 13. A layout updates entries that are already loaded, so
  // one load serves all the cases.
  for (const Case& c :
       {Case{1920, 1080, 1.0F, 7.0F}, Case{800, 600, 1.0F, 7.0F}, Case{3840, 2160, 1.5F, 13.0F}}) {
    panel.layout(style::style_document(), c.width, c.height, c.ui_scale, menu);
    EXPECT_EQ(panel.entries.at(CodeableKind::Robot).scrollbar_px, c.expected) << c.width;
  }
}

TEST_F(CodeInputsTest, TwoUnitsShareTheHeightBelowTheToolbar) {
  // Set before the load, because the load itself places the slots and no layout call follows.
  panel.rate_switch.style.size = 60.0F / 1080.0F;  // a toolbar row of 60 pixels
  load(record("a", {"x"}, std::vector<std::string>{"y"}), k_robot_and_probe);
  // Turns y, which is 1 at the top and -1 at the bottom, into pixels counted from the top: 1 gives
  // 0 and -1 gives 1080. Rounding absorbs the float error. Below the 60 pixel toolbar 1020 pixels
  // remain, 510 for each unit, hence 60 to 570 and 570 to 1080.
  const auto px = [](float y) { return std::lround((1.0F - (y + 1.0F) / 2.0F) * 1080.0F); };
  const CodeEntry& robot = panel.entries.at(CodeableKind::Robot);
  const CodeEntry& probe = panel.entries.at(CodeableKind::Probe);
  EXPECT_EQ(px(robot.top_y), 60);
  EXPECT_EQ(px(robot.bottom_y), 570);
  EXPECT_EQ(px(probe.top_y), 570);
  EXPECT_EQ(px(probe.bottom_y), 1080);
  EXPECT_EQ(text_of(CodeableKind::Probe), (std::vector<std::string>{"y"}));
}

TEST_F(CodeInputsTest, RobotOnlyLevelKeepsTheWholeHeightAfterAResize) {
  panel.rate_switch.style.size = 60.0F / 1080.0F;
  load(record("a", {"x"}), k_robot_only);
  const float loaded_top = panel.entries.at(CodeableKind::Robot).top_y;
  const float loaded_bottom = panel.entries.at(CodeableKind::Robot).bottom_y;

  // The size is unchanged, there is no style and the menu style is the panel's own, so a slot that
  // moves here means that load and layout place it by different rules.
  panel.layout(style::YamlValue::null(), 1920, 1080, 1.0F, panel.menu_button_style);
  const CodeEntry& robot = panel.entries.at(CodeableKind::Robot);
  EXPECT_FLOAT_EQ(robot.top_y, loaded_top);
  EXPECT_FLOAT_EQ(robot.bottom_y, loaded_bottom);
  // -1 is the bottom of the window: a lone entry is not cut to half the height as it is with two
  // units.
  EXPECT_EQ(robot.bottom_y, -1.0F);
}

TEST_F(CodeInputsTest, LevelLoadMovesEntriesBetweenLevelAndSpares) {
  load(record("a", {"r1"}, std::vector<std::string>{"p1"}), k_robot_and_probe);
  ASSERT_EQ(panel.entries.size(), 2U);
  EXPECT_TRUE(panel.spare_entries->empty());

  // Both rates are moved away from 5 so that the load's effect on each shows: it puts rate back to
  // 5 and leaves resume_rate at 2.
  panel.rate = 0;
  panel.resume_rate = 2;
  load(record("b", {"r2"}), k_robot_only);
  EXPECT_EQ(panel.entries.size(), 1U);
  EXPECT_TRUE(panel.spare_entries->contains(CodeableKind::Probe));
  EXPECT_EQ(panel.rate, 5);
  EXPECT_EQ(panel.resume_rate, 2);
  EXPECT_EQ(panel.focus, CodeableKind::Robot);
  EXPECT_TRUE(panel.pending_calls->empty());

  // No solutions, but both kinds are in the function lists, so the probe's entry comes back from
  // the spares. Each text must become one empty line, neither zero lines nor the old r2 and p1.
  progress::LevelProgress no_code;
  no_code.id = "c";
  load(no_code, k_robot_and_probe);
  EXPECT_EQ(text_of(CodeableKind::Robot), (std::vector<std::string>{""}));
  EXPECT_EQ(text_of(CodeableKind::Probe), (std::vector<std::string>{""}));
  EXPECT_TRUE(panel.entries.at(CodeableKind::Robot).is_robot);
  EXPECT_FALSE(panel.entries.at(CodeableKind::Probe).is_robot);
}

TEST(LastLevelCode, SkipsBlankSolutionsAndIsAbsentForTheFirstLevel) {
  // For d the search passes c, which has no lines, and b, which holds only white space, and ends
  // at a.
  const std::vector<progress::LevelProgress> records = {
      record("a", {"robo_left()"}), record("b", {"  ", "\t"}), record("c", {}), record("d", {"x"})};
  const auto code = last_level_code(records, records[3]);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code->at(CodeableKind::Robot), (std::vector<std::string>{"robo_left()"}));
  EXPECT_FALSE(last_level_code(records, records[0]));
  // The span holds just b and c, so only the blank b comes before c. In the next check zz is not
  // among the records, so there is no position to search back from.
  EXPECT_FALSE(last_level_code(std::span(records).subspan(1, 2), records[2]));
  EXPECT_FALSE(last_level_code(records, record("zz", {})));
}

TEST_F(CodeInputsTest, LevelLoadOffersThePreviousLevelsCode) {
  // Must be filled before the load, which looks here for the level that precedes b.
  records = {record("a", {"robo_left()"}), record("b", {})};
  load(records[1], k_robot_only);
  ASSERT_EQ(panel.branch_select.entries.size(), 1U);
  EXPECT_EQ(panel.branch_select.entries[0].branch.label_text(), "last level code");
}

TEST_F(CodeInputsTest, LoadCodeLeavesKindsTheMapLacks) {
  load(record("a", {"r"}, std::vector<std::string>{"p"}), k_robot_and_probe);
  // The map names only the robot, so the probe's text has to survive instead of being cleared.
  panel.load_code(std::nullopt, *world::make_code_map({{CodeableKind::Robot, {"new"}}}));
  EXPECT_EQ(text_of(CodeableKind::Robot), (std::vector<std::string>{"new"}));
  EXPECT_EQ(text_of(CodeableKind::Probe), (std::vector<std::string>{"p"}));
}

TEST_F(CodeInputsTest, DrawingCopyHoldsOnlyWhatDrawingReads) {
  EXPECT_FALSE(panel.any_run());
  load(record("a", {"r"}), k_robot_only);
  panel.layout(style::style_document(), 1920, 1080, 1.0F, menu);
  const CodeInputsView view = panel.display_copy();
  EXPECT_EQ(view.entries.size(), 1U);
  EXPECT_EQ(view.entries.at(CodeableKind::Robot).text.lines.get(), (std::vector<std::string>{"r"}));
  // The copied selector comes without a measurer, so code working on the copy cannot measure text
  // through it.
  EXPECT_FALSE(view.branch_select.measurer.has_value());
  EXPECT_EQ(view.panel_edge, panel.panel_edge);
  EXPECT_FALSE(panel.any_run());
}

TEST_F(CodeInputsTest, RunButtonsSitAtThePanelsBottomRight) {
  load(record("a", {"r"}, std::vector<std::string>{"p"}), k_robot_and_probe);
  panel.layout(style::style_document(), 1920, 1080, 1.0F, menu);
  // panel_edge runs from 0 to 1 across the window but button rects run from -1 to 1, so 0.365625
  // becomes -0.26875.
  const float edge = 2.0F * panel.panel_edge - 1.0F;
  EXPECT_LT(panel.run_button.rect.right, edge);
  EXPECT_LT(panel.step_button.rect.right, panel.run_button.rect.left);
  // The first step button belongs to the upper slot: its lower side lies above the line where the
  // robot's slot ends, and its left side lines up with the run button.
  EXPECT_GT(panel.first_step_button.rect.bottom, panel.entries.at(CodeableKind::Robot).bottom_y);
  EXPECT_EQ(panel.first_step_button.rect.left, panel.run_button.rect.left);
  // The branch bar lies between the archive button and the rate switch.
  EXPECT_GE(panel.branch_select.bar.rect.left, panel.archive_button.rect.right);
  EXPECT_LE(panel.branch_select.bar.rect.right, panel.rate_switch.icon.left);
}

}  // namespace
}  // namespace tessarine::compute::codeinput
