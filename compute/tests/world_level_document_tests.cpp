// The level document parser: the example level, author mistakes as error texts, broken content
// as fatal failures, the chunk and attribute rules, areas and the embedded document.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/fatal.hpp"
#include "world/level_document.hpp"

namespace tessarine::compute::world {
namespace {

using robo_api::CodeableKind;
using translation::ColonyId;
using translation::CompanyId;
using translation::FunctionDocId;
using translation::PrimerId;

// Reads a fixture whole, in binary mode so that carriage returns reach the parser on platforms
// that would translate line ends. A file that cannot be opened is recorded as a non-fatal failure
// and read on as empty text, so the calling test continues and may then also fail on its own
// checks.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TESSARINE_LEVEL_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Unwraps a parse that is expected to succeed. On an error it records the parser's message and
// returns an empty list, because an ASSERT macro cannot be used in a function that returns a
// value. Callers therefore check the size before they index into the result.
std::vector<Level> levels_of(std::string_view document) {
  auto levels = parse_levels(document);
  if (!levels) {
    ADD_FAILURE() << levels.error().message;
    return {};
  }
  // Moves the levels out of the result, which is a local about to be destroyed, instead of copying
  // them.
  return std::move(*levels);
}

// Copies the signatures of one kind in their stored order, so comparisons with it also check that
// order. A level with no functions of the kind has no map entry, which gives an empty list rather
// than an exception from a lookup.
std::vector<std::string> signatures(const Level& level, CodeableKind kind) {
  std::vector<std::string> out;
  if (const auto found = level.apis->find(kind); found != level.apis->end()) {
    for (const auto& api : found->second) {
      out.emplace_back(api.signature);
    }
  }
  return out;
}

TEST(LevelDocument, TwoRoomsExample) {
  const std::vector<Level> levels = levels_of(fixture("two_rooms.txt"));
  ASSERT_EQ(levels.size(), 1U);
  const Level& level = levels[0];
  EXPECT_EQ(level.id, "ab12");
  EXPECT_EQ(level.name, "Two Rooms");
  EXPECT_TRUE(level.optional);
  // The id set sits behind a pointer, as do the unlock lists and stage hashes below. The
  // dereference compares contents; comparing the pointers would only tell whether both are the
  // same object.
  EXPECT_EQ(*level.required_ids, (LevelIdSet{"cd34", "ef56"}));
  EXPECT_EQ(level.stages.size(), 2U);
  EXPECT_EQ(level.dark_stages.size(), 1U);
  EXPECT_EQ(signatures(level, CodeableKind::Robot),
            (std::vector<std::string>{"robo_left()", "robo_forward()", "robo_scan()"}));
  EXPECT_FALSE(level.probe.has_value());
  EXPECT_EQ(level.company, (CompanyMessage{CompanyId::Await, false}));
  EXPECT_EQ(
      *level.pre_scan_unlocks,
      (std::vector<LevelUnlock>{{unlock::FunctionUnavailable{}, "`robo_scan()`, `robo_use()`\n"}}));
  EXPECT_EQ(*level.unlocks,
            (std::vector<LevelUnlock>{{unlock::Primer{PrimerId::Loops}, ""},
                                      {unlock::Function{FunctionDocId::Scan, false}, ""}}));
  // The unlock list holds two entries but the total is 1: this total is not the list's length but
  // the number of entries marked after-req.
  EXPECT_EQ(level.total_scans, 1U);
  EXPECT_EQ(level.total_pre_scans, 1U);
  EXPECT_EQ(level.area, 0);
  EXPECT_FALSE(level.requirement.has_value());
  // The second stage's text starts with its comment line, which its hash covers.
  EXPECT_EQ(*level.stages[1]->design_hash,
            *LevelStage::parse("# a remark\nn n x\ns n .")->design_hash);
  EXPECT_EQ(*level.dark_stages[0]->design_hash, *LevelStage::parse("x n ?\ns n .")->design_hash);
}

// A document and the error its parse ends with: kind, text and the line it names (that of the
// "#!next" ending the failing level; none for the last level).
struct ErrorCase {
  // The part before the first dot also becomes the test's name, so it has to be unique within the
  // suite.
  std::string file;
  ReadErrorKind kind;
  std::string error;
  std::uint64_t line = 0;
};

class LevelDocumentErrors : public ::testing::TestWithParam<ErrorCase> {};

// Checks the three parts of an error separately, so one wrong part does not hide the others. The
// first check has to stop the test, since there is no error to read when the parse succeeds.
TEST_P(LevelDocumentErrors, ReportsTheAuthorMistake) {
  const auto levels = parse_levels(fixture(GetParam().file));
  ASSERT_FALSE(levels.has_value());
  EXPECT_EQ(levels.error().message, GetParam().error);
  EXPECT_EQ(levels.error().kind, GetParam().kind);
  EXPECT_EQ(levels.error().line, GetParam().line);
}

constexpr ReadErrorKind k_syntax = ReadErrorKind::Syntax;
constexpr ReadErrorKind k_content = ReadErrorKind::Content;
constexpr ReadErrorKind k_no_levels = ReadErrorKind::NoLevels;

// The same mistake appears with and without a line: in the last level the text stands bare and
// line stays 0, while in an earlier level both carry the number. The five documents expecting
// k_no_levels share one text, whether they are empty or hold parts that do not add up to a level.
INSTANTIATE_TEST_SUITE_P(
    Texts, LevelDocumentErrors,
    ::testing::Values(
        ErrorCase{"error_api_missing.txt", k_syntax, "`api{` not found"},
        ErrorCase{"error_api_missing_mid.txt", k_syntax, "3: `api{` not found", 3},
        ErrorCase{"error_api_unclosed.txt", k_syntax, "`}` not found"},
        ErrorCase{"error_name_unclosed.txt", k_syntax, "`}` not found"},
        ErrorCase{"error_requires_unclosed.txt", k_syntax, "`}` not found"},
        ErrorCase{"error_api_unknown.txt", k_content, "Unknown Api signature `robo_jump()`"},
        ErrorCase{"error_api_empty.txt", k_content, "Unknown Api signature ``"},
        ErrorCase{"error_stage_third_level.txt", k_content, "10: Unknown tile `q`", 10},
        ErrorCase{"error_stage_last_level.txt", k_content, "Unknown tile `z`"},
        ErrorCase{"error_start_point_up.txt", k_content, "Start tile must be point-down"},
        ErrorCase{"empty_document.txt", k_no_levels, "Empty Levels"},
        ErrorCase{"empty_header_only.txt", k_no_levels, "Empty Levels"},
        ErrorCase{"empty_last_level_blank_stage.txt", k_no_levels, "Empty Levels"},
        ErrorCase{"empty_last_level_unlock_only.txt", k_no_levels, "Empty Levels"},
        ErrorCase{"empty_dark_only.txt", k_no_levels, "Empty Levels"}),
    [](const auto& param_info) {
      // GoogleTest allows no dots in a test name, so the extension is cut: "error_api_empty.txt"
      // runs as error_api_empty.
      return param_info.param.file.substr(0, param_info.param.file.find('.'));
    });

// The suggested id cannot be known beforehand, so the test checks its form: four characters after
// the fixed prefix, each a lowercase hexadecimal digit. It does not compare the suggestion with
// the ids already in the document.
TEST(LevelDocument, DuplicateIdsSuggestAFreshOne) {
  const auto levels = parse_levels(fixture("error_duplicate_ids.txt"));
  ASSERT_FALSE(levels.has_value());
  EXPECT_EQ(levels.error().kind, ReadErrorKind::DuplicateIds);
  constexpr std::string_view k_prefix = "Not all ids are unique, how about: ";
  // This check ends the test on a mismatch, because the substr call below throws when the message
  // is shorter than the prefix.
  ASSERT_EQ(levels.error().message.size(), k_prefix.size() + 4) << levels.error().message;
  EXPECT_TRUE(levels.error().message.starts_with(k_prefix)) << levels.error().message;
  const std::string suggestion = levels.error().message.substr(k_prefix.size());
  // A result of npos means that no character lies outside the listed digits.
  EXPECT_EQ(suggestion.find_first_not_of("0123456789abcdef"), std::string::npos) << suggestion;
}

// Broken embedded content and the text the thread ends with.
struct FatalCase {
  std::string file;
  std::string message;
};

class LevelDocumentFatal : public ::testing::TestWithParam<FatalCase> {};

// Unlike author mistakes, which come back as an error value, this content makes the parser throw
// FatalError. The fixture is read before the try block so that only the parse is under test. An
// exception of another type is not caught here and is reported by GoogleTest as a failure.
TEST_P(LevelDocumentFatal, EndsTheThread) {
  const std::string document = fixture(GetParam().file);
  // EXPECT_THROW would check only the type, and the text has to be compared too.
  try {
    (void)parse_levels(document);
    // Reached only when the parse returns normally; without it such a case would pass unnoticed.
    ADD_FAILURE() << "no fatal failure";
  } catch (const platform::FatalError& error) {
    EXPECT_EQ(error.failure().message, GetParam().message);
  }
}

// Unknown ids inside a document carry the prefix "level document: ", while the errors about the id
// braces themselves do not. A "#!next" and an unlock without an id give the same text, so the
// message alone does not tell which directive was at fault.
INSTANTIATE_TEST_SUITE_P(
    Content, LevelDocumentFatal,
    ::testing::Values(FatalCase{"fatal_info.txt", "#!info no longer supported"},
                      FatalCase{"fatal_next_without_id.txt", "missing `id{`...}"},
                      FatalCase{"fatal_id_unclosed.txt", "missing id{...`}`"},
                      FatalCase{"fatal_unknown_colony.txt",
                                "level document: Unknown colony id: no-such-letter"},
                      FatalCase{"fatal_unknown_primer.txt", "level document: Unknown primer id"},
                      FatalCase{"fatal_unknown_function_doc.txt",
                                "level document: Unknown function doc id: `fly`"},
                      FatalCase{"fatal_unknown_company.txt", "level document: Unknown company id"},
                      FatalCase{"fatal_unlock_without_id.txt", "missing `id{`...}"},
                      FatalCase{"fatal_header_rows.txt", "level id not found"}),
    [](const auto& param_info) {
      return param_info.param.file.substr(0, param_info.param.file.find('.'));
    });

// A level without rows is left out silently as long as another one remains. When none remains, the
// parse ends with the "Empty Levels" error of the table above.
TEST(LevelDocument, DropsLevelsWithoutRows) {
  const std::vector<Level> levels = levels_of(fixture("dropped_levels.txt"));
  ASSERT_EQ(levels.size(), 1U);
  EXPECT_EQ(levels[0].id, "aa02");
  EXPECT_EQ(levels[0].stages.size(), 1U);  // a "#!variant" followed by a directive adds no stage
  EXPECT_TRUE(levels[0].dark_stages.empty());
}

// A "#!next" line and what the level takes from it.
struct NextLineCase {
  // Holds the directive line alone; the test adds the line end and a stage row.
  std::string line;
  std::string name;
  bool optional;
  LevelIdSet required;
  std::vector<std::string> robot_functions;
};

// Attributes may come in various orders, and each case pins one reading rule. A name glued to the
// directive, as in "#!nextname{A}", is not taken, though the id after it still is. The word
// "optional" counts even inside the name. Blanks around signatures and empty entries in the
// requires list are dropped, so "{, ,9ea0}" gives just 9ea0, while blanks at the edges of a name
// are kept.
TEST(LevelDocument, NextLineAttributes) {
  const NextLineCase cases[] = {
      {"#!next id{aa01} name{A} api{robo_left()}", "A", false, {}, {"robo_left()"}},
      {"#!nextname{A} id{aa01} api{robo_left()}", "No Name", false, {}, {"robo_left()"}},
      {"#!next id{aa01} name{An optional detour} api{robo_left()}",
       "An optional detour",
       true,
       {},
       {"robo_left()"}},
      {"#!next id{aa01} api{ robo_left() , robo_forward()} optional",
       "No Name",
       true,
       {},
       {"robo_left()", "robo_forward()"}},
      {"#!next id{aa01} api{robo_left()} requires{, ,9ea0}",
       "No Name",
       false,
       {"9ea0"},
       {"robo_left()"}},
      {"#!next id{aa01} api{robo_left()} requires{}", "No Name", false, {}, {"robo_left()"}},
      {"#!next id{aa01} name{ Blank Edges } api{transmit(vv)}",
       " Blank Edges ",
       false,
       {},
       {"transmit(vv)"}},
  };
  for (const NextLineCase& c : cases) {
    SCOPED_TRACE(c.line);
    // The single "n" gives the level a stage row to build from.
    const auto level = parse_level(c.line + "\nn\n");
    // A failure here ends the whole test, so later cases do not run; the trace above names the
    // line that caused it.
    ASSERT_TRUE(level.has_value()) << level.error().message;
    EXPECT_EQ(level->id, "aa01");
    EXPECT_EQ(level->name, c.name);
    EXPECT_EQ(level->optional, c.optional);
    EXPECT_EQ(*level->required_ids, c.required);
    EXPECT_EQ(signatures(*level, CodeableKind::Robot), c.robot_functions);
  }
}

// An entry's text runs to the next directive, with blank lines and "#" lines kept and a carriage
// return before the line end removed. Entries marked pre-scan go to a list of their own, and both
// lists keep document order. The lost and restored types work without an id, and an entry with an
// id but no type becomes a message.
TEST(LevelDocument, UnlockEntries) {
  const auto level = parse_level(
      "#!next id{aa01} api{robo_left()}\n"
      "n\n"
      "#!unlock type{function-lost} pre-scan\n"
      "`robo_scan()`\n"
      "#!unlock type{functions} id{probo} after-req pre-scan\n"
      "#!unlock type{function-update} id{scan-u1}\n"
      "first line\r\n"
      "\n"
      "# kept too\n"
      "#!unlock type{debugging} id{pause} after-req\n"
      "#!unlock type{function-restored}\n"
      "#!unlock id{vault}\n"
      "#!company id{c-lower}\n"
      "ignored\n"
      "#!company id{c-final}\n");
  ASSERT_TRUE(level.has_value()) << level.error().message;
  // The type "functions" sets the flag of unlock::Function to true; the two rooms example has an
  // entry where it is false.
  EXPECT_EQ(*level->pre_scan_unlocks,
            (std::vector<LevelUnlock>{{unlock::FunctionLost{}, "`robo_scan()`\n"},
                                      {unlock::Function{FunctionDocId::Probo, true}, ""}}));
  EXPECT_EQ(*level->unlocks,
            (std::vector<LevelUnlock>{
                {unlock::FunctionUpdate{FunctionDocId::ScanU1}, "first line\n\n# kept too\n"},
                {unlock::Debugging{ColonyId::Pause}, ""},
                {unlock::FunctionRestored{}, ""},
                {unlock::Message{ColonyId::Vault}, ""}}));
  // Both after-req entries count against the scan list, the pre-scan one included.
  EXPECT_EQ(level->total_scans, 2U);
  // Counts the whole pre-scan list, here two entries, although just one of them is marked
  // after-req.
  EXPECT_EQ(level->total_pre_scans, 2U);
  // With two company directives the first one is shown, and the line of text between them ends up
  // in none of the unlock entries.
  EXPECT_EQ(level->company, (CompanyMessage{CompanyId::Lower, false}));
}

// Covers how a stage begins and ends. A "#!variant" followed at once by another directive adds
// nothing, "#!variant dark" fills the dark list, and an unknown directive starts a normal stage.
// Three stages therefore come from four openings.
TEST(LevelDocument, StageItems) {
  const auto level = parse_level(
      "#!next id{aa01} api{robo_left()}\n"
      "s n x\n"
      "# commented-out variant:\n"
      "# n n\n"
      "#!variant\n"
      "#!variant dark\n"
      "n s\n"
      "#!unknown directive opens a normal stage\n"
      "x s\n");
  ASSERT_TRUE(level.has_value()) << level.error().message;
  ASSERT_EQ(level->stages.size(), 2U);
  ASSERT_EQ(level->dark_stages.size(), 1U);
  // The commented-out rows belong to the hashed text though they add no tiles, so editing such a
  // remark changes the stage's hash.
  EXPECT_EQ(*level->stages[0]->design_hash,
            *LevelStage::parse("s n x\n# commented-out variant:\n# n n")->design_hash);
  // The directive that opened this stage is not part of its text; the hash covers "x s" alone.
  EXPECT_EQ(*level->stages[1]->design_hash, *LevelStage::parse("x s")->design_hash);
  EXPECT_EQ(*level->dark_stages[0]->design_hash, *LevelStage::parse("n s")->design_hash);
  // Stages lie one spacing below another, normal ones first, whatever their document order.
  const std::vector<std::pair<const LevelStage*, float>> drops{
      {level->stages[0].get(), 0.0F},
      {level->stages[1].get(), -k_stage_spacing},
      {level->dark_stages[0].get(), -2.0F * k_stage_spacing}};
  for (const auto& [stage, drop] : drops) {
    // The offset is stored in each tile, so the whole map is checked rather than one tile.
    for (const auto& [pos, tile] : *stage->tiles) {
      EXPECT_EQ(tile.level_offset, (Vec2{0.0F, drop})) << pos.x << ", " << pos.y;
    }
  }
}

// In this sequence 4c71, cab9 and def4 each move on to the next area, and the aa levels stay in
// the area of the level before them. Thus aa02 gets 1 from 4c71 and aa03 gets 3 from def4.
TEST(LevelDocument, AreasFollowTheOpeningLevels) {
  std::string document;
  const std::vector<std::string> ids{"aa01", "4c71", "aa02", "cab9", "def4", "aa03"};
  for (const std::string& id : ids) {
    // Carriage returns here also check that they do not end up in ids or stage rows.
    document += "#!next id{" + id + "} api{robo_left()}\r\nn\r\n";
  }
  const std::vector<Level> levels = levels_of(document);
  ASSERT_EQ(levels.size(), ids.size());
  // One entry for each id above, in the same order; the loop indexes both lists together, so they
  // have to stay equally long.
  const std::vector<int> expected{0, 1, 1, 2, 3, 3};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    EXPECT_EQ(levels[i].area, expected[i]) << levels[i].id.view();
  }
}

TEST(LevelDocument, LevelIdAndStageRows) {
  // The id is taken exactly as written between the braces: outer blanks stay and an empty id is
  // accepted. Only a line with no id at all is fatal, as the third check shows.
  EXPECT_EQ(parse_level_id("#!next name{x} id{ ab12 } api{}"), " ab12 ");
  EXPECT_EQ(parse_level_id("#!unlock type{primer} id{}"), "");
  EXPECT_THROW((void)parse_level_id("#!company"), platform::FatalError);

  // Blank lines, "#" remarks and directives do not count as rows. In the last case one row after
  // an empty line is enough, despite its indent and carriage return.
  const std::pair<std::string, bool> rows[] = {
      {"", false},        {"\n\n", false},           {"# n n\n", false},
      {" \t\r\n", false}, {"\xE2\x80\x83\n", false}, {"#!next\n", false},
      {"n\n", true},      {"\n  s\r\n", true},
  };
  for (const auto& [text, expected] : rows) {
    EXPECT_EQ(has_stage_rows(text), expected) << text;
  }
}

// Checks the document built into the program rather than a fixture, so its content is not
// compared; it has to parse and give at least one level.
TEST(LevelDocument, EmbeddedDocumentParses) {
  const std::string_view document = embedded_level_document();
  EXPECT_NE(document.find("\r\n"), std::string_view::npos);
  // The first line feed has to be the one right after the first carriage return. This covers just
  // the first line break, and the check above rules out the case where no such pair exists.
  EXPECT_EQ(document.find_first_of('\n'), document.find("\r\n") + 1);
  const std::vector<Level> levels = levels_of(document);
  ASSERT_FALSE(levels.empty());
  for (const Level& level : levels) {
    // A BLAKE2s digest has 32 bytes, which makes 64 hexadecimal characters.
    EXPECT_EQ(level.design_hash.view().size(), 64U);
  }
}

// Guards the fixture itself: it has to go on containing each listed word, so that parsing it
// exercises them. The leading blank in words such as " dark" keeps them from matching in the
// middle of another word.
TEST(LevelDocument, SampleDocumentUsesEveryDirective) {
  const std::string document = fixture("sample_levels.txt");
  const std::vector<Level> levels = levels_of(document);
  ASSERT_EQ(levels.size(), 3U);
  for (std::string_view word : {"#!next", "#!variant", "#!unlock", "#!company", " dark",
                                " optional", " pre-scan", " after-req", " requires{", " name{"}) {
    EXPECT_NE(document.find(word), std::string::npos) << word;
  }
  // A probe exists only in a level that has functions for it, so the third level of the sample
  // needs at least one.
  EXPECT_TRUE(levels[2].probe.has_value());
}

}  // namespace
}  // namespace tessarine::compute::world
