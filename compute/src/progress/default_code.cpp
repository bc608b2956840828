// The starting programs of levels and the restoring of saved completions and branches.
// Compute thread.
#include "tessarine_compute/progress/default_code.hpp"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "platform/clock.hpp"

namespace tessarine::compute::progress {
namespace {

struct DefaultCode {
  std::string_view id;
  std::initializer_list<std::string_view> lines;
};

// Levels that teach a construct hand the player a program to change rather than a blank page.
const std::array<DefaultCode, 5>& default_code_table() {
  static const std::array<DefaultCode, 5> table{{
      {"c434", {"robo_forward()", "if robo_scan() is -1", "    # todo", "    robo_forward()"}},
      {"8017",
       {"loop", "    var scan = robo_scan()", "    if scan is 1", "        robo_forward()"}},
      {"psw1",
       {"robo_forward()", "robo_left()", "robo_forward()", "robo_forward()",
        "var status = robo_use()", "status = robo_use()", "robo_left()"}},
      {"key1",
       {"var data_store_scan = robo_scan()", "var in_front_1 = robo_forward_location()", "",
        "robo_forward()", "", "var exit_location = robo_use()",
        "var in_front_2 = robo_forward_location()", "", "robo_forward()"}},
      {"dir1", {"robo_forward()", "robo_left()", "robo_forward()", "robo_use()"}},
  }};
  return table;
}

const DefaultCode* find_default_code(std::string_view id) {
  for (const DefaultCode& row : default_code_table()) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

}  // namespace

bool has_default_code(std::string_view id) {
  return find_default_code(id) != nullptr;
}

world::SharedCodeMap default_solutions(std::string_view id) {
  std::vector<std::string> lines;
  if (const DefaultCode* row = find_default_code(id)) {
    for (const std::string_view line : row->lines) lines.emplace_back(line);
  }
  return world::make_code_map({{robo_api::CodeableKind::Robot, std::move(lines)}});
}

std::expected<world::CompletedInfo, std::string> restore_completed_info(
    const SavableCompletedInfo& saved) {
  world::CompletedStats stats;
  for (const auto& [kind, source] : saved.stats) {
    robo_api::CallCounts counts;
    for (const auto& [signature, count] : source.call_stats) {
      auto api = robo_api::api_by_signature_text(signature);
      if (!api) return std::unexpected(fmt::format("Unknown Api signature `{}`", signature));
      counts[*api] += count;
    }
    stats.emplace(kind, world::source_completed_info_from_counts(
                            kind, std::move(counts), source.distinct_node_count,
                            source.total_node_count, source.environmental_delays));
  }
  // Whole milliseconds between the save's instant and now, truncated toward zero.
  const UtcDateTime now = UtcDateTime::now();
  const std::int64_t millis =
      (now.seconds - saved.completed.seconds) * 1000 +
      (static_cast<std::int64_t>(now.nanos) - static_cast<std::int64_t>(saved.completed.nanos)) /
          1'000'000;
  const double completed = platform::seconds_since_start() - static_cast<double>(millis) / 1000.0;
  return world::completed_info(completed, std::move(stats));
}

RestoredUserBranch restore_user_branch(const SavableUserBranch& saved) {
  RestoredUserBranch branch{saved.name, saved.code, std::nullopt};
  if (saved.info) {
    if (auto info = restore_completed_info(*saved.info)) branch.info = std::move(*info);
  }
  return branch;
}

}  // namespace tessarine::compute::progress
