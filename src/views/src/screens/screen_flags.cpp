// Reading the snapshot's screen layers. Main thread.
#include "views/screens/screen_flags.hpp"

#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/title/title.hpp"

namespace tessarine::views::screens {

// Reduces the frame's state to plain flags. The title, facility, info_panel and reference pointers
// are read unchecked, so they must be set.
ScreenFlags screen_flags(const compute::State& state) {
  ScreenFlags flags;
  flags.menu_open = state.menus.screen != compute::MenuScreen::World;
  flags.title_open = state.title->showing;
  flags.facility_open = state.facility->viewing;
  // An intro time or a company message counts only while the facility is being viewed.
  flags.cutaway_running = state.facility->viewing && state.facility->intro_started_at.has_value();
  flags.company_mail = state.facility->viewing && state.facility->company.message.has_value();
  flags.credits_running = state.credits_left > 0.0;
  // True whenever the panel is not reading, even if no scan has taken place.
  flags.scan_complete = !state.info_panel->reading();
  flags.reference_tab = static_cast<std::uint8_t>(state.reference->tab());
  return flags;
}

}  // namespace tessarine::views::screens
