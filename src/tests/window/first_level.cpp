// The way into the first level of the window tests that play the real game. Test thread.
#include "first_level.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "progress/io.hpp"
#include "progress/save_json.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/facility/vault_screen.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/title/title.hpp"
#include "world/level_document.hpp"

namespace tessarine::window::test_support {

namespace {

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

// Moves the pointer off every button (to the window's bottom-left pixel) and focuses Begin: with
// nothing highlighted, Up highlights the last member of the title's focus cycle, Begin.
void focus_begin(const compute::State& state) {
  push_pointer(0, static_cast<int>(state.height) - 1);
  push_key(SDLK_UP);
}

}  // namespace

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
  settings.settings.fullscreen = false;
  settings.in_title_screen = true;
  settings.last_splash = compute::progress::UtcDateTime::now();
  const auto written =
      compute::progress::write_profiles(compute::progress::profiles_to_json(settings));
  ASSERT_TRUE(written.has_value()) << written.error().message;
}

bool world_in_play(const compute::State& state) {
  return state.menus.screen == compute::MenuScreen::World && !state.title->showing &&
         !state.facility->viewing && !state.vault->showing && !state.info_panel->reading();
}

const compute::codeinput::CodeEntryView* focused_entry(const compute::State& state) {
  const compute::codeinput::CodeInputsView& panel = *state.code_input;
  if (!panel.focus) return nullptr;
  const auto entry = panel.entries.find(*panel.focus);
  return entry == panel.entries.end() ? nullptr : &entry->second;
}

bool focused_entry_holds(const compute::State& state, std::string_view text) {
  const compute::codeinput::CodeEntryView* entry = focused_entry(state);
  return entry != nullptr && std::ranges::any_of(*entry->text.lines, [&](const std::string& line) {
           return line.find(text) != std::string::npos;
         });
}

std::vector<InputStep> enter_first_level_steps() {
  const auto title_showing = [](const compute::State& state) { return state.title->showing; };
  return {
      {"begin focused", title_showing, focus_begin, begin_focused, Retry::Yes},
      {"begun", title_showing,
       [](const compute::State& state) {
         // A pointer crossing into the window may have moved the highlight meanwhile.
         if (begin_focused(state)) {
           push_key(SDLK_RETURN);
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
       [](const compute::State&) { push_key(SDLK_RETURN); }, world_in_play, Retry::Yes},
  };
}

}  // namespace tessarine::window::test_support
