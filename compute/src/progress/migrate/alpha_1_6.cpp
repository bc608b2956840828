// The fourth migration: the document gains the screen mode flag. Any thread.
#include "progress/migrate/migrator.hpp"

namespace tessarine::compute::progress::migrate {

std::string_view AddFullscreen::identifying_text() const {
  return R"(add "fullscreen"
Set "fullscreen" to false.
)";
}

std::expected<void, std::string> AddFullscreen::migrate(JsonValue& document) const {
  document.slot("fullscreen") = JsonValue(false);
  return {};
}

}  // namespace tessarine::compute::progress::migrate
