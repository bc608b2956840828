// The ninth migration: levels gain programs for more than one kind of unit; the one program of
// an older record becomes the robot's. The completion and score records of the old format are
// dropped, since they describe a single program. Any thread.
#include "progress/migrate/migrator.hpp"

namespace tessarine::compute::progress::migrate {

std::string_view MultipleSources::identifying_text() const {
  return R"(multiple sources
For each level: remove "solution" and set "solutions" to an object whose one key "Robot" holds the removed value; then remove "completed_info", "best_scores" and "stat_summary".
)";
}

std::expected<void, std::string> MultipleSources::migrate(JsonValue& document) const {
  for (JsonValue& level : each_level(document)) {
    JsonValue solution = level.remove("solution");
    JsonValue::Object solutions;
    solutions.emplace_back("Robot", std::move(solution));
    level.slot("solutions") = JsonValue(std::move(solutions));
    (void)level.remove("completed_info");
    (void)level.remove("best_scores");
    (void)level.remove("stat_summary");
  }
  return {};
}

}  // namespace tessarine::compute::progress::migrate
