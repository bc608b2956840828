// The renderer's draw order and the choice of the full-screen facility sequence. Any thread.
#include "views/draw_order.hpp"

#include <array>

namespace tessarine::views {
namespace {

constexpr std::array k_world_steps{DrawStep::Background, DrawStep::Facility, DrawStep::CodeInput,
                                   DrawStep::Tiles,      DrawStep::Robots,   DrawStep::Probes,
                                   DrawStep::Foreground, DrawStep::Stats,    DrawStep::ApiSummary,
                                   DrawStep::Info,       DrawStep::Buttons};

}  // namespace

FullScreenSequence choose_full_screen_sequence(const FullScreenInputs& in) {
  if (in.cutaway_running && !in.title_shown) return FullScreenSequence::Cutaway;
  if (in.facility_open && !in.title_shown && !in.company_blocked && in.company_selected) {
    return FullScreenSequence::CompanyScreen;
  }
  if (in.letter_view_active) {
    if (in.first_letter) return FullScreenSequence::LetterFirst;
    if (in.second_letter) return FullScreenSequence::LetterSecond;
    return FullScreenSequence::None;
  }
  switch (in.company_mode) {
    case CompanyMode::MailScreen:
      return FullScreenSequence::CompanyScreen;
    case CompanyMode::Letter:
      return FullScreenSequence::LetterSecond;
    case CompanyMode::None:
      break;
  }
  return FullScreenSequence::Inbox;
}

FullScreenInputs full_screen_inputs(const compute::ScreensInFront& front,
                                    CompanyMode company_mode) {
  FullScreenInputs inputs;
  inputs.title_shown = front.title;
  inputs.facility_open = front.facility;
  inputs.cutaway_running = front.facility_transition.has_value();
  // The ending sequence covers the facility: its mails are the letters, the facility's mail
  // waits behind them.
  inputs.company_selected = front.company_mail;
  inputs.company_blocked = front.ending;
  inputs.letter_view_active = front.ending;
  inputs.first_letter = front.first_letter;
  inputs.second_letter = front.second_letter;
  inputs.company_mode = company_mode;
  return inputs;
}

bool world_covered(bool holds_backdrop, float first_open_amount, float menu_background_blur) {
  return holds_backdrop && first_open_amount >= menu_background_blur;
}

FramePlan plan_frame(const FramePlanInputs& in) {
  FramePlan plan;
  if (!in.covered) {
    if (!in.scene_kept) {
      for (const DrawStep step : k_world_steps) plan.push(step);
    }
    switch (in.sequence) {
      case FullScreenSequence::None:
        break;
      case FullScreenSequence::Cutaway:
        plan.push(DrawStep::Cutaway);
        break;
      case FullScreenSequence::CompanyScreen:
        plan.push(DrawStep::CompanyScreen);
        break;
      case FullScreenSequence::LetterFirst:
        plan.push(DrawStep::LetterFirst);
        break;
      case FullScreenSequence::LetterSecond:
        plan.push(DrawStep::LetterSecond);
        break;
      case FullScreenSequence::Inbox:
        plan.push(DrawStep::Inbox);
        break;
    }
    plan.push(DrawStep::Overlay);
    plan.push(DrawStep::Profile);
  }
  plan.push(DrawStep::Menu);
  plan.push(DrawStep::Tooltip);
  if (in.credits) plan.push(DrawStep::Credits);
  plan.push(DrawStep::Splash);
  if (in.debug_text) plan.push(DrawStep::DebugText);
  return plan;
}

}  // namespace tessarine::views
