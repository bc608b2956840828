// The state update in play, headless: the world steps with the editor's barriers and every event
// it reports reaches the editor, the camera, the upload channels or the dark-stage report; the
// camera glides to its targets; the score-summary fetcher asks for the current level. The editor
// is a scripted fake and the network threads are channel ends the test holds.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "loop/editor_runs.hpp"
#include "loop/state_update.hpp"
#include "platform/channel.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute/online/dark_fail.hpp"
#include "tessarine_compute/online/score_summary_fetch.hpp"
#include "tessarine_compute/online/score_upload.hpp"
#include "tessarine_compute/online/solve_upload.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/camera.hpp"
#include "world_step_test_support.hpp"

namespace tessarine::compute::loop {
namespace {

using robo_api::CodeableKind;
using world::sync_call;
using world::test_level;

// An editor whose robot makes the calls of a script, one barrier at a time, each once the
// previous one was answered.
class ScriptedEditor final : public EditorRuns {
 public:
  // The calls are made in the order given. With an empty script the robot stays silent, which
  // tests use when something other than a run is to act.
  explicit ScriptedEditor(std::vector<std::string> calls) {
    for (std::string& call : calls) script_.push_back(std::move(call));
  }

  codeinput::EditorUpdate update(const EditorTurnInputs& /*inputs*/) override {
    codeinput::EditorUpdate turn;
    // A turn without events is returned while a barrier is unanswered or the script has run out.
    // The next call therefore waits for call_finished, and if the world never answers, the script
    // stops at that call.
    if (out_ || script_.empty()) return turn;
    world::ExternalCallBarrier barrier;
    // The call is built from the front text before pop_front destroys that text.
    barrier.calls.emplace(CodeableKind::Robot, sync_call(script_.front()));
    script_.pop_front();
    out_ = true;
    turn.events.raise({codeinput::EditorEvent::Calls{std::move(barrier)}});
    return turn;
  }
  bool robot_only() const override { return false; }
  // This is independent of start_all_runs: starting the runs is recorded in `starts` but does not
  // set `running`.
  bool any_run() const override { return running; }
  // Nothing is started here. The pacing is noted and success reported, so a test can read from
  // `starts` how often and with which pacing the update asked for a start.
  bool start_all_runs(codeinput::Pacing pacing) override {
    starts.push_back(pacing);
    return true;
  }
  std::expected<void, codeinput::PendingCallsError> call_progress(CodeableKind /*unit*/,
                                                                  std::uint64_t amount) override {
    // The unit is ignored; the amounts of all calls add up to one total.
    progress += amount;
    return {};
  }
  std::expected<void, codeinput::PendingCallsError> call_finished(
      const world::world_event::CallFinished& finished) override {
    // This lets the next update raise the next scripted call. Without it the robot would make a
    // single call and then wait for ever.
    out_ = false;
    answers.push_back(finished.answer);
    return {};
  }
  std::string pending_calls_text() const override { return "PendingCalls"; }
  // The counters tell the two endings of a stage apart: a solved stage arrives as finish_stage, a
  // failed one as stage_lost.
  void finish_stage() override { ++banked; }
  void stage_lost() override { ++lost; }
  void reset_runs() override { ++resets; }
  // Each call builds a new map, so code taken from a report has to be compared by content, with
  // code_maps_equal, and not by pointer.
  world::SharedCodeMap programs() const override {
    return world::make_code_map({{CodeableKind::Robot, {"robo_forward()"}}});
  }
  // The statistics cover one unit, and its program is taken from programs(), so the two stay in
  // step when the robot's code is changed there.
  std::vector<world::UnitRunStats> run_stats() const override {
    world::UnitRunStats stats;
    stats.distinct_node_count = 1;
    stats.total_node_count = 1;
    stats.program = programs()->at(CodeableKind::Robot);
    return {stats};
  }

  std::vector<kestrel::ExternalCallAnswer> answers;
  std::uint64_t progress = 0;
  std::vector<codeinput::Pacing> starts;
  int banked = 0;
  int lost = 0;
  int resets = 0;
  bool running = false;

 private:
  std::deque<std::string> script_;
  // True from the turn that raises a barrier until call_finished, which keeps at most one barrier
  // open.
  bool out_ = false;
};

// The test's ends of the network threads.
struct Network {
  // In each pair `first` sends and `second` receives. Scores, solves and summary requests run from
  // the game to the test, which reads them from `second`. The two result channels run the other
  // way, and the test plays the service by sending on `first`.
  std::pair<platform::Sender<compute::online::ScoreUpload>,
            platform::Receiver<compute::online::ScoreUpload>>
      scores = platform::make_channel<compute::online::ScoreUpload>();
  std::pair<platform::Sender<compute::online::ScoreUploadResult>,
            platform::Receiver<compute::online::ScoreUploadResult>>
      score_results = platform::make_channel<compute::online::ScoreUploadResult>();
  std::pair<platform::Sender<compute::online::SolveUpload>,
            platform::Receiver<compute::online::SolveUpload>>
      solves = platform::make_channel<compute::online::SolveUpload>();
  std::pair<platform::Sender<compute::online::LevelSummariesRequest>,
            platform::Receiver<compute::online::LevelSummariesRequest>>
      summary_requests = platform::make_channel<compute::online::LevelSummariesRequest>();
  std::pair<platform::Sender<compute::online::ScoreSummaryFetchResult>,
            platform::Receiver<compute::online::ScoreSummaryFetchResult>>
      summary_results = platform::make_channel<compute::online::ScoreSummaryFetchResult>();
};

// Holds the state, the channels and the objects that update_state works with. A test calls `play`
// first, because that fills `links_`, and then moves time on with `turn` or `turn_until`.
// GoogleTest makes a new fixture for each test, so nothing carries over between tests.
class StateUpdateTest : public testing::Test {
 protected:
  // Plays `level` at the fastest world speed with an editor that makes `calls`.
  void play(world::Level level, std::vector<std::string> calls) {
    state_.world->levels.clear();
    state_.world->levels.push_back(std::move(level));
    state_.world->current_level = 0;
    state_.world->speed = world::k_max_world_speed;
    // The buttons are laid out here because tests read their rectangles to click on them, in one
    // case before the first turn.
    state_.world->layout_buttons(state_.width, state_.height);
    // This gives the update a profile to record into; current_profile() throws when the current
    // index names no loaded profile.
    state_.profiles->profiles.push_back(progress::Progress::create());
    editor_ = std::make_unique<ScriptedEditor>(std::move(calls));
    // The links are plain pointers to objects that the fixture owns. Replacing `editor_` without
    // setting this link again would leave it dangling.
    links_.editor = editor_.get();
    links_.score_uploader = &uploader_;
    links_.solve_uploader = &net_.solves.first;
    links_.summaries = &fetcher_;
    links_.report_dark_fail = [this](compute::online::DarkFailReport report) {
      dark_fails_.push_back(std::move(report));
    };
  }

  // One turn of `dt` seconds, the clock moving on by as much.
  void turn(double dt = 0.05) {
    // The clock moves before the update, so after a turn `now_` still holds the very time that the
    // update saw, and tests compare stamps with it exactly. The UTC time does not move.
    now_.seconds_since_start += dt;
    update_state(state_, dt, links_, now_);
  }

  // Turns until `done` holds; false when it never did.
  template <typename Done>
  bool turn_until(Done done, int turns = 400) {
    // The condition is checked after each turn, so at least one turn runs even if it already
    // holds. The limit of 400 turns of 0.05 seconds is 20 seconds of game time, after which a
    // stuck world fails the test instead of hanging it.
    for (int i = 0; i < turns; ++i) {
      turn();
      if (done()) return true;
    }
    return false;
  }

  State state_ = State::create(1200, 800, Fullscreen::yes);
  Network net_;
  // Members are initialised in the order of their declaration, so `net_` must stay above the
  // uploader and the fetcher, which take their channel ends from it. The receivers of the results
  // are moved out, and the test keeps the senders.
  compute::online::ScoreUploader uploader_{net_.scores.first, std::move(net_.score_results.second)};
  compute::online::ScoreSummaryFetcher fetcher_{net_.summary_requests.first,
                                                std::move(net_.summary_results.second)};
  std::unique_ptr<ScriptedEditor> editor_;
  std::vector<compute::online::DarkFailReport> dark_fails_;
  TurnLinks links_;
  world::Now now_{100.0, world::UtcTime{std::chrono::seconds(1'700'000'000)}};
};

TEST_F(StateUpdateTest, TheWorldAnswersTheBarrierAndTheSolvedLevelIsRecordedAndUploaded) {
  // On this map one robo_forward() solves the stage, hence the single answer and the single banked
  // stage below.
  play(test_level("aaaa", {"x\ns"}, {}, {"robo_forward()"}), {"robo_forward()"});
  ASSERT_TRUE(turn_until([&] { return state_.level().succeeded; }));

  EXPECT_EQ(editor_->answers.size(), 1U);
  EXPECT_EQ(editor_->banked, 1);
  EXPECT_TRUE(state_.level().best_scores.has_value());
  // try_recv does not wait: what the update sent is already in the channel, so no network thread
  // is needed.
  const auto score = net_.scores.second.try_recv();
  ASSERT_TRUE(score);
  EXPECT_EQ(score->level_id.view(), "aaaa");
  const auto solve = net_.solves.second.try_recv();
  ASSERT_TRUE(solve) << "a first completion uploads the solution";
  EXPECT_EQ(solve->profile_id, state_.current_profile().profile_id);
  EXPECT_TRUE(dark_fails_.empty());

  // The service's answer comes back a turn later and settles the records.
  ASSERT_TRUE(net_.score_results.first.send(
      compute::online::ScoreUploadResult{score->fingerprint, score->level_id, true}));
  // The answer carries the fingerprint and level id of the score just received. This turn takes it
  // in and marks the record as uploaded.
  turn();
  EXPECT_EQ(state_.level().best_scores->tu.uploaded, world::UploadState::Uploaded);
}

TEST_F(StateUpdateTest, AFailedDarkStageOfAnUnsolvedLevelIsReportedOnce) {
  // The first call solves the normal stage, and the second one fails on the dark stage.
  play(test_level("aaaa", {"x\ns"}, {"n s n"}, {"robo_forward()"}),
       {"robo_forward()", "robo_forward()"});
  ASSERT_TRUE(turn_until([&] { return state_.start_pending; }))
      << "solving the normal stage moves on to the dark one";
  EXPECT_EQ(editor_->banked, 1);
  ASSERT_TRUE(turn_until([&] { return !dark_fails_.empty(); }));
  // The extra turns give a second report time to appear while the stage stays failed.
  for (int i = 0; i < 20; ++i) turn();

  ASSERT_EQ(dark_fails_.size(), 1U);
  EXPECT_EQ(dark_fails_[0].level_id.view(), "aaaa");
  EXPECT_EQ(dark_fails_[0].profile, state_.current_profile().profile_id);
  EXPECT_TRUE(world::code_maps_equal(*dark_fails_[0].code, *editor_->programs()));
  EXPECT_EQ(editor_->banked, 1) << "a failed stage banks nothing";
  EXPECT_EQ(editor_->lost, 1) << "the failed stage ends the runs";
  // The normal stage was banked, but the level as a whole was not solved, so no score goes out.
  EXPECT_FALSE(net_.scores.second.try_recv());
}

TEST_F(StateUpdateTest, AFailedNormalStageSendsNoDarkStageReport) {
  // This is the map that fails as a dark stage in the test above, used here as the normal stage,
  // so the missing report comes from the kind of stage and not from the map.
  play(test_level("aaaa", {"n s n"}, {"x\ns"}, {"robo_forward()"}), {"robo_forward()"});
  // Waiting for the outcome makes sure that the stage was really decided before the absence of a
  // report is checked.
  ASSERT_TRUE(turn_until([&] { return state_.level().stages[0]->outcome.has_value(); }));
  for (int i = 0; i < 20; ++i) turn();
  EXPECT_TRUE(dark_fails_.empty());
}

TEST_F(StateUpdateTest, TheRunsStartOnceTheCameraHasSettledUnpacedOnADarkStage) {
  play(test_level("aaaa", {"x\ns"}, {"x\ns"}, {"robo_forward()"}), {"robo_forward()"});
  // Solving the normal stage raises start_pending and leaves it set at the end of that turn, so
  // the start itself comes in a later one.
  ASSERT_TRUE(turn_until([&] { return state_.start_pending; }));
  ASSERT_TRUE(turn_until([&] { return !editor_->starts.empty(); }));
  EXPECT_FALSE(state_.start_pending);
  EXPECT_FALSE(state_.zoomer->tween.has_value());
  // Comparing the whole list also shows that the runs were started once and not again in each
  // turn.
  EXPECT_EQ(editor_->starts, std::vector<codeinput::Pacing>{codeinput::Pacing::unpaced});
}

TEST_F(StateUpdateTest, AStageButtonMovesTheCameraToThatStage) {
  // The script is empty, so no run moves the camera and the change can be put down to the button.
  play(test_level("aaaa", {"x\ns", "x\ns"}, {}, {"robo_forward()"}), {});
  const world::CameraPosition target = world::focus_view(state_.camera_view(), state_.level(), 1);
  ASSERT_EQ(state_.world->variant_select.buttons.size(), 2U);
  const common::Button& button = state_.world->variant_select.buttons[1];
  const float x = (button.rect.left + button.rect.right) / 2.0F;
  const float y = (button.rect.top + button.rect.bottom) / 2.0F;
  state_.world->handle_release(x, y, 0);
  // At the fastest world speed the camera jumps: the next turn finds it there.
  turn();
  turn();
  EXPECT_FALSE(state_.zoomer->tween.has_value());
  EXPECT_FLOAT_EQ(state_.camera_y, target.y);
  EXPECT_FLOAT_EQ(state_.zoom, target.zoom);
  // The target comes from focus_view, so a wrong result there would pass the comparison above.
  // This limit shows that the camera really went down.
  EXPECT_LT(state_.camera_y, -20.0F) << "the second stage lies below the first";
}

TEST_F(StateUpdateTest, TheStoppedPromptIsStampedAndItsResetButtonResetsTheRunsAndTheWorld) {
  play(test_level("aaaa", {"n s n"}, {}, {"robo_forward()"}), {"robo_forward()"});
  ASSERT_TRUE(turn_until([&] { return !state_.world->stopped_reset_button.hidden; }));
  // The prompt's dimming fades in from the turn it appeared, not from before.
  const double appeared = now_.seconds_since_start;
  // turn_until returns right after the turn in which the prompt appeared, so `now_` still holds
  // that turn's time.
  EXPECT_EQ(state_.code_inputs().stopped_at, appeared);
  EXPECT_EQ(state_.snapshot().code_input->stopped_at, appeared);
  turn();
  EXPECT_EQ(state_.code_inputs().stopped_at, appeared) << "a prompt still shown keeps its time";
  // The flag is set by hand so that the reset can be seen to clear it.
  state_.start_pending = true;
  const common::Button& reset = state_.world->stopped_reset_button;
  state_.world->handle_release((reset.rect.left + reset.rect.right) / 2.0F,
                               (reset.rect.top + reset.rect.bottom) / 2.0F, 0);
  // The click is acted on by the next update, which resets the editor's runs and the world
  // together.
  turn();
  EXPECT_EQ(editor_->resets, 1);
  EXPECT_FALSE(state_.start_pending);
  EXPECT_FALSE(state_.level().stages[0]->outcome.has_value());
  EXPECT_TRUE(state_.world->stopped_reset_button.hidden);
}

TEST_F(StateUpdateTest, TheCurrentLevelsSummaryIsAskedForOnceAndAFailureIsNoted) {
  play(test_level("aaaa", {"x\ns"}, {}, {"robo_forward()"}), {});
  // Two turns run before the channel is read: the first request must be there, and the second turn
  // must not have added another.
  turn();
  turn();
  const auto request = net_.summary_requests.second.try_recv();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->level.view(), "aaaa");
  EXPECT_FALSE(net_.summary_requests.second.try_recv()) << "one request in flight at a time";

  ASSERT_TRUE(net_.summary_results.first.send(
      compute::online::ScoreSummaryFetchError{request->level, "no answer"}));
  // This turn takes in the failure, which ends the request in flight and notes the time of the
  // attempt in the level's pending summary.
  turn();
  EXPECT_FALSE(fetcher_.in_flight());
  // get_if gives null when the level holds another kind of summary, so the pointer is checked
  // before the time is read through it.
  const auto* pending = std::get_if<world::StatSummaryPending>(&state_.level().stat_summary);
  ASSERT_NE(pending, nullptr);
  EXPECT_EQ(pending->last_request, now_.utc);
  EXPECT_FALSE(net_.summary_requests.second.try_recv())
      << "the level waits before it is asked again";
}

TEST_F(StateUpdateTest, NothingInPlayChangesWhileAMenuIsOpen) {
  // A call is ready in the script and would be answered with the World screen open, so the empty
  // list of answers shows that the menu holds play back.
  play(test_level("aaaa", {"x\ns"}, {}, {"robo_forward()"}), {"robo_forward()"});
  state_.menus.screen = MenuScreen::LevelMenu;
  for (int i = 0; i < 20; ++i) turn();
  EXPECT_TRUE(editor_->answers.empty());
  EXPECT_FALSE(net_.summary_requests.second.try_recv());
}

TEST_F(StateUpdateTest, AnUnloadedCurrentProfileIsABrokenInvariant) {
  play(test_level("aaaa", {"x\ns"}, {}, {"robo_forward()"}), {});
  // No profile is loaded at index 3. current_profile() throws here and does not fall back to the
  // first entry, as level() does for a level index past the end.
  state_.profiles->current_profile = 3;
  EXPECT_THROW((void)state_.current_profile(), platform::FatalError);
}

}  // namespace
}  // namespace tessarine::compute::loop
