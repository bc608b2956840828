// The tutorial overlays' placement. Where each kind's arrow points, what it says and at which
// alpha, and the cases that hide or change it (a screen in front, no code area, the open
// reference, too few stages, a portrait window, the open branch list), on plain anchors. Then
// every hint on the level and screen it shows on, laid out by the game for three 16:9 window
// sizes, a wide one and a 5:4 one at up to three UI scales and measured in the game's fonts:
// neither arrow nor text lies over the level title, the results or their graphs, the code lines
// in view, the function summaries, the open reference, its page's text or the frames of its code
// boxes, another message, or a control it does not point at (the run and step buttons, the
// world's reset icon or cog, the editor's edge); no text lies on the robot, the probe, the start,
// the exits or the floor of the stage shown; a section's name keeps its numeral; a text stays
// within a few handwriting sizes of its arrow and wraps into no narrow column; the stepping
// lesson points at the highlighted row; and a text too wide for its room wraps into even lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "placement_scenes.hpp"
#include "platform/unicode_text.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/camera.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "tessarine_translation/language.hpp"
#include "views/hud/code_lines.hpp"
#include "views/hud/overlay_anchors.hpp"
#include "views/hud/overlay_keeper.hpp"
#include "views/hud/overlay_layout.hpp"
#include "views/hud/stats_texts.hpp"
#include "world/level_document.hpp"

namespace tessarine::views::hud {
namespace {

namespace font = compute::font;
namespace cw = compute::world;
using K = TutorialOverlay;
using P = MessagePrimitive;
using W = MessageWords;
using compute::common::Button;
using compute::common::GlRect;

constexpr float k_alpha = 0.5F;
constexpr float k_second_alpha = 0.25F;

Button button(GlRect rect) {
  Button b;
  b.rect = rect;
  return b;
}

// Three stages at the top right; their tops at y 125 px.
const std::array<Button, 3> k_stages{button({0.0F, 0.5F, 0.125F, 0.25F}),
                                     button({0.25F, 0.5F, 0.375F, 0.25F}),
                                     button({0.5F, 0.5F, 0.625F, 0.25F})};

// A landscape window of 1000 x 500 with every anchor at a round pixel position and nothing to
// keep clear of.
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
          .speed_slower = {0.75F, 1.0F, 0.875F, 0.9F},
          .speed_faster = {0.875F, 1.0F, 1.0F, 0.9F},
          .stages = {k_stages.begin(), k_stages.end()},
          .branch_bar = {-0.5F, 1.0F, 0.0F, 0.875F},
          .branch_bottom = 0.875F,
          .panel_edge = 0.375F,
          .code_gap = 10,
          .menu_gap = 12,
          .reference_gap = 8,
          .hidden_exit = std::array<float, 2>{1.0F, 2.0F},
          .exit_path = ExitPath{.x = 600, .y = 200, .climb = 100},
          .camera = {.x = 1.0F, .y = 2.0F, .zoom = 1.0F, .width = 1000.0F, .height = 500.0F}};
}

// Messages measured without fonts: every character half as wide as the text is high.
struct PlainLook {
  font::FixedPitchMeasurer measurer{4};
  MessageLook look{.frame = {.width = 1000, .height = 500},
                   .pictures = {PictureSize{84, 39}, PictureSize{65, 61}, PictureSize{78, 138},
                                PictureSize{111, 485}}};

  OverlayPlan plan(K kind, const OverlayAnchors& in) {
    look.frame.width = in.width;
    look.frame.height = in.height;
    return overlay_plan(kind, in, look, measurer, k_alpha, k_second_alpha);
  }
};

// One expected message: its arrow, the point it shows, its words and alpha.
struct Item {
  P primitive = P::point_left;
  float x = 0;
  float y = 0;
  W words = W::plain;
  float alpha = k_alpha;
  bool joined = false;
};

Item message(P primitive, float x, float y, W words = W::plain, float alpha = k_alpha) {
  return {.primitive = primitive, .x = x, .y = y, .words = words, .alpha = alpha};
}

Item joined(Item item) {
  item.joined = true;
  return item;
}

void expect_items(const OverlayPlan& plan, const std::vector<Item>& expected) {
  ASSERT_EQ(plan.shown().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const OverlayItem& got = plan.shown()[i];
    const Item& want = expected[i];
    EXPECT_EQ(got.alpha, want.alpha) << i;
    EXPECT_EQ(got.primitive, want.primitive) << i;
    EXPECT_NEAR(got.x, want.x, 1e-3F) << i;
    EXPECT_NEAR(got.y, want.y, 1e-3F) << i;
    EXPECT_EQ(got.words, want.words) << i;
    EXPECT_EQ(got.join_lines, want.joined) << i;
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
  PlainLook plain;
  expect_items(plain.plan(GetParam().kind, landscape()), GetParam().items);
}

// Rows 1, 2 and 3 of the code are at 125, 145 and 170 px; column 23 at 230 px.
const std::vector<KindCase> k_kinds{
    {"type_here", K::TypeHere, {message(P::point_left, 230, 125)}},
    {"add_some_lines", K::AddSomeLines, {message(P::point_left_runs, 230, 125, W::lines_to_add)}},
    // Too wide for the room left of the run button: it stands above the arrow's tail, whole.
    {"press_play", K::PressPlay, {message(P::point_down_text_above, 187.5F, 375)}},
    {"get_to_the_exit", K::GetToTheExit, {message(P::point_up_from_below, 600, 200)}},
    {"exit_level", K::ExitLevel, {message(P::point_down_text_left, 812.5F, 375)}},
    // Between the first stage's left and the last one's right.
    {"use_pips", K::UsePips, {message(P::point_down_text_left, 656.25F, 125)}},
    {"one_code_many_pips", K::OneCodeManyPips, {message(P::point_down_text_left, 531.25F, 125)}},
    {"solve_first_stage", K::SolveFirstStage, {message(P::point_left, 230, 145)}},
    {"solve_all_stages", K::SolveAllStages, {message(P::point_left, 230, 145)}},
    // Too wide for the room right of its arrow: each of its two lines wraps, the break between
    // them kept.
    {"code_reference", K::CodeReference, {message(P::point_up_text_right, 562.5F, 72.5F)}},
    // With the reference closed only the second message shows, at its own alpha.
    {"close_code_reference",
     K::CloseCodeReference,
     {message(P::point_down_text_left, 937.5F, 117, W::plain, k_second_alpha)}},
    {"try_running_it", K::TryRunningIt, {message(P::point_left, 250, 145)}},
    {"message_archive", K::MessageArchive, {message(P::point_up_text_right, 687.5F, 72.5F)}},
    // Under the middle of the speed switch, a code button's padding down.
    {"change_speed", K::ChangeSpeed, {message(P::point_up_text_left, 937.5F, 35)}},
    {"pause_button", K::PauseButton, {message(P::point_down_text_above, 312.5F, 375)}},
    // Column 60 lies past the panel's edge at 375 px.
    {"step_through_code",
     K::StepThroughCode,
     {message(P::point_left, 375, 170),
      message(P::point_down_text_right, 312.5F, 375, W::step_key, k_second_alpha)}},
    {"step_through_code_alt", K::StepThroughCodeAlt, {message(P::point_down_text_right, 250, 375)}},
    {"read_comparison",
     K::ReadComparison,
     {message(P::point_up_text_right, 562.5F, 72.5F, W::code_marks)}},
    // The camera is centred on the exit tile: the tip half a tile pitch above the middle.
    {"get_to_the_hidden_exit",
     K::GetToTheHiddenExit,
     {message(P::point_down_text_right, 500, 250 - 0.498F * 250)}},
    {"branch_select", K::BranchSelect, {message(P::point_up_long, 375, 37.25F)}},
    {"branch_select_2", K::BranchSelect2, {message(P::point_up_long, 375, 37.25F)}},
    {"dark_stage", K::DarkStage, {message(P::point_down_text_left, 781.25F, 125)}},
    {"dark_stage_2", K::DarkStage2, {message(P::point_down_text_left, 781.25F, 125)}},
    {"fail_dark_stage", K::FailDarkStage, {message(P::point_down_text_left, 781.25F, 125)}},
    // With no run behind the dark stage's button, the note on scoring points at the exit.
    {"fail_dark_stage_2", K::FailDarkStage2, {message(P::point_down_text_left, 812.5F, 375)}},
};

INSTANTIATE_TEST_SUITE_P(Table, OverlayKinds, testing::ValuesIn(k_kinds),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(OverlayKinds, TheTableHasEveryKind) {
  ASSERT_EQ(k_kinds.size(), compute::progress::k_overlay_names.size());
  for (std::size_t i = 0; i < k_kinds.size(); ++i)
    EXPECT_EQ(static_cast<std::size_t>(k_kinds[i].kind), i);
}

TEST(OverlayKinds, TheDarkStagesSayDifferentThings) {
  PlainLook plain;
  std::vector<std::string_view> texts;
  for (const K kind : {K::DarkStage, K::DarkStage2, K::FailDarkStage, K::FailDarkStage2}) {
    texts.push_back(plain.plan(kind, landscape()).shown()[0].english);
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
  PlainLook plain;
  expect_items(plain.plan(GetParam().kind, in), GetParam().items);
}

const auto k_hidden = [](OverlayAnchors& in) { in.guidance_hidden = true; };
const auto k_no_code = [](OverlayAnchors& in) { in.code.reset(); };
const auto k_open = [](OverlayAnchors& in) { in.reference_open = true; };
const auto k_one_stage = [](OverlayAnchors& in) { in.stages.resize(1); };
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
                   {message(P::point_down_text_above, 187.5F, 375)}},
        ChangeCase{"open_reference_exit", k_open, K::GetToTheExit, {}},
        ChangeCase{"open_reference_speed", k_open, K::ChangeSpeed, {}},
        ChangeCase{"open_reference_pips", k_open, K::UsePips, {}},
        ChangeCase{"open_reference_dark", k_open, K::DarkStage, {}},
        ChangeCase{"open_reference_hidden_exit", k_open, K::GetToTheHiddenExit, {}},
        // The scroll help first, at the first alpha, pointing into the panel a quarter down,
        // then the close message at the second.
        ChangeCase{"open_reference_close",
                   k_open,
                   K::CloseCodeReference,
                   {message(P::point_right, 445, 125, W::scroll_keys),
                    message(P::point_down_text_left, 937.5F, 117, W::plain, k_second_alpha)}},
        ChangeCase{"one_stage_pips", k_one_stage, K::UsePips, {}},
        ChangeCase{"one_stage_return",
                   k_one_stage,
                   K::OneCodeManyPips,
                   {message(P::point_down_text_left, 531.25F, 125)}},
        ChangeCase{"no_stage_return", k_no_stage, K::OneCodeManyPips, {}},
        ChangeCase{"no_stage_dark",
                   k_no_stage,
                   K::FailDarkStage2,
                   {message(P::point_down_text_left, 812.5F, 375)}},
        ChangeCase{"dark_stage_played",
                   [](OverlayAnchors& in) { in.last_stage_played = true; },
                   K::FailDarkStage2,
                   {message(P::point_down_text_left, 781.25F, 125)}},
        ChangeCase{"no_exit_tile",
                   [](OverlayAnchors& in) { in.hidden_exit.reset(); },
                   K::GetToTheHiddenExit,
                   {}},
        ChangeCase{
            "no_exit_path", [](OverlayAnchors& in) { in.exit_path.reset(); }, K::GetToTheExit, {}},
        // A portrait window joins the lines of the long texts; px and py follow its size.
        ChangeCase{"portrait_return",
                   k_portrait,
                   K::OneCodeManyPips,
                   {joined(message(P::point_down_text_above, 212.5F, 200))}},
        ChangeCase{"portrait_branches",
                   k_portrait,
                   K::BranchSelect,
                   {joined(message(P::point_up_long, 150, 56))}},
        ChangeCase{"portrait_keeps_short_texts",
                   k_portrait,
                   K::PressPlay,
                   {message(P::point_down_text_above, 75, 600)}},
        // The open branch list moves the arrow below its lowest row.
        ChangeCase{"open_branch_list",
                   [](OverlayAnchors& in) { in.branch_bottom = 0.5F; },
                   K::BranchSelect2,
                   {message(P::point_up_long, 375, 131)}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(OverlayAddLines, CarriesTheDoneMarks) {
  PlainLook plain;
  const OverlayPlan plan = plain.plan(K::AddSomeLines, landscape());
  ASSERT_EQ(plan.shown().size(), 1U);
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

bool overlaps(const compute::common::PixelRect& a, const compute::common::PixelRect& b) {
  return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

// With plain anchors: what lies in a message's way moves it the least it can, along its side.
TEST(OverlayKeepClear, ATextInTheWayWrapsOrMovesAlongItsSideAndTheArrowStays) {
  PlainLook plain;
  const OverlayItem free = plain.plan(K::ChangeSpeed, landscape()).shown()[0];
  // A title right where the speed lesson's text would go.
  OverlayAnchors in = landscape();
  in.keep_clear.push_back({{free.text_box.left - 5, free.text_box.top - 5, free.text_box.left + 40,
                            free.text_box.bottom + 5},
                           ClearOf::all});
  const OverlayItem placed = plain.plan(K::ChangeSpeed, in).shown()[0];
  EXPECT_TRUE(placed.clear);
  EXPECT_FALSE(overlaps(placed.text_box, in.keep_clear[0].rect));
  EXPECT_EQ(placed.arrow_box, free.arrow_box) << "the arrow still points at the switch";
  EXPECT_GE(placed.text_box.left, free.text_box.left) << "the text stays left of its arrow";

  // Code lines right of a code cell push the whole message right along its row.
  const OverlayItem type_here = plain.plan(K::TypeHere, landscape()).shown()[0];
  in = landscape();
  in.keep_clear.push_back({{0, 100, type_here.x + 60, 150}, ClearOf::all});
  const OverlayItem moved = plain.plan(K::TypeHere, in).shown()[0];
  EXPECT_TRUE(moved.clear);
  EXPECT_GT(moved.x, type_here.x + 60) << "the arrow points past the line";
  EXPECT_EQ(moved.y, type_here.y);
  EXPECT_FALSE(overlaps(moved.arrow_box, in.keep_clear[0].rect));

  // Text right under a button the arrow points at up from below: the arrow points at the
  // button from its right instead, level with it.
  const OverlayItem archive = plain.plan(K::MessageArchive, landscape()).shown()[0];
  in = landscape();
  in.keep_clear.push_back({archive.arrow_box, ClearOf::all});
  const OverlayItem beside = plain.plan(K::MessageArchive, in).shown()[0];
  EXPECT_TRUE(beside.clear);
  EXPECT_FALSE(overlaps(beside.arrow_box, in.keep_clear[0].rect));
  EXPECT_EQ(beside.primitive, P::point_left);
  EXPECT_EQ(beside.x, 750 + 10) << "one button padding right of the archive button";
  EXPECT_EQ(beside.y, 31.25F) << "level with the archive button's middle";
}

// A text that lies on the play field stands on a backing, a box round each of its lines; one
// that finds a place off the floor near its arrow goes there instead.
TEST(OverlayBacking, ATextOnTheFloorIsBackedLineByLine) {
  PlainLook plain;
  const OverlayItem free = plain.plan(K::OneCodeManyPips, landscape()).shown()[0];
  EXPECT_FALSE(free.backed);
  EXPECT_TRUE(message_backing(free, plain.look, plain.measurer).empty());

  // The floor just where the text lies: it moves off it, along its side.
  OverlayAnchors in = landscape();
  in.keep_clear.push_back({free.text_box, ClearOf::tiles});
  const OverlayItem moved_off = plain.plan(K::OneCodeManyPips, in).shown()[0];
  EXPECT_FALSE(moved_off.backed);
  EXPECT_FALSE(overlaps(moved_off.text_box, free.text_box));

  // The floor everywhere: the text stays by its arrow, on its backing.
  in = landscape();
  in.keep_clear.push_back({{0, 0, 1000, 500}, ClearOf::tiles});
  const OverlayItem on_floor = plain.plan(K::OneCodeManyPips, in).shown()[0];
  EXPECT_TRUE(on_floor.backed);
  EXPECT_EQ(on_floor.x, free.x) << "the arrow still points at the first stage";
  EXPECT_EQ(on_floor.y, free.y);
  const std::vector<compute::common::PixelRect> boxes =
      message_backing(on_floor, plain.look, plain.measurer);
  std::string scratch;
  const auto layout = plain.measurer.lay_out(
      message_section(on_floor, message_runs(on_floor, plain.look, scratch)));
  ASSERT_EQ(boxes.size(), layout->lines.size());
  ASSERT_GE(boxes.size(), 2U);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const compute::common::PixelRect& line = layout->lines[i].box;
    EXPECT_LE(boxes[i].left, line.left) << i;
    EXPECT_GE(boxes[i].right, line.right) << i;
    EXPECT_LE(boxes[i].top, line.top) << i;
    EXPECT_GE(boxes[i].bottom, line.bottom) << i;
    if (i > 0) {
      EXPECT_LE(boxes[i - 1].bottom, boxes[i].top) << "the lines' boxes do not overlap";
    }
  }
}

// A kept lesson on plain anchors: what appears elsewhere leaves it where it is; what comes into
// it moves it once, no sooner than it has faded in where it was placed, leaving its old place to
// fade out; what goes away again leaves it where it went; what it points at moving places it
// again; a new look places it anew at once.
TEST(KeptGuidance, MovesOnlyForWhatComesIntoItAndThenOnce) {
  using Change = KeptGuidance::Change;
  PlainLook plain;
  OverlayAnchors in = landscape();
  KeptGuidance kept;
  const auto update = [&](double now) {
    return kept.update(K::ChangeSpeed, {}, in, plain.look, plain.measurer, now);
  };
  ASSERT_EQ(update(10.0), Change::placed);
  ASSERT_EQ(kept.plan().shown().size(), 1U);
  const OverlayItem first = kept.plan().shown()[0];
  EXPECT_EQ(kept.fade_in(0, 10.0), 1.0F) << "a lesson coming up fades in as its row says";

  in.keep_clear.push_back({{0, 400, 50, 450}, ClearOf::all});
  EXPECT_EQ(update(10.1), Change::kept) << "a title far away";
  EXPECT_EQ(kept.plan().shown()[0], first);

  // A title right where the text lies: it stays while it fades in, then moves once.
  const compute::common::PixelRect title{first.text_box.left - 5, first.text_box.top - 5,
                                         first.text_box.left + 40, first.text_box.bottom + 5};
  in.keep_clear.push_back({title, ClearOf::all});
  EXPECT_EQ(update(10.3), Change::kept);
  EXPECT_EQ(kept.plan().shown()[0], first);
  ASSERT_EQ(update(10.7), Change::replaced);
  const OverlayItem moved = kept.plan().shown()[0];
  EXPECT_FALSE(overlaps(moved.text_box, title));
  EXPECT_EQ(moved.arrow_box, first.arrow_box) << "the arrow still points at the switch";
  ASSERT_EQ(kept.left_behind().shown().size(), 1U);
  EXPECT_EQ(kept.left_behind().shown()[0], first) << "its old place fades out";
  EXPECT_EQ(kept.fade_in(0, 10.7), 0.0F);
  EXPECT_FLOAT_EQ(kept.fade_in(0, 10.7 + 0.333), 0.25F);
  EXPECT_EQ(update(10.8), Change::kept);
  EXPECT_EQ(update(12.0), Change::kept) << "the title stays: so does the text";

  in.keep_clear.pop_back();
  EXPECT_EQ(update(12.1), Change::kept) << "the title goes: the text stays where it went";
  EXPECT_EQ(kept.plan().shown()[0], moved);

  // The switch moves left: the arrow follows it, placed again.
  in.speed_slower = {0.5F, 1.0F, 0.625F, 0.9F};
  in.speed_faster = {0.625F, 1.0F, 0.75F, 0.9F};
  ASSERT_EQ(update(13.0), Change::replaced);
  EXPECT_EQ(kept.plan().shown()[0].x, 812.5F);

  // A new UI scale lays it out anew at once.
  plain.look.frame.ui_scale = 1.2F;
  EXPECT_EQ(update(13.1), Change::placed);
  EXPECT_EQ(kept.fade_in(0, 13.1), 1.0F);
}

// The stepping lesson's first message follows the evaluated row as the run steps, its wrapping
// and its second message as they were.
TEST(KeptGuidance, AMessageAtTheEvaluatedRowFollowsIt) {
  PlainLook plain;
  OverlayAnchors in = landscape();
  in.evaluation_y = 170.0F;
  KeptGuidance kept;
  ASSERT_EQ(kept.update(K::StepThroughCode, {}, in, plain.look, plain.measurer, 10.0),
            KeptGuidance::Change::placed);
  ASSERT_EQ(kept.plan().shown().size(), 2U);
  const OverlayItem row = kept.plan().shown()[0];
  const OverlayItem step = kept.plan().shown()[1];
  in.evaluation_y = 195.0F;
  EXPECT_EQ(kept.update(K::StepThroughCode, {}, in, plain.look, plain.measurer, 10.1),
            KeptGuidance::Change::kept);
  const OverlayItem followed = kept.plan().shown()[0];
  EXPECT_EQ(followed.y, row.y + 25.0F);
  EXPECT_EQ(followed.text_box.top, row.text_box.top + 25.0F);
  EXPECT_EQ(followed.text_box.left, row.text_box.left);
  EXPECT_EQ(followed.geometry.bounds_width, row.geometry.bounds_width);
  EXPECT_EQ(kept.plan().shown()[1], step);
}

using placement_scenes::describe;
using placement_scenes::Face;
using placement_scenes::game_fonts;
using placement_scenes::GameFonts;
using placement_scenes::k_windows;
using placement_scenes::Play;
using placement_scenes::Program;
using placement_scenes::Scene;
using placement_scenes::scene_state;
using placement_scenes::Seen;

// Where each hint shows, with what the player has on screen then.
const std::vector<Scene> k_scenes{
    {"type_here", K::TypeHere, "9ea0"},
    {"add_some_lines", K::AddSomeLines, "9ea0", Program::first_line},
    {"press_play", K::PressPlay, "9ea0", Program::three_lines},
    {"get_to_the_exit", K::GetToTheExit, "9ea0", Program::fall},
    // After the run that fell, with its scores at the world's top left.
    {"get_to_the_exit_after_fall", K::GetToTheExit, "9ea0", Program::fall, Face::live, false, 0,
     false, Play::fell},
    {"exit_level", K::ExitLevel, "9ea0", Program::kept, Face::results},
    {"use_pips", K::UsePips, "24ee"},
    {"one_code_many_pips", K::OneCodeManyPips, "24ee"},
    // The second stage shown while the robot stands on the first.
    {"use_pips_second_stage", K::UsePips, "24ee", Program::starting, Face::live, false, 0, false,
     Play::none, false, 1},
    {"one_code_many_pips_second_stage", K::OneCodeManyPips, "24ee", Program::starting, Face::live,
     false, 0, false, Play::none, false, 1},
    // The later stages, whose floor fills more of the world area.
    {"use_pips_last_stage", K::UsePips, "24ee", Program::starting, Face::live, false, 0, false,
     Play::none, false, 3},
    {"one_code_many_pips_third_stage", K::OneCodeManyPips, "24ee", Program::starting, Face::live,
     false, 0, false, Play::none, false, 2},
    {"one_code_many_pips_last_stage", K::OneCodeManyPips, "24ee", Program::starting, Face::live,
     false, 0, false, Play::none, false, 3},
    {"solve_first_stage", K::SolveFirstStage, "24ee", Program::kept},
    {"solve_all_stages", K::SolveAllStages, "24ee", Program::kept},
    {"code_reference", K::CodeReference, "c434"},
    {"close_code_reference", K::CloseCodeReference, "c434", Program::starting, Face::live, true},
    // Three notches down the page brings its text down to the close button's bar.
    {"close_code_reference_scrolled", K::CloseCodeReference, "c434", Program::starting, Face::live,
     true, 3},
    {"close_code_reference_far", K::CloseCodeReference, "c434", Program::starting, Face::live, true,
     12},
    // With the section of the scan, whose demo's robot lights the tile it faces, off its stage.
    {"close_code_reference_scan", K::CloseCodeReference, "c434", Program::starting, Face::live,
     true, 0, false, Play::none, false, 0, true},
    {"try_running_it", K::TryRunningIt, "c434"},
    {"message_archive", K::MessageArchive, "8017"},
    {"change_speed", K::ChangeSpeed, "24ee", Program::kept, Face::results},
    // With the score service's summaries the results draw their graphs, which fill a 5:4
    // window's world area.
    {"change_speed_graphs", K::ChangeSpeed, "24ee", Program::kept, Face::results, false, 0, true,
     Play::none, true},
    {"change_speed_later", K::ChangeSpeed, "def4", Program::kept, Face::results},
    {"change_speed_later_graphs", K::ChangeSpeed, "def4", Program::kept, Face::results, false, 0,
     true, Play::none, true},
    {"change_speed_in_play", K::ChangeSpeed, "8017", Program::kept},
    {"change_speed_testing_graphs", K::ChangeSpeed, "8017", Program::kept, Face::results, false, 0,
     true, Play::none, true},
    {"pause_button", K::PauseButton, "psw1"},
    {"step_through_code", K::StepThroughCode, "psw1", Program::kept},
    {"step_through_code_paused", K::StepThroughCode, "psw1", Program::kept, Face::live, false, 0,
     false, Play::paused},
    {"step_through_code_alt", K::StepThroughCodeAlt, "psw1", Program::kept, Face::live, false, 0,
     false, Play::paused},
    {"read_comparison", K::ReadComparison, "8017", Program::kept, Face::retry},
    {"get_to_the_hidden_exit", K::GetToTheHiddenExit, "key1"},
    {"branch_select", K::BranchSelect, "psw1", Program::kept},
    // Before the level's unfinished code is touched: its rows reach further right.
    {"branch_select_before_code", K::BranchSelect, "psw1"},
    {"branch_select_2", K::BranchSelect2, "key1", Program::kept},
    {"dark_stage", K::DarkStage, "5f54"},
    // The dark stages' hint stays on the results of a solution, beside the cog of the stages
    // played in the dark.
    {"dark_stage_solved", K::DarkStage, "5f54", Program::kept, Face::results, false, 0, false,
     Play::solved},
    {"dark_stage_solved_graphs", K::DarkStage, "5f54", Program::kept, Face::results, false, 0, true,
     Play::solved, true},
    {"dark_stage_2", K::DarkStage2, "5f54"},
    {"fail_dark_stage", K::FailDarkStage, "5f54", Program::kept},
    {"fail_dark_stage_2", K::FailDarkStage2, "5f54", Program::kept},
};

// The glyphs of a layout that draw something.
std::size_t visible_glyphs(const font::SectionLayout& layout) {
  return static_cast<std::size_t>(std::ranges::count_if(
      layout.glyphs, [](const font::PositionedGlyph& g) { return g.character != U' '; }));
}

// The words each line of `layout` starts with.
std::vector<std::string> line_starts(const font::SectionLayout& layout) {
  std::vector<std::string> words;
  for (const font::LineBox& line : layout.lines) {
    std::string word;
    for (std::uint32_t g = line.first_glyph; g < line.first_glyph + line.glyph_count; ++g) {
      const char32_t c = layout.glyphs[g].character;
      if (c == U' ' && word.empty()) continue;
      if (c == U' ' || c == U',' || c > 0x7F) break;
      word += static_cast<char>(c);
    }
    words.push_back(word);
  }
  return words;
}

// Whether the way from the middle of arrow box `r` to the nearest point of text box `t` runs over
// `o`: sampled a pixel apart.
bool on_the_way(const compute::common::PixelRect& t, const compute::common::PixelRect& r,
                const compute::common::PixelRect& o) {
  const float ax = (r.left + r.right) / 2;
  const float ay = (r.top + r.bottom) / 2;
  const float bx = std::clamp(ax, t.left, t.right);
  const float by = std::clamp(ay, t.top, t.bottom);
  const int steps = static_cast<int>(std::hypot(bx - ax, by - ay));
  for (int i = 0; i <= steps; ++i) {
    const float f = steps == 0 ? 0.0F : static_cast<float>(i) / static_cast<float>(steps);
    const float x = ax + (bx - ax) * f;
    const float y = ay + (by - ay) * f;
    if (x > o.left && x < o.right && y > o.top && y < o.bottom) return true;
  }
  return false;
}

bool blank(char32_t c) {
  return c == U' ' || c == U'\n' || c == U'\t';
}

// Each line of `item`'s text as drawn holds words of one of `paragraphs` only: a break between
// two is kept at whatever width the text wraps. The glyphs are matched to the paragraphs' in
// order, blanks and backticks aside; a key's arrow is drawn as one icon.
void expect_paragraphs(const OverlayItem& item, const MessageLook& look,
                       font::TextMeasurer& measurer, const std::vector<std::string>& paragraphs) {
  std::vector<std::size_t> paragraph_of;
  for (std::size_t p = 0; p < paragraphs.size(); ++p) {
    for (const char32_t c : platform::decode_utf8(paragraphs[p])) {
      if (!blank(c) && c != U'`') paragraph_of.push_back(p);
    }
  }
  std::string scratch;
  const auto layout = measurer.lay_out(message_section(item, message_runs(item, look, scratch)));
  std::size_t next = 0;
  for (const font::LineBox& line : layout->lines) {
    std::optional<std::size_t> held;
    std::u32string shown;
    for (std::uint32_t g = line.first_glyph; g < line.first_glyph + line.glyph_count; ++g) {
      const char32_t c = layout->glyphs[g].character;
      shown += c;
      if (blank(c)) continue;
      ASSERT_LT(next, paragraph_of.size()) << "more glyphs than the text has";
      const std::size_t p = paragraph_of[next++];
      EXPECT_TRUE(!held || *held == p)
          << "a line holds words of two paragraphs: \"" << platform::encode_utf8(shown) << "\"";
      held = p;
    }
  }
}

// The same for the paragraphs as the text is written: its lines, joined in a portrait window.
void expect_written_breaks(const OverlayItem& item, const MessageLook& look,
                           font::TextMeasurer& measurer) {
  // The lines to add stand on lines of their own after the message's own.
  if (item.words == W::lines_to_add) return;
  std::vector<std::string> paragraphs{""};
  for (const char c : translation::translate(look.tag, item.english)) {
    if (c == '\n' && !item.join_lines) {
      paragraphs.emplace_back();
    } else {
      paragraphs.back() += c;
    }
  }
  expect_paragraphs(item, look, measurer, paragraphs);
}

// How far a text may lie from its arrow, in handwriting sizes: past the page's narrow margins
// the close message's text finds room only in the editor at the largest UI scale.
constexpr float k_text_reach = 5.1F;

// What a text may not keep clear of in a crowded window, measured: at the largest UI scale, and
// in the 5:4 window already at UI scale 1, the handwriting is so large beside the stage framed to
// fill the world area that a text may find no place near its arrow free of the floor, even
// written smaller, and none free of the start, the exits and the robot where the 5:4 window
// leaves the world area narrow; the stage lessons' lines, which keep their breaks, are the
// widest. There the placer keeps the text by its arrow, which grows to reach it, and draws it on
// a dark backing; a few find their nearest free place farther off, among them the close message,
// whose only place with none of the page between it and its arrow is in the button bar beside
// the page. At the largest UI scale the bar has no room for it: the page's last lines lie between.
enum Crowding : std::uint8_t {
  k_floor = 1,  // the text may lie on the floor of the stage shown, on its backing
  k_field = 2,  // the text may lie on the start, an exit or the robot, on its backing
  k_far = 4,    // the text may lie up to twice as far from its arrow
  k_page = 8,   // the open page's text may lie between the text and its arrow
};
struct CrowdedCase {
  std::string_view scene;
  placement_scenes::WindowCase window;
  unsigned allowed;
};
const std::vector<CrowdedCase> k_crowded_cases{
    {"get_to_the_exit", {1280, 720, 1.5F}, k_far},
    {"get_to_the_exit", {1920, 1080, 1.5F}, k_far},
    {"get_to_the_exit", {3840, 2160, 1.5F}, k_far},
    {"get_to_the_exit", {1280, 1024, 1.0F}, k_far},
    {"get_to_the_exit_after_fall", {1280, 720, 1.5F}, k_far},
    {"get_to_the_exit_after_fall", {1920, 1080, 1.5F}, k_far},
    {"get_to_the_exit_after_fall", {3840, 2160, 1.5F}, k_far},
    {"get_to_the_exit_after_fall", {1280, 1024, 1.0F}, k_far},
    {"one_code_many_pips_third_stage", {1280, 1024, 1.0F}, k_floor},
    {"solve_all_stages", {1280, 720, 1.15F}, k_floor},
    {"solve_all_stages", {1920, 1080, 1.15F}, k_floor},
    {"solve_all_stages", {3840, 2160, 1.15F}, k_floor},
    {"change_speed", {1280, 1024, 1.0F}, k_far},
    {"change_speed", {1280, 1024, 1.5F}, k_floor},
    {"change_speed_later", {1280, 1024, 1.5F}, k_floor},
    {"step_through_code", {1280, 1024, 1.5F}, k_floor | k_field},
    {"step_through_code_paused", {1280, 720, 1.5F}, k_floor | k_far},
    {"step_through_code_paused", {1920, 1080, 1.5F}, k_floor | k_far},
    {"step_through_code_paused", {3840, 2160, 1.5F}, k_floor | k_far},
    {"step_through_code_paused", {1280, 1024, 1.0F}, k_floor},
    {"step_through_code_paused", {1280, 1024, 1.5F}, k_floor | k_field},
    {"branch_select", {1280, 1024, 1.5F}, k_far},
    {"branch_select_2", {1280, 720, 1.5F}, k_floor},
    {"branch_select_2", {1920, 1080, 1.5F}, k_floor},
    {"branch_select_2", {3840, 2160, 1.5F}, k_floor},
    {"branch_select_2", {1280, 1024, 1.5F}, k_floor},
    {"one_code_many_pips", {1280, 1024, 1.0F}, k_far},
    {"one_code_many_pips_second_stage", {1280, 1024, 1.0F}, k_floor},
    {"one_code_many_pips_second_stage", {1280, 1024, 1.5F}, k_floor},
    {"one_code_many_pips_third_stage", {2560, 1080, 1.5F}, k_floor},
    {"one_code_many_pips_last_stage", {1280, 1024, 1.0F}, k_floor},
    {"solve_all_stages", {1280, 1024, 1.0F}, k_far},
    {"solve_all_stages", {2560, 1080, 1.5F}, k_floor},
    {"fail_dark_stage_2", {1280, 1024, 1.5F}, k_floor},
    {"close_code_reference", {1920, 1080, 0.8F}, k_far},
    {"close_code_reference_scan", {1920, 1080, 0.8F}, k_far},
    {"close_code_reference_scan", {2560, 1080, 0.8F}, k_far},
    {"close_code_reference_scan", {3840, 2160, 0.8F}, k_far},
    {"close_code_reference_scrolled", {1280, 720, 1.5F}, k_page},
    {"close_code_reference_scrolled", {1920, 1080, 1.5F}, k_page},
    {"close_code_reference_scrolled", {2560, 1080, 1.5F}, k_page},
    {"close_code_reference_scrolled", {3840, 2160, 1.5F}, k_page},
};

unsigned crowding(std::string_view scene, const placement_scenes::WindowCase& window) {
  for (const CrowdedCase& c : k_crowded_cases) {
    if (c.scene == scene && c.window.width == window.width && c.window.height == window.height &&
        std::abs(c.window.ui_scale - window.ui_scale) < 1e-3F) {
      return c.allowed;
    }
  }
  return 0;
}

class OverlayOnScreen : public testing::TestWithParam<Scene> {};

TEST_P(OverlayOnScreen, KeepsClearOfWhatThePlayerReadsAndTheControlsAtEverySizeAndScale) {
  const Scene& scene = GetParam();
  GameFonts& fonts = game_fonts();
  const std::span<const placement_scenes::WindowCase> windows =
      scene.five_four
          ? std::span<const placement_scenes::WindowCase>(placement_scenes::k_five_four_windows)
          : std::span<const placement_scenes::WindowCase>(k_windows);
  for (const placement_scenes::WindowCase& window : windows) {
    SCOPED_TRACE(testing::Message()
                 << window.width << "x" << window.height << " at " << window.ui_scale);
    const compute::State state = scene_state(scene, window.width, window.height, window.ui_scale);
    const auto w = static_cast<float>(window.width);
    const auto h = static_cast<float>(window.height);
    const OverlayAnchors in =
        overlay_anchors(state, scene.kind, w, h, window.ui_scale, fonts.measurers());
    const MessageLook look =
        message_look(state, w, h, window.ui_scale, fonts.overlay.font_metrics(0));
    const OverlayPlan plan = overlay_plan(scene.kind, in, look, fonts.overlay, 1.0F, 1.0F);
    ASSERT_GE(plan.shown().size(), 1U) << "the hint shows";
    std::vector<Seen> seen = placement_scenes::what_is_on_screen(state, w, h, fonts);
    for (std::size_t i = 0; i < plan.shown().size(); ++i) {
      const OverlayItem& item = plan.shown()[i];
      SCOPED_TRACE(item.english);
      const unsigned allowed = crowding(scene.name, window);
      EXPECT_TRUE(item.clear);
      const auto keeps_clear_of = [&](const compute::common::PixelRect& r,
                                      const std::string& what) {
        EXPECT_FALSE(overlaps(item.text_box, r))
            << "text " << describe(item.text_box) << " over " << what << " " << describe(r);
        EXPECT_FALSE(overlaps(item.arrow_box, r))
            << "arrow " << describe(item.arrow_box) << " over " << what << " " << describe(r);
      };
      for (const Seen& s : seen) {
        // A message's arrow may reach over the control it points at; its text keeps off it.
        if (may_cover(item.target, {s.rect, ClearOf::control, s.control})) {
          EXPECT_FALSE(overlaps(item.text_box, s.rect))
              << "text " << describe(item.text_box) << " over " << s.what << " "
              << describe(s.rect);
          continue;
        }
        keeps_clear_of(s.rect, s.what);
      }
      // No text or code box of the open page lies on the way from a message's arrow to its text:
      // the text reads as the arrow's, not as the page's.
      for (const Seen& s : seen) {
        if (s.what == "reference page" && (allowed & k_page) == 0) {
          EXPECT_FALSE(on_the_way(item.text_box, item.arrow_box, s.rect))
              << s.what << " " << describe(s.rect) << " between text " << describe(item.text_box)
              << " and arrow " << describe(item.arrow_box);
        }
      }
      expect_written_breaks(item, look, fonts.overlay);
      for (const std::string& lone : placement_scenes::lone_words(item, look, fonts.overlay)) {
        ADD_FAILURE() << lone;
      }
      // The messages before it on screen, its text far enough from theirs to read as another.
      for (std::size_t j = 0; j < i; ++j) {
        keeps_clear_of(plan.shown()[j].text_box, "the text of another message");
        keeps_clear_of(plan.shown()[j].arrow_box, "the arrow of another message");
        const compute::common::PixelRect& other = plan.shown()[j].text_box;
        const float apart =
            std::max({other.left - item.text_box.right, item.text_box.left - other.right,
                      other.top - item.text_box.bottom, item.text_box.top - other.bottom});
        EXPECT_GE(apart, 0.5F * message_text_size(look.frame) * item.text_share)
            << "text " << describe(item.text_box) << " by " << describe(other);
      }
      // The open reference, unless it points into it.
      for (const KeepClear& k : in.keep_clear) {
        if (k.what == ClearOf::open_panel && !may_cover(item.target, k)) {
          keeps_clear_of(k.rect, "the open reference");
        }
      }
      // What the player watches on the play field: the robot, the probe, the start and the
      // exits, and the floor of the stage shown. The arrow may cross them to what it points at.
      // A text on either stands on its backing.
      const auto backed_where_allowed = [&](std::span<const compute::common::PixelRect> boxes,
                                            unsigned crowding_flag, const std::string& what) {
        for (const compute::common::PixelRect& r : boxes) {
          if (!overlaps(item.text_box, r)) continue;
          EXPECT_TRUE(item.backed) << "text " << describe(item.text_box) << " on " << what;
          EXPECT_TRUE((allowed & crowding_flag) != 0)
              << "text " << describe(item.text_box) << " over " << what << " " << describe(r);
        }
      };
      std::vector<compute::common::PixelRect> field = field_boxes(state, w, h);
      backed_where_allowed(field, k_field, "the play field");
      const std::vector<compute::common::PixelRect> floor = tile_boxes(state, w, h);
      backed_where_allowed(floor, k_floor, "the floor");
      field.insert(field.end(), floor.begin(), floor.end());
      // The start and every floor tile of the stage shown are among them, whichever stage the
      // robot is on.
      const cw::Level& level = state.world->current();
      const std::size_t stage_shown = cw::Zoomer::stage_under_view(level, state.camera_y);
      if (!state.screens_in_front().world_screen_hidden() && !scene.reference_open &&
          stage_shown < level.stages.size() && level.stages[stage_shown]) {
        const cw::LevelStage& stage = *level.stages[stage_shown];
        const auto kept_clear = [&](const cw::TriangleTile& tile) {
          const auto [sx, sy] = camera_window_point(
              in.camera, static_cast<float>(tile.pos.x) * cw::k_tile_width + tile.level_offset.x,
              static_cast<float>(tile.pos.y) * cw::k_tile_height + tile.level_offset.y);
          // A tile off the window has nothing to keep clear of.
          if (sx < 0 || sy < 0 || sx > w || sy > h) return;
          EXPECT_TRUE(std::ranges::any_of(field,
                                          [&](const compute::common::PixelRect& r) {
                                            return sx >= r.left && sx <= r.right && sy >= r.top &&
                                                   sy <= r.bottom;
                                          }))
              << "the tile of stage " << stage_shown + 1 << " at " << sx << ", " << sy
              << " is kept clear of";
        };
        kept_clear(stage.tiles->at(stage.bot_initial.pos));
        for (const auto& [pos, tile] : *stage.tiles) {
          if (!std::holds_alternative<cw::tile_kind::Absent>(tile.variant)) kept_clear(tile);
        }
      }
      // Every word whole: none wider than the wrap lost glyphs to the bounds.
      std::string scratch;
      font::TextSection drawn = message_section(item, message_runs(item, look, scratch));
      const auto layout = fonts.overlay.lay_out(drawn);
      const std::size_t shown = visible_glyphs(*layout);
      // A section's name ("Conditions III") is never broken before its numeral.
      for (const std::string& word : line_starts(*layout)) {
        EXPECT_FALSE(word == "II" || word == "III" || word == "IV")
            << "a line starts with the numeral " << word;
      }
      drawn.bounds = {std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::infinity()};
      EXPECT_EQ(shown, visible_glyphs(*fonts.overlay.lay_out(drawn))) << "glyphs cut off";
      // The text stays by its arrow: a place off its side found by sweeping far past what is in
      // its way loses to a nearer free place around. Where the results' graphs fill a 5:4
      // window's world area, nothing beside the stage buttons holds the dark stages' text.
      if (!(scene.summaries && scene.five_four)) {
        const float s = message_text_size(look.frame);
        const float dx = std::max({0.0F, item.arrow_box.left - item.text_box.right,
                                   item.text_box.left - item.arrow_box.right});
        const float dy = std::max({0.0F, item.arrow_box.top - item.text_box.bottom,
                                   item.text_box.top - item.arrow_box.bottom});
        const float reach = (allowed & k_far) != 0 ? 2 * k_text_reach : k_text_reach;
        EXPECT_LE(std::hypot(dx, dy), reach * s)
            << "text " << describe(item.text_box) << " far from its arrow "
            << describe(item.arrow_box);
      }
      // No sentence stands as a column of many short lines, taller than wide, up to the default
      // UI scale in the wide windows; at the largest scale one lesson in the editor still does.
      {
        std::string scratch_lines;
        const auto laid =
            fonts.overlay.lay_out(message_section(item, message_runs(item, look, scratch_lines)));
        const float tall = item.text_box.bottom - item.text_box.top;
        const float wide = item.text_box.right - item.text_box.left;
        EXPECT_FALSE(laid->lines.size() > 5 && tall > wide && window.ui_scale < 1.2F &&
                     window.width * 4 != window.height * 5)
            << laid->lines.size() << " lines in " << describe(item.text_box);
      }
      // Written smaller only where crowded: at most by 30 %, never below its size at the
      // smallest UI scale.
      EXPECT_LE(item.text_share, 1.0F);
      EXPECT_GE(item.text_share, 0.7F - 1e-4F);
      EXPECT_GE(item.text_share * window.ui_scale, std::min(window.ui_scale, 0.8F) - 1e-4F);
      EXPECT_GE(item.text_box.left, 0.0F);
      EXPECT_GE(item.text_box.top, 0.0F);
      EXPECT_LE(item.text_box.right, w);
      EXPECT_LE(item.text_box.bottom, h);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Hints, OverlayOnScreen, testing::ValuesIn(k_scenes),
                         [](const auto& test) { return std::string(test.param.name); });

// After a solution of a level with dark stages, the cog of the stages played in the dark pulses
// on the results for as long as they show: beside the results' texts and graphs, in the world
// area, never on them.
TEST(ResultsCog, KeepsClearOfTheScoresAndTheirGraphs) {
  const Scene scene{"dark_stage_solved_graphs",
                    K::DarkStage,
                    "5f54",
                    Program::kept,
                    Face::results,
                    false,
                    0,
                    true,
                    Play::solved,
                    true};
  GameFonts& fonts = game_fonts();
  bool reset_place_on_graphs = false;
  std::vector<placement_scenes::WindowCase> windows(k_windows.begin(), k_windows.end());
  windows.insert(windows.end(), placement_scenes::k_five_four_windows.begin(),
                 placement_scenes::k_five_four_windows.end());
  for (const placement_scenes::WindowCase& window : windows) {
    SCOPED_TRACE(testing::Message()
                 << window.width << "x" << window.height << " at " << window.ui_scale);
    const compute::State state = scene_state(scene, window.width, window.height, window.ui_scale);
    const auto w = static_cast<float>(window.width);
    const auto h = static_cast<float>(window.height);
    ASSERT_EQ(middle_icon(state), MiddleIcon::cog) << "the robot ended in a dark stage";
    const std::optional<GraphArea> graphs = score_graph_area(state, w, h, fonts.stats);
    ASSERT_TRUE(graphs) << "the results draw their graphs";
    std::vector<compute::common::PixelRect> results = stats_text_boxes(state, w, h, fonts.stats);
    results.insert(results.end(), graphs->graphs.begin(), graphs->graphs.end());
    const compute::common::PixelRect reset_place =
        placement_scenes::window_pixels(state.world->stopped_reset_button.rect, w, h);
    for (const compute::common::PixelRect& r : graphs->graphs) {
      reset_place_on_graphs = reset_place_on_graphs || overlaps(reset_place, r);
    }
    const compute::common::PixelRect cog =
        placement_scenes::window_pixels(cog_rect(state, w, h, fonts.stats), w, h);
    for (const compute::common::PixelRect& r : results) {
      EXPECT_FALSE(overlaps(cog, r)) << "cog " << describe(cog) << " over " << describe(r);
    }
    EXPECT_GE(cog.left, state.code_input->panel_edge * w) << "in the world area";
    EXPECT_LE(cog.right, w);
    EXPECT_GE(cog.top, 0.0F);
    EXPECT_LE(cog.bottom, h);
  }
  EXPECT_TRUE(reset_place_on_graphs) << "the reset button's place lies on the graphs somewhere";
}

// The plan of `scene`'s lesson over its `state` in `window`.
OverlayPlan scene_plan(const Scene& scene, const compute::State& state,
                       const placement_scenes::WindowCase& window) {
  GameFonts& fonts = game_fonts();
  const auto w = static_cast<float>(window.width);
  const auto h = static_cast<float>(window.height);
  return overlay_plan(scene.kind,
                      overlay_anchors(state, scene.kind, w, h, window.ui_scale, fonts.measurers()),
                      message_look(state, w, h, window.ui_scale, fonts.overlay.font_metrics(0)),
                      fonts.overlay, 1.0F, 1.0F);
}

// The stepping lesson's arrow points at the row the run is stopped on, which the editor
// highlights, in every window.
TEST(OverlayOnScreen, TheEvaluationArrowPointsAtTheHighlightedRow) {
  const Scene scene{"step_through_code_paused",
                    K::StepThroughCode,
                    "psw1",
                    Program::kept,
                    Face::live,
                    false,
                    0,
                    false,
                    Play::paused};
  for (const placement_scenes::WindowCase& window : k_windows) {
    SCOPED_TRACE(testing::Message()
                 << window.width << "x" << window.height << " at " << window.ui_scale);
    const compute::State state = scene_state(scene, window.width, window.height, window.ui_scale);
    const auto w = static_cast<float>(window.width);
    const auto h = static_cast<float>(window.height);
    const auto& robot = state.code_input->entries.at(compute::robo_api::CodeableKind::Robot);
    ASSERT_TRUE(robot.phase) << "the run is paused on an evaluation";
    const CodeMetrics m = entry_metrics(robot.text, h, robot.bottom_y);
    const auto lines = compute::codetext::constrain_lines(
        *robot.text.lines, *robot.text.annotations, robot.text.columns);
    const HighlightRects highlight =
        span_highlight_rects(robot.phase->span, w * state.code_input->panel_edge, m, lines);
    ASSERT_GE(highlight.count, 1U) << "the editor highlights the evaluation";
    const compute::common::PixelRect row = highlight.rects[0];
    const OverlayPlan plan = scene_plan(scene, state, window);
    ASSERT_GE(plan.shown().size(), 1U);
    const OverlayItem& arrow = plan.shown()[0];
    const float middle = (arrow.arrow_box.top + arrow.arrow_box.bottom) / 2;
    EXPECT_GE(middle, row.top) << "arrow " << describe(arrow.arrow_box) << " row " << describe(row);
    EXPECT_LE(middle, row.bottom) << "arrow " << describe(arrow.arrow_box) << " row "
                                  << describe(row);
    EXPECT_GE(arrow.arrow_box.left, row.right) << "right of the highlighted code";
  }
}

// At UI scale 1.5 the stepping lesson's texts find no place by their arrows off the robot, the
// start and the exit at their size: the first is written smaller, by its arrow, which leaves the
// second a place beside the step button off them. At UI scale 1 both keep their size.
TEST(OverlayOnScreen, ATextWithNoPlaceOffTheFieldIsWrittenSmaller) {
  const Scene scene{
      "step_through_code", K::StepThroughCode, "psw1", Program::kept, Face::live, false, 0, false,
      Play::paused};
  GameFonts& fonts = game_fonts();
  for (const float ui_scale : {1.0F, 1.5F}) {
    SCOPED_TRACE(testing::Message() << "at " << ui_scale);
    const compute::State state = scene_state(scene, 1920, 1080, ui_scale);
    const OverlayAnchors in =
        overlay_anchors(state, scene.kind, 1920, 1080, ui_scale, fonts.measurers());
    const OverlayPlan plan = overlay_plan(
        scene.kind, in, message_look(state, 1920, 1080, ui_scale, fonts.overlay.font_metrics(0)),
        fonts.overlay, 1.0F, 1.0F);
    ASSERT_EQ(plan.shown().size(), 2U);
    if (ui_scale > 1.0F) {
      EXPECT_LT(plan.shown()[0].text_share, 1.0F) << "written smaller";
    } else {
      EXPECT_EQ(plan.shown()[0].text_share, 1.0F) << "at its own size";
    }
    EXPECT_EQ(plan.shown()[1].text_share, 1.0F) << "at its own size";
    for (const OverlayItem& item : plan.shown()) {
      for (const compute::common::PixelRect& r : field_boxes(state, 1920, 1080)) {
        EXPECT_FALSE(overlaps(item.text_box, r))
            << "text " << describe(item.text_box) << " on " << describe(r);
      }
    }
  }
}

// How far `item`'s text lies from its arrow, pixels.
float text_from_arrow(const OverlayItem& item) {
  const compute::common::PixelRect& t = item.text_box;
  const compute::common::PixelRect& r = item.arrow_box;
  return std::hypot(std::max({0.0F, r.left - t.right, t.left - r.right}),
                    std::max({0.0F, r.top - t.bottom, t.top - r.bottom}));
}

// Over Keep Going!'s results the speed lesson's arrow ends under the speed switch's buttons, and
// its text stands by the arrow, within twice the length of the arrow at its own size: written
// smaller where its own size finds room only past the results and the stage's exit. Once the
// level is played through, the last stage's exit stands under the switch: the text keeps off it,
// smaller, a few arrow lengths down. The 5:4 window, whose world area the stage fills, is among
// the crowded cases.
TEST(OverlayOnScreen, TheSpeedLessonStandsByItsArrowUnderTheSpeedSwitch) {
  for (const Scene& scene :
       {Scene{"change_speed", K::ChangeSpeed, "24ee", Program::kept, Face::results},
        Scene{"change_speed_played", K::ChangeSpeed, "24ee", Program::kept, Face::results, false, 0,
              false, Play::solved}}) {
    for (const placement_scenes::WindowCase& window : k_windows) {
      SCOPED_TRACE(scene.name);
      if (window.width * 4 == window.height * 5) continue;
      SCOPED_TRACE(testing::Message()
                   << window.width << "x" << window.height << " at " << window.ui_scale);
      const compute::State state = scene_state(scene, window.width, window.height, window.ui_scale);
      const auto w = static_cast<float>(window.width);
      const auto h = static_cast<float>(window.height);
      const OverlayPlan plan = scene_plan(scene, state, window);
      ASSERT_EQ(plan.shown().size(), 1U);
      const OverlayItem& item = plan.shown()[0];
      const compute::common::PixelRect slower =
          placement_scenes::window_pixels(state.world->speed_switch.slower.rect, w, h);
      const compute::common::PixelRect faster =
          placement_scenes::window_pixels(state.world->speed_switch.faster.rect, w, h);
      EXPECT_GE(item.x, slower.left);
      EXPECT_LE(item.x, faster.right);
      EXPECT_GE(item.y, faster.bottom) << "under the buttons";
      EXPECT_LE(item.arrow_box.top, faster.bottom + (faster.bottom - faster.top))
          << "arrow " << describe(item.arrow_box) << " under " << describe(faster);
      // The arrow its row draws at the lesson's own size.
      const MessageLook look =
          message_look(state, w, h, window.ui_scale, game_fonts().overlay.font_metrics(0));
      const MessageGeometry own =
          message_geometry(item.primitive, 0, 0,
                           look.pictures[static_cast<std::size_t>(arrow_picture(item.primitive))],
                           look.frame, false, 0.0F);
      const float arrow = std::max(own.icon_width, own.icon_height);
      EXPECT_LE(text_from_arrow(item), (scene.play == Play::solved ? 3.5F : 2.0F) * arrow)
          << "text " << describe(item.text_box) << " arrow " << describe(item.arrow_box);
    }
  }
}

// A lesson coming up is placed as the placer places it, and kept from frame to frame; another
// window places it anew at once, as the placer places it there.
TEST(OverlayOnScreen, AKeptPlanIsThePlanPlacedAnew) {
  const Scene scene{
      "step_through_code", K::StepThroughCode, "psw1", Program::kept, Face::live, false, 0, false,
      Play::paused};
  GameFonts& fonts = game_fonts();
  KeptGuidance kept;
  using Change = KeptGuidance::Change;
  double now = 10.0;
  for (const auto& [width, height, change] :
       {std::tuple{1920U, 1080U, Change::placed}, std::tuple{1920U, 1080U, Change::kept},
        std::tuple{1280U, 720U, Change::placed}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    const compute::State state = scene_state(scene, width, height, 1.5F);
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    const OverlayAnchors in = overlay_anchors(state, scene.kind, w, h, 1.5F, fonts.measurers());
    const MessageLook look = message_look(state, w, h, 1.5F, fonts.overlay.font_metrics(0));
    const OverlayPlan placed = overlay_plan(scene.kind, in, look, fonts.overlay, 1.0F, 1.0F);
    ASSERT_EQ(placed.shown().size(), 2U);
    EXPECT_EQ(kept.update(scene.kind, {}, in, look, fonts.overlay, now), change);
    EXPECT_TRUE(std::ranges::equal(kept.plan().shown(), placed.shown()));
    now += 0.01;
  }
}

// The stage lessons in other languages keep their breaks too: a break the translation writes,
// and where it writes none, the end of a sentence.
TEST(OverlayOnScreen, TranslatedLessonsKeepTheirBreaks) {
  using translation::Language;
  const struct {
    Language language;
    K kind;
    std::vector<std::string> paragraphs;
  } cases[] = {
      {Language::De,
       K::UsePips,
       {"Die Levels haben mehrere Phasen.",
        "Klicken Sie hier, um die einzelnen Phasen anzuzeigen"}},
      {Language::De,
       K::OneCodeManyPips,
       {"Ihr Code wird in jeder Phase neu ausgeführt,",
        "eine einzige Lösung muss also alle schaffen.", "Kehren Sie zur ersten Phase zurück"}},
      {Language::Ru,
       K::UsePips,
       {"Уровни имеют несколько этажей, ", "нажмите здесь, чтобы посмотреть каждый"}},
      {Language::ZhCn,
       K::OneCodeManyPips,
       {"你的代码会在每个阶段重新执行，", "因此一个解法必须通过所有阶段。", "返回第一阶段"}},
  };
  GameFonts& fonts = game_fonts();
  for (const auto& c : cases) {
    for (const placement_scenes::WindowCase& window :
         {placement_scenes::WindowCase{1920, 1080, 1.0F},
          placement_scenes::WindowCase{1280, 720, 1.5F},
          placement_scenes::WindowCase{2560, 1080, 0.8F}}) {
      SCOPED_TRACE(testing::Message() << c.paragraphs.front() << " in " << window.width << "x"
                                      << window.height << " at " << window.ui_scale);
      const Scene scene{"translated", c.kind, "24ee"};
      compute::State state =
          placement_scenes::unplayed_scene(scene, window.width, window.height, window.ui_scale);
      state.menus.language = c.language;
      const compute::State drawn = state.snapshot();
      const auto w = static_cast<float>(window.width);
      const auto h = static_cast<float>(window.height);
      const MessageLook look =
          message_look(drawn, w, h, window.ui_scale, fonts.overlay.font_metrics(0));
      const OverlayPlan plan = overlay_plan(
          c.kind, overlay_anchors(drawn, c.kind, w, h, window.ui_scale, fonts.measurers()), look,
          fonts.overlay, 1.0F, 1.0F);
      ASSERT_EQ(plan.shown().size(), 1U);
      expect_paragraphs(plan.shown()[0], look, fonts.overlay, c.paragraphs);
    }
  }
}

TEST(OverlayOnScreen, ATextTooWideForItsRoomWrapsIntoEvenLines) {
  GameFonts& fonts = game_fonts();
  const Scene scene{"try_running_it", K::TryRunningIt, "c434"};
  const compute::State state = scene_state(scene, 1920, 1080, 0.8F);
  const OverlayAnchors in = overlay_anchors(state, scene.kind, 1920, 1080, 0.8F, fonts.measurers());
  const MessageLook look = message_look(state, 1920, 1080, 0.8F, fonts.overlay.font_metrics(0));
  const OverlayPlan plan = overlay_plan(scene.kind, in, look, fonts.overlay, 1.0F, 1.0F);
  ASSERT_EQ(plan.shown().size(), 1U);
  const OverlayItem& item = plan.shown()[0];
  std::string scratch;
  const auto layout =
      fonts.overlay.lay_out(message_section(item, message_runs(item, look, scratch)));
  ASSERT_GE(layout->lines.size(), 2U);
  float widest = 0;
  float narrowest = 1e9F;
  for (std::size_t i = 0; i + 1 < layout->lines.size(); ++i) {
    const float width = layout->lines[i].box.right - layout->lines[i].box.left;
    widest = std::max(widest, width);
    narrowest = std::min(narrowest, width);
  }
  EXPECT_GT(narrowest, 0.6F * widest) << "every line but the last about as wide as the widest";
}

}  // namespace
}  // namespace tessarine::views::hud
