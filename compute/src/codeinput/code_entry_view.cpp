// The shared parts of a code entry's published copy: ordered name sets, the empty location
// displays, the phase view taken from a run's report and the clicks on the function summary.
// Compute thread; the shared empties are read from any thread.
#include "tessarine_compute/codeinput/code_entry_view.hpp"

#include <algorithm>

#include "tessarine_compute/markup/markup_text_block.hpp"

namespace tessarine::compute::codeinput {

bool OrderedNames::insert(std::string_view name) {
  if (contains(name)) return false;
  names_.emplace_back(name);
  return true;
}

bool OrderedNames::contains(std::string_view name) const {
  return std::ranges::find(names_, name) != names_.end();
}

const SharedLocations& no_locations() {
  static const SharedLocations empty = std::make_shared<const LocationMap>();
  return empty;
}

const SharedLocationNames& no_location_names() {
  static const SharedLocationNames empty = std::make_shared<const OrderedNames>();
  return empty;
}

PhaseView PhaseView::of(const kestrel::PhaseReport& report) {
  return {report.id,     report.start, report.span,    report.call_stack,
          report.scopes, report.kind,  report.unpaused};
}

void click_summary_name(ApiSummary& summary, std::string_view name) {
  for (auto& item : summary.items) {
    const auto item_name = markup::piece_name(item.text);
    if (item_name && *item_name == name) item.clicked = true;
  }
}

void press_summary(ApiSummary& summary, float x, float y) {
  for (const auto& name : summary.names) {
    if (name.button.rect.contains(x, y)) click_summary_name(summary, name.name);
  }
}

}  // namespace tessarine::compute::codeinput
