// The sixth migration: completions gain the delays the environment added; a completion without
// its time was only made an object by the step before and becomes null again. Any thread.
#include "progress/migrate/migrator.hpp"

namespace tessarine::compute::progress::migrate {

std::string_view AddEnvironmentDelayInfo::identifying_text() const {
  return R"(add "environmental_delays" to each level's "completed_info"
For each level whose "completed_info" is an object, set its "environmental_delays" to an empty array; then, when its "completed" is not a string, set "completed_info" to null.
)";
}

std::expected<void, std::string> AddEnvironmentDelayInfo::migrate(JsonValue& document) const {
  for (JsonValue& level : each_level(document)) {
    JsonValue& completed_info = level.slot("completed_info");
    if (!completed_info.is_object()) continue;
    completed_info.slot("environmental_delays") = JsonValue(JsonValue::Array{});
    if (!completed_info.get("completed").is_string()) (void)completed_info.take();
  }
  return {};
}

}  // namespace tessarine::compute::progress::migrate
