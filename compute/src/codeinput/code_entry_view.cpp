// The shared parts of a code entry's published copy: ordered name sets, the empty location
// displays and the phase view taken from a run's report. Compute thread; the shared empties are
// read from any thread.
#include "tessarine_compute/codeinput/code_entry_view.hpp"

#include <algorithm>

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

}  // namespace tessarine::compute::codeinput
