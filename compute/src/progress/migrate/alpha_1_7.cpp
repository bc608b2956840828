// The fifth migration: completions gain the node counts of the program that completed the
// level. Any thread.
#include "progress/migrate/migrator.hpp"

namespace tessarine::compute::progress::migrate {

std::string_view AddSolutionNodeCounts::identifying_text() const {
  return R"(add "distinct_node_count" and "total_node_count" to each level's "completed_info"
For each level, set "completed_info" -> "distinct_node_count" to 0 and then "completed_info" -> "total_node_count" to 0, creating "completed_info" as an object when it is absent or not an object.
)";
}

std::expected<void, std::string> AddSolutionNodeCounts::migrate(JsonValue& document) const {
  for (JsonValue& level : each_level(document)) {
    level.slot("completed_info").slot("distinct_node_count") = JsonValue(std::uint64_t{0});
    level.slot("completed_info").slot("total_node_count") = JsonValue(std::uint64_t{0});
  }
  return {};
}

}  // namespace tessarine::compute::progress::migrate
