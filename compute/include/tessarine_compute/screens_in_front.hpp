// What is in front of the world: the menus, the title screen, the credits, the facility with its
// intro cutaway, mail and inbox, the ending mails, the information panel's unread notices and the
// reference panel's open tab, as one value. `State::screens_in_front` reads it from the records
// that hold those screens whenever it is asked, on the compute side and from a snapshot alike, so
// no reader is ever a step behind. The screen that takes the input and every rule over what covers
// what (the menu a screen opens, whether the level plays, which parts of the world are drawn) are
// answered here from that value, each as one switch over the screens in their covering order.
// Any thread: a plain value.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>

namespace tessarine::compute {

// The open screen: one of the seven menus, or the world with no menu open.
// ORDER: the values are the screen numbers the menus are kept by.
enum class MenuScreen : std::uint8_t {
  LevelMenu = 0,
  FacilityMenu = 1,
  UnlockMenu = 2,
  AudioMenu = 3,
  VideoMenu = 4,
  TitleMenu = 5,
  GameMenu = 6,
  World = 7,
};

// The reference panel's tabs.
// ORDER: the values are the panel's tab numbers (0 closed, 1 code reference, 2 message archive).
enum class ReferenceTab : std::uint8_t { Closed = 0, CodeReference = 1, MessageArchive = 2 };

// The screen that takes the pointer and the keys, in the order the screens cover one another:
// the credits cover everything, an open menu everything else, then the ending mails, the title,
// the facility and the unread notices; the world screen is what is left.
enum class FrontScreen : std::uint8_t { Credits, Menu, Ending, Title, Facility, Notices, World };

// A cutaway into the facility in progress: when it began and how long it lasts, seconds.
struct FacilityTransition {
  double start = 0.0;  // seconds since the start instant
  double duration = 0.0;

  friend bool operator==(const FacilityTransition&, const FacilityTransition&) = default;
};

// The screens in front of the world at one moment.
struct ScreensInFront {
  MenuScreen menu = MenuScreen::World;  // the open menu screen; the world screen when none
  bool title = false;                   // the title screen with the profile slots shows
  bool credits = false;                 // the credits roll
  bool facility = false;                // the facility map covers the world
  // The facility's intro cutaway; only while the facility is open.
  std::optional<FacilityTransition> facility_transition{};
  bool company_mail = false;    // the facility's company screen holds a mail
  bool inbox_open = false;      // the facility's inbox is open
  bool ending = false;          // the two ending mails cover everything (the vault cutaway)
  bool first_letter = false;    // the ending's first mail is there
  bool second_letter = false;   // the ending's second mail is there
  bool unread_notices = false;  // the information panel shows unlock notices not yet read
  // When the information panel's notices last changed: a notice began to show, or the last one
  // was read; seconds since the start instant.
  double notices_changed_at = 0.0;
  ReferenceTab reference_tab = ReferenceTab::Closed;

  // Whether a menu screen is open over everything else.
  [[nodiscard]] constexpr bool menu_open() const { return menu != MenuScreen::World; }

  // The screen beneath any open menu: the first of the ending mails, the title, the facility and
  // the unread notices that shows, else the world screen.
  [[nodiscard]] constexpr FrontScreen beneath_menu() const {
    if (ending) return FrontScreen::Ending;
    if (title) return FrontScreen::Title;
    if (facility) return FrontScreen::Facility;
    if (unread_notices) return FrontScreen::Notices;
    return FrontScreen::World;
  }

  // The screen beneath the credits: an open menu, else the one beneath it.
  [[nodiscard]] constexpr FrontScreen beneath_credits() const {
    return menu_open() ? FrontScreen::Menu : beneath_menu();
  }

  // The screen that takes the pointer and the keys: the credits while they roll, else the one
  // beneath them.
  [[nodiscard]] constexpr FrontScreen screen() const {
    return credits ? FrontScreen::Credits : beneath_credits();
  }

  // The screen the menu button and Escape switch to: back to the world from a menu or while the
  // credits roll; else the menu that belongs to the screen in front (none during the facility's
  // intro cutaway).
  [[nodiscard]] constexpr MenuScreen menu_target() const {
    if (menu_open() || credits) return MenuScreen::World;
    switch (beneath_menu()) {
      case FrontScreen::Credits:
      case FrontScreen::Menu:
      case FrontScreen::World:
        return MenuScreen::LevelMenu;
      case FrontScreen::Ending:
      case FrontScreen::Notices:
        return MenuScreen::UnlockMenu;
      case FrontScreen::Title:
        return MenuScreen::TitleMenu;
      case FrontScreen::Facility:
        return facility_transition ? MenuScreen::World : MenuScreen::FacilityMenu;
    }
    return MenuScreen::World;
  }

  // Whether the world screen takes the pointer and the keys: nothing at all is in front of it.
  [[nodiscard]] constexpr bool world_in_play() const { return screen() == FrontScreen::World; }

  // Whether the level is played this turn: its editor, runs and world step go on. The unread
  // notices leave it playing; a menu, a full screen or the credits stop it.
  [[nodiscard]] constexpr bool in_active_play() const {
    switch (screen()) {
      case FrontScreen::Credits:
      case FrontScreen::Menu:
      case FrontScreen::Ending:
      case FrontScreen::Title:
      case FrontScreen::Facility:
        return false;
      case FrontScreen::Notices:
      case FrontScreen::World:
        return true;
    }
    return false;
  }

  // Whether the guidance over the world (tutorial overlays, the coding hint) is hidden: a screen
  // covers the world beneath any menu, or the credits roll.
  [[nodiscard]] constexpr bool guidance_hidden() const {
    return credits || beneath_menu() != FrontScreen::World;
  }

  // Whether a full screen (the title or the facility) covers the world screen: its backdrop,
  // snow, editor and buttons are not drawn.
  [[nodiscard]] constexpr bool world_screen_hidden() const { return title || facility; }

  // Whether the level itself (floor, robot, probe) is hidden: a full screen covers the world,
  // or the reference panel is open over it.
  [[nodiscard]] constexpr bool level_hidden() const {
    return world_screen_hidden() || reference_tab != ReferenceTab::Closed;
  }

  // Whether what the world screen shows of the level's results is hidden: the level is, or the
  // unread notices, the ending mails or the credits are in front of it.
  [[nodiscard]] constexpr bool results_hidden() const {
    return level_hidden() || unread_notices || ending || credits;
  }

  friend bool operator==(const ScreensInFront&, const ScreensInFront&) = default;
};

}  // namespace tessarine::compute
