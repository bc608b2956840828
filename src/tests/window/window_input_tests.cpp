// The real game in a window on Xvfb, driven only by window-system events pushed into its queue
// the way the display delivers them: Return on the title's Begin button begins, Return on the
// facility enters the first level, Escape opens the level menu and a second Escape closes it,
// typed text lands in the focused code entry and F10 turns the debug text on. The compute thread
// is the game's own; the frames are left cleared, and the snapshots they were drawn from say what
// the game made of the keys. Test thread (the window's main thread).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "input_script.hpp"
#include "progress/io.hpp"
#include "progress/save_json.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/facility/vault_screen.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/title/title.hpp"
#include "test_support.hpp"
#include "window/run.hpp"
#include "window_support.hpp"
#include "world/level_document.hpp"

namespace tessarine::window {
namespace {

using test_support::InputScript;
using test_support::InputStep;
using test_support::Retry;

// What the script types: a comment, which opens no completion list while it is typed.
constexpr std::string_view k_typed = "# typed by the window";

// Saves, in the data folder XDG_DATA_HOME points at, a profile in slot 0 that has read the first
// level's company mail and its opening notices and stands at that level, and settings that show
// the title screen, keep the window as it is built and had the splash shown just now. The title
// then leads to the facility, whose only open node is the first level, and the level opens
// straight onto the world.
void save_profile_at_first_level() {
  auto levels = compute::world::parse_levels(compute::world::embedded_level_document());
  ASSERT_TRUE(levels.has_value()) << levels.error().message;
  ASSERT_FALSE(levels->empty());
  const compute::world::Level& first = levels->front();

  compute::progress::Progress profile = compute::progress::Progress::create();
  compute::progress::LevelProgress& record = profile.level_mut(first.id.view());
  record.company_message_read = true;
  record.pre_scans_read = first.pre_scan_unlocks->size();
  record.total_pre_scans = first.pre_scan_unlocks->size();
  profile.current_level_id = first.id.str();
  const auto saved = compute::progress::write_save(0, compute::progress::progress_to_json(profile));
  ASSERT_TRUE(saved.has_value()) << saved.error().message;

  compute::progress::Profiles settings;
  settings.fullscreen = false;
  settings.in_title_screen = true;
  settings.last_splash = compute::progress::UtcDateTime::now();
  const auto written =
      compute::progress::write_profiles(compute::progress::profiles_to_json(settings));
  ASSERT_TRUE(written.has_value()) << written.error().message;
}

// Whether the world screen is in play: no menu, and neither the title, the facility, the ending
// mails nor a notice of the information panel in front of it.
bool world_in_play(const compute::State& state) {
  return state.menus.screen == compute::MenuScreen::World && !state.title->showing &&
         !state.facility->viewing && !state.vault->showing && !state.info_panel->reading();
}

// Whether the keyboard focus of the title rests on Begin alone, so that Return begins: no other
// member of its focus cycle (another slot, a shown confirmation) is highlighted too.
bool begin_focused(const compute::State& state) {
  const compute::title::Title& title = *state.title;
  if (!title.showing || !title.begin.hover) return false;
  return std::ranges::none_of(title.slots, [](const compute::title::TitleSlot& slot) {
    return (!slot.select.active && slot.select.hover) ||
           (slot.confirm.active && slot.confirm.hover);
  });
}

// Whether the code entry with the keyboard focus holds `text` on one of its lines.
bool focused_entry_holds(const compute::State& state, std::string_view text) {
  const compute::codeinput::CodeInputsView& panel = state.code_input;
  if (!panel.focus) return false;
  const auto entry = panel.entries.find(*panel.focus);
  if (entry == panel.entries.end()) return false;
  return std::ranges::any_of(*entry->second.text.lines, [&](const std::string& line) {
    return line.find(text) != std::string::npos;
  });
}

// Moves the pointer off every button (to the window's bottom-left pixel) and focuses Begin: with
// nothing highlighted, Up highlights the last member of the title's focus cycle, Begin.
void focus_begin(const compute::State& state) {
  test_support::push_pointer(0, static_cast<int>(state.height) - 1);
  test_support::push_key(SDLK_UP);
}

// The player's way from the title screen into the first level and around its world screen.
std::vector<InputStep> first_level_script() {
  const auto title_showing = [](const compute::State& state) { return state.title->showing; };
  return {
      {"begin focused", title_showing, focus_begin, begin_focused, Retry::Yes},
      {"begun", title_showing,
       [](const compute::State& state) {
         // A pointer crossing into the window may have moved the highlight meanwhile.
         if (begin_focused(state)) {
           test_support::push_key(SDLK_RETURN);
         } else {
           focus_begin(state);
         }
       },
       [](const compute::State& state) { return !state.title->showing; }, Retry::Yes},
      {"level entered",
       [](const compute::State& state) {
         return state.facility->viewing && !state.title->showing &&
                state.menus.screen == compute::MenuScreen::World;
       },
       [](const compute::State&) { test_support::push_key(SDLK_RETURN); }, world_in_play,
       Retry::Yes},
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
         return world_in_play(state) && state.code_input.focus.has_value() &&
                !focused_entry_holds(state, k_typed);
       },
       [](const compute::State&) { test_support::push_text(k_typed); },
       [](const compute::State& state) { return focused_entry_holds(state, k_typed); }},
      {"debug text shown",
       [](const compute::State& state) { return world_in_play(state) && !state.show_debug; },
       [](const compute::State&) { test_support::push_key(SDLK_F10); },
       [](const compute::State& state) { return state.show_debug; }},
  };
}

TEST(WindowInput, KeysAndTextPushedIntoTheWindowDriveTheGameFromTheTitleToTheEditor) {
  platform::test_support::ScopedDataHome data_home;
  save_profile_at_first_level();
  if (HasFatalFailure()) return;

  auto log = std::make_shared<test_support::StepLog>();
  InputScript script(first_level_script(), log);
  compute::progress::Profiles settings;
  settings.fullscreen = false;
  RunSeams seams;  // the game's own compute thread
  seams.build_window = test_support::patient_sdl_window;
  seams.make_drawer = test_support::borrowed(script);
  (void)run(settings, seams);
  script.stop();
  // A close request left in the queue must not end a later run in this process.
  SDL_FlushEvent(SDL_QUIT);
  RecordProperty("retries", script.retries());

  EXPECT_EQ(script.stalled_at(), std::nullopt)
      << "no step was seen through within " << InputScript::k_patience.count() << " s";
  EXPECT_EQ(log->steps(), (std::vector<std::string>{"begin focused", "begun", "level entered",
                                                    "level menu opened", "level menu closed",
                                                    "text typed", "debug text shown", "quit"}));
}

}  // namespace
}  // namespace tessarine::window
