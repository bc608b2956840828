// The renderer's draw order and the choice of the full-screen facility sequence. Any thread.
#include "views/draw_order.hpp"

namespace tessarine::views {

// The first check that holds wins, so their order is the priority. A running cutaway beats the
// company screen, and both need the title to be gone; the letter view and company_mode are looked
// at only after these two fail.
FullScreenSequence choose_full_screen_sequence(const FullScreenInputs& in) {
  if (in.cutaway_running && !in.title_shown) return FullScreenSequence::Cutaway;
  if (in.facility_open && !in.title_shown && !in.company_blocked && in.company_selected) {
    return FullScreenSequence::CompanyScreen;
  }
  if (in.letter_view_active) {
    if (in.first_letter) return FullScreenSequence::LetterFirst;
    if (in.second_letter) return FullScreenSequence::LetterSecond;
    // An active letter view without a letter shows nothing; it does not fall through to
    // company_mode or the inbox.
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
  // Only the presence of a transition counts here, not its progress.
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

// A held backdrop is not enough by itself: the opening must also have reached the blur amount, and
// equality counts as covered.
bool world_covered(bool holds_backdrop, float first_open_amount, float menu_background_blur) {
  return holds_backdrop && first_open_amount >= menu_background_blur;
}

FramePlan plan_frame(const FramePlanInputs& in) {
  FramePlan plan;
  // Steps are pushed in table order, so k_draw_steps fixes the draw order and in_frame only
  // filters it.
  for (const DrawStepRow& row : k_draw_steps) {
    if (row.in_frame(in)) plan.push(row.step);
  }
  return plan;
}

}  // namespace tessarine::views
