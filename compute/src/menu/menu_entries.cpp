// A menu screen's record built from the menu table. Compute thread (the main thread builds the
// first states).
#include "tessarine_compute/menu/menu_entries.hpp"

namespace tessarine::compute {

common::MenuPage menu::make_page(MenuScreen screen) {
  common::MenuPage page;
  for (const MenuEntry& entry : entries(screen)) {
    if (entry.kind == MenuEntryKind::Slider) {
      page.entries[page.count] = common::Slider{.value = 1.0, .step = entry.step};
    } else {
      page.entries[page.count] = common::MenuButton{};
    }
    page.gap_after[page.count] = entry.gap_after == GapAfter::yes;
    ++page.count;
  }
  return page;
}

}  // namespace tessarine::compute
