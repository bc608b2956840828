// The pointer handler: which release is a click and which click a double click, the splash skip,
// the credits' block, the camera pan, the wheel's targets, and the routing of hover, press, drag,
// release and click to the one screen in front.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "input_test_support.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/world/camera.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::compute::input {
namespace {

using namespace std::chrono_literals;
using test_support::Calls;
using test_support::InputDriver;
using test_support::open_facility;
using test_support::open_inbox;
using test_support::open_reference;
using test_support::playing_state;
using test_support::show_facility_mail;
using test_support::show_unlock_notice;
using test_support::show_vault;
using test_support::start_facility_transition;

class MouseInputTest : public testing::Test {
 protected:
  // A pixel x in the middle of the world area, right of the code panel.
  [[nodiscard]] double world_px() const {
    return (1.0 + static_cast<double>(state_.code_panel_edge)) / 2.0 * state_.width;
  }
  // A pixel x in the middle of the code panel.
  [[nodiscard]] double panel_px() const {
    return static_cast<double>(state_.code_panel_edge) / 2.0 * state_.width;
  }
  // A click at pixel (x, y), `after` past the driver's time.
  void click_at(double x, double y, InputInstant after = 0ms) {
    input_.now += after;
    input_.move(x, y);
    input_.down();
    input_.up();
  }

  State state_ = playing_state();
  InputDriver input_{state_};
};

struct DistanceCase {
  std::uint32_t width;
  std::uint32_t height;
  float ui_scale;
  double expected;
};

TEST(ClickDistance, IsAShareOfTheShorterSideAndNeverUnderOnePixel) {
  const DistanceCase cases[] = {
      {1920, 1080, 1.0F, 32.0},  // 1080 x 0.03 = 32.4
      {1920, 1080, 1.5F, 49.0},  // 48.6 rounds up
      {1080, 1920, 1.0F, 32.0},  // the shorter side, whichever it is
      {40, 33, 1.0F, 1.0},       // 0.99 is still one pixel
      {8, 8, 1.0F, 1.0},
  };
  for (const DistanceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.ui_scale);
    State state = State::create(c.width, c.height, Fullscreen::yes);
    state.apply_style();
    state.ui_scale = c.ui_scale;
    EXPECT_EQ(click_distance(state), c.expected);
  }
}

struct ReleaseCase {
  double dx;
  double dy;
  bool clicks;
};

TEST_F(MouseInputTest, AReleaseWithinThirtyTwoPixelsClicksAndFurtherOnlyReleases) {
  open_facility(state_);
  const ReleaseCase cases[] = {
      {32.0, 0.0, true},
      {33.0, 0.0, false},
      {0.0, -32.0, true},
      {-20.0, 33.0, false},
  };
  for (const ReleaseCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    input_.now += 1s;
    input_.move(800.0, 500.0);
    input_.down();
    ASSERT_TRUE(state_.facility->drag.has_value()) << "the press holds the map";
    input_.move(800.0 + c.dx, 500.0 + c.dy);
    input_.up();
    EXPECT_FALSE(state_.facility->drag.has_value()) << "every release lets go of it";
    EXPECT_EQ(input_.mouse.last_click == input_.now, c.clicks);
  }
}

struct DoubleCase {
  InputInstant gap;
  double offset;  // pixels between the two clicks
  bool doubles;   // the second release is a double click: the open inbox closes
};

TEST_F(MouseInputTest, AClickWithin400MsAndTheClickDistanceOfTheLastIsADoubleClickFirst) {
  open_inbox(state_);  // the facility takes double clicks while its inbox is open
  const DoubleCase cases[] = {
      {399ms, 0.0, true},
      {400ms, 0.0, false},
      {100ms, 32.0, true},
      {100ms, 33.0, false},
  };
  for (const DoubleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gap.count() << " ns, " << c.offset << " px");
    click_at(700.0, 400.0, 2s);
    input_.now += c.gap;
    input_.move(700.0 + c.offset, 400.0);
    ASSERT_FALSE(state_.facility->inbox.button.clicked.has_value()) << "a single click leaves it";
    input_.down();
    input_.up();
    EXPECT_EQ(state_.facility->inbox.button.clicked.has_value(), c.doubles);
    EXPECT_EQ(input_.mouse.last_click, input_.now) << "and is a click too";
    state_.facility->inbox.button.clicked.reset();
  }
}

TEST_F(MouseInputTest, AThirdQuickClickIsADoubleClickAgainAfterTheSecond) {
  open_inbox(state_);
  click_at(700.0, 400.0);
  click_at(700.0, 400.0, 100ms);
  ASSERT_TRUE(state_.facility->inbox.button.clicked.has_value());
  state_.facility->inbox.button.clicked.reset();
  click_at(700.0, 400.0, 100ms);
  EXPECT_TRUE(state_.facility->inbox.button.clicked.has_value());
}

TEST_F(MouseInputTest, APressThatSkipsTheSplashMakesNoReleaseClickOrPressTime) {
  open_facility(state_);
  input_.move(700.0, 400.0);
  // Past its fade-in: 5 s splash, 0.5 s fade, 4 s left.
  state_.splash_until = input_.seconds() + 4.0;
  input_.down();
  EXPECT_EQ(state_.splash_until, input_.seconds() + 0.5) << "the splash fades out from now";
  EXPECT_EQ(state_.last_click_time, -10.0);
  EXPECT_FALSE(state_.facility->drag.has_value()) << "the map is not held";
  input_.up();
  EXPECT_NE(input_.mouse.last_click, input_.now) << "no click";

  input_.now += 600ms;
  state_.splash_until.reset();  // as the turn does once the splash is over
  input_.down();
  EXPECT_TRUE(state_.facility->drag.has_value()) << "the next press behaves normally";
  input_.up();
  EXPECT_FALSE(state_.facility->drag.has_value());
  EXPECT_EQ(input_.mouse.last_click, input_.now);
  EXPECT_EQ(state_.last_click_time, input_.seconds());
}

TEST_F(MouseInputTest, APressWhileTheSplashFadesInIsAnOrdinaryPress) {
  open_facility(state_);
  input_.move(700.0, 400.0);
  state_.splash_until = input_.seconds() + 5.0;
  input_.down();
  EXPECT_EQ(state_.splash_until, input_.seconds() + 5.0);
  EXPECT_TRUE(state_.facility->drag.has_value()) << "the press holds the map";
}

TEST_F(MouseInputTest, OtherButtonsOnlyStampThePressTime) {
  open_facility(state_);
  input_.move(700.0, 400.0);
  test_support::FacilityWatch facility(state_);
  for (const auto button :
       {compute::common::MouseButton::Right, compute::common::MouseButton::Middle}) {
    input_.now += 1s;
    input_.send(compute::common::MouseInput{button, compute::common::ButtonState::Pressed});
    input_.send(compute::common::MouseInput{button, compute::common::ButtonState::Released});
    EXPECT_EQ(state_.last_click_time, input_.seconds());
    EXPECT_EQ(facility.take(), Calls{}) << "the map is neither held nor clicked";
    EXPECT_NE(input_.mouse.last_click, input_.now);
  }
}

TEST_F(MouseInputTest, TheCreditsTakeEveryPointerEventEvenOnTheMenuButton) {
  const common::GlRect& rect = state_.menu_button.rect;
  const double x = ((rect.left + rect.right) / 2.0 + 1.0) / 2.0 * state_.width;
  const double y = (1.0 - (rect.top + rect.bottom) / 2.0) / 2.0 * state_.height;

  state_.credits_left = 5.0;
  open_facility(state_);
  test_support::FacilityWatch facility(state_);
  click_at(x, y);
  EXPECT_FALSE(state_.menu_button.clicked.has_value());
  EXPECT_FALSE(state_.menu_button.hover.has_value());
  EXPECT_EQ(facility.take(), Calls{}) << "not even a hover reaches the facility";

  state_.credits_left = 0.0;
  input_.now += 1s;
  input_.move(x + 1.0, y);
  input_.down();
  EXPECT_EQ(facility.take(), Calls{"held"}) << "the facility takes the press";
  input_.up();
  EXPECT_TRUE(state_.menu_button.clicked.has_value()) << "the menu button takes the click first";
  EXPECT_EQ(facility.take(), Calls{"let go"}) << "and the facility only the release";
}

struct PanCase {
  const char* name;
  bool over_panel;
  bool pans;
};

TEST_F(MouseInputTest, ADragBegunOverThePanelNeverPans) {
  state_.enable_user_pan = true;
  const PanCase cases[] = {{"over the panel", true, false}, {"over the world", false, true}};
  for (const PanCase& c : cases) {
    SCOPED_TRACE(c.name);
    const double x = c.over_panel ? panel_px() : world_px();
    const float before = state_.camera_y;
    input_.now += 1s;
    input_.move(x, 500.0);
    input_.down();
    input_.move(world_px(), 300.0);
    input_.up();
    EXPECT_EQ(state_.camera_y != before, c.pans);
  }
}

TEST_F(MouseInputTest, EveryMoveStoresThePointerForTheTooltips) {
  input_.move(480.0, 270.0);
  EXPECT_EQ(state_.last_pointer.x, -0.5F);
  EXPECT_EQ(state_.last_pointer.y, 0.5F);
  EXPECT_EQ(state_.last_pointer_window, (std::pair<std::uint32_t, std::uint32_t>{1920, 1080}));
}

struct WheelCase {
  const char* name;
  std::function<void(State&)> setup;
  compute::common::WheelUnit unit;
  const char* scrolls;  // the screen whose record scrolled: "facility", "reference", "notice", "-"
  bool zooms;
  bool over_panel = false;  // the pointer rests over the code panel, else over the world
};

TEST_F(MouseInputTest, TheWheelGoesToTheScreenInFrontAndNeverToAMenu) {
  using compute::common::WheelUnit;
  const auto none = [](State&) {};
  const WheelCase cases[] = {
      {"world", none, WheelUnit::Lines, "-", true},
      {"touchpad over the world", none, WheelUnit::Pixels, "-", false},
      {"menu", [](State& s) { s.set_screen(MenuScreen::AudioMenu); }, WheelUnit::Lines, "-", false},
      {"facility", [](State& s) { open_facility(s); }, WheelUnit::Lines, "facility", false},
      {"reference",
       [](State& s) { test_support::open_long_reference(s, ReferenceTab::CodeReference); },
       WheelUnit::Lines, "reference", false},
      {"unlock screen",
       [](State& s) {
         std::string tall;  // a notice taller than its view
         for (int i = 0; i < 60; ++i) tall += "A paragraph that runs on further than a window.\n\n";
         show_unlock_notice(s, 0.0, false, tall);
       },
       WheelUnit::Lines, "notice", false},
      {"vault", [](State& s) { show_vault(s); }, WheelUnit::Lines, "-", false},
      {"title over an open reference",
       [](State& s) {
         open_reference(s, ReferenceTab::CodeReference);
         s.title->showing = true;
       },
       WheelUnit::Lines, "-", false},
      {"credits", [](State& s) { s.credits_left = 1.0; }, WheelUnit::Lines, "-", false},
      {"code panel", none, WheelUnit::Lines, "-", false, true},
      {"code panel under an open reference",
       [](State& s) { open_reference(s, ReferenceTab::CodeReference); }, WheelUnit::Lines, "-",
       false, true},
      {"facility over the code panel", [](State& s) { open_facility(s); }, WheelUnit::Lines,
       "facility", false, true},
      {"facility under a menu",
       [](State& s) {
         open_facility(s);
         s.set_screen(MenuScreen::AudioMenu);
       },
       WheelUnit::Lines, "-", false},
      {"facility countdown", [](State& s) { start_facility_transition(s); }, WheelUnit::Lines,
       "facility", false},
  };
  for (const WheelCase& c : cases) {
    SCOPED_TRACE(c.name);
    State state = playing_state();
    InputDriver input{state};
    state.enable_user_zoom = true;  // the wheel may zoom out past the framed view
    c.setup(state);
    input.move(c.over_panel ? panel_px() : world_px(), 540.0);
    state.zoomer->tween.reset();
    const facility::Tween glide = state.facility->scroll;
    input.send(compute::common::MouseWheel{c.unit, 0.0, -1.0});
    std::string scrolled = "-";
    if (!(state.facility->scroll == glide)) scrolled = "facility";
    if (state.reference->reference_page().scroll > 0) scrolled = "reference";
    if (state.info_panel->notice_scroll() > 0) scrolled = "notice";
    EXPECT_EQ(scrolled, c.scrolls);
    EXPECT_EQ(state.zoomer->tween.has_value(), c.zooms);
    EXPECT_EQ(state.last_wheel_time, input.seconds()) << "every wheel event is stamped";
  }
}

// The middle of a rectangle, in window GL coordinates.
world::Vec2 centre(const common::GlRect& rect) {
  return {(rect.left + rect.right) / 2.0F, (rect.top + rect.bottom) / 2.0F};
}

// A pixel position of window GL point `at`.
std::pair<double, double> pixel_of(const State& state, world::Vec2 at) {
  return {(at.x + 1.0) / 2.0 * state.width, (1.0 - at.y) / 2.0 * state.height};
}

// The open reference over the world takes the press, the drag and the release wherever they are
// (a drag begun on its scrollbar goes on over the code panel); its close button closes the panel
// on the turn after a release over it, where the pointer was last, and a click alone does nothing.
TEST_F(MouseInputTest, TheOpenReferenceTakesThePressDragAndReleaseOverTheWorld) {
  test_support::open_long_reference(state_, ReferenceTab::CodeReference);
  const reference::ReferencePage& page = state_.reference->reference_page();
  ASSERT_GT(page.max_scroll, 0) << "the page is taller than its view";
  // The scrollbar strip at the window's right edge, its bottom and top.
  const auto [strip_x, bottom_y] = pixel_of(state_, {0.9999F, -1.0F});
  input_.move(strip_x, bottom_y);
  input_.down();
  EXPECT_EQ(page.scroll, page.max_scroll) << "a press on the strip scrolls to its place";
  input_.move(panel_px(), 0.0);
  EXPECT_EQ(page.scroll, 0) << "the drag follows the pointer's height over the code panel";
  input_.up();
  input_.move(strip_x, state_.height / 2.0);
  EXPECT_EQ(page.scroll, 0) << "released, the scrollbar stays";

  // The archive: its page runs no code demo when the panel's turn comes.
  open_reference(state_, ReferenceTab::MessageArchive);
  const auto [close_x, close_y] = pixel_of(state_, centre(state_.reference->close_button().rect));
  click_at(close_x, close_y, 1s);
  EXPECT_EQ(state_.reference->tab(), ReferenceTab::MessageArchive) << "closed on the next turn";
  state_.reference->update_demo(input_.seconds());
  EXPECT_EQ(state_.reference->tab(), ReferenceTab::Closed);

  // Pressed on the close button, released away from it: the release lands where the pointer went.
  open_reference(state_, ReferenceTab::MessageArchive);
  input_.now += 1s;
  input_.move(close_x, close_y);
  input_.down();
  input_.move(world_px(), state_.height / 2.0);
  input_.up();
  state_.reference->update_demo(input_.seconds());
  EXPECT_EQ(state_.reference->tab(), ReferenceTab::MessageArchive);

  // Only hovered there, with the button going up: a release at the hovered place.
  const world::Vec2 close = centre(state_.reference->close_button().rect);
  hover(state_, close.x, close.y, {}, input_.seconds());
  release(state_);
  state_.reference->update_demo(input_.seconds());
  EXPECT_EQ(state_.reference->tab(), ReferenceTab::Closed);

  // A click without a release (the release went before it) closes nothing.
  open_reference(state_, ReferenceTab::MessageArchive);
  click(state_, close.x, close.y, state_.width, state_.height, {}, input_.seconds());
  state_.reference->update_demo(input_.seconds());
  EXPECT_EQ(state_.reference->tab(), ReferenceTab::MessageArchive);
}

// An unread notice takes the pointer: its continue button lights under it and takes a click, not
// a press alone; what covers it, or a pointer gone elsewhere, leaves the button dark.
TEST_F(MouseInputTest, TheUnreadNoticeTakesTheHoverAndTheClickOfItsButton) {
  show_unlock_notice(state_, input_.seconds());
  const common::Button& button = state_.info_panel->button();
  ASSERT_LT(button.rect.left, button.rect.right) << "the button is laid out";
  const auto [x, y] = pixel_of(state_, centre(button.rect));
  input_.move(x, y);
  EXPECT_TRUE(button.hover.has_value()) << "hovered";
  input_.down();
  EXPECT_FALSE(button.clicked.has_value()) << "a press alone clicks nothing";
  input_.move(x, y - 200.0);
  EXPECT_FALSE(button.hover.has_value()) << "moved off it";
  input_.up();
  EXPECT_FALSE(button.clicked.has_value()) << "released far from its press";

  input_.modifiers = {compute::common::Modifier::Alt};
  click_at(x, y, 1s);
  EXPECT_EQ(button.clicked, input_.modifiers.bits) << "a click on it, with the keys held";
  input_.modifiers = {};

  ASSERT_TRUE(button.hover.has_value());
  state_.set_screen(MenuScreen::UnlockMenu);
  follow_front_screen(input_.mouse, state_, input_.seconds());
  EXPECT_FALSE(button.hover.has_value()) << "the menu over it took the hover";
}

// The facility's nodes light under the pointer and a click chooses one; with the inbox open over
// the map neither happens, and the pointer going elsewhere leaves the node dark.
TEST_F(MouseInputTest, TheFacilityTakesTheHoverAndTheClickOfItsNodes) {
  test_support::open_unlocked_facility(state_);
  const facility::Facility& map = *state_.facility;
  ASSERT_FALSE(map.nodes.empty());
  const float shown = map.scroll.value_at(input_.seconds());
  world::Vec2 at = centre(map.nodes[0].rect);
  at.y += shown;
  const auto [x, y] = pixel_of(state_, at);
  test_support::FacilityWatch facility(state_);
  input_.move(x, y);
  EXPECT_EQ(facility.take(), Calls{"lit 0"});
  input_.down();
  input_.up();
  EXPECT_EQ(facility.take(), Calls{"chose 0"}) << "held and let go, and clicked";

  state_.facility->selection.reset();
  state_.set_screen(MenuScreen::FacilityMenu);
  follow_front_screen(input_.mouse, state_, input_.seconds());
  EXPECT_EQ(facility.take(), Calls{"unlit 0"}) << "the menu over the map took the pointer";
  state_.set_screen(MenuScreen::World);

  test_support::open_inbox(state_);
  (void)facility.take();
  input_.move(x + 1.0, y);
  click_at(x, y, 1s);
  EXPECT_EQ(facility.take(), Calls{}) << "the open inbox covers the nodes";
}

// The ending mails light their back button under the pointer and let it go when the pointer
// goes elsewhere; a click reveals the rest of the showing mail at once.
TEST_F(MouseInputTest, TheEndingMailsTakeTheHoverAndTheClick) {
  show_vault(state_, input_.seconds() - 60.0);  // arrived a minute ago: ready to read
  const facility::CompanyScreen& first = state_.vault->slots[0];
  const common::Button& back = first.ack_button;
  ASSERT_LT(back.rect.left, back.rect.right) << "the back button is laid out";
  const auto [x, y] = pixel_of(state_, centre(back.rect));
  input_.move(x, y);
  EXPECT_TRUE(back.hover.has_value());
  state_.set_screen(MenuScreen::UnlockMenu);
  follow_front_screen(input_.mouse, state_, input_.seconds());
  EXPECT_FALSE(back.hover.has_value()) << "the menu over them took the pointer";
  state_.set_screen(MenuScreen::World);

  const std::size_t shown = first.message->revealed.size();
  click_at(x, y, 1s);
  EXPECT_GT(first.message->revealed.size(), shown) << "the click revealed more of the mail";
}

// What each pointer call changes in the records of the screens in front (the facility's in the
// words of `facility_changes`, "mails" for the ending mails), joined by "+"; "-" for nothing.
struct RouteCase {
  const char* name;
  std::function<void(State&)> setup;
  bool over_panel;
  const char* hover;
  const char* press;
  const char* drag;
  const char* release;
  const char* click;
};

std::string changes_seen(test_support::FacilityWatch& facility) {
  Calls calls;
  for (std::string& change : facility.take()) {
    calls.push_back(change == "mails" ? change : "facility " + change);
  }
  if (calls.empty()) return "-";
  std::string joined;
  for (const std::string& call : calls) joined += (joined.empty() ? "" : "+") + call;
  return joined;
}

TEST_F(MouseInputTest, EachScreenStateTakesThePointerCallsItOwns) {
  using S = State;
  const RouteCase cases[] = {
      {"menu", [](S& s) { s.set_screen(MenuScreen::LevelMenu); }, false, "-", "-", "-", "-", "-"},
      {"menu over the facility",
       [](S& s) {
         s.set_screen(MenuScreen::FacilityMenu);
         open_facility(s);
       },
       false, "-", "-", "-", "-", "-"},
      {"vault", [](S& s) { show_vault(s); }, false, "-", "-", "-", "-", "mails"},
      {"vault before the title",
       [](S& s) {
         show_vault(s);
         s.title->showing = true;
       },
       false, "-", "-", "-", "-", "mails"},
      {"title", [](S& s) { s.title->showing = true; }, false, "-", "-", "-", "-", "-"},
      {"facility", [](S& s) { open_facility(s); }, false, "-", "facility held", "facility dragged",
       "facility let go", "-"},
      {"facility inbox open", [](S& s) { open_inbox(s); }, false, "-", "-", "-", "-", "-"},
      {"facility message", [](S& s) { show_facility_mail(s); }, false, "-", "-", "-", "-",
       "facility mail"},
      {"world, reference open", [](S& s) { open_reference(s, ReferenceTab::MessageArchive); },
       false, "-", "-", "-", "-", "-"},
      {"world, reference closed", [](S&) {}, false, "-", "-", "-", "-", "-"},
      {"code panel, reference open", [](S& s) { open_reference(s, ReferenceTab::CodeReference); },
       true, "-", "-", "-", "-", "-"},
      {"credits over the world", [](S& s) { s.credits_left = 1.0; }, false, "-", "-", "-", "-",
       "-"},
      {"credits over the facility",
       [](S& s) {
         s.credits_left = 1.0;
         open_facility(s);
       },
       false, "-", "-", "-", "-", "-"},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    State state = playing_state();
    c.setup(state);
    const float x =
        c.over_panel ? state.code_panel_edge - 1.0F : (state.code_panel_edge + 1.0F) / 2.0F;
    const float y = 0.0F;
    const compute::common::Modifiers held;
    test_support::FacilityWatch facility(state);
    const double now = 100.0;
    hover(state, x, y, held, now);
    EXPECT_EQ(changes_seen(facility), c.hover) << "hover";
    press(state, x, y, state.width, state.height, held, now);
    EXPECT_EQ(changes_seen(facility), c.press) << "press";
    drag(state, x, y - 0.1F, state.width, state.height, held, now);
    EXPECT_EQ(changes_seen(facility), c.drag) << "drag";
    release(state);
    EXPECT_EQ(changes_seen(facility), c.release) << "release";
    click(state, x, y, state.width, state.height, held, now);
    EXPECT_EQ(changes_seen(facility), c.click) << "click";
  }
}

struct ButtonClickCase {
  const char* name;
  std::function<void(State&)> setup;
  std::function<common::Button&(State&)> button;
};

TEST_F(MouseInputTest, AClickReachesTheButtonOfTheRecordInFront) {
  const ButtonClickCase cases[] = {
      {"menu entry", [](State& s) { s.set_screen(MenuScreen::LevelMenu); },
       [](State& s) -> common::Button& { return s.menus.page(MenuScreen::LevelMenu).button(0); }},
      {"title's begin", [](State& s) { s.title->showing = true; },
       [](State& s) -> common::Button& { return s.title->begin; }},
      {"run button over the panel", [](State&) {},
       [](State& s) -> common::Button& { return s.code_inputs().run_button; }},
      {"second stage over the world", [](State&) {},
       [](State& s) -> common::Button& { return s.world->variant_select.buttons.at(1); }},
      {"menu button over a menu", [](State& s) { s.set_screen(MenuScreen::GameMenu); },
       [](State& s) -> common::Button& { return s.menu_button; }},
  };
  for (const ButtonClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    State state = playing_state();
    c.setup(state);
    common::Button& button = c.button(state);
    ASSERT_LT(button.rect.left, button.rect.right) << "the button is laid out";
    const world::Vec2 at = centre(button.rect);
    hover(state, at.x, at.y, {}, 100.0);
    click(state, at.x, at.y, state.width, state.height, {compute::common::Modifier::Alt}, 100.0);
    EXPECT_EQ(button.clicked, compute::common::Modifiers{compute::common::Modifier::Alt}.bits);
  }
}

TEST_F(MouseInputTest, AClickOnTheMenuButtonIsUsedUpBeforeTheMenu) {
  state_.set_screen(MenuScreen::LevelMenu);
  common::MenuPage& menu = state_.menus.page(MenuScreen::LevelMenu);
  menu.button(0).rect = state_.menu_button.rect;  // both under the pointer
  const world::Vec2 at = centre(state_.menu_button.rect);
  click(state_, at.x, at.y, state_.width, state_.height, {}, input_.seconds());
  EXPECT_TRUE(state_.menu_button.clicked.has_value());
  EXPECT_FALSE(menu.button(0).clicked.has_value());
}

struct CrossingCase {
  const char* name;
  std::function<common::Button&(State&)> left;     // hovered first
  std::function<common::Button&(State&)> reached;  // hovered after the crossing
};

TEST_F(MouseInputTest, CrossingThePanelEdgeLetsGoOfTheButtonLeftBehind) {
  const CrossingCase cases[] = {
      {"code reference to the world's exit",
       [](State& s) -> common::Button& { return s.code_inputs().reference_button; },
       [](State& s) -> common::Button& { return s.world->exit_level_button; }},
      {"a stage button to the message archive",
       [](State& s) -> common::Button& { return s.world->variant_select.buttons.at(0); },
       [](State& s) -> common::Button& { return s.code_inputs().archive_button; }},
      {"slower speed to the run button",
       [](State& s) -> common::Button& { return s.world->speed_switch.slower; },
       [](State& s) -> common::Button& { return s.code_inputs().run_button; }},
  };
  for (const CrossingCase& c : cases) {
    SCOPED_TRACE(c.name);
    State state = playing_state();
    InputDriver input{state};
    common::Button& left = c.left(state);
    common::Button& reached = c.reached(state);
    const auto [x0, y0] = pixel_of(state, centre(left.rect));
    input.move(x0, y0);
    ASSERT_TRUE(left.hover.has_value());
    const auto [x1, y1] = pixel_of(state, centre(reached.rect));
    input.move(x1, y1);
    EXPECT_FALSE(left.hover.has_value()) << "its tooltip and hover colour go";
    EXPECT_TRUE(reached.hover.has_value());
  }
}

// The credits roll over the world under a resting pointer: what it lit goes dark, and while they
// roll neither moves nor clicks reach the world, its buttons or the menu button; Escape ends them
// as when they run out, and the map that comes up takes the pointer.
TEST_F(MouseInputTest, TheCreditsCoverTheWorldForThePointerUntilEscapeEndsThem) {
  common::Button& stage = state_.world->variant_select.buttons.at(1);
  const auto [x, y] = pixel_of(state_, centre(stage.rect));
  input_.move(x, y);
  ASSERT_TRUE(stage.hover.has_value());

  state_.start_credits();
  follow_front_screen(input_.mouse, state_, input_.seconds());
  EXPECT_FALSE(stage.hover.has_value()) << "the credits took the hover";
  state_.enable_user_pan = true;
  const float camera_y = state_.camera_y;
  input_.move(x + 1.0, y);
  input_.down();
  input_.move(x + 1.0, y - 200.0);
  input_.up();
  EXPECT_EQ(state_.camera_y, camera_y) << "a drag over the credits pans nothing";
  input_.move(x + 1.0, y);
  input_.down();
  input_.up();
  input_.send(compute::common::MouseWheel{compute::common::WheelUnit::Lines, 0.0, -1.0});
  const auto [mx, my] = pixel_of(state_, centre(state_.menu_button.rect));
  click_at(mx, my, 1s);
  EXPECT_FALSE(stage.hover.has_value());
  EXPECT_FALSE(stage.clicked.has_value());
  EXPECT_FALSE(state_.menu_button.hover.has_value());
  EXPECT_FALSE(state_.menu_button.clicked.has_value());
  EXPECT_FALSE(state_.facility->viewing);

  input_.tap(compute::common::VirtualKey::Escape);
  EXPECT_EQ(state_.credits_left, 0.0);
  EXPECT_TRUE(state_.facility->viewing) << "the map comes up, as when the credits run out";
  input_.move(x, y);
  input_.down();
  EXPECT_TRUE(state_.facility->drag.has_value()) << "the map takes the pointer";
  input_.up();
  EXPECT_FALSE(stage.clicked.has_value());
}

TEST_F(MouseInputTest, AScreenThatOpensUnderARestingPointerTakesTheHoversOfTheOneItCovers) {
  common::Button& run = state_.code_inputs().run_button;
  const auto [x, y] = pixel_of(state_, centre(run.rect));
  input_.move(x, y);
  ASSERT_TRUE(run.hover.has_value());
  state_.set_screen(MenuScreen::LevelMenu);  // Escape, say: the pointer does not move
  follow_front_screen(input_.mouse, state_, input_.seconds());
  EXPECT_FALSE(run.hover.has_value());
}

}  // namespace
}  // namespace tessarine::compute::input
