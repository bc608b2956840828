// The facility map, the ending mails and the credits in the game state and its turn, on the real
// level document: the map following the profile (the awaiting-mail intro of a fresh one), the
// ways it opens and closes, the level picked on it, the mail acknowledged there, the ending mails
// handing over to the credits, the credits' countdown and what the screen gates read of it all.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "input/keyboard_input.hpp"
#include "input/mouse_input.hpp"
#include "loop/editor_runs.hpp"
#include "loop/facility_turn.hpp"
#include "loop/screen_facts.hpp"
#include "loop/state_update.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/facility/vault_screen.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/camera.hpp"
#include "tessarine_compute_common/clipboard.hpp"
#include "world/level_document.hpp"

namespace tessarine::compute::loop {
namespace {

using translation::CompanyId;

constexpr double k_start = 100.0;
// Has to match the embedded style, which the map reads for itself; the tests add it to the start
// time to find when the first mail opens.
constexpr double k_intro_s = 12.0;  // the style document's facility intro
constexpr double k_vault_fade_s = 3.0;
constexpr double k_mail_fade_s = 0.666;

// Runs whole turns of the game state without a window. The tests move now_ forward, either change
// the state directly or send window events, and then check what the turn made of it. links_ points
// into the fixture's own members, so these have to outlive every turn.
class FacilityTurnTest : public testing::Test {
 protected:
  FacilityTurnTest() {
    auto levels = world::parse_levels(world::embedded_level_document());
    // A constructor cannot use the fatal assertions, which return from the function, so a broken
    // document is reported by an exception that GoogleTest turns into a failure.
    if (!levels) throw std::runtime_error(levels.error().message);
    state_.world->set_levels(std::move(*levels), state_.width, state_.height);
    reset_facility(state_, k_start);
    progress::Profiles settings;
    settings.profiles.push_back(progress::Progress::create());
    state_.profiles = compute::common::ComputeOnlyBoxed<progress::Profiles>(std::move(settings));
    // Comes after the levels, the map and the profile are in place, since it brings the map in
    // line with the current profile.
    state_.switch_level(k_start);
    // Holds on to the editor inside state_. state_ is declared before runs_ and so is destroyed
    // after it.
    runs_ = std::make_unique<PanelRuns>(*state_.editor);
    links_.editor = runs_.get();
    links_.screens = &screens_;
  }

  ~FacilityTurnTest() override { runs_->reset_runs(); }
  // A copy's links_ would still point at the original's runs and screens.
  FacilityTurnTest(const FacilityTurnTest&) = delete;
  FacilityTurnTest& operator=(const FacilityTurnTest&) = delete;

  facility::Facility& map() { return *state_.facility; }

  // The current profile as if level `id` had been completed with its requirements met.
  void complete_in_profile(std::string_view id) {
    progress::LevelProgress& record = state_.current_profile().level_mut(id);
    record.succeeded = true;
    record.satisfied_requirements = true;
  }

  // The index of the node of level `id`.
  std::size_t node_of(std::string_view id) {
    for (std::size_t i = 0; i < map().node_count(); ++i) {
      if (map().node(i).id == id) return i;
    }
    // FAIL() cannot be used in a function that returns a value, so the failure is recorded and the
    // test goes on with node 0.
    ADD_FAILURE() << "no node " << id;
    return 0;
  }

  world::Level& level(std::string_view id) {
    const auto found = std::ranges::find_if(
        state_.world->levels, [&](const world::Level& each) { return each.id == id; });
    // A reference has to be returned, so there is no harmless fallback as in node_of; the
    // exception ends the test.
    if (found == state_.world->levels.end()) throw std::runtime_error("no level");
    return *found;
  }

  // The clock moves before the update, so after a call now_ still reads the time the turn ran at,
  // and tests can compare stored times with it exactly. A dt of 0 runs a turn at a time the test
  // has set by hand.
  void turn(double dt = 0.01) {
    now_.seconds_since_start += dt;
    update_state(state_, dt, links_, now_);
  }

  // One window event through the key handler and then the pointer handler, as the loop hands
  // them on.
  void send(const compute::common::WindowEvent& event) {
    // The event is stamped with the fixture's clock rather than the real one, so that input and
    // turns share one time line.
    const auto at = std::chrono::duration_cast<input::InputInstant>(
        std::chrono::duration<double>(now_.seconds_since_start));
    input::handle_keyboard_input(held_, state_, clipboard_, event, {}, at);
    input::handle_mouse_input(mouse_, state_, event, {}, at);
  }

  // The window size matters below: pointer positions are computed from it and a page of the inbox
  // is as high as the window.
  State state_ = State::create(1920, 1080, Fullscreen::yes);
  std::unique_ptr<PanelRuns> runs_;
  GameScreens screens_{k_start};
  TurnLinks links_;
  // Both clocks start at fixed values, so that runs are repeatable.
  world::Now now_{k_start, world::UtcTime{std::chrono::seconds(1'700'000'000)}};
  input::MouseState mouse_;
  input::HeldKeys held_;
  compute::common::MemoryClipboard clipboard_;
};

TEST_F(FacilityTurnTest, AFreshProfileWaitsOnTheTitleThenOpensTheMapWithTheIntroAndTheFirstMail) {
  ASSERT_TRUE(state_.title->showing) << "a fresh profile starts on the title screen";
  turn();
  EXPECT_FALSE(map().viewing) << "the title screen keeps the map closed";
  EXPECT_TRUE(state_.screens_in_front().in_active_play() == false);

  state_.title->showing = false;  // Begin, as the title's own update leaves it
  const double begin = now_.seconds_since_start;
  (void)enter_facility(state_, begin);
  EXPECT_TRUE(map().viewing);
  ASSERT_TRUE(map().intro_started_at);
  EXPECT_EQ(*map().intro_started_at, begin);
  ASSERT_TRUE(map().company.message);
  EXPECT_EQ(map().company.message->company_id, level("9ea0").company->id);
  EXPECT_DOUBLE_EQ(map().company.message->opened_at, begin + k_intro_s)
      << "the first mail arrives once the intro has run";

  const ScreensInFront facts = state_.screens_in_front();
  EXPECT_TRUE(facts.facility);
  ASSERT_TRUE(facts.facility_transition);
  EXPECT_EQ(facts.facility_transition->start, begin);
  EXPECT_DOUBLE_EQ(facts.facility_transition->duration, k_intro_s);
  EXPECT_EQ(facts.menu_target(), MenuScreen::World)
      << "the menu button does nothing during the intro";
  EXPECT_FALSE(facts.in_active_play());

  // The intro ends with the first turn past its length.
  now_.seconds_since_start = begin + k_intro_s + 0.01;
  turn(0.0);
  EXPECT_FALSE(map().intro_started_at);
  EXPECT_FALSE(state_.screens_in_front().facility_transition);
  EXPECT_EQ(state_.screens_in_front().menu_target(), MenuScreen::FacilityMenu);
}

TEST_F(FacilityTurnTest, BeginOnTheTitleOpensTheMapInTheSameTurn) {
  ASSERT_TRUE(state_.title->showing);
  turn();
  ASSERT_FALSE(map().viewing);
  // The title handles its button before the map is dealt with, so one turn both closes the title
  // and starts the intro. The first turn above shows that the map stays shut without the click.
  state_.title->begin.mark_clicked(0);
  turn();
  EXPECT_FALSE(state_.title->showing);
  EXPECT_TRUE(map().viewing);
  ASSERT_TRUE(map().intro_started_at) << "a fresh profile waits for its first mail";
  EXPECT_EQ(*map().intro_started_at, now_.seconds_since_start);
  EXPECT_FALSE(state_.screens_in_front().in_active_play());
}

// The flag travels both ways: switching to a profile sets the map from it, and each turn writes
// the map's state back. If only one direction worked, the flipped value at the end would not
// arrive.
TEST_F(FacilityTurnTest, TheMapFollowsTheProfileAndTheProfileKeepsWhetherItWasOpen) {
  const struct {
    const char* name;
    bool viewing_in_profile;
  } cases[] = {{"left on the map", true}, {"left in a level", false}};
  for (const auto& c : cases) {
    state_.current_profile().viewing_facility = c.viewing_in_profile;
    complete_in_profile("9ea0");
    state_.switch_level(now_.seconds_since_start);
    EXPECT_EQ(map().viewing, c.viewing_in_profile) << c.name;
    ASSERT_TRUE(map().profile) << c.name;
    EXPECT_EQ(*map().profile, state_.current_profile().profile_id) << c.name;
    EXPECT_TRUE(map().nodes[node_of("9ea0")].done) << c.name;

    // The turn's sync copies the map's flag back into the profile.
    map().set_open(!c.viewing_in_profile, now_.seconds_since_start);
    // A title in front would close the map again during the turn and hide the flag that the second
    // case sets to true.
    state_.title->showing = false;
    turn();
    EXPECT_EQ(state_.current_profile().viewing_facility, !c.viewing_in_profile) << c.name;
  }
}

TEST_F(FacilityTurnTest, APickedLevelIsPlayedFramedAndTheMapCloses) {
  complete_in_profile("9ea0");
  state_.title->showing = false;
  (void)enter_facility(state_, now_.seconds_since_start);
  map().company.message.reset();  // the mails are not what this case is about
  // A level of the second row, unlocked by the completed first one.
  const std::string picked(map().node(1).id.view());
  ASSERT_FALSE(map().nodes[1].hidden);
  ASSERT_NE(state_.level().id.view(), picked);

  // Sets what a click on the node would leave behind, so this case is about the turn and not about
  // hitting the node.
  map().selection = 1;
  turn();
  EXPECT_EQ(state_.level().id.view(), picked);
  EXPECT_FALSE(map().viewing);
  EXPECT_EQ(state_.editor_level, picked) << "the editor holds the picked level";
  // Entering the level also has to give the profile a record of it, even though nothing has been
  // achieved there yet.
  EXPECT_TRUE(std::ranges::any_of(state_.current_profile().levels, [&](const auto& record) {
    return record.id && *record.id == picked;
  }));
  const world::CameraView view = state_.camera_view();
  // The expected zoom and position are worked out by the same functions for the current window, so
  // the check holds whatever size the level has. Vertically the camera sits in the middle of the
  // first stage's bounds.
  EXPECT_FLOAT_EQ(state_.zoom, world::Zoomer::focus_current_zoom(view, state_.level()));
  EXPECT_FLOAT_EQ(state_.camera_x, world::focus_centre_x(view, state_.zoom));
  const world::StageBounds bounds = world::stage_bounds(*state_.level().stages.front());
  EXPECT_FLOAT_EQ(state_.camera_y, (bounds.min.y + bounds.max.y) * 0.5F);
  EXPECT_FALSE(state_.zoomer->tween) << "the level comes into view already framed";
  EXPECT_TRUE(state_.screens_in_front().in_active_play());
}

// The mail shown decides which level is marked. Without one, the first level in document order
// with an unread mail is taken, and if there is none the call changes nothing.
TEST_F(FacilityTurnTest, AnAcknowledgedMailIsMarkedReadAndListedInTheInbox) {
  const struct {
    const char* name;
    std::vector<const char*> read_before;  // levels whose mail was read before
    std::optional<CompanyId> on_screen;    // the mail shown, none for no mail
    std::vector<const char*> read_after;   // levels whose mail is read after
  } cases[] = {
      {"the first mail", {}, CompanyId::Arrive, {"9ea0"}},
      {"without a mail on screen the first unread is taken", {}, std::nullopt, {"9ea0"}},
      {"the mail on screen, not the first unread in document order",
       {},
       CompanyId::Underground,
       {"4c71"}},
      {"nothing left to read changes nothing",
       {"9ea0", "4c71", "9d26"},
       std::nullopt,
       {"9ea0", "4c71", "9d26"}},
  };
  std::vector<std::string> with_mail;
  for (const world::Level& each : state_.world->levels) {
    if (each.company) with_mail.emplace_back(each.id.view());
  }
  for (const auto& c : cases) {
    for (world::Level& each : state_.world->levels) {
      if (!each.company) continue;
      // The cases share one state, so each sets the read flag of every level with a mail, clearing
      // what the case before had left.
      each.company->read = std::ranges::any_of(
          c.read_before, [&](const char* id) { return each.id == std::string_view(id); });
    }
    // Built by walking the levels in document order, the order in which the result is gathered
    // below, so the two lists can be compared directly.
    std::vector<std::string> expected;
    for (const std::string& id : with_mail) {
      if (std::ranges::any_of(c.read_after, [&](const char* r) { return id == r; })) {
        expected.push_back(id);
      }
    }
    if (c.read_before.size() == 3) {
      // Every level with a mail has read it: the fixture's ids must be the document's.
      ASSERT_EQ(with_mail, expected) << c.name;
    }
    mark_mail_read(state_, c.on_screen);
    std::vector<std::string> read;
    for (const world::Level& each : state_.world->levels) {
      if (each.company && each.company->read) read.emplace_back(each.id.view());
    }
    EXPECT_EQ(read, expected) << c.name;
    // The inbox shows the mails already read, so its list has to be renewed in the same call that
    // sets the flag.
    EXPECT_EQ(map().inbox.companies->size(), read.size()) << c.name << ": the inbox lists them";
  }
}

TEST_F(FacilityTurnTest, TheAcknowledgeStripClosesTheMailInTheTurnAndTheProfileSavesItRead) {
  state_.title->showing = false;
  (void)enter_facility(state_, now_.seconds_since_start);
  ASSERT_TRUE(map().company.message);
  const CompanyId shown = map().company.message->company_id;
  // Marks the strip as clicked without sending pointer events; the turn picks the mark up. The
  // mail is then closed, flagged in the world's level and, by the progress sync of the same turn,
  // saved in the profile.
  map().company.ack_button.mark_clicked(0);
  turn();
  EXPECT_FALSE(map().company.message);
  ASSERT_TRUE(level("9ea0").company);
  EXPECT_EQ(level("9ea0").company->id, shown);
  EXPECT_TRUE(level("9ea0").company->read);
  const auto record = std::ranges::find_if(state_.current_profile().levels,
                                           [](const auto& r) { return r.id && *r.id == "9ea0"; });
  ASSERT_NE(record, state_.current_profile().levels.end());
  EXPECT_TRUE(record->company_message_read) << "the progress sync saves the read mail";
}

TEST_F(FacilityTurnTest, ExitLevelInTheLevelMenuOpensTheMapOnceAndTheTitleClosesIt) {
  state_.title->showing = false;
  complete_in_profile("9ea0");
  // Its notices read: the level owes nothing that would come before the way out.
  progress::LevelProgress& record = state_.current_profile().level_mut("9ea0");
  record.scans_read = record.total_scans = 100;
  state_.current_profile().viewing_facility = false;
  state_.switch_level(now_.seconds_since_start);
  // Taken down once more after the switch, because a title in front keeps the map closed.
  state_.title->showing = false;
  ASSERT_FALSE(map().viewing);
  // Makes the map wrong on purpose. If leaving the level only opened the map without applying the
  // profile, the node would still be unfinished at the end.
  map().nodes[node_of("9ea0")].done = false;  // stale until the map is brought up to date

  state_.set_screen(MenuScreen::LevelMenu);
  state_.menus.page(MenuScreen::LevelMenu).button(1).mark_clicked(0);  // "Exit Level"
  turn();
  EXPECT_EQ(state_.menus.screen, MenuScreen::World);
  EXPECT_TRUE(map().viewing);
  EXPECT_TRUE(map().nodes[node_of("9ea0")].done) << "the map took the progress over";
  EXPECT_FALSE(open_facility_view(state_, now_.seconds_since_start)) << "already open";

  // The title outranks the map, so a turn with it showing closes the map, whatever had opened it.
  state_.title->showing = true;
  turn();
  EXPECT_FALSE(map().viewing);
}

TEST_F(FacilityTurnTest, TheWorldsExitAndViewsReachTheMapThroughTheGameScreens) {
  state_.title->showing = false;
  state_.current_profile().viewing_facility = false;
  state_.switch_level(now_.seconds_since_start);
  state_.title->showing = false;
  complete_in_profile("9ea0");
  GameScreens screens(now_.seconds_since_start);
  EXPECT_FALSE(map().viewing);
  // The result tells whether opening the map unveils further nodes. The first level was completed
  // after the last switch, so the map learns of it here; the second call finds the map open and
  // does nothing.
  EXPECT_TRUE(screens.open_facility(state_)) << "the second row unveils";
  EXPECT_TRUE(map().viewing);
  EXPECT_FALSE(screens.open_facility(state_)) << "an open map stays as it is";

  level("9ea0").company->read = true;
  screens.sync_level_views(state_);
  // The other mails are still unread, so the inbox lists exactly this one.
  EXPECT_EQ(*map().inbox.companies, std::vector<CompanyId>{level("9ea0").company->id});
}

TEST_F(FacilityTurnTest, AnInboxTallerThanTheWindowScrollsByWheelAndPageKeysAfterItsLayout) {
  state_.title->showing = false;
  // An unread mail would be put in front of the map and take the input meant for the inbox.
  for (world::Level& each : state_.world->levels) {
    if (each.company) each.company->read = true;
  }
  (void)enter_facility(state_, now_.seconds_since_start);
  ASSERT_FALSE(map().company.message) << "no unread mail covers the map";
  // A reference to the live inbox, so the checks below see each change without fetching it again.
  const facility::Inbox& inbox = map().inbox;
  ASSERT_GE(inbox.companies->size(), 3U);
  ASSERT_FALSE(inbox.messages->empty()) << "the mails were laid out on the compute side";
  ASSERT_GT(inbox.extent.total_height, static_cast<float>(state_.height));
  const std::uint32_t limit = facility::inbox_scroll_limit(inbox.extent, state_.height);
  ASSERT_GT(limit, 0U);

  // The toggle opens the inbox; the wheel and the page keys then scroll it.
  const common::GlRect& toggle = inbox.button.rect;
  // Turns the button's centre into window pixels. Map coordinates run from −1 to 1 with y upwards,
  // so x is (centre + 1) / 2 of the width and y is (1 − centre) / 2 of the height. Edges at −1 and
  // −0.8 give 0.2 / 4 × 1920 = 96.
  send(compute::common::CursorMoved{(toggle.left + toggle.right + 2.0) / 4.0 * state_.width,
                                    (2.0 - toggle.top - toggle.bottom) / 4.0 * state_.height});
  send(compute::common::MouseInput{compute::common::MouseButton::Left,
                                   compute::common::ButtonState::Pressed});
  send(compute::common::MouseInput{compute::common::MouseButton::Left,
                                   compute::common::ButtonState::Released});
  // The click opens the inbox in the next turn, whereas the wheel and the keys below act as soon
  // as they are sent.
  turn();
  ASSERT_TRUE(inbox.open());

  for (int step = 0; step < 3; ++step) {
    send(compute::common::MouseWheel{compute::common::WheelUnit::Lines, 0.0, -1.0});
  }
  // The minimum covers a column that ends before three full steps.
  EXPECT_EQ(inbox.scroll, std::min(limit, 3 * inbox.step)) << "three wheel steps deeper";
  // Together with the first three that makes 23 steps, enough to run past the limit and show that
  // the wheel stops there.
  for (int step = 0; step < 20; ++step) {
    send(compute::common::MouseWheel{compute::common::WheelUnit::Lines, 0.0, -1.0});
  }
  EXPECT_EQ(inbox.scroll, limit) << "the wheel stops where the last mail ends";
  // Sends the release as well, so that no key counts as held when the next one is pressed.
  const auto key = [&](compute::common::VirtualKey pressed) {
    send(compute::common::KeyboardInput{pressed});
    send(compute::common::KeyboardInput{pressed, compute::common::ButtonState::Released});
  };
  key(compute::common::VirtualKey::PageUp);
  // The scroll is unsigned, so a page up from less than a window's height has to stop at 0 instead
  // of wrapping round.
  EXPECT_EQ(inbox.scroll, limit > state_.height ? limit - state_.height : 0U);
  key(compute::common::VirtualKey::PageDown);
  EXPECT_EQ(inbox.scroll, limit);
}

TEST_F(FacilityTurnTest, TheNodeClickedToEnterALevelIsNotHoveredWhenTheMapComesBack) {
  state_.title->showing = false;
  complete_in_profile("9ea0");
  for (world::Level& each : state_.world->levels) {
    if (each.company) each.company->read = true;
  }
  state_.current_profile().viewing_facility = true;
  state_.switch_level(now_.seconds_since_start);
  state_.title->showing = false;
  (void)enter_facility(state_, now_.seconds_since_start);
  ASSERT_TRUE(map().viewing);
  ASSERT_FALSE(map().company.message);
  // 300 turns of 0.01 s make 3 s, longer than the 2.75 s that the style's delay and fade take
  // together, so nodes and view are at rest.
  for (int i = 0; i < 300; ++i) turn();  // the map settles

  // Ends a turn with the step that tells the pointer state which screen is now in front; that is
  // where the hover of a map just left is dropped.
  const auto turn_and_follow = [&] {
    turn();
    input::follow_front_screen(mouse_, state_, now_.seconds_since_start);
  };
  // The solved first level's node, clicked where it stands.
  const std::size_t first = node_of("9ea0");
  const common::GlRect& node = map().nodes[first].rect;
  // Rectangles are stored for scroll 0, so the current scroll is added to find where the node is
  // drawn.
  const float shown_y =
      (node.top + node.bottom) / 2.0F + map().scroll.value_at(now_.seconds_since_start);
  send(compute::common::CursorMoved{((node.left + node.right) / 2.0F + 1.0F) / 2.0F * state_.width,
                                    (1.0F - shown_y) / 2.0F * state_.height});
  ASSERT_TRUE(map().nodes[first].hover.has_value());
  send(compute::common::MouseInput{compute::common::MouseButton::Left,
                                   compute::common::ButtonState::Pressed});
  send(compute::common::MouseInput{compute::common::MouseButton::Left,
                                   compute::common::ButtonState::Released});
  turn_and_follow();
  ASSERT_FALSE(map().viewing);
  // A level that is already solved can be entered again from the map.
  ASSERT_EQ(state_.level().id.view(), "9ea0");
  EXPECT_FALSE(map().nodes[first].hover.has_value()) << "the map left lets go of the pointer";

  // Back on the map without moving the pointer, Return picks the next level to solve.
  (void)open_facility_view(state_, now_.seconds_since_start);
  ASSERT_TRUE(map().viewing);
  turn_and_follow();
  EXPECT_FALSE(map().nodes[first].hover.has_value());
  send(compute::common::KeyboardInput{compute::common::VirtualKey::Return});
  turn_and_follow();
  // Return prefers a hovered node, finished or not. A leftover hover would lead back into "9ea0";
  // without one the first unlocked, unfinished level is picked.
  EXPECT_EQ(state_.level().id.view(), "24ee");
}

TEST_F(FacilityTurnTest, TheFirstSolvedLevelUnveilsRowsWithoutScrollingItsNodeOffTheWindow) {
  state_.title->showing = false;
  for (world::Level& each : state_.world->levels) {
    if (each.company) each.company->read = true;
  }
  state_.current_profile().viewing_facility = false;
  state_.switch_level(now_.seconds_since_start);
  state_.title->showing = false;
  (void)enter_facility(state_, now_.seconds_since_start);  // a fresh profile: one node shown
  // The map has now been shown with this profile and one node. It is closed again because an open
  // map would not be entered afresh, and the next opening can then count as the same profile
  // advancing.
  map().set_open(false, now_.seconds_since_start);
  ASSERT_EQ(map().unveiled, 1U);

  complete_in_profile("9ea0");
  ASSERT_TRUE(enter_facility(state_, now_.seconds_since_start)) << "the next rows unveil";
  ASSERT_GT(map().unveiled, 3U);
  // The goal of the glide and not its present value, so the check needs no turns to pass.
  const float settled = map().scroll.to;
  EXPECT_LE(settled, map().max_scroll());
  const common::GlRect& solved = map().nodes[node_of("9ea0")].rect;
  const common::GlRect& last = map().nodes[map().unveiled - 1].rect;
  const float node_height = solved.top - solved.bottom;
  // Its picture and label stand above its rectangle: a node's height of room is kept.
  EXPECT_LE(solved.top + settled, 1.0F - node_height)
      << "the node just solved stays below the window's top";
  // The window spans −1 to 1. The scroll therefore has to satisfy two limits at once: the solved
  // node must not leave at the top and the last new node must not stay below the bottom.
  EXPECT_GE(last.bottom + settled, -1.0F) << "the last unveiled node comes into view";
}

TEST_F(FacilityTurnTest, TheEndingMailsShowOneAfterTheOtherAndThenTheCreditsRoll) {
  state_.title->showing = false;
  state_.current_profile().viewing_facility = false;
  state_.switch_level(now_.seconds_since_start);
  state_.title->showing = false;
  facility::VaultScreen& vault = *state_.vault;
  const double start = now_.seconds_since_start;
  ASSERT_TRUE(screens_.start_vault_cutaway(state_, start));
  ASSERT_TRUE(vault.showing);
  EXPECT_EQ(vault.slots[0].message->company_id, CompanyId::Final);
  EXPECT_EQ(vault.slots[1].message->company_id, CompanyId::Promotion);
  // The first mail takes 3 s to arrive and another 3 s to fade in. The second arrives at once,
  // when the first is acknowledged, and fades in within 0.666 s.
  EXPECT_EQ(vault.slots[0].receive_s, k_vault_fade_s);
  EXPECT_EQ(vault.slots[0].fade_in_s, k_vault_fade_s);
  EXPECT_EQ(vault.slots[1].receive_s, 0.0);
  EXPECT_DOUBLE_EQ(vault.slots[1].fade_in_s, k_mail_fade_s);
  const ScreensInFront showing = state_.screens_in_front();
  EXPECT_TRUE(showing.ending);
  EXPECT_FALSE(showing.in_active_play());
  EXPECT_EQ(showing.menu_target(), MenuScreen::UnlockMenu);

  // Nothing is revealed before the first mail has arrived and faded in.
  turn(2.0 * k_vault_fade_s - 0.5);
  EXPECT_TRUE(vault.slots[0].message->revealed.empty());
  turn(1.0);
  EXPECT_EQ(vault.slots[0].message->revealed.size(), 1U);

  // Every piece by key, then the key acknowledges; the second mail arrives on that turn.
  while (vault.slots[0].message->revealed.size() < vault.slots[0].piece_count()) {
    EXPECT_EQ(vault.key(now_.seconds_since_start), CompanyId::Final);
  }
  EXPECT_EQ(vault.key(now_.seconds_since_start), CompanyId::Final);
  // The acknowledgement takes effect in the turn: the first slot is emptied and the second mail
  // gets this turn's time as its arrival.
  turn();
  EXPECT_FALSE(vault.slots[0].message);
  ASSERT_TRUE(vault.slots[1].message);
  const double second_arrived = vault.slots[1].message->opened_at;
  EXPECT_EQ(second_arrived, now_.seconds_since_start);
  EXPECT_EQ(vault.shown(), &vault.slots[1]);
  EXPECT_EQ(state_.credits_left, 0.0);

  while (vault.slots[1].message->revealed.size() < vault.slots[1].piece_count()) {
    // The clock moves on by a second per key without a turn, so the second mail is past its 0.666
    // s of fading at the first press.
    now_.seconds_since_start += 1.0;
    EXPECT_EQ(vault.key(now_.seconds_since_start), CompanyId::Promotion);
  }
  EXPECT_EQ(vault.key(now_.seconds_since_start), CompanyId::Promotion);
  turn();
  EXPECT_FALSE(vault.showing);
  EXPECT_EQ(vault.shown(), nullptr);
  EXPECT_TRUE(state_.current_profile().seen_vault_cutaway);
  EXPECT_EQ(state_.credits_left, state_.credits_duration) << "the credits roll from the start";
  turn();
  // Turns do not count the credits down themselves; count_down_credits does, as the next tests
  // show. The value therefore still equals the full duration.
  EXPECT_EQ(state_.credits_left, state_.credits_duration) << "the end is taken once";
}

// The map opens in the call that takes the time from above zero to zero or less, provided no title
// and no ending mail is in front. With 0.5 s left and a step of 1 s the rest is kept as −0.5. A
// value of 0 at the start means no credits are rolling, so nothing opens.
TEST_F(FacilityTurnTest, TheCreditsCountDownAndOpenTheMapWhenNothingElseIsInFront) {
  const struct {
    const char* name;
    double left;
    double dt;
    bool title;
    bool vault;
    bool viewing;
    double left_after;
    bool viewing_after;
  } cases[] = {
      {"still running", 5.0, 1.0, false, false, false, 4.0, false},
      {"ended over the level", 0.5, 1.0, false, false, false, -0.5, true},
      {"ending exactly at zero", 1.0, 1.0, false, false, false, 0.0, true},
      {"ended over the title", 0.5, 1.0, true, false, false, -0.5, false},
      {"ended with the ending mails up", 0.5, 1.0, false, true, false, -0.5, false},
      {"ended over an open map", 0.5, 1.0, false, false, true, -0.5, true},
      {"not running", 0.0, 1.0, false, false, false, 0.0, false},
  };
  for (const auto& c : cases) {
    // Every input is set anew for each case, because the cases share one state and some of them
    // leave the map open.
    state_.credits_left = c.left;
    state_.title->showing = c.title;
    state_.vault->showing = c.vault;
    map().viewing = c.viewing;
    count_down_credits(state_, c.dt, now_.seconds_since_start);
    EXPECT_DOUBLE_EQ(state_.credits_left, c.left_after) << c.name;
    EXPECT_EQ(map().viewing, c.viewing_after) << c.name;
  }
}

// After the ending the credits roll over the final level; however they end, the map opens.
TEST_F(FacilityTurnTest, TheCreditsAfterTheEndingOpenTheMapWhetherTheyRunOutOrEscapeEndsThem) {
  const struct {
    const char* name;
    bool escape;
  } cases[] = {{"run out", false}, {"ended by Escape", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state_.title->showing = false;
    // The first case ends with the map open, so it is closed again before the second.
    map().set_open(false, now_.seconds_since_start);
    start_credits_roll(state_);
    turn();
    ASSERT_TRUE(state_.screens_in_front().credits);
    if (c.escape) {
      send(compute::common::KeyboardInput{compute::common::VirtualKey::Escape});
      // The press is followed by its release so that Escape does not stay held during the turn.
      send(compute::common::KeyboardInput{compute::common::VirtualKey::Escape,
                                          compute::common::ButtonState::Released});
    } else {
      // Counting down the whole duration in one step ends exactly at zero, which counts as
      // finished.
      count_down_credits(state_, state_.credits_duration, now_.seconds_since_start);
    }
    turn();
    EXPECT_FALSE(state_.screens_in_front().credits);
    EXPECT_TRUE(map().viewing) << "the map, not the final level's results";
    // The one key press must be used up by ending the credits and not open a menu as well.
    EXPECT_EQ(state_.menus.screen, MenuScreen::World) << "Escape opened no menu";
  }
}

TEST_F(FacilityTurnTest, TheMenuButtonKeepsTheScreenWhileTheCreditsRoll) {
  state_.title->showing = false;
  map().viewing = false;
  // Any value above zero means that the credits are rolling; with the title and the map out of the
  // way they alone hold back the menu button.
  state_.credits_left = 10.0;
  state_.menu_button.mark_clicked(0);
  turn();
  EXPECT_EQ(state_.menus.screen, MenuScreen::World);
  EXPECT_FALSE(state_.screens_in_front().in_active_play());
}

TEST_F(FacilityTurnTest, ThePublishedCopyCarriesTheMapWithoutItsComputeParts) {
  const State copy = state_.snapshot();
  EXPECT_FALSE(copy.facility->profile) << "a copy names no profile";
  EXPECT_FALSE(copy.facility->unveil_timings.has_value());
  // Compares the pointers themselves, so two separate lists with equal contents would fail.
  EXPECT_EQ(copy.facility->rows, map().rows) << "the rows are shared, not copied";
  EXPECT_EQ(copy.facility->nodes, map().nodes);
  // Compares contents: the copy has its own vault screen, which must match the original in full.
  EXPECT_EQ(*copy.vault, *state_.vault);
}

}  // namespace
}  // namespace tessarine::compute::loop
