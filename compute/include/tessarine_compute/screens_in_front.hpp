// The one record of the screens in front of the world: the menus, the title screen, the credits,
// the facility with its intro cutaway, mail and inbox, the ending mails, the information panel's
// unread notices and the reference panel's open tab, read from the records that hold them by
// `State::refresh_front` and published with every snapshot. The input handlers, the turn, the
// tutorial and the views all decide what covers what from this record, so they never disagree.
// Any thread: a plain value.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>

namespace tessarine::compute {

// The reference panel's tabs.
// ORDER: the values are the panel's tab numbers (0 closed, 1 code reference, 2 message archive).
enum class ReferenceTab : std::uint8_t { Closed = 0, CodeReference = 1, MessageArchive = 2 };

// A cutaway into the facility in progress: when it began and how long it lasts, seconds.
struct FacilityTransition {
  double start = 0.0;  // seconds since the start instant
  double duration = 0.0;

  friend bool operator==(const FacilityTransition&, const FacilityTransition&) = default;
};

// The screens in front of the world at one moment.
struct ScreensInFront {
  bool menu_open = false;  // a menu screen is open
  bool title = false;      // the title screen with the profile slots shows
  bool credits = false;    // the credits roll
  bool facility = false;   // the facility map covers the world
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

  // Whether a full screen (the title or the facility) covers the world screen: its backdrop,
  // snow, editor and buttons are not drawn.
  [[nodiscard]] bool world_screen_hidden() const { return title || facility; }

  // Whether the level itself (floor, robot, probe) is hidden: a full screen covers the world,
  // or the reference panel is open over it.
  [[nodiscard]] bool level_hidden() const {
    return world_screen_hidden() || reference_tab != ReferenceTab::Closed;
  }

  // Whether the world is in front as the world's outcome reads it: no menu, no unread notices,
  // no facility and no title screen.
  [[nodiscard]] bool world_in_front() const {
    return !menu_open && !unread_notices && !facility && !title;
  }

  // Whether the world screen takes the pointer: no menu, and neither the ending mails, the
  // title, the facility nor unread notices in front.
  [[nodiscard]] bool world_in_play() const { return world_in_front() && !ending; }

  // Whether the level is played this turn: no menu, title, facility, ending mails or credits.
  [[nodiscard]] bool in_active_play() const {
    return !menu_open && !title && !facility && !ending && !credits;
  }

  // Whether the guidance over the world (tutorial overlays, the coding hint) is hidden: the
  // title, the facility, the ending mails, the credits or unread notices are in front.
  [[nodiscard]] bool guidance_hidden() const {
    return title || facility || ending || credits || unread_notices;
  }

  friend bool operator==(const ScreensInFront&, const ScreensInFront&) = default;
};

}  // namespace tessarine::compute
