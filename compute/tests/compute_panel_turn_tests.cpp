// The turn's part of the two panels over a real game state: the level's opening notices shown
// and acknowledged one by one through the world's scan, a notice taller than the window scrolled
// by the wheel through the game's pointer handler, the editor's requests that open, close and
// toggle the reference, the reference closing while notices are unread, and the pointer's shape.
// The editor is a stub that raises what the case says.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "input/mouse_input.hpp"
#include "loop/editor_runs.hpp"
#include "loop/panel_turn.hpp"
#include "loop/screen_facts.hpp"
#include "loop/state_update.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "world_step_test_support.hpp"

namespace tessarine::compute::loop {
namespace {

using codeinput::EditorEvent;
using compute::ReferenceTab;
using robo_api::CodeableKind;
namespace unlock = world::unlock;

// An editor without runs that raises, each turn, the next group of events of its script.
class RequestingEditor final : public EditorRuns {
 public:
  // Each call hands over the front group of the script and removes it, so one pushed group is
  // raised in exactly one turn. With an empty script the turn carries no events, which is how the
  // plain turns between requests stay quiet. The events are moved out, so a group cannot be raised
  // twice.
  codeinput::EditorUpdate update(const EditorTurnInputs& /*inputs*/) override {
    codeinput::EditorUpdate turn;
    if (script.empty()) return turn;
    for (EditorEvent& raised : script.front()) turn.events.raise(std::move(raised));
    script.pop_front();
    return turn;
  }
  bool robot_only() const override { return false; }
  bool any_run() const override { return false; }
  bool start_all_runs(codeinput::Pacing /*pacing*/) override { return true; }
  std::expected<void, codeinput::PendingCallsError> call_progress(CodeableKind /*unit*/,
                                                                  std::uint64_t /*n*/) override {
    return {};
  }
  std::expected<void, codeinput::PendingCallsError> call_finished(
      const world::world_event::CallFinished& /*finished*/) override {
    return {};
  }
  std::string pending_calls_text() const override { return "PendingCalls"; }
  void finish_stage() override {}
  void stage_lost() override {}
  void reset_runs() override {}
  world::SharedCodeMap programs() const override {
    return world::make_code_map({{CodeableKind::Robot, {"robo_forward()"}}});
  }
  std::vector<world::UnitRunStats> run_stats() const override { return {}; }

  // One entry per coming turn, front first. A test pushes its group before calling turn(), and
  // several events in one group are raised in the same turn, in their order.
  std::deque<std::vector<EditorEvent>> script;
};

// Turns each text into one entry, all of the same unlock kind, so the notices of a case differ
// only in their text. The vector is shared and const: whoever holds the list sees the same entries
// and cannot change them.
world::UnlockList unlocks_of(std::vector<std::string> texts) {
  std::vector<world::LevelUnlock> entries;
  for (std::string& text : texts) entries.push_back({unlock::FunctionLost{}, std::move(text)});
  return std::make_shared<const std::vector<world::LevelUnlock>>(std::move(entries));
}

class PanelTurnTest : public testing::Test {
 protected:
  // Plays a level whose opening list holds `opening` notices.
  void play(std::vector<std::string> opening) {
    world::Level level = world::test_level("aaaa", {"x\ns"}, {}, {"robo_forward()"});
    // The count is taken before the next line moves `opening` away; the other way round it would
    // be read from a moved-from vector.
    level.total_pre_scans = opening.size();
    level.pre_scan_unlocks = unlocks_of(std::move(opening));
    // Dropping the levels the state came with makes the new one index 0, which the current level
    // is then set to.
    state_.world->levels.clear();
    state_.world->levels.push_back(std::move(level));
    state_.world->current_level = 0;
    state_.world->layout_buttons(state_.width, state_.height);
    state_.profiles->profiles.push_back(progress::Progress::create());
    state_.apply_style();
    // The links keep a plain pointer to the fixture's editor, and turn() passes them on, so a test
    // calls play() before its first turn.
    links_.editor = &editor_;
  }

  // The clock moves before the update, so after the call `now_` still holds the very time that
  // turn worked with. The first turn runs at 100.0 + 0.05 = 100.05, and a stamp taken in it can be
  // compared with `now_` directly.
  void turn(double dt = 0.05) {
    now_.seconds_since_start += dt;
    update_state(state_, dt, links_, now_);
  }

  // Clicks the information panel's button in the middle.
  void acknowledge() {
    // The mean of opposite edges is the middle whichever way an axis runs. The ASSERT below leaves
    // only this helper on failure: the test is marked failed but goes on with its next line.
    const common::GlRect& rect = state_.info_panel->button().rect;
    ASSERT_TRUE(state_.info_panel->click((rect.left + rect.right) / 2.0F,
                                         (rect.top + rect.bottom) / 2.0F, 0));
  }

  // The same 1920 by 1080 is written out again where the pointer test turns pixels into GL
  // coordinates, so the two sizes must change together.
  State state_ = State::create(1920, 1080, Fullscreen::yes);
  RequestingEditor editor_;
  TurnLinks links_;
  world::Now now_{100.0, world::UtcTime{std::chrono::seconds(1'700'000'000)}};
};

TEST_F(PanelTurnTest, TheStateLaysBothPanelsOutWithTheStyle) {
  play({});
  const reference::Reference& panel = *state_.reference;
  EXPECT_FLOAT_EQ(panel.style().body_size, 0.018F);
  EXPECT_FLOAT_EQ(panel.style().button_size, 0.03F);
  EXPECT_EQ(panel.scrollbar_width(), 7U);
  EXPECT_FLOAT_EQ(panel.panel_left_fraction(), state_.code_panel_edge);
  EXPECT_FLOAT_EQ(state_.info_panel->style().max_width_narrow, 0.7F);
  EXPECT_FLOAT_EQ(state_.info_panel->style().cjk_scale, 0.8F);
}

TEST_F(PanelTurnTest, OpeningNoticesShowWithoutAScanAndEachAcknowledgementRevealsTheNext) {
  play({"First notice.", "Second notice."});
  turn();
  // A reference into the state, held across the turns below, so each check reads the current
  // values. It relies on a turn updating the panel in place rather than replacing it.
  const reference::InfoPanel& panel = *state_.info_panel;
  ASSERT_TRUE(panel.reading());
  EXPECT_TRUE(state_.screens_in_front().unread_notices);
  EXPECT_TRUE(panel.skip_scan_phase()) << "the opening list is shown without a scan";
  EXPECT_EQ(panel.scans_read(), 0U);
  EXPECT_EQ(panel.total_scans(), 2U);
  EXPECT_EQ(panel.entries(), state_.level().pre_scan_unlocks);
  // Kept to compare with after the first acknowledgement: moving on within the list must not
  // restart the phase.
  const double shown = panel.scan_start();
  EXPECT_EQ(shown, now_.seconds_since_start);

  turn();
  EXPECT_EQ(state_.level().pre_scans_read, 0U) << "nothing is read until acknowledged";
  acknowledge();
  turn();
  EXPECT_EQ(state_.level().pre_scans_read, 1U);
  EXPECT_EQ(panel.scans_read(), 1U);
  EXPECT_TRUE(panel.reading());
  EXPECT_EQ(panel.scan_start(), shown) << "the next entry of the list keeps its phase";
  // The comparison of doubles is exact, so the panel must keep the turn's clock value untouched.
  // Here the list was shown at about 100.05 and the acknowledgement is handled in the third turn,
  // at about 100.15.
  EXPECT_EQ(panel.dismissed_at(), now_.seconds_since_start);

  acknowledge();
  turn();
  EXPECT_EQ(state_.level().pre_scans_read, 2U);
  EXPECT_FALSE(panel.reading());
  // With everything read, the panel still has a notice object to dereference, only an empty one.
  EXPECT_TRUE(panel.notice()->empty());
  EXPECT_FALSE(state_.screens_in_front().unread_notices);
  turn();
  EXPECT_FALSE(panel.reading()) << "a read list is not shown again";

  const State copy = state_.snapshot();
  EXPECT_EQ(copy.info_panel->scans_read(), 2U);
  EXPECT_EQ(copy.info_panel->dismissed_at(), panel.dismissed_at());
}

// A notice far taller than the window, of `paragraphs` paragraphs.
std::string long_notice(int paragraphs) {
  std::string text;
  for (int i = 0; i < paragraphs; ++i) {
    text +=
        "A paragraph of the notice that runs on, line after line, further than a window "
        "holds.\n\n";
  }
  return text;
}

TEST_F(PanelTurnTest, TheWheelScrollsANoticeTallerThanItsViewAndNoOther) {
  play({long_notice(60), "A short notice."});
  turn();
  const reference::InfoPanel& panel = *state_.info_panel;
  ASSERT_TRUE(panel.reading());
  ASSERT_GT(panel.notice_max_scroll(), 0) << "the notice overflows its view";
  // A copy, not a reference, so the later check compares the button with where it stood before any
  // scrolling.
  const common::GlRect button = panel.button().rect;
  EXPECT_GE(button.bottom, -1.0F) << "the button stands in the window";

  // Wheel steps as the window sends them, through the game's own pointer handler.
  input::MouseState mouse;
  // Negative steps move down the notice and positive ones back up. The instant is read from `now_`
  // at each call, so the wheel shares the clock of the turns.
  const auto wheel = [&](double y) {
    input::handle_mouse_input(mouse, state_, common::MouseWheel{common::WheelUnit::Lines, 0.0, y},
                              {},
                              std::chrono::duration_cast<input::InputInstant>(
                                  std::chrono::duration<double>(now_.seconds_since_start)));
  };
  mouse.pointer = {960.0, 540.0};
  wheel(-1.0);
  // The step's size is measured, not assumed, and the later expectations are built from it. It is
  // smaller than a full step if the notice ends sooner.
  const std::int32_t step = panel.notice_scroll();
  EXPECT_GT(step, 0) << "a step towards the player scrolls the body down";
  wheel(-1.0);
  // The second step may be cut short by the end: with a step of 40 and a maximum of 60 the scroll
  // stops at 60, not 80.
  EXPECT_EQ(panel.notice_scroll(), std::min(2 * step, panel.notice_max_scroll()));
  // The bound of 1000 ends the loop if the scroll gets stuck; the check after it then fails
  // instead of the test hanging.
  for (int i = 0; i < 1000 && panel.notice_scroll() < panel.notice_max_scroll(); ++i) wheel(-1.0);
  EXPECT_EQ(panel.notice_scroll(), panel.notice_max_scroll()) << "to its end and no further";
  wheel(-1.0);
  EXPECT_EQ(panel.notice_scroll(), panel.notice_max_scroll());
  EXPECT_EQ(panel.button().rect, button) << "the button stays where it is";
  turn();
  EXPECT_EQ(state_.snapshot().info_panel->notice_scroll(), panel.notice_max_scroll())
      << "the drawing reads the scroll from the published copy";
  wheel(1.0);
  // This holds even if the first step was cut at the end: `step` then equals the maximum, and one
  // step back gives 0.
  EXPECT_EQ(panel.notice_scroll(), panel.notice_max_scroll() - step);
  for (int i = 0; i < 1000 && panel.notice_scroll() > 0; ++i) wheel(1.0);
  EXPECT_EQ(panel.notice_scroll(), 0);
  // Leaves the long notice scrolled down, so the 0 expected after the acknowledgement shows a real
  // return to the top.
  wheel(-1.0);

  // The next notice begins at its top, and a notice that fits does not move.
  acknowledge();
  turn();
  ASSERT_EQ(panel.scans_read(), 1U);
  EXPECT_EQ(panel.notice_scroll(), 0);
  EXPECT_EQ(panel.notice_max_scroll(), 0);
  wheel(-1.0);
  EXPECT_EQ(panel.notice_scroll(), 0);
}

TEST_F(PanelTurnTest, TheEditorsRequestsOpenCloseAndToggleTheReference) {
  // The table is not const because each case's events are moved into the script; every case
  // therefore runs once.
  struct Case {
    const char* name;
    ReferenceTab before;
    std::vector<EditorEvent> events;
    ReferenceTab after;
  } cases[] = {
      {"reference button opens",
       ReferenceTab::Closed,
       {{EditorEvent::ReferenceClicked{}}},
       ReferenceTab::CodeReference},
      {"reference button closes",
       ReferenceTab::CodeReference,
       {{EditorEvent::ReferenceClicked{}}},
       ReferenceTab::Closed},
      {"reference button over the archive",
       ReferenceTab::MessageArchive,
       {{EditorEvent::ReferenceClicked{}}},
       ReferenceTab::CodeReference},
      {"archive button opens",
       ReferenceTab::Closed,
       {{EditorEvent::ArchiveClicked{}}},
       ReferenceTab::MessageArchive},
      {"archive button closes",
       ReferenceTab::MessageArchive,
       {{EditorEvent::ArchiveClicked{}}},
       ReferenceTab::Closed},
      {"a function name opens the reference",
       ReferenceTab::Closed,
       {{EditorEvent::OpenReference{"robo_forward"}}},
       ReferenceTab::CodeReference},
      {"a start closes it",
       ReferenceTab::MessageArchive,
       {{EditorEvent::Start{}}},
       ReferenceTab::Closed},
      {"a reset of an undecided level leaves it",
       ReferenceTab::CodeReference,
       {{EditorEvent::Reset{}}},
       ReferenceTab::CodeReference},
  };
  play({});
  turn();
  for (Case& c : cases) {
    // The cases share one state, so each starts from the tab the last one left. The fourth wants
    // Closed but finds the code reference open from the third, and needs the toggle; the second
    // already finds its tab open, and a toggle there would close it. The ASSERT confirms the
    // starting tab either way.
    if (state_.reference->tab() != c.before) state_.reference->toggle(c.before);
    ASSERT_EQ(state_.reference->tab(), c.before) << c.name;
    editor_.script.push_back(std::move(c.events));
    turn();
    EXPECT_EQ(state_.reference->tab(), c.after) << c.name;
  }
}

TEST_F(PanelTurnTest, AResetOfADecidedLevelClosesTheReference) {
  play({});
  turn();
  world::Level& level = state_.world->current();
  // The stage is copied, changed and put back as a new object, so anything still sharing the old
  // one keeps it undecided. The outcome is what sets this case apart from the last row of the
  // table above, where the same reset leaves the reference open.
  auto fell = std::make_shared<world::LevelStage>(*level.stages.front());
  fell->outcome = world::StageOutcome::Fell;
  level.stages.front() = std::move(fell);
  state_.reference->toggle(ReferenceTab::CodeReference);
  editor_.script.push_back({EditorEvent{EditorEvent::Reset{}}});
  turn();
  EXPECT_EQ(state_.reference->tab(), ReferenceTab::Closed);
}

TEST_F(PanelTurnTest, UnreadNoticesCloseTheReference) {
  play({"A notice."});
  state_.reference->toggle(ReferenceTab::MessageArchive);
  turn();  // the notice shows after the world's events
  ASSERT_TRUE(state_.info_panel->reading());
  // A second turn is needed because only this one begins with the notice already unread.
  turn();
  EXPECT_EQ(state_.reference->tab(), ReferenceTab::Closed);
  editor_.script.push_back({EditorEvent{EditorEvent::ArchiveClicked{}}});
  turn();
  EXPECT_EQ(state_.reference->tab(), ReferenceTab::Closed) << "it stays closed while unread";
}

TEST_F(PanelTurnTest, ThePointerShowsTheEditorsCursorOnlyInPlay) {
  play({});
  turn();
  // A pixel over the robot's text, found through the editor's own rule.
  std::optional<world::Vec2> over_text;
  // Tries every eighth pixel of the window's left half and stops both loops at the first hit. GL
  // coordinates run from -1 to 1 with y upwards: pixel (0, 0) becomes (-1, 1) and x = 960 would be
  // 0.
  for (float y = 0.0F; y < 1080.0F && !over_text; y += 8.0F) {
    for (float x = 0.0F; x < 960.0F && !over_text; x += 8.0F) {
      const float gl_x = 2.0F * x / 1920.0F - 1.0F;
      const float gl_y = 1.0F - 2.0F * y / 1080.0F;
      if (state_.code_inputs().cursor_icon(gl_x, gl_y, 1920, 1080)) over_text = world::Vec2{x, y};
    }
  }
  ASSERT_TRUE(over_text.has_value());

  links_.pointer = over_text;
  turn();
  EXPECT_EQ(state_.cursor_icon, static_cast<std::uint8_t>(codeinput::CursorIcon::Text));
  // At x = 1800 the GL coordinate is 0.875, far right of the half searched above.
  links_.pointer = world::Vec2{1800.0F, 500.0F};
  turn();
  EXPECT_EQ(state_.cursor_icon, 0) << "over the world";
  links_.pointer = std::nullopt;
  turn();
  EXPECT_EQ(state_.cursor_icon, 0) << "no pointer";

  // The pointer stays over the text from here to the end, so a 0 below can only come from the menu
  // or the notice, not from the position.
  links_.pointer = over_text;
  state_.set_screen(MenuScreen::LevelMenu);
  turn();
  EXPECT_EQ(state_.cursor_icon, 0) << "a menu is open";
  state_.set_screen(MenuScreen::World);
  turn();
  // Back in the world without moving the pointer, the text cursor returns, so the menu only
  // suppressed it.
  EXPECT_EQ(state_.cursor_icon, 1);
  // The level was played without opening notices, so one is put straight into the panel.
  state_.info_panel->set_scan_progress(unlocks_of({"A notice."}), 0, true, 1, 1920, 1080, 1.0F,
                                       translation::Language::En, now_.seconds_since_start);
  turn();
  EXPECT_EQ(state_.cursor_icon, 0) << "notices are unread";
}

}  // namespace
}  // namespace tessarine::compute::loop
