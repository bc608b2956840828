// The tooltips' rules: which kind applies on each screen and with which modifiers (none for a
// run button a lesson holds back), the wait and fades of the current and the fading tooltips,
// and the placement towards the window's middle or, on a level as the game lays it out, off the
// text the player reads wherever the text leaves room beside the button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../hud/placement_scenes.hpp"
#include "codeinput/code_inputs.hpp"
#include "loop/editor_runs.hpp"
#include "loop/state_update.hpp"
#include "tessarine_compute/codeinput/branch_select.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "tooltip_test_support.hpp"
#include "views/hud/overlay_anchors.hpp"
#include "views/hud/overlay_layout.hpp"
#include "views/hud/stats_texts.hpp"
#include "views/screens/tooltip_rules.hpp"
#include "views/screens/tooltip_view.hpp"
#include "world/level_document.hpp"

namespace tessarine::views::screens {
namespace {

namespace font = compute::font;

using compute::common::PointerRest;

// A button with the pointer at rest on it since `time`. The position (0.25, -0.5) is fixed, so
// RestStartsAtTheLatestPointerEvent can expect the same two numbers back from tooltip_hover.
Button hovered_at(double time) {
  Button b;
  b.hover = PointerRest{time, 0.25F, -0.5F, 0};
  return b;
}

// The kinds that apply, in search order.
std::vector<int> applying(const TooltipSources& s) {
  std::vector<int> kinds;
  // Kinds are asked in ascending order, so the expected lists in the tests must be ascending too:
  // they are compared as whole vectors.
  for (std::uint8_t k = 0; k < k_tooltip_kinds; ++k) {
    if (tooltip_hover(k, s)) kinds.push_back(k);
  }
  return kinds;
}

// Every button hovered, so the screen conditions alone decide.
struct AllHovered {
  // sources() hands out pointers to this one button and a view of `stages`, so the AllHovered
  // object must outlive the sources it returns.
  Button b = hovered_at(1.0);
  std::vector<Button> stages{hovered_at(1.0), hovered_at(1.0), hovered_at(1.0)};
  TooltipSources sources() {
    TooltipSources s;
    s.has_outcome = true;
    // Two normal stages out of three buttons make the third one dark, so the stage kinds on the
    // world screen are 8, 9 and 14.
    s.normal_stages = 2;
    s.reference = s.archive = s.speed_up = s.speed_down = s.menu = s.exit_level = &b;
    s.run = s.step = s.second_step = &b;
    s.branch_main = s.inbox = &b;
    s.stage_buttons = stages;
    return s;
  }
};

// One screen in front and the kinds it lets through, in ascending order, as applying() lists them.
struct ScreenCase {
  const char* name;
  compute::ScreensInFront front;
  std::vector<int> kinds;
};

class TooltipScreens : public testing::TestWithParam<ScreenCase> {};

// Every source is hovered, so the only thing that differs between the cases is `front`. A kind
// missing from a result was held back by the screen, not by a missing hover.
TEST_P(TooltipScreens, LetOnlyTheirKindsShow) {
  AllHovered all;
  TooltipSources s = all.sources();
  s.front = GetParam().front;
  Button del = hovered_at(1.0);
  del.active = true;
  // The two slot buttons sit at different indices while the other slots keep their defaults, so
  // neither kind can be found by looking at the first slot alone.
  s.slot_delete[1] = &del;
  s.slot_confirm[2] = &del;
  EXPECT_EQ(applying(s), GetParam().kinds);
}

// Kinds 4 and 5 are absent even in the world row because no rate switch is set, and 20 and 24
// because Alt is up and nothing runs. Kind 6, the menu's, is the one that passes in each row.
INSTANTIATE_TEST_SUITE_P(
    Table, TooltipScreens,
    testing::Values(ScreenCase{"world", {}, {0, 1, 2, 3, 6, 7, 8, 9, 14, 18, 23, 25, 26, 27, 29}},
                    ScreenCase{"menu_open", {.menu = compute::MenuScreen::LevelMenu}, {6}},
                    ScreenCase{"facility", {.facility = true}, {6, 29}},
                    ScreenCase{"title", {.title = true}, {6, 25, 26}},
                    ScreenCase{"scan_running", {.unread_notices = true}, {6}}),
    [](const auto& test) { return std::string(test.param.name); });

// The run button is not active here, so Alt alone swaps kind 18 for 20. The step button likewise
// swaps 23 for 24, and goes back when Alt is released.
TEST(TooltipKinds, AltTurnsRunAndStepIntoStopAndStepOver) {
  Button run = hovered_at(1.0);
  Button step;
  step.active = true;
  TooltipSources s;
  s.has_outcome = true;
  s.run = &run;
  // The sources keep a pointer, so the hover given to `step` further down is seen without setting
  // this again.
  s.step = &step;
  EXPECT_TRUE(tooltip_hover(18, s));
  EXPECT_FALSE(tooltip_hover(20, s));
  s.alt_held = true;
  EXPECT_FALSE(tooltip_hover(18, s));
  EXPECT_TRUE(tooltip_hover(20, s));
  // The step button itself, hovered with Alt held while a step runs.
  step.hover = PointerRest{1.0, 0.0F, 0.0F, 0};
  EXPECT_FALSE(tooltip_hover(23, s));
  EXPECT_TRUE(tooltip_hover(24, s));
  s.alt_held = false;
  EXPECT_TRUE(tooltip_hover(23, s));
}

// A running run button offers kind 20 without Alt. Kinds 4, 5 and 19 stay away although their
// buttons are hovered and the rate is above zero; setting show_rate_switch is the one change that
// adds them.
TEST(TooltipKinds, TheRateSwitchAndPauseNeedTheSwitchShown) {
  Button hovered = hovered_at(1.0);
  Button running = hovered_at(1.0);
  running.active = true;
  TooltipSources s;
  s.has_outcome = true;
  s.rate_above_zero = true;
  s.rate_up = s.rate_down = &hovered;
  s.run = &running;
  s.step = &hovered;
  EXPECT_EQ(applying(s), (std::vector<int>{20, 23}));
  s.show_rate_switch = true;
  EXPECT_EQ(applying(s), (std::vector<int>{4, 5, 19, 20, 23}));
}

TEST(TooltipKinds, AStepOverOfTheHoveredUnitMakesItsStepButtonStepOver) {
  compute::State state = compute::State::create(1920, 1080, compute::Fullscreen::no);
  state.title->showing = false;
  state.code_input->step_button.hover = PointerRest{1.0, 0.0F, 0.0F, 0};
  // The sources are gathered anew on each call, so every check sees the state as the lines before
  // it left it.
  const auto step_over = [&] { return tooltip_hover(24, tooltip_sources(state)).has_value(); };
  EXPECT_FALSE(step_over());
  using compute::robo_api::CodeableKind;
  state.code_input->step_over_origin.emplace();
  state.code_input->step_over_origin->emplace(CodeableKind::Probe,
                                              compute::codeinput::StepOrigin{});
  EXPECT_FALSE(step_over());  // one unit: the main step button steps the robot
  state.code_input->step_over_origin->emplace(CodeableKind::Robot,
                                              compute::codeinput::StepOrigin{});
  // The origin has to belong to the unit that the hovered button steps. Probe's left the answer at
  // no; Robot's turns it to yes, and kind 23 then gives way to 24, so the button never offers
  // both.
  EXPECT_TRUE(step_over());
  EXPECT_FALSE(tooltip_hover(23, tooltip_sources(state)).has_value());
}

TEST(TooltipKinds, AHiddenStepButtonHasNoTooltip) {
  compute::State state = compute::State::create(1920, 1080, compute::Fullscreen::no);
  state.title->showing = false;
  compute::codeinput::CodeInputs& panel = state.code_inputs();
  panel.rate = 1;
  panel.step_button.hover = PointerRest{1.0, 0.0F, 0.0F, 0};
  const auto run_paused = [&] {
    // The temporary snapshot lives until the end of this full expression, which covers
    // tooltip_hover's reading of the button pointers. Keeping the sources in a variable would need
    // a named snapshot beside it, as in run_tooltips below.
    return tooltip_hover(21, tooltip_sources(state.snapshot())).has_value();
  };
  EXPECT_TRUE(run_paused()) << "Run (paused) on the offered step button";
  // The hover is left in place on purpose: the tooltip has to go because the button is hidden, not
  // because the pointer left.
  panel.step_button.hidden = true;
  EXPECT_FALSE(run_paused()) << "nothing on a step button that is not drawn";
}

// A level in play as the game lays it out for a window of 1920 x 1080 at UI scale 1.15.
compute::State level_in_play(std::string_view id) {
  compute::State state = compute::State::create(1920, 1080, compute::Fullscreen::no);
  auto levels = compute::world::parse_levels(compute::world::embedded_level_document());
  EXPECT_TRUE(levels.has_value());
  // The levels go in before select_level, which looks up `id` among them.
  state.world->set_levels(std::move(*levels), 1920, 1080);
  state.world->select_level(id, 1920, 1080);
  state.ui_scale = 1.15F;
  state.profiles->profiles.push_back(compute::progress::Progress::create());
  state.apply_style();
  state.load_editor_level();
  // With the title in front the run, step and saved-solution kinds would not apply, whatever is
  // hovered.
  state.title->showing = false;
  return state;
}

// The editor panel's part of a turn, with what the turn hands it.
void editor_turn(compute::State& state) {
  // The inputs are worked out from the state before the panel is updated with them. A change that
  // decides whether runs are allowed, such as a new overlay, reaches the run button only through
  // another call of this.
  const compute::loop::EditorTurnInputs inputs = compute::loop::editor_turn_inputs(state);
  (void)state.code_inputs().update(inputs.start_pending, inputs.world_ready, inputs.step_allowed,
                                   inputs.run_allowed);
}

// While the stepping lesson holds runs back, the run button, hovered with or without Alt, names
// no action: neither Run nor Stop with their keys, which it ignores.
TEST(TooltipKinds, ARunButtonTheSteppingLessonHoldsBackOffersNoAction) {
  compute::State state = level_in_play("psw1");
  // Collects which of the run button's kinds 18, 20 and 22 apply. Alt is set on a snapshot, so one
  // call's modifier does not carry over into the next.
  const auto run_tooltips = [&](bool alt) {
    state.code_inputs().run_button.hover = PointerRest{1.0, 0.0F, 0.0F, 0};
    compute::State shown = state.snapshot();
    if (alt) shown.modifiers = compute::common::Modifiers{compute::common::Modifier::Alt};
    std::vector<int> kinds;
    const TooltipSources sources = tooltip_sources(shown);
    for (const int kind : {18, 20, 22}) {
      if (tooltip_hover(static_cast<std::uint8_t>(kind), sources)) kinds.push_back(kind);
    }
    return kinds;
  };
  editor_turn(state);
  // Shows that the hover and the level do give a tooltip before the lesson starts; without this
  // the empty lists below would prove nothing.
  ASSERT_FALSE(run_tooltips(false).empty()) << "a free run button names its action";
  state.overlay = compute::overlay::CurrentOverlay{
      .kind = compute::progress::Overlay::StepThroughCode, .since = 1.0, .level_id = "psw1"};
  // This second turn carries the overlay into the panel; until it has run, the button is still as
  // the first turn left it.
  editor_turn(state);
  ASSERT_TRUE(state.code_inputs().run_button.hidden) << "the lesson holds the button back";
  EXPECT_EQ(run_tooltips(false), std::vector<int>{});
  EXPECT_EQ(run_tooltips(true), std::vector<int>{});
}

// The saved-solution bar's tooltip, with the list open under it, keeps off the function summary
// it would lie over towards the window's middle.
TEST(TooltipLayoutClear, TheBranchTooltipKeepsOffTheSummary) {
  compute::State state = level_in_play("key1");
  editor_turn(state);
  compute::codeinput::BranchSelect& branches = state.code_inputs().branch_select;
  // The list is opened before relayout(), and the snapshot is taken after both, so the bar and the
  // list are measured in their open state.
  branches.open = true;
  branches.relayout();
  const compute::State shown = state.snapshot();
  const compute::common::GlRect& bar = shown.code_input->branch_select.bar.rect;
  // Built by hand at full alpha with the pointer at the bar's middle, so neither the tracker's
  // wait nor its fades play a part.
  const ShownTooltip tooltip{.kind = 27,
                             .x = (bar.left + bar.right) / 2.0F,
                             .y = (bar.top + bar.bottom) / 2.0F,
                             .alpha = 1.0F};
  font::GlyphCalculator glyphs(tooltip_fonts());
  font::GlyphCalculator stats(hud::stats_fonts());
  // The same calculator measures the expected summary lines and, through `measurers`, the ones the
  // layout avoids, so both work from equal boxes.
  font::GlyphCalculator summary(font::markup_text_fonts());
  font::GlyphCalculator page(font::reference_fonts());
  font::GlyphCalculator overlay(hud::overlay_fonts());
  const hud::KeepClearMeasurers measurers{.stats = stats, .summary = summary, .page = page};
  const std::vector<compute::common::PixelRect> summary_lines =
      hud::summary_line_boxes(shown, summary);
  // With no lines over_summary would answer false for any box and the test would pass without
  // checking anything.
  ASSERT_FALSE(summary_lines.empty());
  const auto over_summary = [&](const compute::common::PixelRect& box) {
    return std::ranges::any_of(summary_lines, [&box](const compute::common::PixelRect& r) {
      // The comparisons are strict, so a box that only shares an edge with a line does not count
      // as over it.
      return box.left < r.right && box.right > r.left && box.top < r.bottom && box.bottom > r.top;
    });
  };
  // Towards the window's middle it lies over the summary's end.
  const TooltipLayout layout =
      tooltip_layout(shown, tooltip, 1920, 1080, 1.15F, glyphs, overlay, measurers);
  ASSERT_TRUE(layout.box);
  const float width = layout.box->right - layout.box->left;
  const float height = layout.box->bottom - layout.box->top;
  // The distance is a share of the window's shorter side times the UI scale: 1080 * 1.15 = 1242 px
  // times tooltip_distance.
  const TooltipPlacement middle = tooltip_placement(tooltip.x, tooltip.y, 1920, 1080,
                                                    shown.style.tooltip_distance * 1080 * 1.15F);
  const float pad = layout.padding;
  // The placement gives where the text starts and the box reaches `pad` beyond it. Adding the full
  // width and height rightwards and downwards fits a placement aligned Left and Top, as for a bar
  // in the window's upper left part; other alignments would need the box extended the other way.
  const compute::common::PixelRect toward_middle{middle.position.x - pad, middle.position.y - pad,
                                                 middle.position.x - pad + width,
                                                 middle.position.y - pad + height};
  // The plain placement must cover the summary for this to be a test of avoidance. If a layout
  // change moves the bar or the summary apart, this stops the test instead of letting it pass
  // idly.
  ASSERT_TRUE(over_summary(toward_middle)) << "where it went";
  EXPECT_FALSE(over_summary(*layout.box));
  EXPECT_GE(layout.box->left, 0.0F);
  EXPECT_LE(layout.box->right, 1920.0F);
  EXPECT_LE(layout.box->bottom, 1080.0F);
}

using placement_scenes::Face;
using placement_scenes::Program;
using placement_scenes::Scene;
using K = hud::TutorialOverlay;

// Which button the pointer rests on.
enum class Rest : std::uint8_t { menu, second_stage, run, reference };

// One hint scene, the button hovered in it and the tooltip kind expected. The scene is laid out
// again for each window in k_windows.
struct TooltipScene {
  const char* name;
  Scene scene;
  Rest rest;
  std::uint8_t kind;      // the tooltip that shows
  bool facility = false;  // the facility map covers the level
};

// Where the testers found tooltips on the hints on screen, on the function summaries and the
// reference page, or walked far from their button.
const std::vector<TooltipScene> k_tooltip_scenes{
    {"second_stage_under_the_stages_hint", {"use_pips", K::UsePips, "24ee"}, Rest::second_stage, 9},
    {"run_under_the_alt_hint",
     {"step_through_code_alt", K::StepThroughCodeAlt, "psw1", Program::kept},
     Rest::run,
     18},
    {"menu_over_long_code",
     {"try_running_it", K::TryRunningIt, "c434", Program::kept},
     Rest::menu,
     6},
    {"menu_on_the_facility",
     {"try_running_it", K::TryRunningIt, "c434", Program::kept},
     Rest::menu,
     6,
     true},
    {"reference_over_its_open_page",
     {"close_code_reference", K::CloseCodeReference, "c434", Program::starting, Face::live, true,
      3},
     Rest::reference,
     0},
};

class TooltipOnScreen : public testing::TestWithParam<TooltipScene> {};

// Each tooltip lies beside its button in every window, and off the hints on screen and the text
// the player reads wherever the text leaves room beside the button.
TEST_P(TooltipOnScreen, KeepsClearOfTheHintsAndTheTextBesideItsButton) {
  const TooltipScene& c = GetParam();
  placement_scenes::GameFonts& fonts = placement_scenes::game_fonts();
  font::GlyphCalculator glyphs(tooltip_fonts());
  std::size_t roomy = 0;  // windows with room off the text
  for (const placement_scenes::WindowCase& window : placement_scenes::k_windows) {
    SCOPED_TRACE(testing::Message()
                 << window.width << "x" << window.height << " at " << window.ui_scale);
    const auto w = static_cast<float>(window.width);
    const auto h = static_cast<float>(window.height);
    // A fresh state for each window, so no hover or layout from the previous one is left over.
    compute::State state =
        placement_scenes::unplayed_scene(c.scene, window.width, window.height, window.ui_scale);
    editor_turn(state);
    // Set after the editor's turn, so that turn runs just as it does for the level without the
    // map.
    if (c.facility) state.facility->viewing = true;
    compute::common::Button* button = nullptr;
    switch (c.rest) {
      case Rest::menu:
        button = &state.menu_button;
        break;
      case Rest::second_stage:
        // at() throws if the level has fewer than two stages, which fails the test instead of
        // reading past the buttons.
        button = &state.world->variant_select.buttons.at(1);
        break;
      case Rest::run:
        button = &state.code_inputs().run_button;
        break;
      case Rest::reference:
        button = &state.code_inputs().reference_button;
        break;
    }
    const compute::common::GlRect rect = button->rect;
    button->on_hover((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, 0);
    // The snapshot comes after on_hover, since the tooltip is derived from the hover stored in the
    // button.
    const compute::State shown = state.snapshot();
    const std::optional<ShownTooltip> tooltip = test_support::first_tooltip(shown);
    ASSERT_TRUE(tooltip) << "a tooltip shows";
    EXPECT_EQ(tooltip->kind, c.kind);
    const TooltipLayout layout = tooltip_layout(shown, *tooltip, w, h, window.ui_scale, glyphs,
                                                fonts.overlay, fonts.measurers());
    ASSERT_TRUE(layout.box);
    const compute::common::PixelRect& box = *layout.box;
    EXPECT_GE(box.left, 0.0F);
    EXPECT_GE(box.top, 0.0F);
    EXPECT_LE(box.right, w);
    EXPECT_LE(box.bottom, h);
    // Beside its button: no farther from it than a few of its own heights.
    const compute::common::PixelRect at = placement_scenes::window_pixels(rect, w, h);
    // The larger of the horizontal and vertical gaps, not the diagonal: a box 10 px to the right
    // and 6 px below is 10 px apart. Boxes that overlap or touch give 0.
    const float apart = std::max(
        {0.0F, at.left - box.right, box.left - at.right, at.top - box.bottom, box.top - at.bottom});
    // The limit grows with the tooltip: a box 30 px tall may lie up to 90 px away.
    EXPECT_LE(apart, 3.0F * (box.bottom - box.top)) << "tooltip " << placement_scenes::describe(box)
                                                    << " button " << placement_scenes::describe(at);
    // The facility map covers the level, so the hint and level text are not looked at. `roomy`
    // therefore stays 0 for such a scene, which the check after the loop allows for.
    if (c.facility) continue;
    // The hint on screen, placed as the overlay view places it.
    const hud::OverlayPlan plan = hud::overlay_plan(
        c.scene.kind,
        hud::overlay_anchors(shown, c.scene.kind, w, h, window.ui_scale, fonts.measurers()),
        hud::message_look(shown, w, h, window.ui_scale, fonts.overlay.font_metrics(0)),
        fonts.overlay, 1.0F, 1.0F);
    ASSERT_GE(plan.shown().size(), 1U) << "the hint shows";
    // `seen` gathers what the tooltip must not cover, the hint and the text; `others` gathers the
    // controls it must not seem to label.
    std::vector<placement_scenes::Seen> seen;
    for (const hud::OverlayItem& item : plan.shown()) {
      // Text and arrow go in as separate boxes, so the free space between them still counts as
      // room.
      seen.push_back({item.text_box, "hint text"});
      seen.push_back({item.arrow_box, "hint arrow"});
    }
    std::vector<compute::common::PixelRect> others;
    for (const placement_scenes::Seen& s :
         placement_scenes::what_is_on_screen(shown, w, h, fonts)) {
      if (s.control == hud::Control::none) seen.push_back(s);
      // Dividers cannot be mistaken for the tooltip's owner, and whatever overlaps the hovered
      // button, the button itself included, is no rival to it.
      if (s.control != hud::Control::none && s.control != hud::Control::divider &&
          !placement_scenes::overlaps(s.rect, at)) {
        others.push_back(s.rect);
      }
    }
    // The tooltip reads as its button's label and leaves the button in sight before all: it may
    // lie over the text only where no place beside the button of its size, as far from it as a
    // tooltip keeps at least, does both and leaves the text clear. Looked for over the whole
    // neighbourhood, a pixel or so apart.
    const float least = shown.style.tooltip_distance * std::min(w, h) * window.ui_scale;
    const float bw = box.right - box.left;
    const float bh = box.bottom - box.top;
    // An eighth of the box's height, but at least 1 px: a 40 px box is tried every 5 px. A gap
    // that fits only between two tries goes unnoticed, and the window then counts as having no
    // room.
    const float step = std::max(1.0F, bh / 8.0F);
    bool room = false;
    // The range matches the limit of three box heights. From 4 * bh above the button's top, the
    // box's bottom edge is 3 * bh away from it; the last top edge is 3 * bh below the button. Both
    // loops end at the first place that fits.
    for (float top = at.top - 4.0F * bh; top <= at.bottom + 3.0F * bh && !room; top += step) {
      for (float left = at.left - bw - 3.0F * bh; left <= at.right + 3.0F * bh && !room;
           left += step) {
        const compute::common::PixelRect place{left, top, left + bw, top + bh};
        const float gap = std::max({0.0F, at.left - place.right, place.left - at.right,
                                    at.top - place.bottom, place.top - at.bottom});
        // A place counts only if it meets all the demands at once: inside the window, between
        // `least` and three heights from the button, not over the button, nearest to it among the
        // controls, and clear of everything in `seen`.
        room = place.left >= 0.0F && place.top >= 0.0F && place.right <= w && place.bottom <= h &&
               gap >= least && gap <= 3.0F * bh && !placement_scenes::overlaps(place, at) &&
               reads_as_label_of(place, at, others) &&
               std::ranges::none_of(seen, [&place](const placement_scenes::Seen& s) {
                 return placement_scenes::overlaps(place, s.rect);
               });
      }
    }
    // Without such a place the tooltip may lie over the text, so this window ends with the checks
    // already made.
    if (!room) continue;
    ++roomy;
    for (const placement_scenes::Seen& s : seen) {
      EXPECT_FALSE(placement_scenes::overlaps(box, s.rect))
          << "tooltip " << placement_scenes::describe(box) << " over " << s.what << " "
          << placement_scenes::describe(s.rect);
    }
  }
  // If no window had room, the overlap checks above never ran, and the scene would pass without
  // testing what it is for.
  if (!c.facility) {
    EXPECT_GT(roomy, 0U) << "some window leaves room off the text";
  }
}

// The names become part of the test names, so each must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Scenes, TooltipOnScreen, testing::ValuesIn(k_tooltip_scenes),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(TooltipKinds, StageButtonsSplitIntoNormalAndDark) {
  std::vector<Button> stages(4, hovered_at(1.0));
  TooltipSources s;
  s.stage_buttons = stages;
  s.normal_stages = 3;
  // Normal stages are kind 8 plus the index, dark ones 12 plus the index. With three normal stages
  // out of four, 8 to 10 apply, and the fourth button, index 3, is 12 + 3 = 15. Kind 11 would be
  // that same button as a normal stage, so it does not apply.
  for (int k = 8; k < 13; ++k) EXPECT_EQ(tooltip_hover(k, s).has_value(), k < 11) << k;
  for (int k = 13; k < 18; ++k) EXPECT_EQ(tooltip_hover(k, s).has_value(), k == 15) << k;
  EXPECT_EQ(tooltip_text(15).label, "Dark Stage");
  EXPECT_EQ(tooltip_text(15).shortcut, "ctrl 4");
  EXPECT_EQ(tooltip_text(10).label, "");
  EXPECT_EQ(tooltip_text(10).shortcut, "ctrl 3");
}

// `since` is the latest of the hover, the wheel and the mouse button: 5, then 7, then 8. Only the
// time moves; the position stays that of the hover.
TEST(TooltipKinds, RestStartsAtTheLatestPointerEvent) {
  Button menu = hovered_at(5.0);
  TooltipSources s;
  s.menu = &menu;
  EXPECT_EQ(tooltip_hover(6, s), (TooltipHover{5.0, 0.25F, -0.5F}));
  s.last_wheel_time = 7.0;
  EXPECT_EQ(tooltip_hover(6, s)->since, 7.0);
  s.last_button_time = 8.0;
  EXPECT_EQ(tooltip_hover(6, s)->since, 8.0);
}

// Both curves are quadratic and clamped at their ends. Fading in takes 0.1 s, so at 0.05 s it is
// 0.5^2 = 0.25; fading out takes 0.3 s, so at 0.15 s it is (1 - 0.5)^2 = 0.25.
TEST(TooltipFades, FollowTheCurves) {
  EXPECT_EQ(tooltip_fade_in(10.0, 10.0), 0.0F);
  EXPECT_FLOAT_EQ(tooltip_fade_in(10.05, 10.0), 0.25F);
  EXPECT_EQ(tooltip_fade_in(10.1, 10.0), 1.0F);
  EXPECT_EQ(tooltip_fade_out(10.0, 10.0), 1.0F);
  EXPECT_FLOAT_EQ(tooltip_fade_out(10.15, 10.0), 0.25F);
  EXPECT_EQ(tooltip_fade_out(10.3, 10.0), 0.0F);
}

// One frame of the tracker: which kind is hovered since when.
struct Frame {
  // Frames of one list go through the same tracker, so their times must rise from one to the next.
  double now;
  // No value means that the pointer rests on no button with a tooltip.
  std::optional<std::pair<std::uint8_t, double>> hovered;  // kind, since
  double last_button = -100.0;
  std::vector<std::pair<int, float>> shown;  // kind, alpha
};

void run_frames(const std::vector<Frame>& frames) {
  // One tracker serves the whole list, because each frame's result depends on what the earlier
  // ones left waiting or fading.
  TooltipTracker tracker;
  for (const Frame& f : frames) {
    // Stands in for tooltip_hover: only the frame's own kind answers, with its rest time and a
    // position of no interest here.
    const auto query = [&f](std::uint8_t kind) -> std::optional<TooltipHover> {
      if (f.hovered && f.hovered->first == kind) return TooltipHover{f.hovered->second, 0, 0};
      return std::nullopt;
    };
    std::vector<std::pair<int, float>> shown;
    for (const ShownTooltip& t : tracker.update(f.now, -100.0, f.last_button, query)) {
      shown.emplace_back(t.kind, t.alpha);
    }
    // The sizes must agree before the loop below indexes both lists; a mismatch ends run_frames at
    // this frame.
    ASSERT_EQ(shown.size(), f.shown.size()) << "at " << f.now;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].first, f.shown[i].first) << "at " << f.now;
      EXPECT_NEAR(shown[i].second, f.shown[i].second, 1e-4) << "at " << f.now;
    }
  }
}

// The wait is 0.75 s from the start of the rest, so the fade begins at 10.75. At 10.8 it is half
// way through its 0.1 s, giving 0.25, and by 11.0 it is done.
TEST(TooltipTracker, WaitsBeforeFadingIn) {
  run_frames({{10.0, {{18, 10.0}}, -100.0, {}},
              {10.5, {{18, 10.0}}, -100.0, {}},
              {10.8, {{18, 10.0}}, -100.0, {{18, 0.25F}}},
              {11.0, {{18, 10.0}}, -100.0, {{18, 1.0F}}}});
}

// The pointer leaves after 0.5 s, inside the wait, so the tooltip was never visible and there is
// nothing to fade out.
TEST(TooltipTracker, ShortHoverLeavesNothingVisible) {
  run_frames({{10.0, {{18, 10.0}}, -100.0, {}},
              {10.5, std::nullopt, -100.0, {}},
              {10.6, std::nullopt, -100.0, {}}});
}

// The wait for 23 runs from its own rest at 11.1, not from the end of 18's fade at 11.4: it ends
// at 11.85, and at 11.9 the fade in is half way, at 0.25.
TEST(TooltipTracker, MovingToAnotherButtonFadesOutThenIn) {
  run_frames({{10.0, {{18, 10.0}}, -100.0, {}},
              {11.0, {{18, 10.0}}, -100.0, {{18, 1.0F}}},
              {11.1, {{23, 11.1}}, -100.0, {{18, 1.0F}}},     // 18 starts fading
              {11.25, {{23, 11.1}}, -100.0, {{18, 0.25F}}},   // 23 found, waiting
              {11.4, {{23, 11.1}}, -100.0, {}},               // 18 gone
              {11.9, {{23, 11.1}}, -100.0, {{23, 0.25F}}}});  // 0.75 s later, fading in
}

// The click moves the rest to 11.1, and the shown tooltip vanishes in that frame without the fade
// that a move to another button gives. The new wait ends at 11.85.
TEST(TooltipTracker, AClickRestartsTheWait) {
  run_frames({{10.0, {{6, 10.0}}, -100.0, {}},
              {11.0, {{6, 10.0}}, -100.0, {{6, 1.0F}}},
              {11.1, {{6, 11.1}}, 11.1, {}},
              {11.9, {{6, 11.1}}, 11.1, {{6, 0.25F}}}});
}

// `x` and `y` are the pointer in GL coordinates; `px` and `py` are the expected position in window
// pixels, with y growing downwards.
struct PlaceCase {
  const char* name;
  float x, y;
  float px, py;
  compute::font::HorizontalAlign h;
  compute::font::VerticalAlign v;
};

class TooltipPlacements : public testing::TestWithParam<PlaceCase> {};

TEST_P(TooltipPlacements, ExtendTowardsTheMiddle) {
  const PlaceCase& c = GetParam();
  const TooltipPlacement p = tooltip_placement(c.x, c.y, 1920.0F, 1080.0F, 10.0F);
  EXPECT_FLOAT_EQ(p.position.x, c.px);
  EXPECT_FLOAT_EQ(p.position.y, c.py);
  EXPECT_EQ(p.horizontal, c.h);
  EXPECT_EQ(p.vertical, c.v);
}

using HA = compute::font::HorizontalAlign;
using VA = compute::font::VerticalAlign;
// The pointer is turned into pixels and moved 10 px towards the middle on both axes. For (0.5,
// -0.5) that is (1440, 810) and then (1430, 800). At exactly 0 the right and lower sides win, so
// the window's middle (960, 540) gives (950, 530).
INSTANTIATE_TEST_SUITE_P(
    Table, TooltipPlacements,
    testing::Values(PlaceCase{"top_left", -1.0F, 1.0F, 10.0F, 10.0F, HA::Left, VA::Top},
                    PlaceCase{"bottom_right", 0.5F, -0.5F, 1430.0F, 800.0F, HA::Right, VA::Bottom},
                    PlaceCase{"middle_counts_as_right_and_lower", 0.0F, 0.0F, 950.0F, 530.0F,
                              HA::Right, VA::Bottom}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tessarine::views::screens
