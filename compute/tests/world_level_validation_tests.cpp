// The level document's rules: the validator on small documents that each break one rule, the
// embedded document against the validator, and the embedded levels against the game's level
// table field by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "world/level_document.hpp"
#include "world/level_mirror.hpp"
#include "world/level_validation.hpp"

namespace tessarine::compute::world {
namespace {

// Runs the validator and keeps just the kinds, in the order reported. Repeats stay in, so
// comparing with an expected list also checks that nothing extra was reported.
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
  // A sound level header that the cases complete with map rows and directives, so a reported
  // problem comes from what the case appends. These documents use CRLF line ends and the test
  // after this one plain LF, so both forms are exercised.
  const std::string head = "#!next id{ab12} api{robo_left()}\r\n";
  // Each case is meant to break one rule at most, and the expected list is compared in full. The
  // sound cases with an empty list matter as much: they show that labelled stores and switches,
  // and ids from the different tables, are accepted.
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
             // The rows are built in a lambda so that they fit inside the table's initializer.
             // With the x row before and the s row after, the stage is 42 rows tall and still has
             // its start, which leaves its size as the one problem.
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

// Stages are numbered from 0 within their level, and dark stages continue after the normal ones.
// The first level's dark stage and the second level's second normal stage therefore both report
// stage 1.
TEST(LevelValidation, ProblemsNameLevelAndStage) {
  const std::vector<LevelProblem> problems = validate_level_document(
      "#!next id{ab12} api{robo_left()}\nx s\n#!variant dark\nx n n\n"
      "#!next id{cd34} api{robo_left()}\nx s\n#!variant\nx kz s\n");
  // An assertion and not an expectation, because the lines below index the list.
  ASSERT_EQ(problems.size(), 2U);
  EXPECT_EQ(problems[0].level_id, "ab12");
  EXPECT_EQ(problems[0].stage, 1U);
  EXPECT_EQ(problems[1].level_id, "cd34");
  EXPECT_EQ(problems[1].stage, 1U);
  EXPECT_EQ(problems[1].kind, LevelProblemKind::UnresolvedStore);
}

TEST(LevelValidation, EmbeddedDocumentKeepsEveryRule) {
  // A sound document gives an empty list and the loop body does not run. Otherwise each problem
  // adds its own non-fatal failure, so a single run lists them together.
  for (const LevelProblem& problem : validate_level_document(embedded_level_document())) {
    ADD_FAILURE() << problem.level_id << " stage " << problem.stage << ": " << problem.message;
  }
}

// One row of the game's level table: pre-scan and scan entries in their text form, a scan
// entry revealed only once the requirement is met marked with a trailing "*"; `listed` the
// functions the text of a Function{Unavailable,Lost,Restored} entry names.
struct TableRow {
  // The rows are written with designated initializers, which must follow the order of these
  // fields; the default values let a row leave out what does not apply to it.
  const char* id;
  const char* name;
  // Compared as a set, so the order of the ids in a row is free.
  std::vector<std::string> required{};
  bool optional = false;
  std::size_t normal = 0;  // stages
  std::size_t dark = 0;    // dark stages
  int area = 0;
  // Separated by spaces. One test compares them as a sorted list, while
  // FunctionsFollowTheTableOrder uses the order as written, so that order has to match the
  // document.
  const char* functions = "";  // shorthands, robot's first
  const char* company = "";    // the company mail's id; none when empty
  // Compared entry by entry with the level's list, so order and count matter here and in `scan`.
  std::vector<std::string> pre_scan{};
  std::vector<std::string> scan{};  // a "*" after an entry: shown once the requirement is met
  // Collected over the pre-scan entries first and the scan entries after them, in the order the
  // texts name them.
  std::vector<std::string> listed{};
};

// Holds none of rda, rd3 or rd3l; rows that have one of those spell their list out.
const char* const k_robot_all = "rl rf rs rlo rfl ru";
// Holds rda but not rs, rd3 or rd3l. This fits the rows before its first use: def4 lists the scan
// and detect functions as lost, and e56f lists robo_detect_adjacent() as restored.
const char* const k_probe_all = "rl rf rlo rfl ru rda pl pf plo ps pu t r";

// The table is built on the first call and then shared by reference. The tests pair row and level
// by index, so the rows must stand in document order, and a level inserted in the document needs
// its row at the same place.
const std::vector<TableRow>& level_table() {
  // As an example of the star, 24ee has three scan entries and two of them are starred: the level
  // must hold three unlocks with a `total_scans` of 1. Starred entries stand at the end of their
  // row, because before the requirement is met a view reveals a prefix of the list.
  static const std::vector<TableRow> table{
      {.id = "9ea0",
       .name = "Hello Ziro",
       .normal = 1,
       .functions = "rl rf",
       .company = "c-arrive",
       .pre_scan = {"Function(left-forward, true)"},
       .scan = {"Message(primer-intro)", "Primer(loops)", "Primer(comments)"}},
      {.id = "24ee",
       .name = "Keep Going!",
       .required = {"9ea0"},
       .normal = 4,
       .functions = "rl rf",
       .scan = {"Message(pathfinders)", "Function(scan, false)*", "Primer(conditionals)*"}},
      {.id = "c434",
       .name = "Look Before You Leap",
       .required = {"24ee"},
       .normal = 2,
       .functions = "rl rf rs",
       .scan = {"Primer(variables)", "Primer(conditionals-2)", "Primer(is)"}},
      {.id = "8017",
       .name = "Testing Grounds",
       .required = {"c434"},
       .normal = 5,
       .functions = "rl rf rs",
       .pre_scan = {"Message(scans-unreliable)"},
       .scan = {"Primer(comparison)", "Primer(conditionals-3)", "Primer(else-if)",
                "Function(use, false)*"}},
      {.id = "psw1",
       .name = "Use Your Powers Wisely",
       .required = {"8017"},
       .normal = 4,
       .functions = "rl rf rs ru",
       .pre_scan = {"Message(power)", "FunctionUpdate(scan-u1)", "FunctionUpdate(use-u1)",
                    "Debugging(pause)"},
       .scan = {"Function(forward-location, false)", "Primer(scope)"}},
      {.id = "key1",
       .name = "Satnav To Safety",
       .required = {"psw1"},
       .normal = 4,
       .functions = "rl rf rs rfl ru",
       .pre_scan = {"Message(data-store)", "FunctionUpdate(scan-u2)", "FunctionUpdate(use-u2)"},
       .scan = {"Primer(loops-2)"}},
      {.id = "4b98",
       .name = "Gatehouse",
       .required = {"key1"},
       .normal = 3,
       .functions = "rl rf rs rfl ru",
       .scan = {"Message(i-have-a-plan)", "Primer(loops-3)", "Function(location, false)"}},
      {.id = "4c71",
       .name = "The Ring",
       .required = {"4b98"},
       .normal = 4,
       .area = 1,
       .functions = k_robot_all,
       .company = "c-underground",
       .pre_scan = {"Message(pause-fun)"},
       .scan = {"Message(mushrooms-again)"}},
      {.id = "dir1",
       .name = "Sense Of Direction",
       .required = {"4b98"},
       .normal = 4,
       .area = 1,
       .functions = k_robot_all,
       .pre_scan = {"Message(direction)", "FunctionUpdate(scan-u3)", "FunctionUpdate(use-u3)"},
       .scan = {"Primer(fun)", "Primer(fun-b)"}},
      {.id = "dir2",
       .name = "Orienteering",
       .required = {"4c71", "dir1"},
       .normal = 5,
       .area = 1,
       .functions = k_robot_all,
       .pre_scan = {"Message(direction-2)", "FunctionUpdate(use-u4)", "Message(orientation)"},
       .scan = {"Message(hot-air)"}},
      {.id = "b9de",
       .name = "Treacherous Steps",
       .required = {"4c71", "dir1"},
       .normal = 4,
       .area = 1,
       .functions = k_robot_all,
       .scan = {"Function(detect-adjacent, false)"}},
      {.id = "5f54",
       .name = "Into The Unknown",
       .required = {"4c71", "b9de"},
       .normal = 4,
       .dark = 2,
       .area = 1,
       .functions = "rl rf rda",
       .pre_scan = {"FunctionUnavailable"},
       .scan = {"Primer(fun-2)", "Primer(bool)"},
       .listed = {"robo_scan()", "robo_use()", "robo_location()", "robo_forward_location()"}},
      {.id = "6292",
       .name = "The Deductive Dance",
       .required = {"5f54"},
       .normal = 5,
       .dark = 1,
       .area = 1,
       .functions = "rl rf rs rlo rfl ru rda",
       .scan = {"Primer(seq)", "Primer(seq-b)", "Primer(loop-seq)"}},
      {.id = "4be7",
       .name = "Remember Your Discoveries",
       .required = {"6292"},
       .normal = 5,
       .dark = 1,
       .area = 1,
       .functions = "rl rf rs rlo rfl ru rda",
       .scan = {"Primer(fun-3)", "Primer(dot-call)"}},
      {.id = "ac12",
       .name = "Map The Way",
       .required = {"6292"},
       .normal = 5,
       .dark = 1,
       .area = 1,
       .functions = k_robot_all,
       .pre_scan = {"FunctionUnavailable"},
       .scan = {"Message(fatality-report)"},
       .listed = {"robo_detect_adjacent()"}},
      {.id = "1a47",
       .name = "Melting Pot",
       .required = {"ac12", "4be7"},
       .optional = true,
       .normal = 4,
       .dark = 2,
       .area = 1,
       .functions = "rl rf rs rlo rfl ru rda"},
      {.id = "cab9",
       .name = "Leap Of Faith",
       .required = {"ac12", "4be7"},
       .normal = 3,
       .area = 2,
       .functions = "rl rf rs rlo rfl ru rda",
       .pre_scan = {"Message(launch)", "FunctionUpdate(scan-u4)"},
       .scan = {"Function(detect-3, false)"}},
      {.id = "42b4",
       .name = "Back Into The Unknown",
       .required = {"cab9"},
       .normal = 6,
       .area = 2,
       .functions = "rl rf rlo rfl ru rd3",
       .pre_scan = {"FunctionUnavailable"},
       .scan = {"Message(falling-apart)"},
       .listed = {"robo_scan()", "robo_detect_adjacent()"}},
      {.id = "cc59",
       .name = "Double Detective",
       .required = {"42b4"},
       .normal = 5,
       .dark = 2,
       .area = 2,
       .functions = "rl rf rs rlo rfl ru rda rd3",
       .scan = {"Message(distress)"}},
      {.id = "b128",
       .name = "Leap Of Logic",
       .required = {"42b4"},
       .normal = 5,
       .dark = 2,
       .area = 2,
       .functions = "rl rf rs rlo rfl ru rda rd3",
       .scan = {"Function(detect-3l, false)"}},
      {.id = "9d26",
       .name = "Map The Darkness",
       .required = {"cc59", "b128"},
       .normal = 5,
       .dark = 1,
       .area = 2,
       .functions = "rl rf rlo rfl rd3 ru rd3l",
       .company = "c-lower",
       .pre_scan = {"FunctionUnavailable"},
       .listed = {"robo_scan()", "robo_detect_adjacent()"}},
      {.id = "4c99",
       .name = "Launch Safety",
       .required = {"9d26"},
       .normal = 4,
       .dark = 2,
       .area = 2,
       .functions = "rl rf rs rlo rfl ru rda rd3 rd3l",
       .scan = {"Message(proto-probe)"}},
      {.id = "a299",
       .name = "The Maze",
       .required = {"4c99"},
       .optional = true,
       .normal = 5,
       .dark = 1,
       .area = 2,
       .functions = "rl rf rs rlo rfl ru rda rd3 rd3l"},
      {.id = "def4",
       .name = "Hello Probo",
       .required = {"4c99"},
       .normal = 4,
       .area = 3,
       .functions = "rl rf rlo rfl ru pl pf plo ps t r",
       .pre_scan = {"FunctionLost", "Function(probo, true)", "Function(transmit, true)"},
       .scan = {"Function(probo-use, false)"},
       .listed = {"robo_scan()", "robo_detect_adjacent()", "robo_detect_3()", "robo_detect_3l()"}},
      {.id = "4af3",
       .name = "Make Use Of Me",
       .required = {"def4"},
       .normal = 4,
       .dark = 3,
       .area = 3,
       .functions = "rl rf rlo rfl ru pl pf plo ps pu t r"},
      {.id = "e56f",
       .name = "Relearning To Walk",
       .required = {"def4"},
       .normal = 4,
       .dark = 5,
       .area = 3,
       .functions = k_probe_all,
       .pre_scan = {"FunctionRestored"},
       .listed = {"robo_detect_adjacent()"}},
      {.id = "8ec6",
       .name = "Imperfect Direction",
       .required = {"4af3", "e56f"},
       .normal = 4,
       .dark = 5,
       .area = 3,
       .functions = k_probe_all},
      {.id = "ad7f",
       .name = "North Launch Mastery",
       .required = {"4af3", "e56f"},
       .normal = 3,
       .dark = 3,
       .area = 3,
       .functions = k_probe_all,
       .scan = {"Message(vault)"}},
      {.id = "17f2",
       .name = "Twisting The Cast",
       .required = {"ad7f", "8ec6"},
       .normal = 5,
       .dark = 3,
       .area = 3,
       .functions = k_probe_all,
       .pre_scan = {"FunctionUpdate(probo-scan-u1)"}},
      {.id = "8234",
       .name = "The Way To The Vault",
       .required = {"17f2"},
       .normal = 5,
       .dark = 2,
       .area = 3,
       .functions = k_probe_all},
      {.id = "19eb",
       .name = "Ziro Pinball",
       .required = {"8234"},
       .optional = true,
       .normal = 5,
       .dark = 2,
       .area = 3,
       .functions = k_probe_all},
  };
  return table;
}

// The document is written area by area: the levels it holds must be the table's first rows, and
// once it holds more than the first two areas' levels it must hold every level.
constexpr std::size_t k_first_areas_levels = 16;

// Joins with single spaces; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& items) {
  std::string out;
  // The separator goes in front of an item once something has been written, so {"rl", "rf"}
  // becomes "rl rf" with no space at either end.
  for (const std::string& item : items) out += (out.empty() ? "" : " ") + item;
  return out;
}

// Walks the functions kind by kind, so the result is grouped by kind and is not in document order.
// The caller has to sort before comparing it with a table row.
std::string shorthands(const Level& level) {
  std::vector<std::string> out;
  for (const auto& [kind, apis] : *level.apis) {
    for (const auto& api : apis) {
      const std::string shorthand(api.shorthand);
      // A shorthand that occurs under more than one kind is listed once, at its first place.
      if (std::find(out.begin(), out.end(), shorthand) == out.end()) out.push_back(shorthand);
    }
  }
  return joined(out);
}

// Takes the kinds alone; the entries' own texts are checked separately through `listed`.
std::vector<std::string> unlock_texts(const std::vector<LevelUnlock>& unlocks) {
  std::vector<std::string> out;
  for (const LevelUnlock& unlock : unlocks) out.push_back(to_string(unlock.kind));
  return out;
}

// The functions a text names in backticks, in order.
std::vector<std::string> backticked(std::string_view text) {
  std::vector<std::string> out;
  // In "use `a`" the first tick is at 4 and the second at 6, so the name is the one character from
  // position 5. A tick without a partner ends the search and what follows it is dropped.
  for (std::size_t open = text.find('`'); open != std::string_view::npos;) {
    const std::size_t close = text.find('`', open + 1);
    if (close == std::string_view::npos) break;
    out.emplace_back(text.substr(open + 1, close - open - 1));
    // The search resumes behind the closing tick; starting at it would take it for the opening of
    // the next name.
    open = text.find('`', close + 1);
  }
  return out;
}

// Whether a place of a stage holds floor.
bool floor_at(const LevelStage& stage, GridPos pos) {
  // A place can lack floor in two ways: it has no entry in the map, or its entry is an Absent
  // tile. Any other kind of tile counts as floor. The end check has to come first, because the
  // iterator is dereferenced after it.
  const auto found = stage.tiles->find(pos);
  return found != stage.tiles->end() &&
         !std::holds_alternative<tile_kind::Absent>(found->second.variant);
}

// Launch Safety's decoys: every stage, and its mirror, starts facing a north launcher that can
// only throw the robot into the void, so a program that rides what it scans falls at once.
TEST(LevelDesign, EveryLaunchSafetyStageStartsBesideADecoyThatThrowsIntoTheVoid) {
  const std::string_view document = embedded_level_document();
  auto levels = parse_levels(document);
  ASSERT_TRUE(levels.has_value());
  // The result points into `levels`, which therefore has to stay alive and unchanged for the rest
  // of the test.
  const auto level = std::ranges::find_if(*levels, [](const Level& l) { return l.id == "4c99"; });
  ASSERT_NE(level, levels->end());
  auto mirrored = mirrored_level(document, "4c99");
  ASSERT_TRUE(mirrored.has_value());
  // The mirrored level is checked like the plain one because mirroring moves tiles from side to
  // side, and the void around the launcher must survive that.
  for (const Level* played : {&*level, &*mirrored}) {
    // Copies the stage pointers, not the stages, and puts the dark ones last. With the four normal
    // and two dark stages the table gives this level, traces 4 and 5 are the dark ones.
    std::vector<SharedStage> stages = played->stages;
    stages.insert(stages.end(), played->dark_stages.begin(), played->dark_stages.end());
    for (std::size_t i = 0; i < stages.size(); ++i) {
      SCOPED_TRACE(testing::Message() << (played == &*level ? "stage " : "mirrored stage ") << i);
      const LevelStage& stage = *stages[i];
      const GridPos start = stage.bot_initial.pos;
      // Ahead of the start means one step up in y. For a start at (0, 0) the decoy is at (0, 1),
      // the landing place checked below is (0, 3), and the two sides are (1, 1) and (-1, 1).
      const GridPos decoy{start.x, start.y + 1};
      const auto tile = stage.tiles->find(decoy);
      ASSERT_NE(tile, stage.tiles->end());
      // Gives null when the tile is of another kind, so the assertion below must come before
      // `side` is read.
      const auto* launcher = std::get_if<tile_kind::Launcher>(&tile->second.variant);
      ASSERT_NE(launcher, nullptr) << "a launcher ahead of the start";
      EXPECT_EQ(launcher->side, DownTileSide::North);
      // The landing place is two steps beyond the launcher, not the place right next to it.
      EXPECT_FALSE(floor_at(stage, {decoy.x, decoy.y + 2})) << "its landing is void";
      EXPECT_FALSE(floor_at(stage, {decoy.x + 1, decoy.y})) << "its east side is void";
      EXPECT_FALSE(floor_at(stage, {decoy.x - 1, decoy.y})) << "its west side is void";
    }
  }
}

// Checks a level against the row with the same index. The sizes are asserted before the loop, and
// the trace adds the row's id to whatever fails inside it.
TEST(LevelTable, EmbeddedLevelsMatchTheTable) {
  auto parsed = parse_levels(embedded_level_document());
  ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
  const std::vector<Level>& levels = *parsed;
  const std::vector<TableRow>& table = level_table();
  // Pins the size of the table itself. Without this, a level removed from both table and document
  // would go unnoticed.
  ASSERT_EQ(table.size(), 31U);
  ASSERT_FALSE(levels.empty());
  // Keeps `table[i]` in range for the levels walked below.
  ASSERT_LE(levels.size(), table.size());
  // Area 0 has 7 rows and area 1 has 9, which makes 16. A document with 16 levels may stop there,
  // but one with 17 must go on to 31.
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
    // Splits the row at whitespace into single shorthands.
    std::istringstream words(row.functions);
    for (std::string word; words >> word;) expected_functions.push_back(word);
    std::vector<std::string> sorted_expected = expected_functions;
    std::vector<std::string> actual;
    std::istringstream actual_words(shorthands(level));
    for (std::string word; actual_words >> word;) actual.push_back(word);
    // Both sides are sorted because the level groups its functions by kind. This compares which
    // functions there are; their order is left to FunctionsFollowTheTableOrder.
    std::sort(sorted_expected.begin(), sorted_expected.end());
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, sorted_expected);
    // An empty id in the row demands that the level has no company mail, so a mail added to the
    // document alone is noticed.
    if (*row.company == '\0') {
      EXPECT_FALSE(level.company.has_value());
    } else {
      // Must stop the test when there is no mail, since the next line reads through the optional.
      ASSERT_TRUE(level.company.has_value());
      EXPECT_EQ(translation::id_text(level.company->id), row.company);
    }
    EXPECT_EQ(unlock_texts(*level.pre_scan_unlocks), row.pre_scan);
    std::vector<std::string> scan;
    std::size_t before_requirement = 0;
    // Taken by value because the star is cut off the copy, while the table stays as it is for
    // other tests.
    for (std::string entry : row.scan) {
      if (entry.ends_with('*')) {
        entry.pop_back();
      } else {
        // Counts the unstarred entries, those shown before the requirement is met. For 8017 that
        // is three of four.
        ++before_requirement;
      }
      scan.push_back(entry);
    }
    // The level's list holds the starred entries too; `total_scans` alone tells the two groups
    // apart.
    EXPECT_EQ(unlock_texts(*level.unlocks), scan);
    EXPECT_EQ(level.total_scans, before_requirement);
    std::vector<std::string> listed;
    // Pre-scan entries come first, which fixes the order that `listed` must have in a row.
    for (const auto* list : {&*level.pre_scan_unlocks, &*level.unlocks}) {
      for (const LevelUnlock& unlock : *list) {
        // Names are gathered from these three kinds and no others, so backticks in the text of
        // another entry do not affect the result.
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

// Parsing groups functions by kind and loses their written order, so this test searches the
// document's own text. It takes the signatures from the parsed level and the order from the table
// row.
TEST(LevelTable, FunctionsFollowTheTableOrder) {
  auto parsed = parse_levels(embedded_level_document());
  ASSERT_TRUE(parsed.has_value());
  const std::string document(embedded_level_document());
  for (std::size_t i = 0; i < parsed->size(); ++i) {
    // Pairs by index like the test above, which asserts that the document holds no more levels
    // than the table has rows.
    const TableRow& row = level_table()[i];
    // Maps a shorthand to its signature so that the row's order can be replayed. A shorthand found
    // under several kinds keeps the signature met last.
    std::map<std::string, std::string> signatures;
    for (const auto& [kind, apis] : *(*parsed)[i].apis) {
      for (const auto& api : apis) signatures[std::string(api.shorthand)] = api.signature;
    }
    std::string expected;
    std::istringstream words(row.functions);
    for (std::string word; words >> word;) {
      // A shorthand the level lacks yields an empty signature here, which leaves a gap in the
      // expected text, and the search below then fails.
      expected += (expected.empty() ? "" : ", ") + signatures[word];
    }
    // For 9ea0 the text sought is id{9ea0} name{Hello Ziro} api{ followed by the signatures of rl
    // and rf with a comma and a space between them, then the closing brace. That brace is needed:
    // without it a document listing further functions would still match.
    EXPECT_NE(document.find("id{" + std::string(row.id) + "} name{" + row.name + "} api{" +
                            expected + "}"),
              std::string::npos)
        << row.id;
  }
}

}  // namespace
}  // namespace tessarine::compute::world
