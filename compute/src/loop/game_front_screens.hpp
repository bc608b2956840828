// The screens in front of the world as the input handlers reach them, bound to the game state's
// own records: the ending mails and the facility with its inbox and mail. Compute thread.
#pragma once

#include <functional>

#include "input/front_screens.hpp"
#include "tessarine_compute/state.hpp"

namespace tessarine::compute::loop {

// The input's view of the state's front screens. `now` gives the time in seconds since the start
// instant for the operations that animate.
class GameFrontScreens final : public input::FrontScreens {
 public:
  GameFrontScreens(State& state, std::function<double()> now);

  void vault_hover(float x, float y, common::Modifiers modifiers) override;
  void vault_click(float x, float y, common::Modifiers modifiers) override;
  void vault_key() override;
  void vault_focus_back() override;

  void facility_hover(float x, float y, common::Modifiers modifiers) override;
  void facility_begin_drag(float x, float y, std::uint32_t width, std::uint32_t height) override;
  void facility_drag(float x, float y, std::uint32_t width, std::uint32_t height) override;
  void facility_end_drag() override;
  void facility_click(float x, float y, common::Modifiers modifiers) override;
  void facility_wheel(bool down) override;
  void facility_request_inbox_toggle(double now) override;
  void facility_message_key() override;
  void facility_select_node() override;
  void facility_scroll_inbox(input::ScrollStep step) override;
  void facility_focus_next() override;
  void facility_focus_previous() override;

  void credits_ended(double now) override;

 private:
  State& state_;
  std::function<double()> now_;
};

}  // namespace tessarine::compute::loop
