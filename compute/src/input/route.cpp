// The router's table of screens, with the input of the screens that cover the world: the credits,
// the open menu, the ending mails, the title, the facility and the unread notices. The world
// screen's input is in world_input.cpp. A screen that comes to cover the world adds its handler
// here and its row to the table. Compute thread.
#include "input/route.hpp"

#include <array>
#include <cstddef>

#include "input/screen_gates.hpp"
#include "input/world_input.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/facility/vault_screen.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/rect.hpp"

namespace tessarine::compute::input {

namespace {

using compute::common::Modifier;
using compute::common::Modifiers;
using compute::common::VirtualKey;
using Kind = PointerCall::Kind;

// Left, Up, Right, Down and Tab: the keys that move a focus around.
bool moves_focus(const KeyPress& press) {
  return press.is(VirtualKey::Left) || press.is(VirtualKey::Up) || press.is(VirtualKey::Right) ||
         press.is(VirtualKey::Down) || press.is(VirtualKey::Tab);
}

// The credits: they take every event and do nothing with it, so nothing behind them is hovered,
// pressed or typed into; Escape, a global key, ends them early (`credits_ended`).
struct CreditsInput : ScreenInput {
  void operator()(const PointerCall& /*call*/) const {}
  void operator()(const KeyPress& /*press*/) const {}
  void operator()(const TypedChar& /*typed*/) const {}
};

// The open menu: its entries, sliders and keys.
struct MenuInput : ScreenInput {
  void operator()(const PointerCall& call) const;
  void operator()(const KeyPress& press) const;
  void operator()(const TypedChar& /*typed*/) const {}
};

// The ending mails, revealed word by word.
struct EndingInput : ScreenInput {
  void operator()(const PointerCall& call) const;
  void operator()(const KeyPress& press) const;
  void operator()(const TypedChar& /*typed*/) const {}
};

// The title screen with the profile slots.
struct TitleInput : ScreenInput {
  void operator()(const PointerCall& call) const;
  void operator()(const KeyPress& press) const;
  void operator()(const TypedChar& /*typed*/) const {}
};

// The facility map with its company mail and inbox.
struct FacilityInput : ScreenInput {
  void operator()(const PointerCall& call) const;
  void operator()(const KeyPress& press) const;
  void operator()(const TypedChar& /*typed*/) const {}
};

// The information panel's unread notices.
struct NoticesInput : ScreenInput {
  void operator()(const PointerCall& call) const;
  void operator()(const KeyPress& press) const;
  void operator()(const TypedChar& /*typed*/) const {}
};

}  // namespace

void credits_ended(State& state, double now) {
  const ScreensInFront front = state.screens_in_front();
  if (front.title || front.ending || front.facility) return;
  // The level just finished shows done on the map.
  (void)state.facility->enter(state.current_profile(), state.world->levels, now);
}

void MenuInput::operator()(const PointerCall& call) const {
  if (call.kind == Kind::Leave) {
    // The menu may have closed already: every page lets go.
    for (std::size_t page = 0; page < common::k_menu_screen_count; ++page) {
      state.menus.page(static_cast<MenuScreen>(page)).hover(k_off_window, k_off_window, 0);
    }
    return;
  }
  common::MenuPage& menu = open_menu(state);
  switch (call.kind) {
    case Kind::Hover:
      return menu.hover(call.x, call.y, call.modifiers.bits);
    case Kind::Press:
      (void)menu.grab_slider(call.x, call.y, call.modifiers.bits);
      return;
    case Kind::Drag:
      return menu.drag_slider(call.x, call.y, call.modifiers.bits);
    case Kind::Release:
      return menu.release_slider();
    case Kind::Click:
      return menu.click(call.x, call.y, call.modifiers.bits);
    case Kind::DoubleClick:
    case Kind::Wheel:
    case Kind::Leave:
      return;  // menus take neither wheel nor double click
  }
}

void MenuInput::operator()(const KeyPress& press) const {
  common::MenuPage& menu = open_menu(state);
  if (press.is(VirtualKey::Up)) {
    menu.focus_previous();
  } else if (press.is(VirtualKey::Down) || press.is(VirtualKey::Tab)) {
    menu.focus_next();
  } else if (press.is(VirtualKey::Left)) {
    menu.decrease();
  } else if (press.is(VirtualKey::Right)) {
    menu.increase();
  } else if (press.once(VirtualKey::Return) || press.once(VirtualKey::Space)) {
    menu.activate();
  }
}

void EndingInput::operator()(const PointerCall& call) const {
  facility::VaultScreen& mails = *state.vault;
  switch (call.kind) {
    case Kind::Hover:
      return mails.mouse_move(call.x, call.y, call.modifiers.bits);
    case Kind::Leave:
      return mails.mouse_move(k_off_window, k_off_window, 0);
    case Kind::Click:
      (void)mails.click(call.x, call.y, call.modifiers.bits, call.now);
      return;
    case Kind::Press:
    case Kind::Drag:
    case Kind::Release:
    case Kind::DoubleClick:
    case Kind::Wheel:
      return;  // the mails have nothing to hold or scroll
  }
}

void EndingInput::operator()(const KeyPress& press) const {
  if (press.confirms_once()) {
    // Skips the showing mail's reveal or acknowledges it.
    (void)state.vault->key(press.now);
  } else if (moves_focus(press)) {
    state.vault->focus();
  }
}

void TitleInput::operator()(const PointerCall& call) const {
  switch (call.kind) {
    case Kind::Hover:
      return state.title->hover(call.x, call.y, call.modifiers.bits);
    case Kind::Leave:
      return state.title->hover(k_off_window, k_off_window, 0);
    case Kind::Click:
      return state.title->click(call.x, call.y, call.modifiers.bits);
    case Kind::Press:
    case Kind::Drag:
    case Kind::Release:
    case Kind::DoubleClick:
    case Kind::Wheel:
      return;  // the title has nothing to hold or scroll
  }
}

void TitleInput::operator()(const KeyPress& press) const {
  title::Title& title = *state.title;
  // Unlike Return and Space, ctrl+R is not held back for the system's repeats here.
  if (press.is(VirtualKey::R, Modifiers{Modifier::Ctrl}) || press.once(VirtualKey::Return) ||
      press.once(VirtualKey::Space)) {
    title.activate_focused();
  } else if (press.is(VirtualKey::Delete)) {
    title.press_delete();
  } else if (press.is(VirtualKey::Left) || press.is(VirtualKey::Up)) {
    title.focus_previous();
  } else if (press.is(VirtualKey::Right) || press.is(VirtualKey::Down) ||
             press.is(VirtualKey::Tab)) {
    title.focus_next();
  }
}

void FacilityInput::operator()(const PointerCall& call) const {
  facility::Facility& map = *state.facility;
  const ScreensInFront front = state.screens_in_front();
  switch (call.kind) {
    case Kind::Hover:
      return map.mouse_move(call.x, call.y, call.modifiers.bits, call.now);
    case Kind::Leave:
      return map.mouse_move(k_off_window, k_off_window, 0, call.now);
    case Kind::Press:
      // The map is dragged only with neither the mail nor the inbox over it.
      if (!front.company_mail && !front.inbox_open) {
        map.press(call.x, call.y, call.width, call.height);
      }
      return;
    case Kind::Drag:
      return map.drag_to(call.x, call.y, call.width, call.height, call.now);
    case Kind::Release:
      return map.release();
    case Kind::Click:
      return map.click(call.x, call.y, call.modifiers.bits, call.now);
    case Kind::DoubleClick:
      if (front.inbox_open) map.toggle_inbox(call.now);
      return;
    case Kind::Wheel:
      return map.scroll_wheel(call.down, call.now);
  }
}

void FacilityInput::operator()(const KeyPress& press) const {
  facility::Facility& map = *state.facility;
  const ScreensInFront front = state.screens_in_front();
  const bool message = front.company_mail;
  const bool inbox = !message && front.inbox_open;
  if (press.confirms_once()) {
    // The shown mail is acknowledged or revealed, else a level node is chosen.
    if (message || !inbox) (void)map.activate(press.now);
  } else if (press.once(VirtualKey::F1)) {
    if (!message) map.toggle_inbox(press.now);
  } else if (press.is(VirtualKey::PageUp)) {
    if (inbox) map.scroll_inbox(ScrollStep::PageUp);
  } else if (press.is(VirtualKey::PageDown)) {
    if (inbox) map.scroll_inbox(ScrollStep::PageDown);
  } else if (press.is(VirtualKey::Up)) {
    if (inbox) {
      map.scroll_inbox(ScrollStep::LineUp);
    } else {
      map.focus_previous(press.now);
    }
  } else if (press.is(VirtualKey::Down)) {
    if (inbox) {
      map.scroll_inbox(ScrollStep::LineDown);
    } else {
      map.focus_next(press.now);
    }
  } else if (press.is(VirtualKey::Left)) {
    map.focus_previous(press.now);
  } else if (press.is(VirtualKey::Right) || press.is(VirtualKey::Tab)) {
    map.focus_next(press.now);
  }
}

void NoticesInput::operator()(const PointerCall& call) const {
  reference::InfoPanel& panel = *state.info_panel;
  switch (call.kind) {
    case Kind::Hover:
      return panel.hover(call.x, call.y, call.modifiers.bits);
    case Kind::Leave:
      return panel.hover(k_off_window, k_off_window, 0);
    case Kind::Drag: {
      // The panel follows the pointer in pixels from the window's top left.
      return panel.pointer_at(common::pixel_x(call.x, call.width),
                              common::pixel_y(call.y, call.height));
    }
    case Kind::Click:
      (void)panel.click(call.x, call.y, call.modifiers.bits);
      return;
    case Kind::Wheel:
      return panel.scroll_wheel(call.down);
    case Kind::Press:
    case Kind::Release:
    case Kind::DoubleClick:
      return;  // a notice has nothing to hold
  }
}

void NoticesInput::operator()(const KeyPress& press) const {
  reference::InfoPanel& panel = *state.info_panel;
  if (press.confirms_once()) {
    (void)panel.acknowledge_key(press.now, state.style.unlock_scanning_duration);
  }
}

bool KeyPress::confirms_once() const {
  using compute::common::Modifier;
  using compute::common::VirtualKey;
  return once(VirtualKey::Return) || once(VirtualKey::Space) ||
         once(VirtualKey::R, compute::common::Modifiers{Modifier::Ctrl});
}

namespace {

// One row of the router: the screen in front and its handler.
struct ScreenRoute {
  FrontScreen screen;
  void (*handle)(const ScreenInput& links, const InputEvent& event);
};

template <class Handler>
void handled_by(const ScreenInput& links, const InputEvent& event) {
  std::visit(Handler{links}, event);
}

// Every screen in front and its handler.
// ORDER: as the FrontScreen enumeration.
constexpr auto k_routes = std::to_array<ScreenRoute>({
    {FrontScreen::Credits, handled_by<CreditsInput>},
    {FrontScreen::Menu, handled_by<MenuInput>},
    {FrontScreen::Ending, handled_by<EndingInput>},
    {FrontScreen::Title, handled_by<TitleInput>},
    {FrontScreen::Facility, handled_by<FacilityInput>},
    {FrontScreen::Notices, handled_by<NoticesInput>},
    {FrontScreen::World, handled_by<WorldInput>},
});

static_assert(k_routes.size() == static_cast<std::size_t>(FrontScreen::World) + 1);
static_assert(
    [] {
      for (std::size_t i = 0; i < k_routes.size(); ++i) {
        if (k_routes[i].screen != static_cast<FrontScreen>(i)) return false;
      }
      return true;
    }(),
    "k_routes must follow the FrontScreen order");

}  // namespace

void route_to(FrontScreen screen, State& state, const InputEvent& event) {
  k_routes[static_cast<std::size_t>(screen)].handle(ScreenInput{state}, event);
}

void route(State& state, const InputEvent& event) {
  route_to(state.screens_in_front().screen(), state, event);
}

}  // namespace tessarine::compute::input
