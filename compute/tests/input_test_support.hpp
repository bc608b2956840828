// Helpers of the input tests: the screens put in front on the state's own records (which the
// handlers read through the state's one record of them), a game state with a two-stage level loaded
// into the editor, and window events fed to the handlers at times the test chooses. Test thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "input/keyboard_input.hpp"
#include "input/mouse_input.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/facility/vault_screen.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/clipboard.hpp"
#include "world/level_document.hpp"
#include "world_test_support.hpp"

namespace tessarine::compute::input::test_support {

using compute::common::Modifier;
using compute::common::Modifiers;
using compute::common::VirtualKey;
using Calls = std::vector<std::string>;

// The screens put in front of the world on the state's own records, as the game shows them.
// The ending mails, the first arriving at `now`.
inline void show_vault(State& state, double now = 0.0) {
  state.vault->start(now);
}
inline void open_facility(State& state) {
  state.facility->viewing = true;
}
// The facility open with every level's node unlocked.
inline void open_unlocked_facility(State& state) {
  open_facility(state);
  for (common::Button& node : state.facility->nodes) node.hidden = false;
}
inline void start_facility_transition(State& state) {
  open_facility(state);
  state.facility->intro_started_at = 1.0;
}
// The inbox open over the facility, its mails far taller than the window.
inline void open_inbox(State& state) {
  open_facility(state);
  state.facility->inbox.button.active = true;
  state.facility->inbox.extent = {.total_height = 100000.0F, .top = 0.0F};
}
inline void show_facility_mail(State& state) {
  open_facility(state);
  state.facility->company.message = facility::OpenMail{};
}
// One unread unlock notice on the information panel, shown from `now`, its body `text`.
inline void show_unlock_notice(State& state, double now = 0.0, bool skip_scan_phase = false,
                               std::string text = "lost") {
  const auto notices = std::make_shared<const std::vector<world::LevelUnlock>>(
      std::vector<world::LevelUnlock>{{world::unlock::FunctionLost{}, std::move(text)}});
  state.info_panel->set_scan_progress(notices, 0, skip_scan_phase, 1, state.width, state.height,
                                      state.ui_scale, state.menus.language, now);
}
inline void open_reference(State& state, ReferenceTab tab) {
  state.reference->show(tab);
}
// The reference open at `tab` with pages taller than their view: a few functions and primers read.
inline void open_long_reference(State& state, ReferenceTab tab) {
  namespace unlock = world::unlock;
  using translation::FunctionDocId;
  using translation::PrimerId;
  const std::vector<world::UnlockListView> views{world::read_view(
      {unlock::Function{FunctionDocId::LeftForward, true},
       unlock::Function{FunctionDocId::Scan, false}, unlock::Primer{PrimerId::Loops},
       unlock::Primer{PrimerId::Conditionals}, unlock::Primer{PrimerId::Variables}})};
  state.reference->rebuild(views, state.width, state.height, state.ui_scale,
                           translation::Language::En);
  open_reference(state, tab);
}

// What the keys and the pointer leave in the facility's record, to tell what reached it.
struct FacilityLook {
  bool viewing = false;
  std::optional<std::size_t> chosen;
  std::vector<std::optional<common::PointerRest>> lit;  // each node's hover
  bool inbox_open = false;
  bool inbox_lit = false;
  std::optional<std::uint32_t> inbox_clicked;
  std::uint32_t inbox_scroll = 0;
  std::optional<std::pair<float, float>> held;
  facility::CompanyScreen mail;
  facility::Tween glide;

  explicit FacilityLook(const facility::Facility& map)
      : viewing(map.viewing),
        chosen(map.selection),
        inbox_open(map.inbox.open()),
        inbox_lit(map.inbox.button.hover.has_value()),
        inbox_clicked(map.inbox.button.clicked),
        inbox_scroll(map.inbox.scroll),
        mail(map.company),
        glide(map.scroll) {
    for (const common::Button& node : map.nodes) lit.push_back(node.hover);
    if (map.drag) held = std::pair{map.drag->x, map.drag->y};
  }
};

// What changed in the facility between two looks, in words: "opens" (the map comes up), "chose 1",
// "lit 0" (hovered or focused anew), "unlit 0", "inbox opens", "inbox closes" (its button clicked,
// so the next turn closes it), "inbox lit", "inbox deeper", "inbox back", "held", "dragged", "let
// go", "mail" (revealed or acknowledged) and "glides" (the map's scroll moves).
inline Calls facility_changes(const FacilityLook& before, const FacilityLook& after) {
  Calls seen;
  if (after.viewing != before.viewing) seen.emplace_back(after.viewing ? "opens" : "shuts");
  if (after.chosen != before.chosen && after.chosen) {
    seen.push_back("chose " + std::to_string(*after.chosen));
  }
  for (std::size_t i = 0; i < after.lit.size() && i < before.lit.size(); ++i) {
    if (after.lit[i] != before.lit[i]) {
      seen.push_back((after.lit[i] ? "lit " : "unlit ") + std::to_string(i));
    }
  }
  if (after.inbox_open != before.inbox_open) {
    seen.emplace_back(after.inbox_open ? "inbox opens" : "inbox shuts");
  }
  if (after.inbox_clicked != before.inbox_clicked && after.inbox_clicked) {
    seen.emplace_back("inbox closes");
  }
  if (after.inbox_lit != before.inbox_lit) {
    seen.emplace_back(after.inbox_lit ? "inbox lit" : "inbox unlit");
  }
  if (after.inbox_scroll != before.inbox_scroll) {
    seen.emplace_back(after.inbox_scroll > before.inbox_scroll ? "inbox deeper" : "inbox back");
  }
  if (after.held && !before.held) {
    seen.emplace_back("held");
  } else if (!after.held && before.held) {
    seen.emplace_back("let go");
  } else if (after.held != before.held) {
    seen.emplace_back("dragged");
  }
  if (!(after.mail == before.mail)) seen.emplace_back("mail");
  if (!(after.glide == before.glide)) seen.emplace_back("glides");
  return seen;
}

// Watches the facility and the ending mails of a state: what changed since the last look, the
// facility in the words above and the mails as "mails" (hovered, focused, revealed or
// acknowledged).
class FacilityWatch {
 public:
  explicit FacilityWatch(const State& state)
      : state_(state), last_(*state.facility), mails_(*state.vault) {}

  // The changes since the last call (or the watch's start), forgotten.
  Calls take() {
    FacilityLook now(*state_.facility);
    Calls seen = facility_changes(last_, now);
    last_ = std::move(now);
    if (!(*state_.vault == mails_)) seen.emplace_back("mails");
    mails_ = *state_.vault;
    return seen;
  }

 private:
  const State& state_;
  FacilityLook last_;
  facility::VaultScreen mails_;
};

// Two levels of two normal stages each, the second with a dark stage too.
inline constexpr std::string_view k_input_levels =
    "#!next id{a001} name{Twice} api{robo_forward()}\n"
    "x\ns\n#!variant\nx\ns\n"
    "#!next id{a002} name{Twice And Dark} api{robo_forward()}\n"
    "x\ns\n#!variant\nx\ns\n#!variant dark\nx\ns\n";

// A 1920 x 1080 game past its title screen and the map, laid out by the shipped style, on the
// first level of k_input_levels with the robot's entry focused.
inline State playing_state() {
  State state = State::create(1920, 1080, Fullscreen::yes);
  auto levels = world::parse_levels(k_input_levels);
  if (!levels) throw std::runtime_error(levels.error().message);
  state.world->set_levels(std::move(*levels), state.width, state.height);
  progress::Profiles settings;
  settings.profiles.push_back(progress::Progress::create());
  state.profiles = compute::common::ComputeOnlyBoxed<progress::Profiles>(std::move(settings));
  state.switch_level(0.0);
  state.ui_scale = 1.0F;
  state.apply_style();
  state.title->showing = false;
  state.facility->viewing = false;  // the player left the map for the level
  state.code_inputs().focus = robo_api::CodeableKind::Robot;
  return state;
}

// The input handlers over one state, with the time set by the test.
struct InputDriver {
  explicit InputDriver(State& played) : state(played) {}

  State& state;
  compute::common::MemoryClipboard clipboard;
  MouseState mouse;
  HeldKeys held;
  Modifiers modifiers;
  InputInstant now = std::chrono::seconds(100);

  void send(const compute::common::WindowEvent& event) {
    handle_keyboard_input(held, state, clipboard, event, modifiers, now);
    handle_mouse_input(mouse, state, event, modifiers, now);
  }
  void move(double x, double y) { send(compute::common::CursorMoved{x, y}); }
  void left(compute::common::ButtonState button_state) {
    send(compute::common::MouseInput{compute::common::MouseButton::Left, button_state});
  }
  void down() { left(compute::common::ButtonState::Pressed); }
  void up() { left(compute::common::ButtonState::Released); }
  void key(VirtualKey pressed) { send(compute::common::KeyboardInput{pressed}); }
  void key_up(VirtualKey released) {
    send(compute::common::KeyboardInput{released, compute::common::ButtonState::Released});
  }
  // A key pressed and released.
  void tap(VirtualKey pressed) {
    key(pressed);
    key_up(pressed);
  }
  void type(char32_t c) { send(compute::common::ReceivedCharacter{c}); }
  [[nodiscard]] double seconds() const { return std::chrono::duration<double>(now).count(); }
};

}  // namespace tessarine::compute::input::test_support
