// The eighth migration: the score summaries gain the flag that tells the newer first-step
// measurement apart; summaries saved before it did not have it. Any thread.
#include <array>

#include "progress/migrate/migrator.hpp"

namespace tessarine::compute::progress::migrate {

std::string_view AddMoreAccurateFirstStep::identifying_text() const {
  return R"(add "more_accurate_first_step" to the statistics summaries
For each level whose "stat_summary" is an object, for "tu", "run" and "solution" in this order: when "stat_summary" -> key -> "more_accurate_first_step" is not a boolean, set it to true, creating the objects on the way.
)";
}

std::expected<void, std::string> AddMoreAccurateFirstStep::migrate(JsonValue& document) const {
  constexpr std::array<std::string_view, 3> k_summaries = {"tu", "run", "solution"};
  for (JsonValue& level : each_level(document)) {
    JsonValue& summary = level.slot("stat_summary");
    if (!summary.is_object()) continue;
    for (const std::string_view key : k_summaries) {
      if (summary.get(key).get("more_accurate_first_step").is_bool()) continue;
      summary.slot(key).slot("more_accurate_first_step") = JsonValue(true);
    }
  }
  return {};
}

}  // namespace tessarine::compute::progress::migrate
