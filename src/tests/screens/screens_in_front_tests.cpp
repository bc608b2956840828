// The one record of the screens in front of the world: what it reads of each screen's record in
// a snapshot, and which parts of the world each combination hides. Test thread.
#include <gtest/gtest.h>

#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "views/draw_order.hpp"
#include "views/screens/screen_flags.hpp"
#include "world/level_document.hpp"

namespace tessarine::views::screens {
namespace {

compute::State state_with_levels() {
  compute::State state = compute::State::create(1920, 1080, false);
  auto levels = compute::world::parse_levels(compute::world::embedded_level_document());
  EXPECT_TRUE(levels.has_value());
  if (levels) state.world->set_levels(std::move(*levels), 1920, 1080);
  state.apply_style();
  return state;
}

TEST(ScreenFlags, ReadEachScreenOnceFromTheSnapshot) {
  const struct {
    const char* name;
    void (*change)(compute::State&);
    ScreenFlags expected;
  } cases[] = {
      {"nothing in front", [](compute::State&) {}, {}},
      {"a menu",
       [](compute::State& s) { s.menus.screen = compute::MenuScreen::GameMenu; },
       {.menu_open = true}},
      {"the title screen",
       [](compute::State& s) { s.title->showing = true; },
       {.title_open = true}},
      {"the facility",
       [](compute::State& s) { s.facility->viewing = true; },
       {.facility_open = true}},
      {"the facility's intro",
       [](compute::State& s) {
         s.facility->viewing = true;
         s.facility->intro_started_at = 3.0;
       },
       {.facility_open = true, .cutaway_running = true}},
      {"an intro time with the facility closed",
       [](compute::State& s) { s.facility->intro_started_at = 3.0; },
       {}},
      {"the credits", [](compute::State& s) { s.credits_left = 2.0; }, {.credits_running = true}},
      {"the code reference",
       [](compute::State& s) {
         s.reference->toggle(compute::reference::ReferenceTab::CodeReference);
       },
       {.reference_tab = 1}},
      {"the message archive",
       [](compute::State& s) {
         s.reference->toggle(compute::reference::ReferenceTab::MessageArchive);
       },
       {.reference_tab = 2}},
      {"an unlock notice unread",
       [](compute::State& s) {
         const compute::world::Level& level = s.world->current();
         s.info_panel->set_scan_progress(level.pre_scan_unlocks, 0, false,
                                         level.pre_scan_unlocks->size(), 1920, 1080, 1.0F, 0, 1.0);
       },
       {.scan_complete = false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    compute::State state = state_with_levels();
    c.change(state);
    const ScreenFlags flags = screen_flags(state.snapshot());
    EXPECT_EQ(flags.menu_open, c.expected.menu_open);
    EXPECT_EQ(flags.title_open, c.expected.title_open);
    EXPECT_EQ(flags.facility_open, c.expected.facility_open);
    EXPECT_EQ(flags.cutaway_running, c.expected.cutaway_running);
    EXPECT_EQ(flags.credits_running, c.expected.credits_running);
    EXPECT_EQ(flags.scan_complete, c.expected.scan_complete);
    EXPECT_EQ(flags.reference_tab, c.expected.reference_tab);
  }
}

TEST(ScreenFlags, FullScreensHideTheWorldScreenAndTheReferenceHidesTheLevelToo) {
  const struct {
    const char* name;
    ScreenFlags flags;
    bool world_screen;  // backdrop, snow, editor, buttons
    bool level;         // floor, robot, probe
  } cases[] = {
      {"nothing in front", {}, false, false},
      {"title", {.title_open = true}, true, true},
      {"facility", {.facility_open = true}, true, true},
      {"code reference", {.reference_tab = 1}, false, true},
      {"message archive", {.reference_tab = 2}, false, true},
      {"a menu over the world", {.menu_open = true}, false, false},
      {"the credits", {.credits_running = true}, false, false},
      {"an unlock scan", {.scan_complete = false}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(world_screen_hidden(c.flags), c.world_screen);
    EXPECT_EQ(level_hidden(c.flags), c.level);
  }
}

TEST(ScreenFlags, TheDrawOrderReadsTheSameRecord) {
  const ScreenFlags flags{.title_open = true, .facility_open = true, .cutaway_running = true};
  const FullScreenInputs inputs = full_screen_inputs(flags, CompanyMode::Letter);
  EXPECT_TRUE(inputs.title_shown);
  EXPECT_TRUE(inputs.facility_open);
  EXPECT_TRUE(inputs.cutaway_running);
  EXPECT_EQ(inputs.company_mode, CompanyMode::Letter);
  EXPECT_FALSE(inputs.letter_view_active);
}

}  // namespace
}  // namespace tessarine::views::screens
