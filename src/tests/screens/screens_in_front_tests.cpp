// The one record of the screens in front of the world as a snapshot publishes it: what it reads
// of each screen's record, which parts of the world each combination hides, and that the draw
// order reads the same record. Test thread.
#include <gtest/gtest.h>

#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/facility/vault_screen.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "views/draw_order.hpp"
#include "world/level_document.hpp"

namespace tessarine::views::screens {
namespace {

using compute::ReferenceTab;
using compute::ScreensInFront;

// Builds a 1920 x 1080 state with the embedded levels installed and the style applied. The rows
// below change one such state each, and the notice row needs a current level to read its unlocks
// from.
compute::State state_with_levels() {
  compute::State state = compute::State::create(1920, 1080, compute::Fullscreen::no);
  auto levels = compute::world::parse_levels(compute::world::embedded_level_document());
  EXPECT_TRUE(levels.has_value());
  // EXPECT_TRUE above records a failure but lets the function go on, and ASSERT_TRUE cannot be
  // used in a function that returns a value, so this check keeps a failed parse from being
  // dereferenced.
  if (levels) state.world->set_levels(std::move(*levels), 1920, 1080);
  state.apply_style();
  return state;
}

// Each row changes live records, takes a snapshot and compares the whole published record. Fields
// a row leaves out keep their defaults, so a row also fails when its change turns on something it
// does not name.
TEST(ScreensInFront, ASnapshotReadsEachScreenFromItsRecord) {
  const struct {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; whatever a row needs
    // must be reached through the state.
    void (*change)(compute::State&);
    ScreensInFront expected;
  } cases[] = {
      {"nothing in front", [](compute::State&) {}, {}},
      {"a menu",
       [](compute::State& s) { s.menus.screen = compute::MenuScreen::GameMenu; },
       {.menu = compute::MenuScreen::GameMenu}},
      {"the title screen", [](compute::State& s) { s.title->showing = true; }, {.title = true}},
      {"the facility", [](compute::State& s) { s.facility->viewing = true; }, {.facility = true}},
      {"the facility's intro",
       [](compute::State& s) {
         // The transition is published from the start time and the length together, 3.0 and 4.0
         // here. The row after this one sets a start time without viewing and expects no
         // transition, so the time alone must not count.
         s.facility->viewing = true;
         s.facility->intro_started_at = 3.0;
         s.facility->intro_s = 4.0;
       },
       {.facility = true, .facility_transition = compute::FacilityTransition{3.0, 4.0}}},
      {"an intro time with the facility closed",
       [](compute::State& s) { s.facility->intro_started_at = 3.0; },
       {}},
      {"the facility's inbox and mail",
       [](compute::State& s) {
         // The inbox and the open mail are separate flags: the active button gives inbox_open and
         // the message gives company_mail.
         s.facility->viewing = true;
         s.facility->inbox.button.active = true;
         s.facility->company.message = compute::facility::OpenMail{};
       },
       {.facility = true, .company_mail = true, .inbox_open = true}},
      {"the ending mails",
       [](compute::State& s) {
         // Showing the vault gives ending, while a message in slot 1, the second slot, gives
         // second_letter.
         s.vault->showing = true;
         s.vault->slots[1].message = compute::facility::OpenMail{};
       },
       {.ending = true, .second_letter = true}},
      {"the credits", [](compute::State& s) { s.credits_left = 2.0; }, {.credits = true}},
      {"the code reference",
       [](compute::State& s) { s.reference->toggle(ReferenceTab::CodeReference); },
       {.reference_tab = ReferenceTab::CodeReference}},
      {"the message archive",
       [](compute::State& s) { s.reference->toggle(ReferenceTab::MessageArchive); },
       {.reference_tab = ReferenceTab::MessageArchive}},
      {"an unlock notice unread",
       [](compute::State& s) {
         // The unlocks come from the current level, so the row holds whichever level the state
         // starts on. The last argument, 1.0, equals the time expected in notices_changed_at.
         const compute::world::Level& level = s.world->current();
         s.info_panel->set_scan_progress(level.pre_scan_unlocks, 0, false,
                                         level.pre_scan_unlocks->size(), 1920, 1080, 1.0F,
                                         translation::Language::En, 1.0);
       },
       {.unread_notices = true, .notices_changed_at = 1.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state for every row keeps one row's change from reaching the next.
    compute::State state = state_with_levels();
    c.change(state);
    // The table is const, so the time is patched into a copy. Rows without notices take it from
    // the live state and still compare every other field with the table.
    ScreensInFront expected = c.expected;
    // Before any notice the panel's times lie far back.
    if (!expected.unread_notices)
      expected.notices_changed_at = state.screens_in_front().notices_changed_at;
    EXPECT_EQ(state.snapshot().screens_in_front(), expected);
  }
}

// The records are written by hand, so this checks the four rules alone, without a state. A menu
// hides nothing, the reference leaves the world screen and the guidance, and the credits, notices
// and ending hide only guidance and results.
TEST(ScreensInFront, FullScreensHideTheWorldScreenAndTheReferenceHidesTheLevelToo) {
  const struct {
    const char* name;
    ScreensInFront front;
    bool world_screen;  // backdrop, snow, editor, buttons
    bool level;         // floor, robot, probe
    bool guidance;      // tutorial overlays and the coding hint
    bool results;       // the statistics screen
  } cases[] = {
      {"nothing in front", {}, false, false, false, false},
      {"title", {.title = true}, true, true, true, true},
      {"facility", {.facility = true}, true, true, true, true},
      {"code reference", {.reference_tab = ReferenceTab::CodeReference}, false, true, false, true},
      {"message archive",
       {.reference_tab = ReferenceTab::MessageArchive},
       false,
       true,
       false,
       true},
      {"a menu over the world",
       {.menu = compute::MenuScreen::LevelMenu},
       false,
       false,
       false,
       false},
      {"the credits", {.credits = true}, false, false, true, true},
      {"an unlock scan", {.unread_notices = true}, false, false, true, true},
      {"the ending mails", {.ending = true}, false, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.front.world_screen_hidden(), c.world_screen);
    EXPECT_EQ(c.front.level_hidden(), c.level);
    EXPECT_EQ(c.front.guidance_hidden(), c.guidance);
    EXPECT_EQ(c.front.results_hidden(), c.results);
  }
}

// The screen that takes the input is the first of the covering order that shows; a menu covers
// them all, and the menu button and Escape open the menu of the screen beneath.
TEST(ScreensInFront, TheInputGoesToTheFirstScreenOfTheCoveringOrder) {
  using compute::FrontScreen;
  using compute::MenuScreen;
  // Most rows put two screens up at once to fix who wins. Together they give the order credits,
  // menu, ending, title, facility, notices, world.
  const struct {
    const char* name;
    ScreensInFront front;
    FrontScreen screen;
    // MenuScreen::World is expected where no menu is to open: while a menu is already up, during
    // the credits and during the facility's intro. The ending shares UnlockMenu with the notices.
    MenuScreen menu;
  } cases[] = {
      {"the world", {}, FrontScreen::World, compute::MenuScreen::LevelMenu},
      {"notices", {.unread_notices = true}, FrontScreen::Notices, MenuScreen::UnlockMenu},
      {"the facility over notices",
       {.facility = true, .unread_notices = true},
       FrontScreen::Facility,
       MenuScreen::FacilityMenu},
      {"the facility's intro",
       {.facility = true, .facility_transition = compute::FacilityTransition{1.0, 2.0}},
       FrontScreen::Facility,
       MenuScreen::World},
      {"the title over the facility",
       {.title = true, .facility = true},
       FrontScreen::Title,
       MenuScreen::TitleMenu},
      {"the ending over the title",
       {.title = true, .ending = true},
       FrontScreen::Ending,
       MenuScreen::UnlockMenu},
      {"a menu over the ending",
       {.menu = compute::MenuScreen::LevelMenu, .ending = true},
       FrontScreen::Menu,
       MenuScreen::World},
      {"the credits over the world", {.credits = true}, FrontScreen::Credits, MenuScreen::World},
      {"the credits over a menu",
       {.menu = compute::MenuScreen::GameMenu, .credits = true},
       FrontScreen::Credits,
       MenuScreen::World},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.front.screen(), c.screen);
    EXPECT_EQ(c.front.menu_target(), c.menu);
    // This needs no column of its own: the world is in play exactly when it is the front screen,
    // so a row with anything before it must give false.
    EXPECT_EQ(c.front.world_in_play(), c.screen == FrontScreen::World);
  }
}

// Title and facility are both reported although the title covers the facility, so the inputs carry
// what is open and not just the winner. A transition being present is what sets cutaway_running.
// The company mode comes from the second argument, and Letter alone does not make the letter view
// active.
TEST(ScreensInFront, TheDrawOrderReadsTheSameRecord) {
  const ScreensInFront front{.title = true,
                             .facility = true,
                             .facility_transition = compute::FacilityTransition{1.0, 2.0}};
  const FullScreenInputs inputs = full_screen_inputs(front, CompanyMode::Letter);
  EXPECT_TRUE(inputs.title_shown);
  EXPECT_TRUE(inputs.facility_open);
  EXPECT_TRUE(inputs.cutaway_running);
  EXPECT_EQ(inputs.company_mode, CompanyMode::Letter);
  EXPECT_FALSE(inputs.letter_view_active);
}

}  // namespace
}  // namespace tessarine::views::screens
