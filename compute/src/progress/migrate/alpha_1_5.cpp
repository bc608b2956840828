// The third migration: older releases put a summary of the robot API as comment lines at the top
// of every program; they are taken out again, with the empty lines around them. Any thread.
#include <vector>

#include "progress/migrate/migrator.hpp"

namespace tessarine::compute::progress::migrate {

namespace {

// The start of a summary comment line.
constexpr std::string_view k_api_comment_prefix = "#! ";

}  // namespace

std::string_view RemoveCodeApiSummaryComments::identifying_text() const {
  return R"(remove the API summary comments from solutions; add "show_api_summary"
For each level, walk the lines of "solution" from the first: empty lines and lines starting with "#! " are marked; the first other line ends the walk. When at least one "#! " line was marked, remove every marked line; otherwise leave the solution as it is.
Set "show_api_summary" to true.
)";
}

std::expected<void, std::string> RemoveCodeApiSummaryComments::migrate(JsonValue& document) const {
  for (JsonValue& level : each_level(document)) {
    JsonValue& solution = level.slot("solution");
    std::vector<std::size_t> marked;
    bool any_comment = false;
    const auto lines = solution.elements();
    for (std::size_t index = 0; index < lines.size(); ++index) {
      const JsonValue& line = lines[index];
      const auto text = line.string();
      if (text && text->starts_with(k_api_comment_prefix)) {
        any_comment = true;
      } else if (!line.is_empty()) {
        break;
      }
      marked.push_back(index);
    }
    if (!any_comment) continue;
    for (auto index = marked.rbegin(); index != marked.rend(); ++index) solution.erase_at(*index);
  }
  document.slot("show_api_summary") = JsonValue(true);
  return {};
}

}  // namespace tessarine::compute::progress::migrate
