// The game played through the state update with the real editor panel: the embedded levels, a
// loaded profile, the player's program in the robot's entry, a click on Run, and turns until the
// world has judged the run. The programs run on runtime threads of their own; the test thread
// turns with a real pause between turns and gives up after a deadline.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <expected>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "codetext/text_columns.hpp"
#include "input/keyboard_input.hpp"
#include "input/mouse_input.hpp"
#include "kestrel_lang/limits.hpp"
#include "load_test_support.hpp"
#include "loop/editor_runs.hpp"
#include "loop/screen_facts.hpp"
#include "loop/state_update.hpp"
#include "platform/channel.hpp"
#include "play_test_support.hpp"
#include "runner/level_runner.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/online/score_upload.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/sound/cue_table.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute_common/clipboard.hpp"
#include "tessarine_translation/language.hpp"
#include "tessarine_translation/languages.hpp"
#include "world/level_document.hpp"

namespace tessarine::compute::loop {
namespace {

using namespace std::chrono_literals;
using robo_api::CodeableKind;

using test_support::k_turn_seconds;
using test_support::reference_robot_program;

class PlayTest : public testing::Test {
 protected:
  PlayTest() {
    test_support::start_fresh_profile(state_, now_.seconds_since_start);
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

  // The current profile as if the levels `solved` had been completed with every notice read;
  // the levels `read` have their notices read only. Then level `current` is played.
  void prepare_profile(std::initializer_list<std::string_view> solved,
                       std::initializer_list<std::string_view> read, std::string_view current) {
    constexpr std::uint64_t k_every_notice = 1000;  // past any list: cut to the list on restore
    const auto read_all = [&](std::string_view id) -> progress::LevelProgress& {
      progress::LevelProgress& record = state_.current_profile().level_mut(id);
      record.pre_scans_read = record.total_pre_scans = k_every_notice;
      record.scans_read = record.total_scans = k_every_notice;
      return record;
    };
    for (const std::string_view id : solved) {
      progress::LevelProgress& record = read_all(id);
      record.succeeded = true;
      record.satisfied_requirements = true;
    }
    for (const std::string_view id : read) (void)read_all(id);
    state_.current_profile().current_level_id = std::string(current);
    state_.switch_level(now_.seconds_since_start);
    state_.title->showing = false;
  }

  // A left click at window pixel (x, y) through the pointer handler.
  void click_at(double x, double y) {
    const auto at =
        std::chrono::nanoseconds(static_cast<std::int64_t>(now_.seconds_since_start * 1e9));
    input::handle_mouse_input(mouse_, state_, compute::common::CursorMoved{x, y}, {}, at);
    input::handle_mouse_input(mouse_, state_,
                              compute::common::MouseInput{compute::common::MouseButton::Left,
                                                          compute::common::ButtonState::Pressed},
                              {}, at);
    input::handle_mouse_input(mouse_, state_,
                              compute::common::MouseInput{compute::common::MouseButton::Left,
                                                          compute::common::ButtonState::Released},
                              {}, at);
  }

  // A key pressed and released, or a character typed, through the key handler.
  void send_key(const compute::common::WindowEvent& event) {
    const auto at =
        std::chrono::nanoseconds(static_cast<std::int64_t>(now_.seconds_since_start * 1e9));
    input::handle_keyboard_input(held_, state_, clipboard_, event, {}, at);
  }
  void tap(compute::common::VirtualKey key) {
    send_key(compute::common::KeyboardInput{key});
    send_key(compute::common::KeyboardInput{key, compute::common::ButtonState::Released});
  }
  void type(char32_t c) { send_key(compute::common::ReceivedCharacter{c}); }
  // A window event through the key handler, with `held` as the modifiers.
  void key_event(const compute::common::WindowEvent& event, compute::common::Modifiers held = {}) {
    const auto at =
        std::chrono::nanoseconds(static_cast<std::int64_t>(now_.seconds_since_start * 1e9));
    input::handle_keyboard_input(held_, state_, clipboard_, event, held, at);
  }

  // The company mail of level `id` as read, and the inbox laid out with it.
  void level_mail_read(std::string_view id) {
    for (world::Level& each : state_.world->levels) {
      if (each.id == id && each.company) each.company->read = true;
    }
    state_.facility->layout_labels(state_.world->levels);
  }

  codeinput::CodeInputs& panel() { return state_.code_inputs(); }
  codeinput::CodeEntry& robot() { return panel().entries.at(CodeableKind::Robot); }

  void type_robot_program(std::vector<std::string> lines) {
    robot().text.set_lines(codetext::SharedLines(std::move(lines)));
  }

  // Every notice read by key, each once it has been seen for the scanning time.
  void read_notices() {
    for (int i = 0; i < 20; ++i) {
      turn(state_.style.unlock_scanning_duration + 0.1);
      if (!state_.screens_in_front().unread_notices) break;
      tap(compute::common::VirtualKey::Return);
    }
    turn();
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
    return test_support::turn_until([this] { turn(); }, done);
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
  State state_ = State::create(1280, 720, Fullscreen::yes);
  std::unique_ptr<PanelRuns> runs_;
  TurnLinks links_;
  input::MouseState mouse_;
  input::HeldKeys held_;
  compute::common::MemoryClipboard clipboard_;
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

// A player back on a solved level to improve its score: its results show and its notices are
// read; a click into the robot's code and a typed character change the code, and the next turn
// resets the runs, so the results give way to the level, open to run again.
TEST_F(PlayTest, TypingIntoASolvedLevelsCodeChangesItAndTheResultsGiveWay) {
  const std::vector<std::string> program = reference_robot_program("9ea0");
  type_robot_program(program);
  click_run();
  ASSERT_TRUE(turn_until([&] { return state_.level().succeeded; }));
  read_notices();
  ASSERT_FALSE(state_.screens_in_front().unread_notices);
  ASSERT_TRUE(state_.level().completed_info.has_value()) << "the results show";
  ASSERT_FALSE(state_.level_open()) << "a solved level is decided";

  const codeinput::TextEntry& text = robot().text;
  click_at(panel().panel_edge * state_.width / 2.0,
           text.text_top_px + static_cast<double>(text.line_height_px()) / 2.0);
  ASSERT_EQ(panel().focus, CodeableKind::Robot);
  type(U'x');
  EXPECT_NE(*robot().text.lines, program) << "the character went into the code";
  EXPECT_TRUE(robot().edited);

  turn();
  EXPECT_FALSE(state_.level().completed_info.has_value()) << "the results gave way";
  EXPECT_TRUE(state_.level_open()) << "the level is open to run again";
  EXPECT_FALSE(robot().edited);
  tap(compute::common::VirtualKey::Back);
  EXPECT_EQ(*robot().text.lines, program) << "and deleting works on";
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

TEST_F(PlayTest, TheLiveScoresCountTheRunInProgressAndTheStoppedRun) {
  type_robot_program({"robo_forward()", "robo_forward()", "robo_forward()"});
  click_run();
  ASSERT_TRUE(turn_until([&] { return robot().compute->run_counts().total() > 0; }));
  turn();
  EXPECT_TRUE(state_.live_stats_flag);
  EXPECT_GT(state_.live_scores.solution_size, 0U) << "the running program's phrases count";
  EXPECT_GT(state_.live_scores.run_size, 0U);

  // The program ends with the robot short of the exit: the scores stay those of the whole run,
  // one call phrase a line, each evaluated once.
  ASSERT_TRUE(turn_until([&] { return !state_.world->stopped_reset_button.hidden; }));
  turn();
  EXPECT_EQ(state_.live_scores.solution_size, 3U);
  EXPECT_EQ(state_.live_scores.run_size, 3U);
  EXPECT_GT(state_.live_scores.time_units, 0U);
}

TEST_F(PlayTest, TheLiveScoresOfALaterStageAddItsRunToTheStagesSolved) {
  play_document(k_multi_stage_levels, "a001");
  type_robot_program({"robo_forward()"});
  click_run();
  // The first stage is solved and banked; the second one's run starts counting.
  ASSERT_TRUE(turn_until([&] {
    return state_.level().stages.front()->outcome.has_value() &&
           robot().compute->run_counts().total() > 0 && runs_->any_run();
  }));
  const std::uint64_t banked = robot().run_counts.total();
  ASSERT_GT(banked, 0U);
  turn();
  EXPECT_GT(state_.live_scores.run_size, banked) << "the second stage's run counts as it goes";

  ASSERT_TRUE(turn_until([&] { return state_.level().succeeded; }));
  const world::CompletedInfo& done = *state_.level().completed_info;
  EXPECT_EQ(state_.live_scores.solution_size, world::solution_score(done));
  EXPECT_EQ(state_.live_scores.run_size, world::run_score(done));
}

TEST_F(PlayTest, ClickingAFunctionOfTheSummaryOpensTheReferenceAtItsSection) {
  prepare_profile({"9ea0", "24ee", "c434"}, {"8017"}, "8017");
  ASSERT_EQ(state_.level().id.view(), "8017");
  turn();
  ASSERT_FALSE(state_.info_panel->reading()) << "no notice covers the editor";
  const reference::Reference& reference = *state_.reference;
  const auto section = reference.sections().find("robo_scan");
  ASSERT_NE(section, reference.sections().end());
  ASSERT_GT(section->second, 0) << "the function's section lies below the page's top";
  ASSERT_GT(reference.reference_page().max_scroll, 0);

  const codeinput::ApiSummary& summary = robot().api_summary;
  const auto name = std::ranges::find_if(
      summary.names, [](const markup::NameButton& each) { return each.name == "robo_scan"; });
  ASSERT_NE(name, summary.names.end()) << "the summary lists the function";
  const common::GlRect& rect = name->button.rect;
  const double x = ((rect.left + rect.right) / 2.0 + 1.0) / 2.0 * state_.width;
  const double y = (1.0 - (rect.top + rect.bottom) / 2.0) / 2.0 * state_.height;
  click_at(x, y);
  turn();

  EXPECT_EQ(reference.tab(), ReferenceTab::CodeReference);
  EXPECT_EQ(reference.reference_page().scroll,
            std::min(section->second, reference.reference_page().max_scroll))
      << "the page stands at the function's section";
}

// An edit through the key handler: its events, each with the modifiers held.
struct KeyedEdit {
  const char* name;
  std::vector<std::pair<compute::common::WindowEvent, compute::common::Modifiers>> events;
};

TEST_F(PlayTest, AnEditOfASolvedLevelsCodeTakesItsResultsDownAndResetsTheRuns) {
  using compute::common::ButtonState;
  using compute::common::KeyboardInput;
  using compute::common::Modifier;
  using compute::common::Modifiers;
  using compute::common::ReceivedCharacter;
  using compute::common::VirtualKey;
  const std::vector<std::string> program = reference_robot_program("9ea0");
  type_robot_program(program);
  click_run();
  ASSERT_TRUE(turn_until([&] { return state_.level().succeeded; }));
  turn();
  // The solved level as the profile keeps it.
  const progress::LevelProgress solved = record();
  ASSERT_TRUE(solved.completed_info.has_value());

  const Modifiers ctrl{Modifier::Ctrl};
  const KeyedEdit edits[] = {
      {"typing", {{ReceivedCharacter{U'x'}, {}}, {ReceivedCharacter{U'y'}, {}}}},
      {"BackSpace",
       {{KeyboardInput{VirtualKey::Back}, {}},
        {KeyboardInput{VirtualKey::Back, ButtonState::Released}, {}}}},
      {"Delete after Home",
       {{KeyboardInput{VirtualKey::Home}, {}}, {KeyboardInput{VirtualKey::Delete}, {}}}},
      {"pasting", {{KeyboardInput{VirtualKey::V}, ctrl}}},
  };
  clipboard_.write_text("robo_left()").value();
  for (const KeyedEdit& edit : edits) {
    SCOPED_TRACE(edit.name);
    // The player comes back to the solved level, its notices read: its results show.
    runs_->reset_runs();
    runs_.reset();
    state_ = State::create(1280, 720, Fullscreen::yes);
    test_support::start_fresh_profile(state_, now_.seconds_since_start);
    runs_ = std::make_unique<PanelRuns>(*state_.editor);
    links_.editor = runs_.get();
    progress::LevelProgress& kept = state_.current_profile().level_mut("9ea0");
    kept = solved;
    constexpr std::uint64_t k_every_notice = 1000;  // past any list: cut to the list on restore
    kept.pre_scans_read = kept.total_pre_scans = k_every_notice;
    kept.scans_read = kept.total_scans = k_every_notice;
    state_.switch_level(now_.seconds_since_start);
    state_.title->showing = false;
    state_.splash_until.reset();  // the splash has gone: keys and clicks reach the screens
    turn();
    ASSERT_TRUE(state_.level().completed_info.has_value()) << "the results show";
    ASSERT_FALSE(state_.level_open());
    ASSERT_FALSE(state_.screens_in_front().unread_notices);
    ASSERT_EQ(*robot().text.lines, program);

    // A click into the robot's code.
    panel().focus.reset();
    const double x = robot().right_edge * 0.25 * state_.width;
    const double y = (1.0 - (robot().top_y + robot().bottom_y) / 2.0) / 2.0 * state_.height;
    click_at(x, y);
    ASSERT_EQ(panel().focus, CodeableKind::Robot);
    for (const auto& [event, held] : edit.events) key_event(event, held);
    held_.clear();
    EXPECT_NE(*robot().text.lines, program) << "the edit is made";
    EXPECT_TRUE(robot().edited);

    turn();
    EXPECT_FALSE(robot().edited);
    EXPECT_FALSE(state_.level().completed_info.has_value()) << "the results gave way";
    EXPECT_TRUE(state_.level_open()) << "the level is open again";
    EXPECT_TRUE(std::ranges::none_of(state_.level().stages, [](const auto& stage) {
      return stage->outcome.has_value();
    })) << "the runs were reset";
    EXPECT_TRUE(state_.level().succeeded) << "the level stays solved";
    EXPECT_NE(*robot().text.lines, program) << "the edit stays";
  }
}

TEST_F(PlayTest, SwitchingBranchesDropsTheSelectionMadeInTheCodeLeft) {
  prepare_profile({"9ea0", "24ee", "c434", "8017", "psw1"}, {"key1"}, "key1");
  turn();
  codeinput::BranchSelect& selector = panel().branch_select;
  ASSERT_FALSE(selector.bar.hidden) << "stepping is unlocked, so the branches are offered";
  type_robot_program({"robo_left()", "robo_left()"});
  robot().text.select_all();
  ASSERT_TRUE(robot().text.selection.has_value());

  selector.toggle.mark_clicked(0);
  turn();
  ASSERT_TRUE(selector.open);
  const auto builtin =
      std::ranges::find_if(selector.entries, [](const codeinput::BranchEntry& row) {
        return std::holds_alternative<codeinput::Branch::Builtin>(row.branch.data);
      });
  ASSERT_NE(builtin, selector.entries.end());
  const auto row = static_cast<std::size_t>(builtin - selector.entries.begin());
  const world::CodeMap code = builtin->branch.code();
  // The typed code would be lost: the first click asks, the second one switches.
  for (int click = 0; click < 2 && selector.open; ++click) {
    selector.entries.at(row).button.mark_clicked(0);
    turn();
  }
  ASSERT_FALSE(selector.open);
  const auto robot_code = code.find(CodeableKind::Robot);
  ASSERT_NE(robot_code, code.end());
  EXPECT_EQ(*robot().text.lines, *robot_code->second) << "the branch's code was loaded";
  EXPECT_FALSE(robot().text.selection.has_value()) << "no selection lies over the new code";
}

// The texts of the first text element of a laid-out page, joined.
std::string first_text(const std::vector<markup::MarkupElement>& elements) {
  for (const markup::MarkupElement& element : elements) {
    const auto* text = std::get_if<markup::MarkupElement::Parts::Text>(&element.value);
    if (text == nullptr) continue;
    std::string joined;
    for (const markup::OwnedTextRun& run : text->section.texts) joined += run.text;
    return joined;
  }
  return {};
}

// Puts the process's interface language back to English when a test ends.
struct EnglishAfterwards {
  EnglishAfterwards() = default;
  EnglishAfterwards(const EnglishAfterwards&) = delete;
  EnglishAfterwards& operator=(const EnglishAfterwards&) = delete;
  ~EnglishAfterwards() { translation::set_language("en"); }
};

// The next language, chosen in the game menu as a click on its first entry does.
void choose_next_language(State& state) {
  state.set_screen(MenuScreen::GameMenu);
  state.menus.page(MenuScreen::GameMenu).button(0).mark_clicked(0);
}

TEST_F(PlayTest, ALanguageChosenInTheMenuLaysTheNoticeTheEditorTheReferenceAndTheInboxOutAgain) {
  const EnglishAfterwards english;
  turn();
  ASSERT_TRUE(state_.info_panel->reading()) << "the first level's opening notice is on screen";
  level_mail_read("9ea0");
  const std::string notice = first_text(*state_.info_panel->notice());
  const std::string page = first_text(*state_.reference->reference_page().elements);
  const std::string mail = first_text(*state_.facility->inbox.messages);
  const std::string summary = robot().api_summary.items.front().text;
  ASSERT_FALSE(mail.empty()) << "the read mail is in the inbox";

  choose_next_language(state_);
  turn();
  ASSERT_EQ(state_.menus.language, translation::Language::Ru);
  EXPECT_NE(first_text(*state_.info_panel->notice()), notice) << "the notice where it stands";
  EXPECT_NE(first_text(*state_.reference->reference_page().elements), page);
  EXPECT_EQ(first_text(*state_.reference->reference_page().elements),
            translation::translate("ru", "Functions"));
  EXPECT_NE(first_text(*state_.facility->inbox.messages), mail) << "the mail in Russian";
  EXPECT_EQ(state_.facility->inbox.column.body_size,
            std::round(state_.style.company_body_alt_scale * state_.height * state_.ui_scale))
      << "at the Russian size";
  EXPECT_EQ(robot().api_summary.items.front().text, translation::translate("ru", "Available:"))
      << "the editor was loaded again";
  EXPECT_NE(robot().api_summary.items.front().text, summary);
}

TEST_F(PlayTest, ALanguageChosenWhileARunGoesOnStopsTheRun) {
  const EnglishAfterwards english;
  prepare_profile({}, {"9ea0"}, "9ea0");
  type_robot_program({"loop", "    robo_left()"});
  click_run();
  ASSERT_TRUE(turn_until([&] { return runs_->any_run(); }));

  choose_next_language(state_);
  turn();
  EXPECT_FALSE(runs_->any_run());
  EXPECT_FALSE(state_.start_pending);
  EXPECT_FALSE(state_.level().stages.front()->outcome.has_value());
  EXPECT_EQ(*robot().text.lines, (std::vector<std::string>{"loop", "    robo_left()"}))
      << "the program stays";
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

// A probe level whose robot falls at its first step (nothing lies north of its start) while
// the probe's program would turn for ever.
constexpr std::string_view k_lost_probe_level =
    "#!next id{b002} name{Left Behind} api{robo_forward(), probo_left()}\n"
    "x\n.\ns\n";

TEST_F(PlayTest, ALostStageEndsEveryUnitsRunAndItsCountsStop) {
  play_document(k_lost_probe_level, "b002");
  type_robot_program({"robo_forward()"});
  codeinput::CodeEntry& probe = panel().entries.at(CodeableKind::Probe);
  probe.text.set_lines(codetext::SharedLines(std::vector<std::string>{"loop", "    probo_left()"}));
  click_run();

  ASSERT_TRUE(turn_until([&] { return state_.level().stages.front()->outcome.has_value(); }));
  EXPECT_EQ(state_.level().stages.front()->outcome, world::StageOutcome::Fell);
  // The robot's entry shows its fall; nothing runs once the probe's call under way is played out.
  ASSERT_TRUE(turn_until([&] {
    const world::Probe& flying = *state_.level().probe;
    return robot().error != nullptr && !runs_->any_run() && !flying.moves && !flying.api_process;
  })) << "the probe's program ran on over the lost stage";
  EXPECT_EQ(robot().error->error.message, "Robot fell");
  EXPECT_TRUE(probe.compute->cancelled());
  EXPECT_FALSE(probe.error) << "the stop is no error of the probe's program";
  EXPECT_TRUE(panel().pending_calls->empty()) << "no call goes to the world any more";

  const auto total = [&] {
    std::uint64_t phrases = 0;
    for (const world::UnitRunStats& unit : runs_->run_stats()) phrases += unit.total_node_count;
    return phrases;
  };
  const std::uint64_t counted = total();
  const world::Probe probe_before = *state_.level().probe;
  const world::RunScores shown = state_.live_scores;
  // Every run has sent its end or sleeps waiting to be told: nothing it does by itself can come
  // in later than these turns.
  ASSERT_TRUE(turn_until([&] {
    return std::ranges::all_of(panel().entries, [](const auto& item) {
      const kestrel::RunController& run = *item.second.compute;
      return kestrel::run_has_ended(run) || kestrel::run_is_held(run);
    });
  }));
  for (int i = 0; i < 200; ++i) turn();
  EXPECT_EQ(total(), counted) << "the counts stop with the stage";
  EXPECT_EQ(state_.live_scores.run_size, shown.run_size);
  EXPECT_EQ(state_.level().probe->facing, probe_before.facing) << "the probe turns no more";
  EXPECT_EQ(state_.level().probe->pos, probe_before.pos);
  EXPECT_FALSE(state_.start_pending);
  EXPECT_FALSE(probe.error);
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

// A program that would hold more than a run may ends as a run error at the statement that
// allocated, heard once; the game plays on with the player's code and progress as they were,
// and the next run of a program that fits solves the level. (A small budget keeps the run
// short; the game's own figure is the controller's default.)
TEST_F(PlayTest, AProgramOverItsMemoryBudgetEndsAsARunErrorAndTheGamePlaysOn) {
  std::vector<sound::Cue> cues;
  links_.cue_heard = [&](sound::Cue cue) { cues.push_back(cue); };
  robot().compute->set_memory_budget(64 * 1024);
  const std::vector<std::string> grows{"seq s[]", "while 1", "    add(s[], 1)"};
  type_robot_program(grows);
  const world::Vec2 start = state_.level().bot.pos;
  click_run();

  ASSERT_TRUE(turn_until([&] { return robot().error != nullptr; }));
  EXPECT_EQ(kestrel::to_string(robot().error->error), "3:[8,16) Interpreter: out of memory");
  for (int i = 0; i < 50; ++i) turn();
  EXPECT_FALSE(runs_->any_run());
  EXPECT_FALSE(state_.start_pending);
  EXPECT_EQ(cues, std::vector<sound::Cue>{sound::Cue::Error}) << "the error is heard once";
  EXPECT_EQ(*robot().text.lines, grows) << "the code is the player's as written";
  EXPECT_EQ(state_.level().bot.pos, start);
  EXPECT_FALSE(state_.level().succeeded);
  EXPECT_NE(state_.level().stages.front()->outcome, std::optional(world::StageOutcome::Success));

  const std::vector<std::string> program = reference_robot_program("9ea0");
  type_robot_program(program);
  click_run();
  ASSERT_TRUE(turn_until([&] { return state_.level().succeeded; }));
  EXPECT_FALSE(robot().error);
  turn();
  const auto code = record().solutions.find(CodeableKind::Robot);
  ASSERT_NE(code, record().solutions.end());
  ASSERT_TRUE(code->second);
  EXPECT_EQ(*code->second, program);
}

// `first` followed by comment lines that fill the text up to exactly `bytes`, as the language
// reads a text (the lines joined by line feeds).
std::vector<std::string> program_of_bytes(std::string first, std::size_t bytes) {
  std::vector<std::string> lines{std::move(first)};
  std::size_t used = lines.front().size();
  constexpr std::size_t k_comment_width = 80;
  while (used < bytes) {
    const std::size_t room = bytes - used - 1;  // after the line feed
    std::string line(std::max<std::size_t>(std::min(room, k_comment_width), 1), 'a');
    line.front() = '#';
    lines.push_back(std::move(line));
    used += 1 + lines.back().size();
  }
  return lines;
}

// A text as long as a program may be takes no more: a typed character and a paste are refused,
// the code stays as it was, and the editor tells the player in the interface's language at the
// caret. Shortening the text lets typing on. A loaded text longer than that is kept whole, and
// Run tells the same instead of starting.
TEST_F(PlayTest, ATextAsLongAsAProgramMayBeTakesNoMoreAndTheEditorSaysSo) {
  const EnglishAfterwards english;
  prepare_profile({}, {"9ea0"}, "9ea0");  // no notice in front of the editor takes the keys
  const std::vector<std::string> full =
      program_of_bytes("robo_forward()", kestrel::k_max_source_bytes);
  ASSERT_EQ(codetext::join_lines(full).size(), kestrel::k_max_source_bytes);
  type_robot_program(full);
  const codeinput::TextEntry& text = robot().text;
  click_at(panel().panel_edge * state_.width / 2.0,
           text.text_top_px + static_cast<double>(text.line_height_px()) / 2.0);
  ASSERT_EQ(panel().focus, CodeableKind::Robot);
  const codetext::Position caret = robot().text.cursor;

  type(U'x');
  EXPECT_EQ(*robot().text.lines, full) << "the character did not go in";
  turn();
  ASSERT_TRUE(robot().error);
  const std::string notice = fmt::format("Program too long\n\nA program may hold at most {} bytes",
                                         kestrel::k_max_source_bytes);
  EXPECT_EQ(robot().error->error.message, notice);
  EXPECT_EQ(robot().error->error.span,
            (kestrel::SourceSpan{caret.line + 1, caret.col + 1, caret.line + 1, caret.col + 2}));
  EXPECT_EQ(robot().error->cursor, caret) << "the box shows at the caret";

  translation::set_language("de");
  compute::common::set_clipboard(clipboard_, "robo_forward()\nrobo_forward()");
  key_event(compute::common::KeyboardInput{compute::common::VirtualKey::V},
            compute::common::Modifiers{compute::common::Modifier::Ctrl});
  EXPECT_EQ(*robot().text.lines, full) << "the paste did not go in";
  turn();
  ASSERT_TRUE(robot().error);
  EXPECT_EQ(robot().error->error.message,
            fmt::format("Programm zu lang\n\nEin Programm darf h\u00f6chstens {} Bytes enthalten",
                        kestrel::k_max_source_bytes));
  translation::set_language("en");

  tap(compute::common::VirtualKey::Back);
  EXPECT_EQ(codetext::join_lines(*robot().text.lines).size(), kestrel::k_max_source_bytes - 1);
  turn();
  EXPECT_FALSE(robot().error) << "a change of the text takes the notice down";
  type(U'x');
  EXPECT_EQ(codetext::join_lines(*robot().text.lines).size(), kestrel::k_max_source_bytes);

  // A text longer than the language reads (a save from elsewhere, say) stays whole; Run shows
  // the notice where the text stops fitting and starts nothing.
  std::vector<std::string> longer = full;
  longer.emplace_back("robo_forward()");
  type_robot_program(longer);
  click_run();
  ASSERT_TRUE(turn_until([&] { return robot().error != nullptr; }));
  EXPECT_EQ(robot().error->error.message, notice);
  EXPECT_EQ(robot().error->error.span.start_line, full.size());
  EXPECT_EQ(robot().error->error.span.start_column, full.back().size() + 1);
  EXPECT_EQ(*robot().text.lines, longer);
  for (int i = 0; i < 10; ++i) turn();
  EXPECT_FALSE(runs_->any_run());
  EXPECT_FALSE(state_.start_pending);
}

// A system clipboard whose every read fails the same way.
class FailingClipboard final : public compute::common::Clipboard {
 public:
  explicit FailingClipboard(compute::common::ClipboardErrorKind kind) : kind_(kind) {}
  std::expected<std::string, compute::common::ClipboardError> read_text() override {
    return std::unexpected(compute::common::ClipboardError{kind_, "refused"});
  }
  std::expected<void, compute::common::ClipboardError> write_text(std::string) override {
    return {};
  }

 private:
  compute::common::ClipboardErrorKind kind_;
};

// Ctrl+V with nothing to take leaves the text as it was. A clipboard that could not be read, or
// whose text is longer than a program may be, is told at the caret in the interface's language;
// one that holds no text says nothing.
TEST_F(PlayTest, APasteThatFindsNothingToReadSaysSoAtTheCaret) {
  using compute::common::ClipboardErrorKind;
  const EnglishAfterwards english;
  const std::string too_long = fmt::format(
      "Program too long\n\nA program may hold at most {} bytes", kestrel::k_max_source_bytes);
  const struct {
    const char* language;
    ClipboardErrorKind kind;
    std::optional<std::string> notice;
  } cases[] = {
      {"en", ClipboardErrorKind::Unavailable, "Nothing pasted\n\nThe clipboard could not be read"},
      {"de", ClipboardErrorKind::Unavailable,
       "Nichts eingef\u00fcgt\n\nDie Zwischenablage konnte nicht gelesen werden"},
      {"en", ClipboardErrorKind::TooLong, too_long},
      {"en", ClipboardErrorKind::NoText, std::nullopt},
  };
  prepare_profile({}, {"9ea0"}, "9ea0");  // no notice in front of the editor takes the keys
  const std::vector<std::string> program{"robo_forward()", "robo_left()"};
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.language, static_cast<int>(c.kind)));
    translation::set_language(c.language);
    type_robot_program(program);
    turn();
    robot().text.cursor = {4, 1};
    const codetext::Position caret = robot().text.cursor;
    FailingClipboard clipboard(c.kind);
    const auto at =
        std::chrono::nanoseconds(static_cast<std::int64_t>(now_.seconds_since_start * 1e9));
    for (const auto pressed :
         {compute::common::ButtonState::Pressed, compute::common::ButtonState::Released}) {
      input::handle_keyboard_input(
          held_, state_, clipboard,
          compute::common::KeyboardInput{compute::common::VirtualKey::V, pressed},
          compute::common::Modifiers{compute::common::Modifier::Ctrl}, at);
    }
    turn();
    EXPECT_EQ(*robot().text.lines, program);
    if (!c.notice) {
      EXPECT_FALSE(robot().error);
      continue;
    }
    ASSERT_TRUE(robot().error);
    EXPECT_EQ(robot().error->error.message, *c.notice);
    EXPECT_EQ(robot().error->error.span,
              (kestrel::SourceSpan{caret.line + 1, caret.col + 1, caret.line + 1, caret.col + 2}));
    EXPECT_EQ(robot().error->cursor, caret) << "the box shows at the caret";
    tap(compute::common::VirtualKey::Back);
    turn();
    EXPECT_FALSE(robot().error) << "a change of the text takes the notice down";
  }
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
  EXPECT_TRUE(state_.screens_in_front().unread_notices);
  EXPECT_FALSE(notices.notice()->empty());
  EXPECT_EQ(notices.garbled_notice()->size(), notices.notice()->size());

  const common::GlRect& rect = notices.button().rect;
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
  EXPECT_FALSE(state_.overlay.has_value()) << "the level's opening notice comes first";
  // The notice read, the world is quiet for the first lesson.
  turn(state_.style.unlock_scanning_duration + 0.1);
  ASSERT_TRUE(state_.info_panel->acknowledge_key(now_.seconds_since_start,
                                                 state_.style.unlock_scanning_duration));
  for (int i = 0; i < 5 && state_.info_panel->reading(); ++i) turn();
  ASSERT_FALSE(state_.info_panel->reading());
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

  state_.menus.settings.volumes.music = 250;
  turn(0.0005);
  EXPECT_EQ(state_.last_progress_sync, synced);
  EXPECT_EQ(state_.profiles->settings.volumes.music, 400U)
      << "half a millisecond later nothing is copied";
  turn(0.001);
  EXPECT_EQ(state_.last_progress_sync, now_.seconds_since_start);
  EXPECT_EQ(state_.profiles->settings.volumes.music, 250U);
}

// The facility view as far as the play needs it: how often it was asked to open.
class FacilityRequests final : public ScreenOps {
 public:
  bool open_facility(State& /*state*/) override {
    ++opened;
    return false;
  }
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
  const auto press_exit = [&] {
    state_.world->handle_release((exit.rect.left + exit.rect.right) / 2.0F,
                                 (exit.rect.top + exit.rect.bottom) / 2.0F, 0);
    turn();
  };
  ASSERT_TRUE(state_.info_panel->reading()) << "the level's notices cover its exit";
  press_exit();
  EXPECT_EQ(facility.opened, 0) << "the notices on screen come before the way out";
  read_notices();
  press_exit();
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
