// The input's front screens bound to the game state's records. Compute thread.
#include "loop/game_front_screens.hpp"

#include <utility>

#include "loop/facility_turn.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/facility/vault_screen.hpp"

namespace tessarine::compute::loop {

GameFrontScreens::GameFrontScreens(State& state, std::function<double()> now)
    : state_(state), now_(std::move(now)) {}

void GameFrontScreens::vault_hover(float x, float y, common::Modifiers modifiers) {
  state_.vault->mouse_move(x, y, modifiers.bits);
}

void GameFrontScreens::vault_click(float x, float y, common::Modifiers modifiers) {
  (void)state_.vault->click(x, y, modifiers.bits, now_());
}

void GameFrontScreens::vault_key() {
  (void)state_.vault->key(now_());
}

void GameFrontScreens::vault_focus_back() {
  state_.vault->focus();
}

void GameFrontScreens::facility_hover(float x, float y, common::Modifiers modifiers) {
  state_.facility->mouse_move(x, y, modifiers.bits, now_());
}

void GameFrontScreens::facility_begin_drag(float x, float y, std::uint32_t width,
                                           std::uint32_t height) {
  state_.facility->press(x, y, width, height);
}

void GameFrontScreens::facility_drag(float x, float y, std::uint32_t width, std::uint32_t height) {
  state_.facility->drag_to(x, y, width, height, now_());
}

void GameFrontScreens::facility_end_drag() {
  state_.facility->release();
}

void GameFrontScreens::facility_click(float x, float y, common::Modifiers modifiers) {
  state_.facility->click(x, y, modifiers.bits, now_());
}

void GameFrontScreens::facility_wheel(bool down) {
  state_.facility->scroll_wheel(down, now_());
}

void GameFrontScreens::facility_request_inbox_toggle(double now) {
  facility::Facility& map = *state_.facility;
  if (map.inbox.button.active) {
    map.click_inbox_closed(now);
  } else {
    map.inbox.toggle();
  }
}

void GameFrontScreens::facility_message_key() {
  (void)state_.facility->activate(now_());
}

void GameFrontScreens::facility_select_node() {
  (void)state_.facility->activate(now_());
}

void GameFrontScreens::facility_scroll_inbox(input::ScrollStep step) {
  state_.facility->scroll_inbox(step);
}

void GameFrontScreens::facility_focus_next() {
  state_.facility->focus_next(now_());
}

void GameFrontScreens::facility_focus_previous() {
  state_.facility->focus_previous(now_());
}

void GameFrontScreens::credits_ended(double now) {
  loop::credits_ended(state_, now);
}

}  // namespace tessarine::compute::loop
