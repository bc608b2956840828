// The real game in a window on Xvfb, driven only by window-system events pushed into its queue
// the way the display delivers them: Return on the title's Begin button begins, Return on the
// facility enters the first level, Escape opens the level menu and a second Escape closes it,
// typed text lands in the focused code entry and F10 turns the debug text on. The compute thread
// is the game's own; the frames are left cleared, and the snapshots they were drawn from say what
// the game made of the keys. Test thread (the window's main thread).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "first_level.hpp"
#include "input_script.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "test_support.hpp"
#include "window/run.hpp"
#include "window_support.hpp"

namespace tessarine::window {
namespace {

using test_support::focused_entry_holds;
using test_support::InputScript;
using test_support::InputStep;
using test_support::world_in_play;

// What the script types: a comment, which opens no completion list while it is typed.
constexpr std::string_view k_typed = "# typed by the window";

// The player's way from the title screen into the first level and around its world screen.
std::vector<InputStep> first_level_script() {
  std::vector<InputStep> steps = test_support::enter_first_level_steps();
  std::vector<InputStep> around{
      {"level menu opened", world_in_play,
       [](const compute::State&) { test_support::push_key(SDLK_ESCAPE); },
       [](const compute::State& state) {
         return state.menus.screen == compute::MenuScreen::LevelMenu;
       }},
      {"level menu closed",
       [](const compute::State& state) {
         return state.menus.screen == compute::MenuScreen::LevelMenu;
       },
       [](const compute::State&) { test_support::push_key(SDLK_ESCAPE); }, world_in_play},
      {"text typed",
       [](const compute::State& state) {
         return world_in_play(state) && state.code_input->focus.has_value() &&
                !focused_entry_holds(state, k_typed);
       },
       [](const compute::State&) { test_support::push_text(k_typed); },
       [](const compute::State& state) { return focused_entry_holds(state, k_typed); }},
      {"debug text shown",
       [](const compute::State& state) { return world_in_play(state) && !state.show_debug; },
       [](const compute::State&) { test_support::push_key(SDLK_F10); },
       [](const compute::State& state) { return state.show_debug; }},
  };
  std::ranges::move(around, std::back_inserter(steps));
  return steps;
}

TEST(WindowInput, KeysAndTextPushedIntoTheWindowDriveTheGameFromTheTitleToTheEditor) {
  platform::test_support::ScopedDataHome data_home;
  test_support::save_profile_at_first_level();
  if (HasFatalFailure()) return;

  auto log = std::make_shared<test_support::StepLog>();
  InputScript script(first_level_script(), log);
  compute::progress::Profiles settings;
  settings.settings.fullscreen = false;
  RunSeams seams;  // the game's own compute thread
  seams.build_window = test_support::patient_sdl_window;
  seams.make_drawer = test_support::borrowed(script);
  (void)run(settings, seams);
  script.stop();
  // A close request left in the queue must not end a later run in this process.
  SDL_FlushEvent(SDL_QUIT);
  RecordProperty("retries", script.retries());

  EXPECT_EQ(script.stalled_at(), std::nullopt)
      << "the game made no progress for " << InputScript::k_patience.count() << " s";
  EXPECT_EQ(log->steps(), (std::vector<std::string>{"begin focused", "begun", "level entered",
                                                    "level menu opened", "level menu closed",
                                                    "text typed", "debug text shown", "quit"}));
}

}  // namespace
}  // namespace tessarine::window
