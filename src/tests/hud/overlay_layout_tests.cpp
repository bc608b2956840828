// The tutorial overlays' placement: for every kind, which items show, where each message's arrow
// points, what it says and at which alpha; and the cases that hide or change them (a screen in
// front, no code area, the open reference, too few stages, a portrait window, the open branch
// list).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "views/hud/overlay_layout.hpp"

namespace tessarine::views::hud {
namespace {

using K = TutorialOverlay;
using P = MessagePrimitive;
using W = MessageWords;
using compute::common::Button;
using compute::common::Rect;

constexpr float k_alpha = 0.5F;
constexpr float k_second_alpha = 0.25F;

Button button(Rect rect) {
  Button b;
  b.rect = rect;
  return b;
}

// Three stages at the top right; their tops at y 125 px.
const std::array<Button, 3> k_stages{button({0.0F, 0.5F, 0.125F, 0.25F}),
                                     button({0.25F, 0.5F, 0.375F, 0.25F}),
                                     button({0.5F, 0.5F, 0.625F, 0.25F})};

// A landscape window of 1000 x 500 with every anchor at a round pixel position.
OverlayAnchors landscape() {
  return {.width = 1000,
          .height = 500,
          .code = CodeAnchor{.code_top = 100, .line_height = 20, .row_gap = 5, .advance = 10},
          .lines_done = {true, false, false},
          .run_button = {-0.75F, -0.5F, -0.5F, -0.75F},
          .step_button = {-0.5F, -0.5F, -0.25F, -0.75F},
          .reference_button = {0.0F, 1.0F, 0.25F, 0.75F},
          .archive_button = {0.25F, 1.0F, 0.5F, 0.75F},
          .exit_level_button = {0.5F, -0.5F, 0.75F, -0.75F},
          .reference_close = {0.75F, 0.5F, 1.0F, 0.25F},
          .stages = k_stages,
          .branch_bar = {-0.5F, 1.0F, 0.0F, 0.875F},
          .branch_bottom = 0.875F,
          .panel_edge = 0.375F,
          .code_gap = 10,
          .menu_gap = 12,
          .reference_gap = 8,
          .hidden_exit = std::array<float, 2>{1.0F, 2.0F},
          .camera = {.x = 1.0F, .y = 2.0F, .zoom = 1.0F, .width = 1000.0F, .height = 500.0F}};
}

// One expected item: a drawing of its own, or a message's arrow anchor, words and alpha.
struct Item {
  OverlayItemKind kind = OverlayItemKind::message;
  P primitive = P::point_left;
  float x = 0;
  float y = 0;
  W words = W::plain;
  float alpha = k_alpha;
};

Item own_drawing(OverlayItemKind kind) {
  return {.kind = kind};
}
Item arrow_message(P primitive, float x, float y, W words = W::plain, float alpha = k_alpha) {
  return {.primitive = primitive, .x = x, .y = y, .words = words, .alpha = alpha};
}

void expect_items(const OverlayPlan& plan, const std::vector<Item>& expected) {
  ASSERT_EQ(plan.count, expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const OverlayItem& got = plan.shown()[i];
    const Item& want = expected[i];
    EXPECT_EQ(got.kind, want.kind) << i;
    EXPECT_EQ(got.alpha, want.alpha) << i;
    if (want.kind != OverlayItemKind::message) continue;
    EXPECT_EQ(got.primitive, want.primitive) << i;
    EXPECT_NEAR(got.x, want.x, 1e-3F) << i;
    EXPECT_NEAR(got.y, want.y, 1e-3F) << i;
    EXPECT_EQ(got.words, want.words) << i;
    EXPECT_FALSE(got.english.empty()) << i;
  }
}

struct KindCase {
  const char* name;
  K kind;
  std::vector<Item> items;
};

class OverlayKinds : public testing::TestWithParam<KindCase> {};

TEST_P(OverlayKinds, PointAtTheirAnchors) {
  expect_items(overlay_plan(GetParam().kind, landscape(), k_alpha, k_second_alpha),
               GetParam().items);
}

// Rows 1, 2 and 3 of the code are at 125, 145 and 170 px; column 23 at 230 px.
const std::vector<KindCase> k_kinds{
    {"type_here", K::TypeHere, {arrow_message(P::point_left, 230, 125)}},
    {"add_some_lines",
     K::AddSomeLines,
     {arrow_message(P::point_left_runs, 230, 125, W::lines_to_add)}},
    {"press_play", K::PressPlay, {arrow_message(P::point_down_text_left, 187.5F, 375)}},
    {"get_to_the_exit", K::GetToTheExit, {own_drawing(OverlayItemKind::exit_path)}},
    {"exit_level", K::ExitLevel, {arrow_message(P::point_down_text_left, 812.5F, 375)}},
    // Between the first stage's left and the last one's right.
    {"use_pips", K::UsePips, {arrow_message(P::point_down_text_left, 656.25F, 125)}},
    {"one_code_many_pips",
     K::OneCodeManyPips,
     {arrow_message(P::point_down_text_left, 531.25F, 125)}},
    {"solve_first_stage", K::SolveFirstStage, {arrow_message(P::point_left, 230, 145)}},
    {"solve_all_stages", K::SolveAllStages, {arrow_message(P::point_left, 230, 145)}},
    {"code_reference", K::CodeReference, {arrow_message(P::point_up_text_right, 562.5F, 72.5F)}},
    // With the reference closed only the second message shows, at its own alpha.
    {"close_code_reference",
     K::CloseCodeReference,
     {arrow_message(P::point_down_text_left, 937.5F, 117, W::plain, k_second_alpha)}},
    {"try_running_it", K::TryRunningIt, {arrow_message(P::point_left, 250, 145)}},
    {"message_archive", K::MessageArchive, {arrow_message(P::point_up_text_right, 687.5F, 72.5F)}},
    {"change_speed", K::ChangeSpeed, {own_drawing(OverlayItemKind::speed_switch)}},
    {"pause_button", K::PauseButton, {arrow_message(P::point_down_text_left, 312.5F, 375)}},
    // Column 60 lies past the panel's edge at 375 px.
    {"step_through_code",
     K::StepThroughCode,
     {arrow_message(P::point_left, 375, 170),
      arrow_message(P::point_down_text_right, 312.5F, 375, W::step_key)}},
    {"step_through_code_alt",
     K::StepThroughCodeAlt,
     {arrow_message(P::point_down_text_right, 250, 375)}},
    {"read_comparison",
     K::ReadComparison,
     {arrow_message(P::point_up_text_right, 562.5F, 72.5F, W::code_marks)}},
    // The camera is centred on the exit tile: the tip half a tile pitch above the middle.
    {"get_to_the_hidden_exit",
     K::GetToTheHiddenExit,
     {arrow_message(P::point_down_text_right, 500, 250 - 0.498F * 250)}},
    {"branch_select", K::BranchSelect, {arrow_message(P::point_up_long, 375, 37.25F)}},
    {"branch_select_2", K::BranchSelect2, {arrow_message(P::point_up_long, 375, 37.25F)}},
    {"dark_stage", K::DarkStage, {arrow_message(P::point_down_text_left, 781.25F, 125)}},
    {"dark_stage_2", K::DarkStage2, {arrow_message(P::point_down_text_left, 781.25F, 125)}},
    {"fail_dark_stage", K::FailDarkStage, {arrow_message(P::point_down_text_left, 781.25F, 125)}},
    {"fail_dark_stage_2",
     K::FailDarkStage2,
     {arrow_message(P::point_down_text_left, 781.25F, 125)}},
};

INSTANTIATE_TEST_SUITE_P(Table, OverlayKinds, testing::ValuesIn(k_kinds),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(OverlayKinds, TheTableHasEveryKind) {
  ASSERT_EQ(k_kinds.size(), compute::progress::k_overlay_names.size());
  for (std::size_t i = 0; i < k_kinds.size(); ++i)
    EXPECT_EQ(static_cast<std::size_t>(k_kinds[i].kind), i);
}

TEST(OverlayKinds, TheDarkStagesSayDifferentThings) {
  const OverlayAnchors in = landscape();
  std::vector<std::string_view> texts;
  for (const K kind : {K::DarkStage, K::DarkStage2, K::FailDarkStage, K::FailDarkStage2}) {
    texts.push_back(overlay_plan(kind, in, 1, 1).shown()[0].english);
  }
  std::ranges::sort(texts);
  EXPECT_EQ(std::ranges::adjacent_find(texts), texts.end());
}

struct ChangeCase {
  const char* name;
  std::function<void(OverlayAnchors&)> change;
  K kind;
  std::vector<Item> items;
};

class OverlayChanges : public testing::TestWithParam<ChangeCase> {};

TEST_P(OverlayChanges, HideOrMoveTheirItems) {
  OverlayAnchors in = landscape();
  GetParam().change(in);
  expect_items(overlay_plan(GetParam().kind, in, k_alpha, k_second_alpha), GetParam().items);
}

const auto k_hidden = [](OverlayAnchors& in) { in.guidance_hidden = true; };
const auto k_no_code = [](OverlayAnchors& in) { in.code.reset(); };
const auto k_open = [](OverlayAnchors& in) { in.reference_open = true; };
const auto k_one_stage = [](OverlayAnchors& in) { in.stages = std::span(k_stages).first(1); };
const auto k_no_stage = [](OverlayAnchors& in) { in.stages = {}; };
const auto k_portrait = [](OverlayAnchors& in) {
  in.width = 400;
  in.height = 800;
};

INSTANTIATE_TEST_SUITE_P(
    Table, OverlayChanges,
    testing::Values(
        ChangeCase{"screen_in_front", k_hidden, K::PressPlay, {}},
        ChangeCase{"screen_in_front_over_code", k_hidden, K::TypeHere, {}},
        ChangeCase{"no_code_area", k_no_code, K::TypeHere, {}},
        ChangeCase{"no_code_area_step", k_no_code, K::StepThroughCode, {}},
        // Lessons that point at buttons need no code area.
        ChangeCase{"no_code_area_button",
                   k_no_code,
                   K::PressPlay,
                   {arrow_message(P::point_down_text_left, 187.5F, 375)}},
        ChangeCase{"open_reference_exit", k_open, K::GetToTheExit, {}},
        ChangeCase{"open_reference_speed", k_open, K::ChangeSpeed, {}},
        ChangeCase{"open_reference_pips", k_open, K::UsePips, {}},
        ChangeCase{"open_reference_dark", k_open, K::DarkStage, {}},
        ChangeCase{"open_reference_hidden_exit", k_open, K::GetToTheHiddenExit, {}},
        // The scroll help first, at the first alpha, then the close message at the second.
        ChangeCase{"open_reference_close",
                   k_open,
                   K::CloseCodeReference,
                   {own_drawing(OverlayItemKind::scroll_help),
                    arrow_message(P::point_down_text_left, 937.5F, 117, W::plain, k_second_alpha)}},
        ChangeCase{"one_stage_pips", k_one_stage, K::UsePips, {}},
        ChangeCase{"one_stage_return",
                   k_one_stage,
                   K::OneCodeManyPips,
                   {arrow_message(P::point_down_text_left, 531.25F, 125)}},
        ChangeCase{"no_stage_return", k_no_stage, K::OneCodeManyPips, {}},
        ChangeCase{"no_stage_dark", k_no_stage, K::FailDarkStage2, {}},
        ChangeCase{"no_exit_tile",
                   [](OverlayAnchors& in) { in.hidden_exit.reset(); },
                   K::GetToTheHiddenExit,
                   {}},
        // A portrait window joins the lines of the long texts; px and py follow its size.
        ChangeCase{"portrait_return",
                   k_portrait,
                   K::OneCodeManyPips,
                   {arrow_message(P::point_down_text_left, 212.5F, 200, W::joined_lines)}},
        ChangeCase{"portrait_branches",
                   k_portrait,
                   K::BranchSelect,
                   {arrow_message(P::point_up_long, 150, 56, W::joined_lines)}},
        ChangeCase{"portrait_keeps_short_texts",
                   k_portrait,
                   K::PressPlay,
                   {arrow_message(P::point_down_text_left, 75, 600)}},
        // The open branch list moves the arrow below its lowest row.
        ChangeCase{"open_branch_list",
                   [](OverlayAnchors& in) { in.branch_bottom = 0.5F; },
                   K::BranchSelect2,
                   {arrow_message(P::point_up_long, 375, 131)}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(OverlayAddLines, CarriesTheDoneMarks) {
  const OverlayPlan plan = overlay_plan(K::AddSomeLines, landscape(), 1, 1);
  ASSERT_EQ(plan.count, 1U);
  EXPECT_EQ(plan.shown()[0].lines_done, (std::array<bool, 3>{true, false, false}));
}

struct RowCase {
  int row;
  float top;
};

TEST(CodeAnchors, RowsAndColumnsFollowTheTextPitch) {
  const CodeAnchor code{.code_top = 100.4F, .line_height = 20, .row_gap = 5, .advance = 7.5F};
  for (const RowCase& c : {RowCase{1, 125}, RowCase{2, 145}, RowCase{3, 170}}) {
    EXPECT_EQ(code_row(code, c.row), c.top) << c.row;
  }
  EXPECT_EQ(code_column(code, 23), 173);
  EXPECT_EQ(code_column(code, 0), 0);
}

}  // namespace
}  // namespace tessarine::views::hud
