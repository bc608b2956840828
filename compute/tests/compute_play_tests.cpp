// The game played through the state update with the real editor panel: the embedded levels, a
// loaded profile, the player's program in the robot's entry, a click on Run, and turns until the
// world has judged the run. The programs run on runtime threads of their own; the test thread
// turns with a real pause between turns and gives up after a deadline.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "load_test_support.hpp"
#include "loop/editor_runs.hpp"
#include "loop/screen_facts.hpp"
#include "loop/state_update.hpp"
#include "runner/level_runner.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/title/title.hpp"
#include "world/level_document.hpp"

namespace tessarine::compute::loop {
namespace {

using namespace std::chrono_literals;
using robo_api::CodeableKind;

// How long a play may take before the test gives up: far beyond any run of these programs.
constexpr auto k_play_patience = 30s;
// The world time of one turn and the real pause after it, which lets the programs answer.
constexpr double k_turn_seconds = 0.01;
constexpr auto k_turn_gap = 200us;

// The kept reference program of a level's robot, line by line.
std::vector<std::string> reference_robot_program(std::string_view level) {
  std::ifstream file(std::string(TESSARINE_SOLUTIONS_DIR) + "/" + std::string(level) + "/robot.k");
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

class PlayTest : public testing::Test {
 protected:
  PlayTest() {
    auto levels = world::parse_levels(world::embedded_level_document());
    if (!levels) throw std::runtime_error(levels.error().message);
    state_.world->set_levels(std::move(*levels), state_.width, state_.height);
    progress::Profiles settings;
    settings.profiles.push_back(progress::Progress::create());
    // The camera jumps and the world plays its fastest, so a play takes few turns.
    settings.profiles.back().preferred_world_speed = world::k_max_world_speed;
    settings.profiles.back().viewing_facility = false;  // the player left the map for a level
    state_.profiles = compute::common::ComputeOnlyBoxed<progress::Profiles>(std::move(settings));
    state_.switch_level(now_.seconds_since_start);
    state_.title->showing = false;  // the player has passed the title screen
    runs_ = std::make_unique<PanelRuns>(*state_.editor);
    links_.editor = runs_.get();
  }

  ~PlayTest() override { runs_->reset_runs(); }
  PlayTest(const PlayTest&) = delete;
  PlayTest& operator=(const PlayTest&) = delete;

  // Plays the levels of `document` from now on, starting with `level`.
  void play_document(std::string_view document, std::string_view level) {
    auto levels = world::parse_levels(document);
    if (!levels) throw std::runtime_error(levels.error().message);
    state_.world->set_levels(std::move(*levels), state_.width, state_.height);
    state_.current_profile().current_level_id = std::string(level);
    state_.switch_level(now_.seconds_since_start);
    state_.title->showing = false;
  }

  codeinput::CodeInputs& panel() { return state_.code_inputs(); }
  codeinput::CodeEntry& robot() { return panel().entries.at(CodeableKind::Robot); }

  void type_robot_program(std::vector<std::string> lines) {
    robot().text.set_lines(codetext::SharedLines(std::move(lines)));
  }

  // A left click on Run, as the mouse handler leaves it for the editor's next turn.
  void click_run() { panel().run_button.clicked = compute::common::Modifiers{}.bits; }

  void turn(double dt = k_turn_seconds) {
    now_.seconds_since_start += dt;
    update_state(state_, dt, links_, now_);
  }

  // Turns until `done` holds; false when the patience ran out first.
  template <typename Done>
  bool turn_until(Done done) {
    const auto give_up = std::chrono::steady_clock::now() + k_play_patience;
    while (std::chrono::steady_clock::now() < give_up) {
      turn();
      if (done()) return true;
      std::this_thread::sleep_for(k_turn_gap);
    }
    return false;
  }

  // The current profile's record of the current level.
  const progress::LevelProgress& record() {
    const progress::Progress& profile = state_.current_profile();
    const auto found = std::ranges::find_if(profile.levels, [&](const auto& each) {
      return each.id && *each.id == state_.level().id.view();
    });
    if (found == profile.levels.end()) throw std::runtime_error("no record of the current level");
    return *found;
  }

  world::Now now_{100.0, world::UtcTime{std::chrono::seconds(1'700'000'000)}};
  State state_ = State::create(1280, 720, true);
  std::unique_ptr<PanelRuns> runs_;
  TurnLinks links_;
};

TEST_F(PlayTest, TheReferenceProgramSolvesTheFirstLevelAndTheProfileRecordsIt) {
  ASSERT_EQ(state_.level().id.view(), "9ea0");
  ASSERT_EQ(state_.editor_level, "9ea0") << "the profile's level is loaded into the editor";
  const std::vector<std::string> program = reference_robot_program("9ea0");
  ASSERT_FALSE(program.empty());
  type_robot_program(program);
  const State drawn = state_.snapshot();
  EXPECT_FALSE(drawn.editor.has_value()) << "the panel itself stays on the compute side";
  ASSERT_EQ(drawn.code_input->entries.size(), 1U) << "the level has the robot only";
  EXPECT_EQ(*drawn.code_input->entries.at(CodeableKind::Robot).text.lines, program);
  click_run();

  ASSERT_TRUE(turn_until([&] { return state_.level().succeeded; }));
  EXPECT_FALSE(state_.start_pending);
  EXPECT_FALSE(robot().error) << robot().error->error.message;
  ASSERT_TRUE(state_.level().best_scores.has_value()) << "the completion made the best scores";
  EXPECT_TRUE(panel().run_pressed_at > 0.0);
  EXPECT_TRUE(std::ranges::any_of(panel().branch_select.entries, [](const auto& row) {
    return std::holds_alternative<codeinput::Branch::Best>(row.branch.data);
  })) << "the branch list offers the new best solution";

  // Within a millisecond of world time the profile holds the solved level and its program.
  turn();
  const progress::LevelProgress& saved = record();
  EXPECT_TRUE(saved.succeeded);
  ASSERT_TRUE(saved.completed_info.has_value());
  ASSERT_TRUE(saved.best_scores.has_value());
  const auto code = saved.solutions.find(CodeableKind::Robot);
  ASSERT_NE(code, saved.solutions.end());
  ASSERT_TRUE(code->second);
  EXPECT_EQ(*code->second, program);
  EXPECT_EQ(state_.current_profile().current_level_id, "9ea0");
}

// Multi-stage plays for the game and the headless runner: two normal stages, a dark stage after
// them, a direction store used in each stage, and a launch whose overcharge is an environmental
// delay in each stage.
constexpr std::string_view k_multi_stage_levels =
    "#!next id{a001} name{Twice} api{robo_forward()}\n"
    "x\ns\n#!variant\nx\ns\n"
    "#!next id{a002} name{Twice And Dark} api{robo_forward()}\n"
    "x\ns\n#!variant\nx\ns\n#!variant dark\nx\ns\n"
    "#!next id{a003} name{Stores} api{robo_forward(), robo_use()}\n"
    ". \u21e2 x\n. s\n#!variant\n. \u21e2 x\n. s\n"
    "#!next id{a004} name{Launches} api{robo_left(), robo_forward(), robo_scan()}\n"
    "x n\n. .\n. ^\n. s\n#!variant\nx n\n. .\n. ^\n. s\n";

struct MultiStagePlay {
  std::string_view level;
  std::vector<std::string> program;
};

TEST_F(PlayTest, TheGameAndTheHeadlessRunnerScoreAMultiStagePlayAlike) {
  const MultiStagePlay plays[] = {
      {"a001", {"robo_forward()"}},
      {"a002", {"robo_forward()"}},
      {"a003", {"robo_forward()", "robo_use()", "robo_forward()"}},
      {"a004", {"robo_forward()", "robo_left()", "robo_scan()", "robo_forward()"}},
  };
  for (const MultiStagePlay& play : plays) {
    SCOPED_TRACE(play.level);
    play_document(k_multi_stage_levels, play.level);
    ASSERT_EQ(state_.level().id.view(), play.level);
    type_robot_program(play.program);
    click_run();
    ASSERT_TRUE(turn_until([&] { return state_.level().succeeded; }));
    ASSERT_TRUE(state_.level().completed_info.has_value());
    const world::CompletedInfo& game = *state_.level().completed_info;

    auto levels = world::parse_levels(k_multi_stage_levels);
    ASSERT_TRUE(levels);
    world::World headless = world::World::create(1.0F);
    headless.set_levels(std::move(*levels), 1920, 1080);
    headless.select_level(play.level, 1920, 1080);
    headless.speed = world::k_max_world_speed;
    std::string text;
    for (const std::string& line : play.program) text += line + "\n";
    const runner::LevelRunResult result =
        runner::run_level(headless, {{CodeableKind::Robot, text}});
    ASSERT_TRUE(result.solved) << runner::closing_line(result);
    EXPECT_EQ(result.solved->time, world::tu_score(game));
    EXPECT_EQ(result.solved->solution, world::solution_score(game));
    EXPECT_EQ(result.solved->run, world::run_score(game));
  }
}

// A level of two stages and a dark one that the robot solves with one move each, while the
// probe computes for hundreds of nodes between its cheap calls. The move's last grant ends the
// probe's call too, so the probe is answered and computes on while the robot arrives: each
// stage ends with the probe's run somewhere in its loop.
constexpr std::string_view k_busy_probe_level =
    "#!next id{b001} name{Busy Probe} api{robo_forward(), probo_location()}\n"
    "x\ns\n#!variant\nx\ns\n#!variant dark\nx\ns\n";
const std::vector<std::string> k_busy_robot = {"robo_forward()"};
const std::vector<std::string> k_busy_probe = {"loop", "    var i = 0", "    while i < 300",
                                               "        i += 1", "    probo_location()"};

TEST_F(PlayTest, AProbeComputingAcrossTheStageEndsScoresAsTheRunnerDoesOnEveryRunUnderLoad) {
  const test_support::CpuBurners load;
  std::string text_of_probe;
  for (const std::string& line : k_busy_probe) text_of_probe += line + "\n";
  std::string text_of_robot;
  for (const std::string& line : k_busy_robot) text_of_robot += line + "\n";
  auto levels = world::parse_levels(k_busy_probe_level);
  ASSERT_TRUE(levels);
  world::World headless = world::World::create(1.0F);
  headless.set_levels(std::move(*levels), 1920, 1080);
  headless.select_level("b001", 1920, 1080);
  headless.speed = world::k_max_world_speed;
  const runner::LevelRunResult expected = runner::run_level(
      headless, {{CodeableKind::Robot, text_of_robot}, {CodeableKind::Probe, text_of_probe}});
  ASSERT_TRUE(expected.solved) << runner::closing_line(expected);

  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    // Each play starts the level afresh, as a new profile would.
    std::erase_if(state_.current_profile().levels,
                  [](const progress::LevelProgress& level) { return level.id == "b001"; });
    play_document(k_busy_probe_level, "b001");
    type_robot_program(k_busy_robot);
    panel().entries.at(CodeableKind::Probe).text.set_lines(codetext::SharedLines(k_busy_probe));
    click_run();
    ASSERT_TRUE(turn_until([&] { return state_.level().succeeded; }));
    ASSERT_TRUE(state_.level().completed_info.has_value());
    const world::CompletedInfo& game = *state_.level().completed_info;
    std::cout << "run " << run << ": time " << world::tu_score(game) << " solution "
              << world::solution_score(game) << " run " << world::run_score(game) << "\n";
    EXPECT_EQ(world::tu_score(game), expected.solved->time);
    EXPECT_EQ(world::solution_score(game), expected.solved->solution);
    EXPECT_EQ(world::run_score(game), expected.solved->run);
    runs_->reset_runs();
  }
}

TEST_F(PlayTest, AProgramThatDoesNotParseStartsNoRunAndItsEntryShowsTheError) {
  std::vector<sound::Cue> cues;
  links_.cue_heard = [&](sound::Cue cue) { cues.push_back(cue); };
  type_robot_program({"robo_forward()", "robo_left("});
  const world::Vec2 start = state_.level().bot.pos;
  click_run();

  ASSERT_TRUE(turn_until([&] { return robot().error != nullptr; }));
  EXPECT_EQ(robot().error->error.stage, kestrel::ErrorStage::Parser);
  EXPECT_EQ(robot().text.cursor.line, 1U) << "the caret moves to the error";
  for (int i = 0; i < 50; ++i) turn();
  EXPECT_FALSE(runs_->any_run());
  EXPECT_FALSE(state_.start_pending);
  EXPECT_EQ(cues, std::vector<sound::Cue>{sound::Cue::Error}) << "the error is heard once";
  EXPECT_TRUE(panel().pending_calls->empty());
  EXPECT_EQ(state_.level().bot.pos, start) << "no call reached the world";
  EXPECT_FALSE(state_.level().stages.front()->outcome.has_value());
}

TEST_F(PlayTest, OpeningTheCodeReferenceWhileARunGoesOnStopsIt) {
  type_robot_program({"loop", "    robo_left()"});
  click_run();
  ASSERT_TRUE(turn_until([&] { return runs_->any_run(); }));

  panel().reference_button.clicked = compute::common::Modifiers{}.bits;
  turn();  // the editor reports the click; the state clicks Run with Alt
  turn();  // the editor stops the runs and the state resets the world
  EXPECT_FALSE(runs_->any_run());
  EXPECT_FALSE(state_.start_pending);
  EXPECT_FALSE(robot().error);
  EXPECT_FALSE(state_.level().stages.front()->outcome.has_value());
}

TEST_F(PlayTest, TheFirstLevelsOpeningNoticeShowsAndItsAcknowledgementUnlocksTheReference) {
  ASSERT_FALSE(state_.level().pre_scan_unlocks->empty());
  EXPECT_FALSE(state_.reference->sections().contains("robo_forward")) << "nothing read yet";
  turn();
  const reference::InfoPanel& notices = *state_.info_panel;
  ASSERT_TRUE(notices.reading());
  EXPECT_TRUE(screen_facts(state_).unread_scans);
  EXPECT_FALSE(notices.notice()->empty());
  EXPECT_EQ(notices.garbled_notice()->size(), notices.notice()->size());

  const common::Rect& rect = notices.button().rect;
  for (std::size_t i = 0; i < state_.level().pre_scan_unlocks->size() && notices.reading(); ++i) {
    ASSERT_TRUE(state_.info_panel->click((rect.left + rect.right) / 2.0F,
                                         (rect.top + rect.bottom) / 2.0F, 0));
    turn();
  }
  EXPECT_FALSE(notices.reading());
  EXPECT_EQ(state_.level().pre_scans_read, state_.level().pre_scan_unlocks->size());
  EXPECT_TRUE(state_.reference->sections().contains("robo_forward"))
      << "the read notice's function joined the reference";
  EXPECT_EQ(state_.current_profile().level_mut("9ea0").pre_scans_read,
            state_.level().pre_scans_read)
      << "the profile keeps what was read";
}

TEST_F(PlayTest, ATutorialOverlayComesUpIsDoneByItsActionAndIsSaved) {
  turn();
  ASSERT_TRUE(state_.overlay.has_value());
  EXPECT_EQ(state_.overlay->kind, overlay::TutorialOverlay::TypeHere);
  EXPECT_EQ(state_.overlay->level_id, "9ea0");

  // A key press well after the overlay came up is what it asks for.
  state_.last_key_time = state_.overlay->since + 10.0;
  turn();
  EXPECT_TRUE(state_.done_overlays->contains(overlay::TutorialOverlay::TypeHere));
  turn();
  ASSERT_TRUE(state_.overlay.has_value());
  EXPECT_EQ(state_.overlay->kind, overlay::TutorialOverlay::AddSomeLines);
  EXPECT_TRUE(state_.current_profile().shown_overlays.contains(overlay::TutorialOverlay::TypeHere));
  EXPECT_EQ(state_.current_profile().current_overlay, overlay::TutorialOverlay::AddSomeLines);
}

TEST_F(PlayTest, TheProfileIsSyncedAtMostOnceAMillisecond) {
  turn();
  const double synced = state_.last_progress_sync;
  EXPECT_EQ(synced, now_.seconds_since_start);

  state_.menus.music_volume = 0.25F;
  turn(0.0005);
  EXPECT_EQ(state_.last_progress_sync, synced);
  EXPECT_EQ(state_.profiles->music_vol, 400U) << "half a millisecond later nothing is copied";
  turn(0.001);
  EXPECT_EQ(state_.last_progress_sync, now_.seconds_since_start);
  EXPECT_EQ(state_.profiles->music_vol, 250U);
}

// The facility view as far as the play needs it: how often it was asked to open.
class FacilityRequests final : public ScreenOps {
 public:
  bool open_facility(State& /*state*/) override {
    ++opened;
    return false;
  }
  void set_scan_progress(State& /*state*/, const world::UnlockList& /*list*/, bool /*opening*/,
                         std::size_t /*total*/) override {}
  void sync_level_views(State& /*state*/) override {}
  bool start_vault_cutaway(State& /*state*/, double /*now*/) override { return false; }
  int opened = 0;
};

TEST_F(PlayTest, TheFirstLevelsCompletionPlaysThePieceOnceUploadsOnceAndItsExitOpensTheFacility) {
  auto scores = platform::make_channel<compute::online::ScoreUpload>();
  auto results = platform::make_channel<compute::online::ScoreUploadResult>();
  compute::online::ScoreUploader uploader{scores.first, std::move(results.second)};
  FacilityRequests facility;
  std::vector<sound::Cue> cues;
  links_.score_uploader = &uploader;
  links_.screens = &facility;
  links_.cue_heard = [&](sound::Cue cue) { cues.push_back(cue); };

  type_robot_program(reference_robot_program("9ea0"));
  click_run();
  ASSERT_TRUE(turn_until([&] { return state_.level().succeeded; }));
  for (int i = 0; i < 20; ++i) turn();

  EXPECT_EQ(std::ranges::count(cues, sound::Cue::CompletionPiece), 1);
  const auto upload = scores.second.try_recv();
  ASSERT_TRUE(upload);
  EXPECT_EQ(upload->body.best_types, (std::vector<std::string>{"tu", "solution", "run"}));
  EXPECT_FALSE(scores.second.try_recv()) << "one upload for the one completion";

  const common::Button& exit = state_.world->exit_level_button;
  ASSERT_FALSE(exit.hidden) << "the solved level offers its exit";
  state_.world->handle_release((exit.rect.left + exit.rect.right) / 2.0F,
                               (exit.rect.top + exit.rect.bottom) / 2.0F, 0);
  turn();
  EXPECT_EQ(facility.opened, 1);
}

TEST_F(PlayTest, AGoneScoreUploadThreadLetsTheNextLevelPlayOn) {
  auto scores = platform::make_channel<compute::online::ScoreUpload>();
  auto results = platform::make_channel<compute::online::ScoreUploadResult>();
  compute::online::ScoreUploader uploader{scores.first, std::move(results.second)};
  { auto gone = std::move(scores.second); }
  links_.score_uploader = &uploader;

  type_robot_program(reference_robot_program("9ea0"));
  click_run();
  ASSERT_TRUE(turn_until([&] { return state_.level().succeeded; }));
  EXPECT_EQ(state_.level().best_scores->tu.uploaded, world::UploadState::NotUploaded);

  play_document(k_multi_stage_levels, "a001");
  type_robot_program({"robo_forward()"});
  click_run();
  EXPECT_TRUE(turn_until([&] { return state_.level().succeeded; }));
}

TEST_F(PlayTest, ALaunchIsHeardOncePerLaunchAndNeverAtTheFastestSpeed) {
  for (const std::uint8_t speed : {world::k_default_world_speed, world::k_max_world_speed}) {
    SCOPED_TRACE(int{speed});
    std::vector<sound::Cue> cues;
    links_.cue_heard = [&](sound::Cue cue) { cues.push_back(cue); };
    play_document(k_multi_stage_levels, "a004");
    state_.world->speed = speed;
    type_robot_program({"robo_forward()", "robo_left()", "robo_scan()", "robo_forward()"});
    click_run();
    ASSERT_TRUE(turn_until([&] { return state_.level().succeeded; }));
    // Each of the two stages has one launcher on the robot's way.
    EXPECT_EQ(std::ranges::count(cues, sound::Cue::Launch),
              speed == world::k_max_world_speed ? 0 : 2);
  }
}

}  // namespace
}  // namespace tessarine::compute::loop
