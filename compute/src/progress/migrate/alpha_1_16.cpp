// The tenth migration: profiles start in the facility view. Any thread.
#include "progress/migrate/migrator.hpp"

namespace tessarine::compute::progress::migrate {

std::string_view FacilityViewing::identifying_text() const {
  return R"(facility viewing
Set "viewing_facility" to true.
)";
}

std::expected<void, std::string> FacilityViewing::migrate(JsonValue& document) const {
  document.slot("viewing_facility") = JsonValue(true);
  return {};
}

}  // namespace tessarine::compute::progress::migrate
