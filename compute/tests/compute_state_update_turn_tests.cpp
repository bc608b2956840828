// The turn around the world step: each kind of world event and each way a completion ends, with
// the changes and the cues they cause; the menu button's click, which is all its turn does; the
// menus' UI scale and cue volume as the state keeps them; the screen gates. The editor is a stub
// whose runs score what the case says, the screens in front of the world a recorder; the
// information panel's unlock list is read from the state.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "input_test_support.hpp"
#include "loop/editor_runs.hpp"
#include "loop/screen_facts.hpp"
#include "loop/state_update.hpp"
#include "loop/world_events.hpp"
#include "platform/channel.hpp"
#include "progress/save_json.hpp"
#include "tessarine_compute/menu/menu.hpp"
#include "tessarine_compute/menu/menu_entries.hpp"
#include "tessarine_compute/online/score_upload.hpp"
#include "tessarine_compute/online/solve_upload.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/sound/sound.hpp"
#include "tessarine_compute/ui_scale.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "world_step_test_support.hpp"

namespace tessarine::compute::loop {
namespace {

using robo_api::CodeableKind;
using sound::Cue;
using world::test_level;
namespace event = world::world_event;

// An editor with no calls of its own whose robot program and run size the case sets.
class StubEditor final : public EditorRuns {
 public:
  // The empty update means a turn run through update_state gets nothing to act on from the editor,
  // so what changes in a case comes from the state and the links.
  codeinput::EditorUpdate update(const EditorTurnInputs& /*inputs*/) override { return {}; }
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
  // The three counters keep the ways a stage can end apart: a solved stage is banked, a fallen or
  // stopped one is lost, and a reset is neither.
  void finish_stage() override { ++banked; }
  void stage_lost() override { ++lost; }
  void reset_runs() override { ++resets; }
  // The map is built from program at the time of the call, so a case may set program after the
  // links are made and the next reader sees the new one. It holds the robot's code and no other
  // unit's.
  world::SharedCodeMap programs() const override {
    return world::make_code_map({{CodeableKind::Robot, program}});
  }
  // One unit's stats, with the same number for distinct and total nodes, so changing nodes alone
  // makes a run better or worse on both counts at once. The program comes from programs(), which
  // keeps the two answers in agreement.
  std::vector<world::UnitRunStats> run_stats() const override {
    world::UnitRunStats stats;
    stats.distinct_node_count = nodes;
    stats.total_node_count = nodes;
    stats.program = programs()->at(CodeableKind::Robot);
    return {stats};
  }

  std::vector<std::string> program{"robo_forward()"};
  // A smaller number is a better run: going from 5 to 1 counts as improved, from 1 to 4 as worse.
  std::uint64_t nodes = 1;
  int banked = 0;
  int lost = 0;
  int resets = 0;
};

// The screens in front of the world, as calls.
class ScreenRecorder final : public ScreenOps {
 public:
  // The answer is what decides the cue: with new_nodes set, leaving the level sounds
  // Cue::Facility, and without it the facility opens silently.
  bool open_facility(State& /*state*/) override {
    ++facility_opened;
    return new_nodes;
  }
  void sync_level_views(State& /*state*/) override { ++views_synced; }
  // Answers that the cutaway started and leaves a mark, so a case can tell whether the handler
  // asked for it.
  bool start_vault_cutaway(State& /*state*/, double /*now*/) override {
    vault_showing = true;
    return true;
  }

  bool new_nodes = false;
  int facility_opened = 0;
  int views_synced = 0;
  bool vault_showing = false;
};

// The unlock list the information panel took since it held `before`, as (opening, total
// offered); empty when it took none.
std::vector<std::pair<bool, std::size_t>> taken_scans(const State& state,
                                                      const world::UnlockList& before) {
  const reference::InfoPanel& panel = *state.info_panel;
  if (panel.entries() == before) return {};
  return {{panel.skip_scan_phase(), panel.total_scans()}};
}

// The fixture holds both ends of the upload channels and stands in for the threads behind them, so
// a test reads from a receiver what the turn has sent.
class TurnTest : public testing::Test {
 protected:
  // Puts one level in the world, adds a profile and points the links at the fixture's own helpers.
  // A test that replaces state_ must call this afterwards, because the level and the profile live
  // in the state. A test with its own recorder or editor must set that link after this call, which
  // would otherwise overwrite it.
  void play(world::Level level) {
    state_.world->levels.clear();
    state_.world->levels.push_back(std::move(level));
    state_.world->current_level = 0;
    state_.world->layout_buttons(state_.width, state_.height);
    // The handling works on the current profile, and current_profile() needs one to return. Each
    // call adds another, which is why the looping tests start from a new state.
    state_.profiles->profiles.push_back(progress::Progress::create());
    links_.editor = &editor_;
    links_.score_uploader = &uploader_;
    links_.solve_uploader = &solves_.first;
    links_.screens = &screens_;
    // The cues are collected in the order heard and stay until a test clears them, so a loop over
    // cases has to empty cues_ itself.
    links_.cue_heard = [this](Cue cue) { cues_.push_back(cue); };
  }

  void handle(const world::WorldEvent& reported) {
    handle_world_event(state_, reported, links_, now_);
  }

  // Counting empties the channel. The channel outlives the state of a single case, so this is also
  // what keeps one case's solves out of the next case's count; a second call straight after gives
  // 0.
  std::size_t queued_solves() {
    std::size_t n = 0;
    while (solves_.second.try_recv()) ++n;
    return n;
  }

  State state_ = State::create(1200, 800, Fullscreen::yes);
  std::pair<platform::Sender<compute::online::ScoreUpload>,
            platform::Receiver<compute::online::ScoreUpload>>
      scores_ = platform::make_channel<compute::online::ScoreUpload>();
  std::pair<platform::Sender<compute::online::ScoreUploadResult>,
            platform::Receiver<compute::online::ScoreUploadResult>>
      results_ = platform::make_channel<compute::online::ScoreUploadResult>();
  std::pair<platform::Sender<compute::online::SolveUpload>,
            platform::Receiver<compute::online::SolveUpload>>
      solves_ = platform::make_channel<compute::online::SolveUpload>();
  // Members are initialised in the order of their declaration, so this must stay below the two
  // channels it is built from. The results receiver is moved in, while the fixture keeps the
  // receiver of scores_ to see what was queued.
  compute::online::ScoreUploader uploader_{scores_.first, std::move(results_.second)};
  StubEditor editor_;
  ScreenRecorder screens_;
  TurnLinks links_;
  std::vector<Cue> cues_;
  // A fixed clock, so no test depends on real time. The start value of 100 seconds lies after the
  // splash end of 50 that the menu button test sets.
  world::Now now_{100.0, world::UtcTime{std::chrono::seconds(1'700'000'000)}};
};

// One completion: the level before it and what it must cause.
struct CompletionCase {
  const char* name;
  const char* level_id = "aaaa";
  std::optional<std::uint64_t> earlier_nodes{};  // a completion before, with this run size
  std::uint64_t nodes = 3;                       // the run size of this completion
  bool first_time = false;
  std::uint32_t music_volume = 400;   // thousandths
  std::optional<bool> requirement{};  // the level's syntax requirement before
  std::vector<std::string> program{"robo_forward()"};
  // With this set, the same vault level plays the ordinary completion piece and starts no cutaway.
  bool vault_seen = false;
  // Expected:
  std::vector<Cue> cues{};
  std::size_t solves = 0;
  // Tells whether a requirement is still there, not what its value is: a requirement holding false
  // still counts as standing.
  bool requirement_after = false;
  bool vault_showing = false;
};

TEST_F(TurnTest, EachCompletionRecordsUploadsAndSoundsAsItsPathSays) {
  // The loop is what separates "hint met" from "hint not met" on level 24ee. With it the
  // requirement is removed and a solve is uploaded even though the level was completed before;
  // without it a first completion gets the chime and the requirement stays.
  const std::vector<std::string> looped{"loop", "    robo_forward()"};
  // Read in pairs, the cases show what each condition changes. A better score than before gives
  // the chime, an equal or worse one the completion piece. With the music at 0 a first completion
  // falls back to the chime. The last case has a loop too, but its requirement is true where 24ee
  // has false, so it stays in place and no solve is sent.
  const std::vector<CompletionCase> cases = {
      {.name = "first", .first_time = true, .cues = {Cue::CompletionPiece}, .solves = 1},
      {.name = "improved", .earlier_nodes = 5, .nodes = 1, .cues = {Cue::Chime}},
      {.name = "not improved", .earlier_nodes = 1, .nodes = 1, .cues = {Cue::CompletionPiece}},
      {.name = "worse", .earlier_nodes = 1, .nodes = 4, .cues = {Cue::CompletionPiece}},
      {.name = "music silent",
       .first_time = true,
       .music_volume = 0,
       .cues = {Cue::Chime},
       .solves = 1},
      {.name = "vault first",
       .level_id = "8234",
       .first_time = true,
       .cues = {Cue::VaultPiece},
       .solves = 1,
       .vault_showing = true},
      {.name = "vault again",
       .level_id = "8234",
       .earlier_nodes = 3,
       .vault_seen = true,
       .cues = {Cue::CompletionPiece}},
      {.name = "hint met",
       .level_id = "24ee",
       .earlier_nodes = 3,
       .requirement = false,
       .program = looped,
       .cues = {Cue::CompletionPiece},
       .solves = 1},
      {.name = "hint not met",
       .level_id = "24ee",
       .first_time = true,
       .requirement = false,
       .cues = {Cue::Chime},
       .solves = 1,
       .requirement_after = true},
      {.name = "hint level, other flag",
       .level_id = "8017",
       .earlier_nodes = 3,
       .requirement = true,
       .program = looped,
       .cues = {Cue::Chime},
       .requirement_after = true},
  };
  for (const CompletionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new state for each case, so that best scores, profiles and the list in the information
    // panel do not carry over.
    state_ = State::create(1200, 800, Fullscreen::yes);
    cues_.clear();
    // The requirement has to be set before play, which moves the level into the world.
    world::Level level = test_level(c.level_id, {"x\ns"}, {}, {"robo_forward()"});
    level.requirement = c.requirement;
    play(std::move(level));
    // A recorder of its own for each case, because the count of view syncs is compared with
    // exactly 1 below.
    ScreenRecorder screens;
    links_.screens = &screens;
    state_.menus.settings.volumes.music = c.music_volume;
    state_.current_profile().seen_vault_cutaway = c.vault_seen;
    editor_.program = c.program;
    // The earlier completion is recorded in the world directly, not through the event handler, so
    // it leaves a best score to compare with but no cue and no solve upload of its own. The node
    // count is then set to that of the run under test.
    if (c.earlier_nodes) {
      editor_.nodes = *c.earlier_nodes;
      (void)state_.world->record_completion(editor_.run_stats(), 1.0);
    }
    editor_.nodes = c.nodes;
    // The score channel lives as long as the fixture, so uploads left by the case before are
    // thrown away here.
    while (scores_.second.try_recv()) {
    }
    const world::UnlockList before = state_.info_panel->entries();

    handle(event::LevelSolved{c.first_time});

    EXPECT_EQ(cues_, c.cues);
    EXPECT_EQ(queued_solves(), c.solves);
    EXPECT_EQ(state_.level().requirement.has_value(), c.requirement_after);
    EXPECT_EQ(screens.vault_showing, c.vault_showing);
    // Holds for every case, the worse run included: it leaves the earlier best scores in place.
    ASSERT_TRUE(state_.level().best_scores.has_value());
    // The level has no unlocks, so the total is 0, yet the panel must still have taken the list,
    // with its opening phase off.
    EXPECT_EQ(taken_scans(state_, before), (std::vector<std::pair<bool, std::size_t>>{{false, 0}}))
        << "the completion list's progress is shown";
    EXPECT_EQ(screens.views_synced, 1);
  }
}

TEST_F(TurnTest, AFirstCompletionUploadsAllThreeBestScoresInOneMessage) {
  play(test_level("aaaa", {"x\ns"}, {}, {"robo_forward()"}));
  handle(event::LevelSolved{true});
  const auto upload = scores_.second.try_recv();
  ASSERT_TRUE(upload);
  // With no earlier score, the one run is the best in all three kinds, and they travel together in
  // a single body instead of three messages.
  EXPECT_EQ(upload->body.best_types, (std::vector<std::string>{"tu", "solution", "run"}));
  // The first message was taken out above, so an empty channel here proves there was just the one.
  EXPECT_FALSE(scores_.second.try_recv());
}

// Moving the receiver into a block's local variable destroys it at the end of the block, which
// leaves the uploader with nobody at the other end of its channel.
TEST_F(TurnTest, AGoneScoreUploadThreadIsLoggedAndPlayGoesOn) {
  play(test_level("aaaa", {"x\ns"}, {}, {"robo_forward()"}));
  { auto gone = std::move(scores_.second); }
  handle(event::LevelSolved{true});
  EXPECT_EQ(cues_, std::vector<Cue>{Cue::CompletionPiece});
  // The failed send must not mark the score as uploaded. The score itself is still recorded.
  EXPECT_EQ(state_.level().best_scores->tu.uploaded, world::UploadState::NotUploaded);
  // The next completion plays on the same way.
  handle(event::LevelSolved{false});
  // The cues were not cleared in between, so 2 is one for each completion.
  EXPECT_EQ(cues_.size(), 2U);
}

// One world event other than a completion and what it must cause.
struct EventCase {
  const char* name;
  world::WorldEvent reported;
  // What the recorder answers when the facility is opened; it matters to the exit cases.
  bool new_nodes;
  // Expected:
  std::vector<Cue> cues;
  bool start_pending;
  int banked;
  int lost;
  int resets;
  int facility_opened;
  std::vector<std::pair<bool, std::size_t>> scans;
  int views_synced;
};

TEST_F(TurnTest, EachWorldEventReachesItsHandling) {
  // Three entries, while the scan events below carry 1 and 2 as their numbers. The expected total
  // of 3 thus shows that the size of the list is used when the level has no requirement.
  auto list = std::make_shared<const std::vector<world::LevelUnlock>>(3);
  const auto stage_ended = [](world::StageOutcome outcome) {
    return world::WorldEvent{event::StageOutcome{outcome}};
  };
  // Each row changes one kind of event. The outcome events move just the editor's counters; a
  // solved stage asks for the next start through start_pending, with a chime unless its flag is
  // set. Showing the unlocks and both scans refresh the level views, and the flag of a scan
  // becomes the opening phase of the panel.
  const std::vector<EventCase> cases = {
      {"stage solved",
       stage_ended(world::StageOutcome::Success),
       false,
       {},
       false,
       1,
       0,
       0,
       0,
       {},
       0},
      {"stage fell", stage_ended(world::StageOutcome::Fell), false, {}, false, 0, 1, 0, 0, {}, 0},
      {"stage stopped",
       stage_ended(world::StageOutcome::Stopped),
       false,
       {},
       false,
       0,
       1,
       0,
       0,
       {},
       0},
      {"next stage", event::StageSolved{false}, false, {Cue::Chime}, true, 0, 0, 0, 0, {}, 0},
      {"next dark stage", event::StageSolved{true}, false, {}, true, 0, 0, 0, 0, {}, 0},
      {"unlocks", event::ShowUnlocks{}, false, {}, false, 0, 0, 0, 0, {{false, 0}}, 1},
      {"focus", event::FocusStage{0}, false, {}, false, 0, 0, 0, 0, {}, 0},
      {"reset", event::ResetPressed{}, false, {}, false, 0, 0, 1, 0, {}, 0},
      {"exit, nothing new", event::ExitPressed{}, false, {}, false, 0, 0, 0, 1, {}, 0},
      {"exit, new places", event::ExitPressed{}, true, {Cue::Facility}, false, 0, 0, 0, 1, {}, 0},
      {"opening scan",
       event::ScanRevealed{true, list, 1, 2},
       false,
       {},
       false,
       0,
       0,
       0,
       0,
       {{true, 3}},
       1},
      {"completion scan",
       event::ScanRevealed{false, list, 1, 2},
       false,
       {},
       false,
       0,
       0,
       0,
       0,
       {{false, 3}},
       1},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    state_ = State::create(1200, 800, Fullscreen::yes);
    cues_.clear();
    play(test_level("aaaa", {"x\ns"}, {}, {"robo_forward()"}));
    ScreenRecorder screens;
    screens.new_nodes = c.new_nodes;
    // The counters are compared with exact numbers, so the editor is new for each case, as the
    // recorder is.
    StubEditor editor;
    // These links go in after play, which has just pointed them at the fixture's helpers.
    links_.screens = &screens;
    links_.editor = &editor;
    const world::UnlockList before = state_.info_panel->entries();
    handle(c.reported);
    EXPECT_EQ(cues_, c.cues);
    EXPECT_EQ(state_.start_pending, c.start_pending);
    EXPECT_EQ(editor.banked, c.banked);
    EXPECT_EQ(editor.lost, c.lost);
    EXPECT_EQ(editor.resets, c.resets);
    EXPECT_EQ(screens.facility_opened, c.facility_opened);
    EXPECT_EQ(taken_scans(state_, before), c.scans);
    EXPECT_EQ(screens.views_synced, c.views_synced);
  }
}

// The same event as the completion scan above, but here the offered total is 2, the last number of
// the event, and not 3, the size of the list. The requirement is set to false and still counts:
// what matters is that it has a value.
TEST_F(TurnTest, AScanOfALevelWithItsRequirementStandingOffersTheStoredTotal) {
  world::Level level = test_level("aaaa", {"x\ns"}, {}, {"robo_forward()"});
  level.requirement = false;
  play(std::move(level));
  auto list = std::make_shared<const std::vector<world::LevelUnlock>>(3);
  const world::UnlockList before = state_.info_panel->entries();
  handle(event::ScanRevealed{false, list, 1, 2});
  EXPECT_EQ(taken_scans(state_, before), (std::vector<std::pair<bool, std::size_t>>{{false, 2}}));
}

TEST_F(TurnTest, AMenuButtonClickSwitchesScreensAndIsAllItsTurnDoes) {
  play(test_level("aaaa", {"x\ns"}, {}, {"robo_forward()"}));
  // This time has already passed at now_, so any turn that runs whole clears it. That makes it the
  // sign of whether the turn went on after the click.
  state_.splash_until = 50.0;
  state_.menu_button.mark_clicked(0);
  // The click is used up in this turn: the screen changes and the turn ends before the splash is
  // looked at. If the click stayed pending, the next turn would close the menu again.
  update_state(state_, 0.05, links_, now_);
  EXPECT_EQ(state_.menus.screen, MenuScreen::LevelMenu);
  EXPECT_TRUE(state_.splash_until.has_value()) << "nothing else ran in that turn";
  update_state(state_, 0.05, links_, now_);
  EXPECT_FALSE(state_.splash_until.has_value()) << "the next turn runs whole";
  // With a menu open the same button leads back to the world.
  state_.menu_button.mark_clicked(0);
  update_state(state_, 0.05, links_, now_);
  EXPECT_EQ(state_.menus.screen, MenuScreen::World);
}

// Runs an ordinary turn with no event handed in, so the panel fills from the level's own read
// counts. A list is unread while its count is below its size.
TEST_F(TurnTest, UnreadUnlockEntriesAreShownOpeningListFirst) {
  struct Case {
    const char* name;
    std::size_t opening_read;
    std::size_t completion_read;
    bool succeeded;
    std::vector<std::pair<bool, std::size_t>> shown;
  };
  // The opening list has 2 entries and the completion list 3. In the first case both are unread
  // and the opening one wins. In the second, 1 of 3 is read and the panel still gets the whole
  // list, so the total is 3. An unsolved level shows nothing of its completion list, though none
  // of it is read.
  const std::vector<Case> cases = {
      {"opening list unread", 0, 0, true, {{true, 2}}},
      {"completion list unread", 2, 1, true, {{false, 3}}},
      {"completion list of an unsolved level", 2, 0, false, {}},
      {"all read", 2, 3, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_ = State::create(1200, 800, Fullscreen::yes);
    world::Level level = test_level("aaaa", {"x\ns"}, {}, {"robo_forward()"});
    level.pre_scan_unlocks = std::make_shared<const std::vector<world::LevelUnlock>>(2);
    level.pre_scans_read = c.opening_read;
    level.unlocks = std::make_shared<const std::vector<world::LevelUnlock>>(3);
    level.scans_read = c.completion_read;
    level.succeeded = c.succeeded;
    play(std::move(level));
    ScreenRecorder screens;
    links_.screens = &screens;
    const world::UnlockList before = state_.info_panel->entries();
    update_state(state_, 0.0, links_, now_);
    EXPECT_EQ(taken_scans(state_, before), c.shown);
  }
}

TEST(MenuButton, TheTargetFollowsWhatIsInFront) {
  struct Case {
    const char* name;
    MenuScreen from;
    ScreensInFront facts;
    MenuScreen to;
  };
  ScreensInFront credits;
  credits.credits = true;
  ScreensInFront title;
  title.title = true;
  // Copied from the title and then given credits, to show which wins when both are in front: the
  // credits keep the button on the world.
  ScreensInFront title_credits = title;
  title_credits.credits = true;
  ScreensInFront facility;
  facility.facility = true;
  // The facility alone leads to its menu; with a transition under way the button stays on the
  // world.
  ScreensInFront cutaway = facility;
  cutaway.facility_transition = FacilityTransition{10.0, 4.0};
  ScreensInFront vault;
  vault.ending = true;
  ScreensInFront scans;
  scans.unread_notices = true;
  // With the world screen showing, the target depends on what stands in front of it. With a menu
  // already open the target is the world, credits or not.
  const std::vector<Case> cases = {
      {"level", MenuScreen::World, {}, MenuScreen::LevelMenu},
      {"credits keep the world", MenuScreen::World, credits, MenuScreen::World},
      {"title", MenuScreen::World, title, MenuScreen::TitleMenu},
      {"title during credits", MenuScreen::World, title_credits, MenuScreen::World},
      {"facility", MenuScreen::World, facility, MenuScreen::FacilityMenu},
      {"facility cutaway", MenuScreen::World, cutaway, MenuScreen::World},
      {"vault", MenuScreen::World, vault, MenuScreen::UnlockMenu},
      {"unread scans", MenuScreen::World, scans, MenuScreen::UnlockMenu},
      {"a menu closes", MenuScreen::AudioMenu, {}, MenuScreen::World},
      {"a menu closes during credits", MenuScreen::GameMenu, credits, MenuScreen::World},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because the open menu is a field of the facts themselves and differs from case to
    // case.
    ScreensInFront facts = c.facts;
    facts.menu = c.from;
    EXPECT_EQ(facts.menu_target(), c.to);
  }
}

TEST(ActivePlay, OnlyTheWorldScreenWithNothingInFrontPlays) {
  ScreensInFront none;
  EXPECT_TRUE(none.in_active_play());
  EXPECT_FALSE(ScreensInFront{.menu = MenuScreen::LevelMenu}.in_active_play());
  // One fact is set in each element, so a failure names by its index the fact that was overlooked.
  ScreensInFront each[5];
  each[0].title = true;
  each[1].facility = true;
  each[2].credits = true;
  each[3].ending = true;
  each[4].unread_notices = true;
  // The loop stops before the fifth element on purpose: unread notices are checked apart, with the
  // opposite answer.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(each[i].in_active_play()) << i;
  EXPECT_TRUE(each[4].in_active_play()) << "notices do not stop play";
}

TEST(MenuSettings, TheUiScaleIsKeptWithinItsRange) {
  // The range runs from 0.8 to 1.5, ends included. A value that is not a number fails every
  // comparison and would slip through a plain clamp, so it has its own case and ends at the lower
  // bound. Exact equality is fine here, because the kept values are the same float constants.
  const std::vector<std::pair<double, float>> cases = {
      {0.5, 0.8F},
      {2.0, 1.5F},
      {std::numeric_limits<double>::quiet_NaN(), 0.8F},
      {1.2, 1.2F},
      {-std::numeric_limits<double>::infinity(), 0.8F},
  };
  for (const auto& [chosen, kept] : cases) {
    EXPECT_EQ(sanitised_ui_scale(chosen), kept) << chosen;
  }
}

TEST_F(TurnTest, AChosenUiScaleLaysTheMenuButtonOutAnew) {
  play(test_level("aaaa", {"x\ns"}, {}, {"robo_forward()"}));
  state_.apply_style();
  const float before = state_.menu_button.rect.right - state_.menu_button.rect.left;
  set_ui_scale(state_, 1.5);
  EXPECT_EQ(state_.ui_scale, 1.5F);
  EXPECT_GT(state_.menu_button.rect.right - state_.menu_button.rect.left, before);
  // The volume is limited as well: 1.7 is kept as 1.0.
  set_sound_volume(state_, 1.7F);
  EXPECT_EQ(state_.sound->effects_volume, 1.0F);
}

TEST_F(TurnTest, AUiScaleDraggedOnTheSliderIsSavedAndComesBackAfterARestart) {
  struct Case {
    float along;  // the pointer's place along the slider's track, 0 at its left end
    std::uint32_t saved;
  };
  // The track spans 800 to 1500 thousandths, so 0.75 along is 800 + 0.75 * 700 = 1325. At 0.3 the
  // plain sum is 1010, but 1000 is saved: the scale is snapped, not taken raw.
  const Case cases[] = {{0.75F, 1325}, {0.3F, 1000}, {1.0F, 1500}, {0.0F, 800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    state_ = State::create(1200, 800, Fullscreen::yes);
    play(test_level("aaaa", {"x\ns"}, {}, {"robo_forward()"}));
    state_.apply_style();
    state_.set_screen(MenuScreen::VideoMenu);
    common::MenuPage& video = state_.menus.page(MenuScreen::VideoMenu);
    const common::GlRect track = video.slider(4).rect;
    const float x = track.left + c.along * (track.right - track.left);
    // Grabs the track at the wanted place itself, at half its height, so no pointer movement is
    // needed; the next turn takes the value over.
    ASSERT_TRUE(video.grab_slider(x, (track.top + track.bottom) / 2.0F, 0));
    update_state(state_, 0.0, links_, now_);
    video.release_slider();
    update_state(state_, 0.0, links_, world::Now{now_.seconds_since_start + 1.0, now_.utc});

    EXPECT_EQ(state_.menus.settings.ui_scale, c.saved);
    EXPECT_FLOAT_EQ(state_.ui_scale, progress::from_thousandths(c.saved));
    // The state keeps the setting in the menus and in the profiles, and the file is written from
    // the profiles, so both have to agree before it is checked.
    EXPECT_EQ(state_.profiles->settings.ui_scale, c.saved);
    const std::string file = progress::profiles_to_json(*state_.profiles);
    // The text also pins the order of the fields: ui_scale stands between music_vol and
    // current_profile.
    EXPECT_NE(file.find(R"("music_vol":400,"ui_scale":)" + std::to_string(c.saved) +
                        R"(,"current_profile":)"),
              std::string::npos)
        << file;

    // A restart reads the file anew and takes the settings over as the game's start does.
    State restarted = State::create(1200, 800, Fullscreen::yes);
    *restarted.profiles = progress::profiles_from_json(file).value();
    // Just the settings are under test in the file, so the list of profiles is taken from the
    // running state.
    restarted.profiles->profiles = state_.profiles->profiles;
    menu::load_settings(restarted, *restarted.profiles, {});
    restarted.switch_level(now_.seconds_since_start);
    EXPECT_EQ(restarted.menus.settings, state_.menus.settings);
    EXPECT_EQ(restarted.ui_scale, state_.ui_scale);
    // The inverse of the sum above: 1325 gives 525 / 700 = 0.75. For 1000 it gives about 0.286, so
    // the handle comes back at the snapped scale and not at the 0.3 it was dragged to.
    EXPECT_NEAR(restarted.menus.page(MenuScreen::VideoMenu).slider(4).value,
                (c.saved - 800.0) / 700.0, 1e-6);
    EXPECT_EQ(restarted.menu_button.rect, state_.menu_button.rect);
  }
}

// The player drags the UI Scale slider's handle to a place along the track they grabbed, the
// pointer pressed, moved and let go through the input handlers with a turn after each move, so
// the menu rescales under the drag as the game does it: one drag reaches the scale at that place,
// the ends included, because the track the pointer moves along stays where it was grabbed.
TEST_F(TurnTest, OneDragOfTheUiScaleSliderReachesThePlaceItIsLetGoAt) {
  struct Case {
    std::uint32_t start;  // thousandths
    float to;             // the place let go at along the grabbed track, 0 at its left end
    std::uint32_t saved;
  };
  // Both ends are reached from afar, and 800 to the middle gives 800 + 0.5 * 700 = 1150.
  const Case cases[] = {
      {1000, 1.0F, 1500}, {800, 1.0F, 1500}, {1500, 0.0F, 800}, {800, 0.5F, 1150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " to " << c.to);
    state_ = State::create(1280, 720, Fullscreen::yes);
    play(test_level("aaaa", {"x\ns"}, {}, {"robo_forward()"}));
    // The starting scale is written into the settings and then carried into the state and the
    // layout, in that order, before the page opens, so the drag begins on a menu laid out at that
    // scale.
    state_.menus.settings.ui_scale = c.start;
    state_.follow_ui_scale();
    state_.apply_style();
    state_.set_screen(MenuScreen::VideoMenu);
    input::test_support::InputDriver input(state_);
    // The input driver and the turn have separate clocks, and both move on by the same 4
    // milliseconds.
    const auto turn = [&] {
      input.now += std::chrono::milliseconds(4);
      now_.seconds_since_start += 0.004;
      update_state(state_, 0.0, links_, now_);
    };
    // A reference to the slider in the page, so each check below sees its present state after a
    // turn.
    const common::Slider& slider =
        state_.menus.page(MenuScreen::VideoMenu)
            .slider(menu::entry_index(MenuScreen::VideoMenu, menu::MenuEntryId::UiScale));
    // A copy, unlike the slider, so it keeps the place of the track from before the menu rescaled.
    const common::GlRect grabbed = slider.rect;
    // Turns a place along the grabbed track into a window pixel: GL coordinates run from -1 to 1,
    // so x = 0 is pixel 640 of 1280.
    const auto pixel_x = [&](float along) {
      const float x = grabbed.left + along * (grabbed.right - grabbed.left);
      return (static_cast<double>(x) + 1.0) / 2.0 * state_.width;
    };
    // The height is turned over as well, since GL counts upwards and window pixels downwards: the
    // middle, 0, is 360 of 720.
    const double y =
        (1.0 - static_cast<double>(grabbed.top + grabbed.bottom) / 2.0) / 2.0 * state_.height;
    // Read once before the press, because the slider's value changes with each turn of the drag.
    // From 1000 it is about 0.286.
    const double handle = slider.value;
    input.move(pixel_x(static_cast<float>(handle)), y);
    input.down();
    turn();
    constexpr int k_moves = 20;
    for (int move = 1; move <= k_moves; ++move) {
      // Even steps from the handle to the goal; at move 20 the fraction is 1, so the last move
      // lands on c.to itself.
      const double along = handle + (c.to - handle) * move / k_moves;
      input.move(pixel_x(static_cast<float>(along)), y);
      turn();
      // Must hold before the track is compared: a slider that lost its grab partway could not
      // finish the drag.
      ASSERT_TRUE(slider.grab);
      EXPECT_EQ(slider.track(), grabbed) << "the held track stays where it was grabbed";
    }
    // Without this the test could pass on a menu that stood still, where the held track and the
    // laid out one are the same.
    EXPECT_NE(slider.rect, grabbed) << "the menu rescaled under the drag";
    input.up();
    turn();
    turn();
    EXPECT_EQ(state_.menus.settings.ui_scale, c.saved);
    EXPECT_FLOAT_EQ(state_.ui_scale, progress::from_thousandths(c.saved));
    // While the slider is held, track() gives the grabbed place; after release it gives the laid
    // out rect again.
    EXPECT_EQ(slider.track(), slider.rect) << "let go, the slider follows the layout again";
    EXPECT_NEAR(slider.value, ui_scale_slider_value(state_.ui_scale), 1e-6);
  }
}

}  // namespace
}  // namespace tessarine::compute::loop
