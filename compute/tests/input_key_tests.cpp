// The keyboard handler: keys that act once per press against keys that repeat, the global keys
// and the Escape ladder, each screen's keys, the world screen's shortcuts by modifier class and
// the hand-over of keys and typed characters to the code editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "input_test_support.hpp"
#include "tessarine_compute/codeinput/code_entry_view.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/sound/sound.hpp"
#include "tessarine_compute/world/camera.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::compute::input {
namespace {

using namespace std::chrono_literals;
using robo_api::CodeableKind;
using test_support::Calls;
using test_support::InputDriver;
using test_support::Modifier;
using test_support::Modifiers;
using test_support::open_facility;
using test_support::open_inbox;
using test_support::open_reference;
using test_support::playing_state;
using test_support::show_facility_mail;
using test_support::show_unlock_notice;
using test_support::show_vault;
using test_support::start_facility_transition;
using test_support::VirtualKey;

// The tables below use these both as the keys held and, through `bits`, as the value a shortcut is
// expected to leave in a button's `clicked`, which records the modifiers of the click.
const Modifiers k_ctrl{Modifier::Ctrl};
const Modifiers k_alt{Modifier::Alt};
const Modifiers k_ctrl_alt{Modifier::Ctrl, Modifier::Alt};

// Each test starts with a fresh state and a driver bound to it. Tables that loop over one fixture
// assign a new `playing_state()` to `state_`, which keeps the driver bound to the same object. The
// driver's own clock, held modifiers and clipboard carry over from case to case, so a case has to
// set the modifiers it relies on.
class KeyTest : public testing::Test {
 protected:
  codeinput::CodeInputs& panel() { return state_.code_inputs(); }
  codeinput::CodeEntry& robot() { return panel().entries.at(CodeableKind::Robot); }
  void set_code(std::vector<std::string> lines) {
    robot().text.set_lines(codetext::SharedLines(std::move(lines)));
    robot().text.cursor = {};
  }
  // Gives the first line alone; tests on longer texts compare `text.lines` themselves. An empty
  // text is one empty line, `{""}`, since `front()` needs at least one line to read.
  [[nodiscard]] std::string code() const {
    return state_.code_inputs().entries.at(CodeableKind::Robot).text.lines->front();
  }
  // Some entry shows a phase: a run goes.
  void start_a_run() { robot().phase = codeinput::PhaseView{}; }
  // The modifiers stay held for each later key and character until the next call, so a test that
  // goes on to plain typing calls `with({})` first.
  void with(Modifiers held) { input_.modifiers = held; }

  // Declared before the driver because members are initialised in this order and the driver is
  // built from the state.
  State state_ = playing_state();
  InputDriver input_{state_};
};

// `key` sends a press with no release, so a second `key` for the same key counts as the system's
// repeat, while `tap` also releases it. The test rests on that difference: Return has to be let go
// before it acts again, Down does not.
TEST_F(KeyTest, HoldingReturnInAMenuActivatesOnceAndHoldingDownRepeats) {
  state_.set_screen(MenuScreen::LevelMenu);
  common::MenuPage& menu = state_.menus.page(MenuScreen::LevelMenu);
  input_.key(VirtualKey::Down);  // focuses the first entry
  int activated = 0;
  // Taking the activation in each pass empties it, so a repeat that acted again would be counted
  // again and make 2 or 3 instead of 1.
  for (int i = 0; i < 3; ++i) {
    input_.key(VirtualKey::Return);  // the system repeats a held key as presses
    if (menu.take_activated()) ++activated;
  }
  EXPECT_EQ(activated, 1);
  input_.key_up(VirtualKey::Return);
  input_.key(VirtualKey::Return);
  EXPECT_TRUE(menu.take_activated().has_value()) << "a new press acts again";

  // Down has been held since the press that focused entry 0, so all three presses here are repeats
  // and move the focus to 1, 2 and 3. The inner loop notes each lit entry, so two entries lit at
  // the same time would also break the comparison.
  std::vector<std::size_t> focused;
  for (int i = 0; i < 3; ++i) {
    input_.key(VirtualKey::Down);
    for (std::size_t e = 0; e < menu.items().size(); ++e) {
      if (common::highlight(menu.items()[e])) focused.push_back(e);
    }
  }
  EXPECT_EQ(focused, (std::vector<std::size_t>{1, 2, 3})) << "each repeat moves on";
}

TEST_F(KeyTest, AfterTheFocusWasLostAHeldReturnWorksAgain) {
  state_.set_screen(MenuScreen::LevelMenu);
  common::MenuPage& menu = state_.menus.page(MenuScreen::LevelMenu);
  input_.key(VirtualKey::Down);
  input_.key(VirtualKey::Return);
  EXPECT_TRUE(menu.take_activated().has_value());
  // The release goes to another window.
  input_.send(compute::common::Focused{false});
  // No `key_up` was sent for Return. If losing the focus did not clear the held keys, this press
  // would pass for a repeat and activate nothing.
  input_.key(VirtualKey::Return);
  EXPECT_TRUE(menu.take_activated().has_value());
}

// One 'x' typed into an empty text with `held` down, and the first line expected afterwards: "x"
// if it was inserted, "" if it was not.
struct TypedCase {
  Modifiers held;
  std::string code;
};

TEST_F(KeyTest, ACharacterTypedWithCtrlOrLogoInsertsNothingAndWithAltIsInserted) {
  const TypedCase cases[] = {
      {{}, "x"},
      {k_ctrl, ""},
      {Modifiers{Modifier::Logo}, ""},
      {k_alt, "x"},
      {Modifiers{Modifier::Shift}, "x"},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.held.bits);
    // The cases share one state, so the text is emptied each time; otherwise the 'x' of the case
    // before would still be there.
    set_code({""});
    with(c.held);
    input_.type(U'x');
    EXPECT_EQ(code(), c.code);
  }
}

TEST_F(KeyTest, TypingWaitsForTheWorldScreenAndANamedBranchTakesIt) {
  set_code({""});
  state_.set_screen(MenuScreen::LevelMenu);
  input_.type(U'a');
  EXPECT_EQ(code(), "") << "not while a menu is open";
  state_.set_screen(MenuScreen::World);
  // The branch list being open is what diverts the characters: 'b' goes to the name and leaves the
  // code alone, and once the list is closed 'c' goes to the code again.
  panel().branch_select.open = true;
  input_.type(U'b');
  EXPECT_EQ(code(), "");
  EXPECT_EQ(panel().branch_select.name.view(), "b");
  panel().branch_select.open = false;
  input_.type(U'c');
  EXPECT_EQ(code(), "c");

  // What covers the world screen takes the characters, a branch name being typed under it too.
  panel().branch_select.open = true;
  // The list is still open here with "b" in it. Neither the 'd' under a menu nor the 'e' under the
  // credits may be added, although the screen is back to World for the second: running credits
  // cover it by themselves.
  state_.set_screen(MenuScreen::LevelMenu);
  input_.type(U'd');
  state_.set_screen(MenuScreen::World);
  state_.credits_left = 1.0;
  input_.type(U'e');
  EXPECT_EQ(panel().branch_select.name.view(), "b");
}

// The ladder goes down one rung per press: completion list, then the level menu opens, then it
// closes. The first two presses are taps, so that each following Escape is a new press and not a
// repeat.
TEST_F(KeyTest, EscapeClosesTheInnermostThingFirst) {
  robot().text.suggestions = {"robo_forward()"};
  input_.tap(VirtualKey::Escape);
  EXPECT_TRUE(robot().text.suggestions.empty()) << "the completion list closes first";
  EXPECT_EQ(state_.menus.screen, MenuScreen::World);
  input_.tap(VirtualKey::Escape);
  EXPECT_EQ(state_.menus.screen, MenuScreen::LevelMenu);
  input_.key(VirtualKey::Escape);
  EXPECT_EQ(state_.menus.screen, MenuScreen::World) << "the menu closes";
  // Escape was not released after closing the menu. Were it to repeat, this press would open the
  // level menu again from the world screen.
  input_.key(VirtualKey::Escape);
  EXPECT_EQ(state_.menus.screen, MenuScreen::World) << "a held Escape does not repeat";
}

// `setup` puts one thing in the way, and `key` with `held` is the global key that deals with it.
// Each row has to end on the world screen, where the editor could have taken the key as well.
struct UsedUpCase {
  const char* name;
  std::function<void(State&)> setup;
  VirtualKey key;
  Modifiers held;
};

// A global key that acted is used up: the screen it brought to the front (here the world screen,
// whose editor would take the key and let go of the text's pointer anchor) never sees it.
TEST_F(KeyTest, AGlobalKeyThatActedReachesNoScreenAfterIt) {
  const UsedUpCase cases[] = {
      {"Escape closes the menu",
       [](State& s) { s.set_screen(MenuScreen::LevelMenu); },
       VirtualKey::Escape,
       {}},
      {"Escape ends the credits", [](State& s) { s.credits_left = 3.0; }, VirtualKey::Escape, {}},
      {"Escape closes the completion list",
       [](State& s) {
         s.code_inputs().entries.at(CodeableKind::Robot).text.suggestions = {"robo_forward()"};
       },
       VirtualKey::Escape,
       {}},
      {"Escape closes the branch list",
       [](State& s) { s.code_inputs().branch_select.open = true; },
       VirtualKey::Escape,
       {}},
      {"F10", [](State&) {}, VirtualKey::F10, {}},
      {"ctrl+M", [](State&) {}, VirtualKey::M, k_ctrl},
  };
  for (const UsedUpCase& c : cases) {
    SCOPED_TRACE(c.name);
    State state = playing_state();
    InputDriver input{state};
    codeinput::TextEntry& text = state.code_inputs().entries.at(CodeableKind::Robot).text;
    // The anchor serves as a probe: the editor lets go of it when it takes a key, so an anchor
    // still set after the press shows that the key stopped at the global handler.
    text.drag_anchor = codetext::Position{};
    c.setup(state);
    input.modifiers = c.held;
    input.key(c.key);
    EXPECT_EQ(state.menus.screen, MenuScreen::World);
    EXPECT_TRUE(text.drag_anchor.has_value()) << "the editor took the key";
  }
}

struct EscapeCase {
  const char* name;
  std::function<void(State&)> setup;
  MenuScreen screen;
  // Left empty when Escape should change nothing there. It tells apart rows that end on the same
  // screen: the inbox, the cutaway and the credits all end on World, but the first closes the
  // inbox, the second changes nothing and the third opens the map.
  Calls facility{};  // what changed in the facility's record
};

TEST_F(KeyTest, EscapeOpensTheMenuThatFitsTheScreen) {
  using S = State;
  const EscapeCase cases[] = {
      {"world", [](S&) {}, MenuScreen::LevelMenu, {}},
      {"submenu", [](S& s) { s.set_screen(MenuScreen::VideoMenu); }, MenuScreen::World, {}},
      {"title", [](S& s) { s.title->showing = true; }, MenuScreen::TitleMenu, {}},
      {"facility", [](S& s) { open_facility(s); }, MenuScreen::FacilityMenu, {}},
      {"facility in a cutaway", [](S& s) { start_facility_transition(s); }, MenuScreen::World, {}},
      {"facility inbox", [](S& s) { open_inbox(s); }, MenuScreen::World, {"inbox closes"}},
      {"unlock screen", [](S& s) { show_unlock_notice(s); }, MenuScreen::UnlockMenu, {}},
      {"vault", [](S& s) { show_vault(s); }, MenuScreen::UnlockMenu, {}},
      {"branch list open",
       [](S& s) { s.code_inputs().branch_select.open = true; },
       MenuScreen::World,
       {}},
      // Cut short, the credits end as when they run out: the map comes up.
      {"credits", [](S& s) { s.credits_left = 3.0; }, MenuScreen::World, {"opens"}},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    State state = playing_state();
    InputDriver input{state};
    c.setup(state);
    // The watch is made after the setup, so that opening the map or the inbox beforehand is not
    // reported and `take` gives what Escape itself changed.
    test_support::FacilityWatch facility(state);
    input.key(VirtualKey::Escape);
    EXPECT_EQ(state.menus.screen, c.screen);
    EXPECT_EQ(facility.take(), c.facility);
    // These two hold for every row: a branch list or credits put up by the setup must be gone
    // after one Escape, and the other rows must not have started either.
    EXPECT_FALSE(state.code_inputs().branch_select.open);
    EXPECT_EQ(state.credits_left, 0.0);
  }
}

// A click is given as the modifier bits it carries, with `nullopt` for a button that was not
// clicked; 0 is therefore a click without modifiers. The caret fields show whether the arrow
// reached the editor instead.
struct StepCase {
  const char* name;
  VirtualKey key;
  bool step_active;
  bool first_step_active;
  std::optional<std::uint32_t> step_click;
  std::optional<std::uint32_t> first_step_click;
  std::uint64_t caret_line;
  std::uint64_t caret_column;
};

TEST_F(KeyTest, AnArrowStepsWhenAStepButtonShowsAndElseMovesTheCaret) {
  const StepCase cases[] = {
      {"Right, step shown", VirtualKey::Right, true, false, 0U, std::nullopt, 0, 0},
      {"Right, first step shown", VirtualKey::Right, false, true, std::nullopt, 0U, 0, 0},
      {"Down, step shown", VirtualKey::Down, true, true, k_ctrl_alt.bits, std::nullopt, 0, 0},
      {"Right, none shown", VirtualKey::Right, false, false, std::nullopt, std::nullopt, 0, 1},
      {"Down, none shown", VirtualKey::Down, false, false, std::nullopt, std::nullopt, 1, 0},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Two lines of two characters leave the caret room to move both right and down, so a caret
    // that stays put means that the arrow was used for stepping.
    set_code({"ab", "cd"});
    // The rows share one state, so both buttons are rebuilt to drop the click of the row before.
    panel().step_button = {};
    panel().first_step_button = {};
    panel().step_button.active = c.step_active;
    panel().first_step_button.active = c.first_step_active;
    input_.tap(c.key);
    EXPECT_EQ(panel().step_button.clicked, c.step_click);
    EXPECT_EQ(panel().first_step_button.clicked, c.first_step_click);
    EXPECT_EQ(robot().text.cursor.line, c.caret_line);
    EXPECT_EQ(robot().text.cursor.col, c.caret_column);
  }
}

using ShortcutTest = KeyTest;

// Ctrl+R and ctrl+alt+R split the work: the first starts a run on an open level that has none
// going, the second needs a run going or a solved level. When the key acts, the click carries the
// modifiers held, which tells the two apart.
TEST_F(ShortcutTest, RunKeysFollowTheRunsAndTheLevel) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    Modifiers held;
    VirtualKey key;
    std::optional<std::uint32_t> run_click;
  };
  const Case cases[] = {
      {"ctrl+R clicks Run", [] {}, k_ctrl, VirtualKey::R, k_ctrl.bits},
      {"ctrl+R with Run active does nothing", [&] { panel().run_button.active = true; }, k_ctrl,
       VirtualKey::R, std::nullopt},
      {"ctrl+R on a solved level does nothing", [&] { state_.world->current().mark_succeeded(); },
       k_ctrl, VirtualKey::R, std::nullopt},
      {"ctrl+alt+R while running clicks Run with ctrl+alt", [&] { start_a_run(); }, k_ctrl_alt,
       VirtualKey::R, k_ctrl_alt.bits},
      {"ctrl+alt+R idle on an open level does nothing", [] {}, k_ctrl_alt, VirtualKey::R,
       std::nullopt},
      {"ctrl+alt+R on a solved level clicks Run", [&] { state_.world->current().mark_succeeded(); },
       k_ctrl_alt, VirtualKey::R, k_ctrl_alt.bits},
      {"shift+R is no shortcut", [] {}, Modifiers{Modifier::Shift}, VirtualKey::R, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset comes before `setup`, whose lambdas refer to the fixture and so change the new
    // state. The other way round, the run or the solved level would be wiped before the key is
    // sent.
    state_ = playing_state();
    c.setup();
    with(c.held);
    input_.tap(c.key);
    EXPECT_EQ(panel().run_button.clicked, c.run_click);
  }
}

TEST_F(ShortcutTest, CtrlAltRClicksTheShownStoppedResetButtonFirstWhenIdle) {
  // On an idle, open level ctrl+alt+R leaves Run alone, as the table above shows. With this button
  // shown the same keys have something to act on, and the click goes to it and not to Run.
  state_.world->stopped_reset_button.hidden = false;
  with(k_ctrl_alt);
  input_.tap(VirtualKey::R);
  EXPECT_EQ(state_.world->stopped_reset_button.clicked, k_ctrl_alt.bits);
  EXPECT_FALSE(panel().run_button.clicked.has_value());
}

// A key whose own tab is open closes it, and one whose tab is not open brings it up, even over the
// other tab. A run going or a start still pending blocks both.
TEST_F(ShortcutTest, TheReferenceKeysWaitForTheRunsAndToggle) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    VirtualKey key;
    ReferenceTab before;
    ReferenceTab after;
  };
  const Case cases[] = {
      {"F1 opens the Code Reference", [] {}, VirtualKey::F1, ReferenceTab::Closed,
       ReferenceTab::CodeReference},
      {"F1 again closes it", [] {}, VirtualKey::F1, ReferenceTab::CodeReference,
       ReferenceTab::Closed},
      {"F1 over the archive switches", [] {}, VirtualKey::F1, ReferenceTab::MessageArchive,
       ReferenceTab::CodeReference},
      {"F2 opens the Message Archive", [] {}, VirtualKey::F2, ReferenceTab::Closed,
       ReferenceTab::MessageArchive},
      {"F1 during a run does nothing", [&] { start_a_run(); }, VirtualKey::F1, ReferenceTab::Closed,
       ReferenceTab::Closed},
      {"F2 while a start waits does nothing", [&] { state_.start_pending = true; }, VirtualKey::F2,
       ReferenceTab::Closed, ReferenceTab::Closed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_ = playing_state();
    c.setup();
    // The starting tab is set directly and not by a key, so it can be put in place whatever
    // `setup` did, and the one tap below accounts for the whole change.
    open_reference(state_, c.before);
    input_.tap(c.key);
    EXPECT_EQ(state_.reference->tab(), c.after);
  }
}

TEST_F(ShortcutTest, WorldShortcutsClickTheirButtons) {
  struct Case {
    const char* name;
    Modifiers held;
    VirtualKey key;
    // Asks the state after the tap whether the shortcut acted, since the rows look at different
    // records: a button's click, the world's speed, or no click at all.
    std::function<bool()> acted;
  };
  // The clicks differ in what they carry: Exit Level gets the ctrl bits, while a stage picked by
  // number gets 0. Stage keys count from one and the buttons from zero, so ctrl+2 means `at(1)`.
  const Case cases[] = {
      {"ctrl+Q clicks Exit Level", k_ctrl, VirtualKey::Q,
       [&] { return state_.world->exit_level_button.clicked == k_ctrl.bits; }},
      {"ctrl+2 clicks the second stage", k_ctrl, VirtualKey::Key2,
       [&] { return state_.world->variant_select.buttons.at(1).clicked == 0U; }},
      {"ctrl+Equals speeds the world up", k_ctrl, VirtualKey::Equals,
       [&] { return state_.world->speed == world::k_default_world_speed + 1; }},
      {"ctrl+NumpadAdd speeds the world up", k_ctrl, VirtualKey::NumpadAdd,
       [&] { return state_.world->speed == world::k_default_world_speed + 1; }},
      {"alt+Down from the first stage picks the second", k_alt, VirtualKey::Down,
       [&] { return state_.world->variant_select.buttons.at(1).clicked.has_value(); }},
      {"alt+Up at the first stage picks none", k_alt, VirtualKey::Up,
       [&] {
         return std::ranges::none_of(state_.world->variant_select.buttons,
                                     [](const common::Button& b) { return b.clicked.has_value(); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_ = playing_state();
    state_.world->speed = world::k_default_world_speed;
    with(c.held);
    input_.tap(c.key);
    EXPECT_TRUE(c.acted());
  }
}

TEST_F(ShortcutTest, AltArrowsStepThroughTheStagesFromTheOneTheCameraHeadsFor) {
  // The last check relies on exactly two stages: with a third, alt+Down from the second would have
  // a button to click.
  ASSERT_EQ(state_.world->variant_select.buttons.size(), 2U);
  // Drops any camera movement under way. Its target would otherwise decide which stage the arrows
  // count from, and the `camera_y` set below would not.
  state_.zoomer->tween.reset();
  state_.camera_y = -world::k_stage_spacing;  // looking at the second stage
  with(k_alt);
  input_.tap(VirtualKey::Up);
  EXPECT_TRUE(state_.world->variant_select.buttons.at(0).clicked.has_value());
  // The click on the first stage is recorded but nothing has acted on it yet, so the camera still
  // looks at the second. Had it counted from the first, alt+Down would click `at(1)`.
  input_.tap(VirtualKey::Down);
  EXPECT_FALSE(state_.world->variant_select.buttons.at(1).clicked.has_value())
      << "no button past the last";
}

TEST_F(ShortcutTest, AltArrowsScrollTheOpenReference) {
  test_support::open_long_reference(state_, ReferenceTab::CodeReference);
  const reference::ReferencePage& page = state_.reference->reference_page();
  ASSERT_GT(page.max_scroll, 0) << "the page is taller than its view";
  with(k_alt);
  input_.tap(VirtualKey::Down);
  const std::int32_t line = page.scroll;
  EXPECT_GT(line, 0) << "alt+Down scrolls a line down";
  input_.tap(VirtualKey::Up);
  EXPECT_EQ(page.scroll, 0) << "alt+Up scrolls it back";
  input_.tap(VirtualKey::PageDown);
  // The scroll is compared with one line's worth, or with one less than the furthest scroll if
  // that is smaller. With a line of 40 and a limit of 500 it must pass 40. With a limit of 30 both
  // keys stop at 30, so comparing with 30 would fail, while 30 > 29 holds.
  EXPECT_GT(page.scroll, std::min(line, page.max_scroll - 1)) << "alt+PageDown, a page";
  input_.tap(VirtualKey::PageUp);
  EXPECT_EQ(page.scroll, 0) << "alt+PageUp, a page back";
  EXPECT_FALSE(state_.world->variant_select.buttons.at(1).clicked.has_value())
      << "the arrows step through no stage while the reference is open";
}

// `keys` and `changes` run in step: the n-th change is what the n-th key did, starting from the
// state the keys before it left.
struct ScreenKeyCase {
  const char* name;
  std::function<void(State&)> setup;
  Modifiers held;
  std::vector<VirtualKey> keys;  // each pressed and released
  Calls changes;  // what each key changed in the facility's or the mails' record, "-" for none
};

TEST_F(KeyTest, EachScreenInFrontTakesItsKeys) {
  using S = State;
  using K = VirtualKey;
  const auto vault = [](S& s) { show_vault(s); };
  const auto facility = [](S& s) { open_facility(s); };
  const auto inbox = [](S& s) { open_inbox(s); };
  // The mail is shown over an open inbox. In its row Space and Up then change the mail, and F1
  // does nothing, so the inbox beneath gets none of the three.
  const auto message = [](S& s) {
    open_inbox(s);
    show_facility_mail(s);
  };
  const ScreenKeyCase cases[] = {
      {"vault confirms", vault, {}, {K::Return, K::Space, K::A}, {"mails", "mails", "-"}},
      {"vault ctrl+R", vault, k_ctrl, {K::R}, {"mails"}},
      {"vault arrow focuses the back button", vault, {}, {K::Left}, {"mails"}},
      {"vault Tab focuses the back button", vault, {}, {K::Tab}, {"mails"}},
      {"facility confirms", facility, {}, {K::Return}, {"chose 0"}},
      {"facility arrows",
       [](S& s) { test_support::open_unlocked_facility(s); },
       {},
       {K::Up, K::Down, K::Left, K::Right, K::Tab, K::PageDown},
       // One node on this map: each arrow focuses it anew.
       {"lit 0", "lit 0", "lit 0", "lit 0", "lit 0", "-"}},
      {"facility F1", facility, {}, {K::F1}, {"inbox opens"}},
      {"inbox scrolls",
       inbox,
       {},
       {K::Down, K::Up, K::PageDown, K::PageUp, K::Return},
       {"inbox deeper", "inbox back", "inbox deeper", "inbox back", "-"}},
      // Left still moves the focus, which the open inbox holds still: it scrolls nothing.
      {"inbox left still focuses", inbox, {}, {K::Left}, {"-"}},
      {"facility message", message, {}, {K::Space, K::F1, K::Up}, {"mail", "-", "mail"}},
      {"vault before facility",
       [](S& s) {
         // Both screens are up at once, and Return must change the mails alone: the vault comes
         // before the facility.
         show_vault(s);
         open_facility(s);
       },
       {},
       {K::Return},
       {"mails"}},
      {"credits take no keys",
       [](S& s) {
         s.credits_left = 2.0;
         open_facility(s);
       },
       {},
       {K::Return, K::Up},
       {"-", "-"}},
  };
  for (const ScreenKeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    State state = playing_state();
    InputDriver input{state};
    c.setup(state);
    test_support::FacilityWatch watch(state);
    input.modifiers = c.held;
    Calls changed;
    for (const VirtualKey key : c.keys) {
      // The clock moves on before each tap, so that no two keys of a row fall on the same instant.
      input.now += 1s;
      input.tap(key);
      std::string changes;
      for (const std::string& change : watch.take())
        changes += (changes.empty() ? "" : "+") + change;
      // A key without effect still adds an entry, "-", which keeps the list as long as `keys`.
      // Several changes from one key are joined, as in "a+b".
      changed.push_back(changes.empty() ? "-" : changes);
    }
    EXPECT_EQ(changed, c.changes);
  }
}

TEST_F(KeyTest, TheTitleTakesItsKeysAndTheEditorNone) {
  state_.title->showing = true;
  set_code({"ab"});
  // Right puts the focus on a title button for Return to click. In the editor it would have moved
  // the caret of "ab" to column 1, which the check on the caret below rules out.
  input_.tap(VirtualKey::Right);
  input_.tap(VirtualKey::Return);
  // Which button the arrow reaches is left open: the begin button or the select button of any slot
  // will do.
  EXPECT_TRUE(
      state_.title->begin.clicked.has_value() ||
      std::ranges::any_of(state_.title->slots,
                          [](const title::TitleSlot& s) { return s.select.clicked.has_value(); }))
      << "Return clicks the focused title button";
  EXPECT_EQ(robot().text.cursor.col, 0U);
  input_.type(U'x');
  EXPECT_EQ(code(), "ab");
}

TEST_F(KeyTest, ReturnOnTheUnlockScreenWaitsUntilTheNoticeWasSeen) {
  struct Case {
    const char* name;
    bool skip_scan_phase;
    InputInstant after;  // since the notice appeared
    VirtualKey key;
    bool continues;
  };
  // Each confirming key is tried before and after the wait: 1 s is too early and 1750 ms is
  // enough, with the same two times for a notice that skips its scan. A shows that waiting is not
  // sufficient, as it is neither Return nor Space.
  const Case cases[] = {
      {"Return 1 s in", false, 1s, VirtualKey::Return, false},
      {"Return once scanned", false, 1750ms, VirtualKey::Return, true},
      {"Space once scanned", false, 1750ms, VirtualKey::Space, true},
      {"A once scanned", false, 1750ms, VirtualKey::A, false},
      {"Return 1 s into a notice that skips its scan", true, 1s, VirtualKey::Return, false},
      {"Space once a skipping notice was seen", true, 1750ms, VirtualKey::Space, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_ = playing_state();
    set_code({""});
    // The notice is stamped with the driver's present time and the clock is moved on afterwards,
    // so `after` is exactly the notice's age when the key arrives.
    show_unlock_notice(state_, input_.seconds(), c.skip_scan_phase);
    input_.now += c.after;
    input_.tap(c.key);
    EXPECT_EQ(state_.info_panel->button().clicked.has_value(), c.continues);
    input_.type(U'x');
    input_.tap(VirtualKey::Back);
    EXPECT_EQ(code(), "") << "nothing reaches the editor";
  }
}

TEST_F(KeyTest, GlobalKeysActOnEveryScreen) {
  // Credits are running throughout, which keep ordinary keys from the screens, so whatever acts
  // below acts as a global key.
  state_.credits_left = 2.0;
  input_.tap(VirtualKey::F10);
  EXPECT_TRUE(state_.show_debug);
  state_.menus.settings.volumes = {.sound = 600, .music = 300};
  with(k_ctrl);
  input_.tap(VirtualKey::M);
  EXPECT_EQ(state_.menus.settings.volumes, (compute::progress::Volumes{.sound = 0, .music = 0}));
  EXPECT_EQ(state_.sound->effects_volume, 0.0F) << "the cues fall silent with the mute";
  // The second press brings back the levels from before the mute. The setting 600 corresponds to
  // an effects volume of 0.6, so the cues have to follow the setting in both directions.
  input_.tap(VirtualKey::M);
  EXPECT_EQ(state_.menus.settings.volumes.sound, 600U);
  EXPECT_EQ(state_.sound->effects_volume, 0.6F);
  EXPECT_EQ(state_.credits_left, 2.0) << "the credits still run";
  // Ctrl is let go so that Escape arrives without modifiers.
  with({});
  input_.tap(VirtualKey::Escape);
  EXPECT_EQ(state_.credits_left, 0.0) << "Escape ends the credits";
  EXPECT_EQ(state_.menus.screen, MenuScreen::World) << "and only that";
}

TEST_F(KeyTest, AKeyThatSkipsTheSplashIsUsedUpAndNotHeld) {
  state_.set_screen(MenuScreen::LevelMenu);
  // With 4 s of splash left, a key cuts it to the last 0.5 s. The key's time is still stamped, but
  // the menu beneath must not see it: Down would otherwise focus the first entry.
  state_.splash_until = input_.seconds() + 4.0;
  input_.key(VirtualKey::Down);
  EXPECT_EQ(state_.splash_until, input_.seconds() + 0.5);
  EXPECT_EQ(state_.last_key_time, input_.seconds());
  // If the key were kept as held, the next press of it would pass for a repeat.
  EXPECT_FALSE(input_.held.contains(VirtualKey::Down));
  EXPECT_FALSE(common::highlight(state_.menus.page(MenuScreen::LevelMenu).items()[0]));
}

// A solved level's code is edited as a locked entry: the edit is made and marked, so that the
// editor's next turn resets the runs.
TEST_F(KeyTest, ASolvedLevelsCodeTakesEveryEditAsALockedOne) {
  struct Case {
    const char* name;
    std::function<void(InputDriver&)> edit;
    std::string code;
  };
  const Case cases[] = {
      {"typing", [](InputDriver& in) { in.type(U'x'); }, "robo_forward()x"},
      {"deleting back", [](InputDriver& in) { in.tap(VirtualKey::Back); }, "robo_forward("},
      {"selecting all and deleting",
       [](InputDriver& in) {
         in.modifiers = k_ctrl;
         in.tap(VirtualKey::A);
         in.modifiers = {};
         in.tap(VirtualKey::Delete);
       },
       ""},
      {"pasting",
       [](InputDriver& in) {
         in.clipboard.write_text("robo_left()\n").value();
         // Ctrl is still held when this row ends, and the driver outlives the row. A row added
         // after it has to set its own modifiers.
         in.modifiers = k_ctrl;
         in.tap(VirtualKey::V);
       },
       "robo_forward()robo_left()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_ = playing_state();
    set_code({"robo_forward()"});
    robot().text.cursor = {14, 0};
    state_.world->current().mark_succeeded();
    ASSERT_FALSE(state_.level_open()) << "the level is decided: its results show";
    // The pasted text ends in a newline, which leaves a second, empty line; `code()` reads the
    // first, so the expected text there is both calls joined.
    c.edit(input_);
    EXPECT_EQ(code(), c.code);
    EXPECT_TRUE(robot().edited) << "the next turn resets the runs";
  }
}

// Ctrl+A and ctrl+C reach the editor on a solved level too, but they leave the text as it was, so
// the entry must not be marked as edited: that mark is what resets the runs.
TEST_F(KeyTest, SelectAllAndCopyOnASolvedLevelChangeNothing) {
  set_code({"robo_forward()"});
  state_.world->current().mark_succeeded();
  with(k_ctrl);
  input_.tap(VirtualKey::A);
  input_.tap(VirtualKey::C);
  EXPECT_EQ(input_.clipboard.text(), "robo_forward()");
  EXPECT_EQ(code(), "robo_forward()");
  EXPECT_FALSE(robot().edited) << "nothing to reset";
}

TEST_F(KeyTest, ASolvedLevelsCodeTakesNoKeysUnderTheScreensInFront) {
  const std::pair<const char*, std::function<void()>> fronts[] = {
      {"a menu", [&] { state_.set_screen(MenuScreen::LevelMenu); }},
      {"the map", [&] { open_facility(state_); }},
      {"an unread notice", [&] { show_unlock_notice(state_); }},
      {"the ending mails", [&] { show_vault(state_); }},
      {"the credits", [&] { state_.credits_left = 10.0; }},
  };
  for (const auto& [name, put_in_front] : fronts) {
    SCOPED_TRACE(name);
    state_ = playing_state();
    set_code({"robo_forward()"});
    state_.world->current().mark_succeeded();
    // Comes last, on the new state, so that the screen covers a text that is already in place and
    // a level already solved.
    put_in_front();
    // With the caret at column 0, an editor that took both keys would turn the text into
    // "xobo_forward()", so neither can slip through unnoticed.
    input_.type(U'x');
    input_.tap(VirtualKey::Delete);
    EXPECT_EQ(code(), "robo_forward()");
    EXPECT_FALSE(robot().edited);
  }
}

TEST_F(KeyTest, CopyThenPasteRoundTripsWindowsLineEnds) {
  input_.clipboard.write_text("a\r\nb").value();
  set_code({""});
  with(k_ctrl);
  input_.tap(VirtualKey::V);
  // The whole list is compared: a carriage return left on the first line would give "a\r" and not
  // "a".
  EXPECT_EQ(*robot().text.lines, (std::vector<std::string>{"a", "b"}));
}

TEST_F(KeyTest, PastedTabsComeInAsFourSpaces) {
  input_.clipboard.write_text("loop\n\trobo_left()\n\t\trobo_forward()\t# two").value();
  set_code({""});
  with(k_ctrl);
  input_.tap(VirtualKey::V);
  // A tab becomes four spaces wherever it stands and is not filled up to a tab stop. On the last
  // line the text before the third tab is 8 + 14 = 22 columns wide; a stop at 24 would take two
  // spaces, but four are expected.
  EXPECT_EQ(*robot().text.lines, (std::vector<std::string>{"loop", "    robo_left()",
                                                           "        robo_forward()    # two"}));
}

TEST_F(KeyTest, AWordMoveDropsTheSelectionSoTheNextKeyReplacesNothing) {
  for (const VirtualKey word : {VirtualKey::Left, VirtualKey::Right}) {
    set_code({"robo_forward()"});
    // Set again in each pass, because the end of the pass before let go of ctrl.
    with(k_ctrl);
    input_.tap(VirtualKey::A);
    ASSERT_TRUE(robot().text.selection.has_value());
    input_.tap(word);
    EXPECT_FALSE(robot().text.selection.has_value());
    // Without this the check would prove nothing: a character typed with ctrl held is not
    // inserted, so the old text would survive even if it were still selected.
    with({});
    input_.type(U'x');
    // The two moves leave the caret in different places, so the check asks just that the old word
    // is still whole, wherever the 'x' went.
    EXPECT_NE(code().find("robo_forward"), std::string::npos) << "the text typed over nothing";
  }
}

TEST_F(KeyTest, AnUnreadableCharacterLeavesTheOtherNamesToTheCompletion) {
  set_code({"x = \u00a7", ""});
  robot().text.cursor = {0, 1};
  for (const char32_t c : std::u32string_view(U"var steps = 1")) input_.type(c);
  input_.type(U'\r');
  for (const char32_t c : std::u32string_view(U"ste")) input_.type(c);
  with(k_ctrl);
  input_.tap(VirtualKey::Space);
  const std::vector<std::string>& offered = robot().text.suggestions;
  // Looks for the one name and does not compare the whole list, since other suggestions may be
  // offered for "ste" as well.
  EXPECT_NE(std::ranges::find(offered, "steps"), offered.end())
      << "the name declared after the stray character is offered";
}

}  // namespace
}  // namespace tessarine::compute::input
