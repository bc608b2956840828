// The seventh migration: the profile gains its id, a fresh random one. Any thread.
#include "progress/migrate/migrator.hpp"
#include "tessarine_compute/progress/uuid.hpp"

namespace tessarine::compute::progress::migrate {

std::string_view AddProfileId::identifying_text() const {
  return R"(add "profile_id"
Set "profile_id" to a new random version 4 UUID in its 36-character lower-case form.
)";
}

std::expected<void, std::string> AddProfileId::migrate(JsonValue& document) const {
  document.slot("profile_id") = JsonValue(Uuid::random_v4().text());
  return {};
}

}  // namespace tessarine::compute::progress::migrate
