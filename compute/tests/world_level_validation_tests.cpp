// The level document's rules: the validator on small documents that each break one rule, the
// embedded document against the validator, and the embedded levels against the game's level
// table field by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "world/level_document.hpp"
#include "world/level_validation.hpp"

namespace tessarine::compute::world {
namespace {

std::vector<LevelProblemKind> kinds_of(std::string_view document) {
  std::vector<LevelProblemKind> kinds;
  for (const LevelProblem& problem : validate_level_document(document)) {
    kinds.push_back(problem.kind);
  }
  return kinds;
}

TEST(LevelValidation, EachBrokenRuleIsReported) {
  struct Case {
    const char* name;
    std::string document;
    std::vector<LevelProblemKind> expected;
  };
  const std::string head = "#!next id{ab12} api{robo_left()}\r\n";
  const Case cases[] = {
      {"sound", head + "x n\r\n. s\r\n", {}},
      {"no start", head + "x n\r\n. n\r\n", {LevelProblemKind::NoStart}},
      {"no start in the dark stage",
       head + "x s\r\n#!variant dark\r\nx n n\r\n",
       {LevelProblemKind::NoStart}},
      {"switch without exit", head + "x p0b\r\n. s\r\n", {LevelProblemKind::UnresolvedSwitch}},
      {"switch naming a floor", head + "x nb p0b\r\n. s\r\n", {LevelProblemKind::UnresolvedSwitch}},
      {"store without tile", head + "x kq\r\n. s\r\n", {LevelProblemKind::UnresolvedStore}},
      {"labelled store and switch", head + "xa p0a kb\r\nnb s\r\n", {}},
      {"too tall",
       head + "x\r\n" +
           [] {
             std::string rows;
             for (int i = 0; i < 40; ++i) rows += "n\r\n";
             return rows;
           }() +
           "s\r\n",
       {LevelProblemKind::StageTooLarge}},
      {"unknown colony id",
       head + "x s\r\n#!unlock id{no-such-letter}\r\n",
       {LevelProblemKind::UnknownDocumentId}},
      {"unknown primer id",
       head + "x s\r\n#!unlock type{primer} id{power}\r\n",
       {LevelProblemKind::UnknownDocumentId}},
      {"unknown company id",
       head + "x s\r\n#!company id{c-nowhere}\r\n",
       {LevelProblemKind::UnknownDocumentId}},
      {"ids of every table",
       head + "x s\r\n#!company id{c-arrive}\r\n#!unlock id{power}\r\n"
              "#!unlock type{primer} id{loops}\r\n"
              "#!unlock type{function-update} id{scan-u1}\r\n"
              "#!unlock type{function-unavailable}\r\n`robo_use()`\r\n",
       {}},
      {"document error", "#!next id{ab12}\r\ns\r\n", {LevelProblemKind::DocumentError}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kinds_of(c.document), c.expected) << c.name;
  }
}

TEST(LevelValidation, ProblemsNameLevelAndStage) {
  const std::vector<LevelProblem> problems = validate_level_document(
      "#!next id{ab12} api{robo_left()}\nx s\n#!variant dark\nx n n\n"
      "#!next id{cd34} api{robo_left()}\nx s\n#!variant\nx kz s\n");
  ASSERT_EQ(problems.size(), 2U);
  EXPECT_EQ(problems[0].level_id, "ab12");
  EXPECT_EQ(problems[0].stage, 1U);
  EXPECT_EQ(problems[1].level_id, "cd34");
  EXPECT_EQ(problems[1].stage, 1U);
  EXPECT_EQ(problems[1].kind, LevelProblemKind::UnresolvedStore);
}

TEST(LevelValidation, EmbeddedDocumentKeepsEveryRule) {
  for (const LevelProblem& problem : validate_level_document(embedded_level_document())) {
    ADD_FAILURE() << problem.level_id << " stage " << problem.stage << ": " << problem.message;
  }
}

// One row of the game's level table: pre-scan and scan entries in their text form, a scan
// entry revealed only once the requirement is met marked with a trailing "*"; `listed` the
// functions the text of a Function{Unavailable,Lost,Restored} entry names.
struct TableRow {
  const char* id;
  const char* name;
  std::vector<std::string> required;
  bool optional;
  std::size_t normal;
  std::size_t dark;
  int area;
  const char* functions;
  const char* company;
  std::vector<std::string> pre_scan;
  std::vector<std::string> scan;
  std::vector<std::string> listed;
};

const char* const k_robot_all = "rl rf rs rlo rfl ru";
const char* const k_probe_all = "rl rf rlo rfl ru rda pl pf plo ps pu t r";

const std::vector<TableRow>& level_table() {
  static const std::vector<TableRow> table{
      {"9ea0",
       "Hello Ziro",
       {},
       false,
       1,
       0,
       0,
       "rl rf",
       "c-arrive",
       {"Function(left-forward, true)"},
       {"Message(primer-intro)", "Primer(loops)", "Primer(comments)"},
       {}},
      {"24ee",
       "Keep Going!",
       {"9ea0"},
       false,
       4,
       0,
       0,
       "rl rf",
       "",
       {},
       {"Message(pathfinders)", "Function(scan, false)*", "Primer(conditionals)*"},
       {}},
      {"c434",
       "Look Before You Leap",
       {"24ee"},
       false,
       2,
       0,
       0,
       "rl rf rs",
       "",
       {},
       {"Primer(variables)", "Primer(conditionals-2)", "Primer(is)"},
       {}},
      {"8017",
       "Testing Grounds",
       {"c434"},
       false,
       5,
       0,
       0,
       "rl rf rs",
       "",
       {"Message(scans-unreliable)"},
       {"Primer(comparison)", "Primer(conditionals-3)", "Primer(else-if)", "Function(use, false)*"},
       {}},
      {"psw1",
       "Use Your Powers Wisely",
       {"8017"},
       false,
       4,
       0,
       0,
       "rl rf rs ru",
       "",
       {"Message(power)", "FunctionUpdate(scan-u1)", "FunctionUpdate(use-u1)", "Debugging(pause)"},
       {"Function(forward-location, false)", "Primer(scope)"},
       {}},
      {"key1",
       "Satnav To Safety",
       {"psw1"},
       false,
       4,
       0,
       0,
       "rl rf rs rfl ru",
       "",
       {"Message(data-store)", "FunctionUpdate(scan-u2)", "FunctionUpdate(use-u2)"},
       {"Primer(loops-2)"},
       {}},
      {"4b98",
       "Gatehouse",
       {"key1"},
       false,
       3,
       0,
       0,
       "rl rf rs rfl ru",
       "",
       {},
       {"Message(i-have-a-plan)", "Primer(loops-3)", "Function(location, false)"},
       {}},
      {"4c71",
       "The Ring",
       {"4b98"},
       false,
       4,
       0,
       1,
       k_robot_all,
       "c-underground",
       {"Message(pause-fun)"},
       {"Message(mushrooms-again)"},
       {}},
      {"dir1",
       "Sense Of Direction",
       {"4b98"},
       false,
       4,
       0,
       1,
       k_robot_all,
       "",
       {"Message(direction)", "FunctionUpdate(scan-u3)", "FunctionUpdate(use-u3)"},
       {"Primer(fun)", "Primer(fun-b)"},
       {}},
      {"dir2",
       "Orienteering",
       {"4c71", "dir1"},
       false,
       5,
       0,
       1,
       k_robot_all,
       "",
       {"Message(direction-2)", "FunctionUpdate(use-u4)", "Message(orientation)"},
       {"Message(hot-air)"},
       {}},
      {"b9de",
       "Treacherous Steps",
       {"4c71", "dir1"},
       false,
       4,
       0,
       1,
       k_robot_all,
       "",
       {},
       {"Function(detect-adjacent, false)"},
       {}},
      {"5f54",
       "Into The Unknown",
       {"4c71", "b9de"},
       false,
       4,
       2,
       1,
       "rl rf rda",
       "",
       {"FunctionUnavailable"},
       {"Primer(fun-2)", "Primer(bool)"},
       {"robo_scan()", "robo_use()", "robo_location()", "robo_forward_location()"}},
      {"6292",
       "The Deductive Dance",
       {"5f54"},
       false,
       5,
       1,
       1,
       "rl rf rs rlo rfl ru rda",
       "",
       {},
       {"Primer(seq)", "Primer(seq-b)", "Primer(loop-seq)"},
       {}},
      {"4be7",
       "Remember Your Discoveries",
       {"6292"},
       false,
       5,
       1,
       1,
       "rl rf rs rlo rfl ru rda",
       "",
       {},
       {"Primer(fun-3)", "Primer(dot-call)"},
       {}},
      {"ac12",
       "Map The Way",
       {"6292"},
       false,
       5,
       1,
       1,
       k_robot_all,
       "",
       {"FunctionUnavailable"},
       {"Message(fatality-report)"},
       {"robo_detect_adjacent()"}},
      {"1a47",
       "Melting Pot",
       {"ac12", "4be7"},
       true,
       4,
       2,
       1,
       "rl rf rs rlo rfl ru rda",
       "",
       {},
       {},
       {}},
      {"cab9",
       "Leap Of Faith",
       {"ac12", "4be7"},
       false,
       3,
       0,
       2,
       "rl rf rs rlo rfl ru rda",
       "",
       {"Message(launch)", "FunctionUpdate(scan-u4)"},
       {"Function(detect-3, false)"},
       {}},
      {"42b4",
       "Back Into The Unknown",
       {"cab9"},
       false,
       6,
       0,
       2,
       "rl rf rlo rfl ru rd3",
       "",
       {"FunctionUnavailable"},
       {"Message(falling-apart)"},
       {"robo_scan()", "robo_detect_adjacent()"}},
      {"cc59",
       "Double Detective",
       {"42b4"},
       false,
       5,
       2,
       2,
       "rl rf rs rlo rfl ru rda rd3",
       "",
       {},
       {"Message(distress)"},
       {}},
      {"b128",
       "Leap Of Logic",
       {"42b4"},
       false,
       5,
       2,
       2,
       "rl rf rs rlo rfl ru rda rd3",
       "",
       {},
       {"Function(detect-3l, false)"},
       {}},
      {"9d26",
       "Map The Darkness",
       {"cc59", "b128"},
       false,
       5,
       1,
       2,
       "rl rf rlo rfl rd3 ru rd3l",
       "c-lower",
       {"FunctionUnavailable"},
       {},
       {"robo_scan()", "robo_detect_adjacent()"}},
      {"4c99",
       "Launch Safety",
       {"9d26"},
       false,
       4,
       2,
       2,
       "rl rf rs rlo rfl ru rda rd3 rd3l",
       "",
       {},
       {"Message(proto-probe)"},
       {}},
      {"a299",
       "The Maze",
       {"4c99"},
       true,
       5,
       1,
       2,
       "rl rf rs rlo rfl ru rda rd3 rd3l",
       "",
       {},
       {},
       {}},
      {"def4",
       "Hello Probo",
       {"4c99"},
       false,
       4,
       0,
       3,
       "rl rf rlo rfl ru pl pf plo ps t r",
       "",
       {"FunctionLost", "Function(probo, true)", "Function(transmit, true)"},
       {"Function(probo-use, false)"},
       {"robo_scan()", "robo_detect_adjacent()", "robo_detect_3()", "robo_detect_3l()"}},
      {"4af3",
       "Make Use Of Me",
       {"def4"},
       false,
       4,
       3,
       3,
       "rl rf rlo rfl ru pl pf plo ps pu t r",
       "",
       {},
       {},
       {}},
      {"e56f",
       "Relearning To Walk",
       {"def4"},
       false,
       4,
       5,
       3,
       k_probe_all,
       "",
       {"FunctionRestored"},
       {},
       {"robo_detect_adjacent()"}},
      {"8ec6",
       "Imperfect Direction",
       {"4af3", "e56f"},
       false,
       4,
       5,
       3,
       k_probe_all,
       "",
       {},
       {},
       {}},
      {"ad7f",
       "North Launch Mastery",
       {"4af3", "e56f"},
       false,
       3,
       3,
       3,
       k_probe_all,
       "",
       {},
       {"Message(vault)"},
       {}},
      {"17f2",
       "Twisting The Cast",
       {"ad7f", "8ec6"},
       false,
       5,
       3,
       3,
       k_probe_all,
       "",
       {"FunctionUpdate(probo-scan-u1)"},
       {},
       {}},
      {"8234", "The Way To The Vault", {"17f2"}, false, 5, 2, 3, k_probe_all, "", {}, {}, {}},
      {"19eb", "Ziro Pinball", {"8234"}, true, 5, 2, 3, k_probe_all, "", {}, {}, {}},
  };
  return table;
}

// The document is written area by area: the levels it holds must be the table's first rows, and
// once it holds more than the first two areas' levels it must hold every level.
constexpr std::size_t k_first_areas_levels = 16;

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : " ") + item;
  return out;
}

std::string shorthands(const Level& level) {
  std::vector<std::string> out;
  for (const auto& [kind, apis] : *level.apis) {
    for (const auto& api : apis) {
      const std::string shorthand(api.shorthand);
      if (std::find(out.begin(), out.end(), shorthand) == out.end()) out.push_back(shorthand);
    }
  }
  return joined(out);
}

std::vector<std::string> unlock_texts(const std::vector<LevelUnlock>& unlocks) {
  std::vector<std::string> out;
  for (const LevelUnlock& unlock : unlocks) out.push_back(to_string(unlock.kind));
  return out;
}

// The functions a text names in backticks, in order.
std::vector<std::string> backticked(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t open = text.find('`'); open != std::string_view::npos;) {
    const std::size_t close = text.find('`', open + 1);
    if (close == std::string_view::npos) break;
    out.emplace_back(text.substr(open + 1, close - open - 1));
    open = text.find('`', close + 1);
  }
  return out;
}

TEST(LevelTable, EmbeddedLevelsMatchTheTable) {
  auto parsed = parse_levels(embedded_level_document());
  ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
  const std::vector<Level>& levels = *parsed;
  const std::vector<TableRow>& table = level_table();
  ASSERT_EQ(table.size(), 31U);
  ASSERT_FALSE(levels.empty());
  ASSERT_LE(levels.size(), table.size());
  if (levels.size() > k_first_areas_levels) {
    ASSERT_EQ(levels.size(), table.size());
  }
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const Level& level = levels[i];
    const TableRow& row = table[i];
    SCOPED_TRACE(row.id);
    EXPECT_EQ(level.id.view(), row.id);
    EXPECT_EQ(level.name.view(), row.name);
    EXPECT_EQ(*level.required_ids, LevelIdSet(row.required.begin(), row.required.end()));
    EXPECT_EQ(level.optional, row.optional);
    EXPECT_EQ(level.stages.size(), row.normal);
    EXPECT_EQ(level.dark_stages.size(), row.dark);
    EXPECT_EQ(level.area, row.area);
    // Functions are kept per kind; the table lists them in document order, robot's first.
    std::vector<std::string> expected_functions;
    std::istringstream words(row.functions);
    for (std::string word; words >> word;) expected_functions.push_back(word);
    std::vector<std::string> sorted_expected = expected_functions;
    std::vector<std::string> actual;
    std::istringstream actual_words(shorthands(level));
    for (std::string word; actual_words >> word;) actual.push_back(word);
    std::sort(sorted_expected.begin(), sorted_expected.end());
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, sorted_expected);
    if (*row.company == '\0') {
      EXPECT_FALSE(level.company.has_value());
    } else {
      ASSERT_TRUE(level.company.has_value());
      EXPECT_EQ(translation::id_text(level.company->id), row.company);
    }
    EXPECT_EQ(unlock_texts(*level.pre_scan_unlocks), row.pre_scan);
    std::vector<std::string> scan;
    std::size_t before_requirement = 0;
    for (std::string entry : row.scan) {
      if (entry.ends_with('*')) {
        entry.pop_back();
      } else {
        ++before_requirement;
      }
      scan.push_back(entry);
    }
    EXPECT_EQ(unlock_texts(*level.unlocks), scan);
    EXPECT_EQ(level.total_scans, before_requirement);
    std::vector<std::string> listed;
    for (const auto* list : {&*level.pre_scan_unlocks, &*level.unlocks}) {
      for (const LevelUnlock& unlock : *list) {
        if (std::holds_alternative<unlock::FunctionUnavailable>(unlock.kind) ||
            std::holds_alternative<unlock::FunctionLost>(unlock.kind) ||
            std::holds_alternative<unlock::FunctionRestored>(unlock.kind)) {
          const std::vector<std::string> names = backticked(unlock.text);
          listed.insert(listed.end(), names.begin(), names.end());
        }
      }
    }
    EXPECT_EQ(listed, row.listed);
  }
}

TEST(LevelTable, FunctionsFollowTheTableOrder) {
  auto parsed = parse_levels(embedded_level_document());
  ASSERT_TRUE(parsed.has_value());
  const std::string document(embedded_level_document());
  for (std::size_t i = 0; i < parsed->size(); ++i) {
    const TableRow& row = level_table()[i];
    std::map<std::string, std::string> signatures;
    for (const auto& [kind, apis] : *(*parsed)[i].apis) {
      for (const auto& api : apis) signatures[std::string(api.shorthand)] = api.signature;
    }
    std::string expected;
    std::istringstream words(row.functions);
    for (std::string word; words >> word;) {
      expected += (expected.empty() ? "" : ", ") + signatures[word];
    }
    EXPECT_NE(document.find("id{" + std::string(row.id) + "} name{" + row.name + "} api{" +
                            expected + "}"),
              std::string::npos)
        << row.id;
  }
}

}  // namespace
}  // namespace tessarine::compute::world
