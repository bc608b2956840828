// The second migration: every level record gains the requirements flag. Any thread.
#include "progress/migrate/migrator.hpp"

namespace tessarine::compute::progress::migrate {

std::string_view AddSatisfiedRequirements::identifying_text() const {
  return R"(add "satisfied_requirements" to each level's progress
For each level, set "satisfied_requirements" to false.
)";
}

std::expected<void, std::string> AddSatisfiedRequirements::migrate(JsonValue& document) const {
  for (JsonValue& level : each_level(document))
    level.slot("satisfied_requirements") = JsonValue(false);
  return {};
}

}  // namespace tessarine::compute::progress::migrate
