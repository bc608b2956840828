// The starting programs of levels, and the restoring of saved completions and branches at the
// current instant. The table: any thread; the restoring: compute thread.
#include "tessarine_compute/progress/default_code.hpp"

#include <array>
#include <initializer_list>
#include <utility>

namespace tessarine::compute::progress {
namespace {

struct DefaultCode {
  std::string_view id;
  std::initializer_list<std::string_view> lines;
};

// Levels that teach a construct hand the player a program to change rather than a blank page.
// Built on first use; the initialisation of a local static is safe across threads.
const std::array<DefaultCode, 5>& default_level_code() {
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
  for (const DefaultCode& row : default_level_code()) {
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

RestoredUserBranch restore_user_branch(const SavableUserBranch& saved) {
  return saved.restore();
}

}  // namespace tessarine::compute::progress
