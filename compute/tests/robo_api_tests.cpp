// The game-function table: look-ups, prices, call pricing and the available-functions line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/fatal.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/level.hpp"
#include "tessarine_translation/language.hpp"

namespace tessarine::compute::robo_api {
namespace {

Api api(std::string_view signature) {
  return api_by_signature_text(signature).value();
}

TEST(RoboApi, DistinctFunctionsFoundByNameAndSignature) {
  ASSERT_FALSE(all_apis().empty());
  std::unordered_set<Api> seen;
  for (const Api& entry : all_apis()) {
    EXPECT_TRUE(seen.insert(entry).second) << entry.signature;
    const std::string_view name = entry.signature.substr(0, entry.signature.find('('));
    EXPECT_EQ(api_by_name(name), entry);
    EXPECT_EQ(api_by_signature_text(entry.signature), entry);
  }
}

// A function's summary opens with the signature the markup shows, as a code span with a space
// before its closing backtick: "`robo_left() ` ...". The other languages open theirs as English
// does (text_content_tests), so a new function's summary is held to its signature here.
TEST(RoboApi, EachSummaryOpensWithTheSignatureTheMarkupShows) {
  for (const Api& entry : all_apis()) {
    ASSERT_TRUE(entry.markup_name.ends_with('`')) << entry.signature;
    std::string opening(entry.markup_name.substr(0, entry.markup_name.size() - 1));
    opening += " ` ";
    const std::string_view summary = translation::function_doc("en", entry.short_doc_id);
    EXPECT_TRUE(summary.starts_with(opening))
        << entry.signature << ": " << translation::id_text(entry.short_doc_id) << " begins \""
        << summary.substr(0, opening.size()) << "\", not \"" << opening << "\"";
  }
}

// A look-up text with the function it finds, or the error it gives, for each look-up.
struct LookupCase {
  std::string text;
  std::string by_name;       // signature found, or the error text
  std::string by_signature;  // likewise
  std::string by_trimmed;    // likewise
};

std::string outcome(const std::expected<Api, std::string>& found) {
  return found ? std::string(found->signature) : found.error();
}

class Lookups : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookups, FindOrFailWithTheirTexts) {
  const LookupCase& c = GetParam();
  EXPECT_EQ(outcome(api_by_name(c.text)), c.by_name);
  EXPECT_EQ(outcome(api_by_signature_text(c.text)), c.by_signature);
  EXPECT_EQ(outcome(api_by_trimmed_signature_text(c.text)), c.by_trimmed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Lookups,
    ::testing::Values(LookupCase{"robo_left", "robo_left()", "Unknown Api signature `robo_left`",
                                 "Unknown Api signature `robo_left`"},
                      LookupCase{"robo_left()", "Unknown Api name `robo_left()`", "robo_left()",
                                 "robo_left()"},
                      LookupCase{" transmit(vv)\t", "Unknown Api name ` transmit(vv)\t`",
                                 "Unknown Api signature ` transmit(vv)\t`", "transmit(vv)"},
                      LookupCase{"receive", "receive(v)", "Unknown Api signature `receive`",
                                 "Unknown Api signature `receive`"},
                      LookupCase{"", "Unknown Api name ``", "Unknown Api signature ``",
                                 "Unknown Api signature ``"}));

TEST(RoboApi, SignatureOfAnExternalCall) {
  const kestrel::ExternalCall known{kestrel::Token::id("probo_scan()"), {}};
  EXPECT_EQ(api_by_signature(known), api("probo_scan()"));
  const kestrel::ExternalCall unknown{kestrel::Token::id("fly()"), {}};
  EXPECT_EQ(api_by_signature(unknown).error(), "Unknown Api signature `fly()`");
  const kestrel::ExternalCall not_an_id{kestrel::Token::num(3), {}};
  EXPECT_THROW((void)api_by_signature(not_an_id), platform::FatalError);
}

TEST(RoboApi, OnlyTheFourMovesMove) {
  const std::unordered_set<std::string_view> moves{"robo_left()", "robo_forward()", "probo_left()",
                                                   "probo_forward()"};
  for (const Api& entry : all_apis()) {
    EXPECT_EQ(entry.is_move(), moves.contains(entry.signature)) << entry.signature;
  }
}

// A level hands each kind the functions sort_apis_by_kind gives it, and pricing any of them must
// not fail: each kind's table prices exactly those functions.
TEST(RoboApi, EachKindPricesTheFunctionsItIsGiven) {
  const world::ApiMap by_kind = world::sort_apis_by_kind(all_apis());
  for (const CodeableKind kind : {CodeableKind::Robot, CodeableKind::Probe}) {
    std::vector<Api> priced;
    for (const auto& [entry, price] : price_table(kind)) {
      EXPECT_GT(price, 0U) << entry.signature;
      priced.push_back(entry);
    }
    std::vector<Api> given = by_kind.at(kind);
    std::ranges::sort(given);
    EXPECT_EQ(priced, given) << kind_text(kind);
  }
}

// ---- The places that name game functions by signature ----

// The signatures a source file names: its string literals of the form "name(v...)", found by
// walking back from each `)"`.
std::set<std::string> signatures_named_in(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto name_char = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  };
  std::set<std::string> named;
  for (std::size_t close = text.find(")\""); close != std::string::npos;
       close = text.find(")\"", close + 1)) {
    std::size_t open = close;
    while (open > 0 && text[open - 1] == 'v') --open;
    if (open == 0 || text[open - 1] != '(') continue;
    std::size_t start = open - 1;
    while (start > 0 && name_char(text[start - 1])) --start;
    if (start == 0 || start == open - 1 || text[start - 1] != '"') continue;
    named.insert(text.substr(start, close + 1 - start));
  }
  return named;
}

std::set<std::string> signatures_priced(CodeableKind kind) {
  std::set<std::string> priced;
  for (const auto& [entry, price] : price_table(kind)) priced.emplace(entry.signature);
  return priced;
}

const std::filesystem::path k_sources{TESSARINE_SOURCE_ROOT};

// Every signature written in the game's sources is a row of the function table (or the
// language's own "pause()"), so a place keyed by a signature the table lacks, misspelt or left
// behind, is named here rather than met at run time.
TEST(GameFunctionPlaces, EverySignatureTheSourcesNameIsARowOfTheTable) {
  std::set<std::string> known{"pause()"};
  for (const Api& entry : all_apis()) known.emplace(entry.signature);
  std::size_t files = 0;
  for (const char* folder : {"compute/src", "src/views/src"}) {
    for (const auto& file : std::filesystem::recursive_directory_iterator(k_sources / folder)) {
      const std::string extension = file.path().extension().string();
      if (extension != ".cpp" && extension != ".hpp") continue;
      ++files;
      for (const std::string& signature : signatures_named_in(file.path())) {
        EXPECT_TRUE(known.contains(signature))
            << file.path().lexically_relative(k_sources).string() << " names " << signature
            << ", which the function table (compute/src/robo_api.cpp) lacks";
      }
    }
  }
  EXPECT_GT(files, 100U);
}

// The robot's and the probe's dispatch rows serve exactly the functions their kind is priced for
// in the function table: a function either side lacks is named.
TEST(GameFunctionPlaces, EachUnitServesExactlyTheFunctionsItsKindIsPriced) {
  const struct {
    CodeableKind kind;
    const char* dispatch;
  } units[] = {
      {CodeableKind::Robot, "compute/src/world/codeable/robot_turn.cpp"},
      {CodeableKind::Probe, "compute/src/world/codeable/probe_turn.cpp"},
  };
  for (const auto& unit : units) {
    const std::set<std::string> served = signatures_named_in(k_sources / unit.dispatch);
    const std::set<std::string> priced = signatures_priced(unit.kind);
    for (const std::string& signature : priced) {
      EXPECT_TRUE(served.contains(signature)) << kind_text(unit.kind) << ": " << signature
                                              << " is priced but has no row in " << unit.dispatch;
    }
    for (const std::string& signature : served) {
      EXPECT_TRUE(priced.contains(signature))
          << kind_text(unit.kind) << ": " << unit.dispatch << " serves " << signature
          << ", which the function table does not price for it";
    }
  }
}

TEST(RoboApi, PriceCallsSkipsZeroCountsAndMultiplies) {
  const CallCounts counts{
      {api("robo_detect_3()"), 3}, {api("robo_left()"), 0}, {api("transmit(vv)"), 2}};
  const PricedCalls priced = price_calls(counts, CodeableKind::Robot);
  ASSERT_EQ(priced.size(), 2U);
  std::uint64_t detect = 0;
  std::uint64_t transmit = 0;
  for (const auto& [entry, price] : priced) {
    (entry == api("robo_detect_3()") ? detect : transmit) = price;
  }
  EXPECT_EQ(detect, 2250U);
  EXPECT_EQ(transmit, 50U);
  EXPECT_TRUE(price_calls({}, CodeableKind::Probe).empty());
}

TEST(RoboApi, PricingAFunctionTheKindCannotCallIsFatal) {
  try {
    (void)price_calls({{api("robo_left()"), 1}}, CodeableKind::Probe);
    FAIL() << "no failure";
  } catch (const platform::FatalError& error) {
    EXPECT_EQ(error.failure().message, "Probe: robo_left() not priced");
  }
  // A zero count is never priced, so it cannot fail.
  EXPECT_TRUE(price_calls({{api("robo_left()"), 0}}, CodeableKind::Probe).empty());
}

// Level ids in a document order that covers the levels the list rules name.
const LevelPositions& positions() {
  static const LevelPositions order = [] {
    LevelPositions out;
    const char* ids[] = {"9ea0", "24ee", "8017", "psw1", "4b98", "6292", "key1",
                         "9d26", "dir1", "dir2", "cab9", "def4", "4af3"};
    for (std::size_t index = 0; index < std::size(ids); ++index) {
      out.emplace(ids[index], index);
    }
    return out;
  }();
  return order;
}

// One function on one level and how the available list shows it.
struct ShortDocCase {
  std::string signature;
  std::string level;
  std::string text;
  bool is_doc;
};

class ShortDocs : public ::testing::TestWithParam<ShortDocCase> {};

// The id of the summary whose English text a documentation piece shows (the tests run with no
// language set, so in English); the text itself when it is no summary.
std::string doc_id_of(const std::string& text) {
  for (std::size_t value = 0; value < translation::k_function_doc_id_count; ++value) {
    const auto id = static_cast<translation::FunctionDocId>(value);
    if (translation::function_doc("en", id) == text) {
      return std::string(translation::id_text(id));
    }
  }
  return text;
}

TEST_P(ShortDocs, ShowNameOrDocumentation) {
  const ShortDocCase& c = GetParam();
  const MarkupPiece piece = api_short_doc(api(c.signature), LevelOrder{c.level, &positions()});
  EXPECT_EQ(piece.is_doc ? doc_id_of(piece.text) : piece.text, c.text);
  EXPECT_EQ(piece.is_doc, c.is_doc);
}

// A documentation piece is named by the id of its summary.
INSTANTIATE_TEST_SUITE_P(
    Levels, ShortDocs,
    ::testing::Values(
        ShortDocCase{"robo_left()", "24ee", "s-left", true},          // its own level
        ShortDocCase{"robo_left()", "9ea0", "s-left", true},          // before its level
        ShortDocCase{"robo_left()", "8017", "`robo_left()`", false},  // after its level
        ShortDocCase{"robo_left()", "zzzz", "`robo_left()`", false},  // unknown level
        ShortDocCase{"robo_scan()", "psw1", "s-scan-u1", true},
        ShortDocCase{"robo_scan()", "key1", "s-scan-u2", true},
        ShortDocCase{"robo_scan()", "dir1", "s-scan-u3", true},
        ShortDocCase{"robo_scan()", "cab9", "s-scan-u4", true},  // after "8017", still its update
        ShortDocCase{"robo_scan()", "9d26", "`robo_scan()`", false},
        ShortDocCase{"robo_use()", "key1", "s-use-u2", true},
        ShortDocCase{"robo_use()", "dir1", "s-use-u3", true},
        ShortDocCase{"robo_use()", "dir2", "s-use-u4", true},
        ShortDocCase{"robo_use()", "6292", "s-use", true},
        ShortDocCase{"robo_use()", "cab9", "`robo_use()`", false},
        ShortDocCase{"transmit(vv)", "def4", "s-transmit", true},
        ShortDocCase{"transmit(vv)", "4af3", "`transmit(subject,data)`", false},
        ShortDocCase{"probo_use()", "4af3", "s-probo-use", true}));

std::vector<std::string> texts(const std::vector<MarkupPiece>& pieces) {
  std::vector<std::string> out;
  for (const MarkupPiece& piece : pieces) {
    out.push_back(piece.is_doc ? "doc:" + doc_id_of(piece.text) : piece.text);
  }
  return out;
}

// A function list on a level and the pieces of its available line.
struct ListCase {
  std::vector<std::string> signatures;
  std::string level;
  std::vector<std::string> pieces;  // documentation pieces as "doc:" and their summary id
};

class ListMarkup : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListMarkup, NamesFirstThenDocumentation) {
  const ListCase& c = GetParam();
  std::vector<Api> apis;
  for (const std::string& signature : c.signatures) {
    apis.push_back(api(signature));
  }
  EXPECT_EQ(texts(api_list_markup(apis, LevelOrder{c.level, &positions()})), c.pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListMarkup,
    ::testing::Values(ListCase{{}, "24ee", {"Available:", " "}},
                      ListCase{{"robo_left()", "robo_scan()"},
                               "8017",
                               {"Available:", " ", "`robo_left()`", ", ", "doc:s-scan"}},
                      ListCase{{"robo_scan()", "robo_left()", "robo_forward()"},
                               "8017",
                               {"Available:", " ", "`robo_left()`", ", ", "`robo_forward()`", ", ",
                                "doc:s-scan"}},
                      ListCase{{"robo_left()", "robo_forward()"},
                               "8017",
                               {"Available:", " ", "`robo_left()`", ", ", "`robo_forward()`", " "}},
                      ListCase{{"robo_scan()", "robo_left()"},
                               "24ee",
                               {"Available:", " ", "doc:s-scan", "doc:s-left"}}));

// The answers a text lists: its code spans that hold a whole number.
std::set<std::string, std::less<>> listed_answers(std::string_view text) {
  std::set<std::string, std::less<>> answers;
  for (std::size_t open = text.find('`'); open != std::string_view::npos;) {
    const std::size_t close = text.find('`', open + 1);
    if (close == std::string_view::npos) break;
    const std::string_view span = text.substr(open + 1, close - open - 1);
    const std::string_view digits = span.starts_with('-') ? span.substr(1) : span;
    if (!digits.empty() &&
        std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
      answers.emplace(span);
    }
    open = text.find('`', close + 1);
  }
  return answers;
}

// A function's summary on a level and the page the player reads about it there.
struct SummaryCase {
  std::string signature;
  std::string level;
  translation::FunctionDocId page;
};

TEST(RoboApi, ASummaryListsEveryAnswerItsPageListsOneByOne) {
  using translation::FunctionDocId;
  const std::vector<SummaryCase> cases = {
      {"robo_scan()", "8017", FunctionDocId::Scan},
      {"robo_scan()", "psw1", FunctionDocId::ScanU1},
      {"robo_scan()", "key1", FunctionDocId::ScanU2},
      {"robo_scan()", "dir1", FunctionDocId::ScanU3},
      {"robo_scan()", "cab9", FunctionDocId::ScanU4},
      {"robo_use()", "psw1", FunctionDocId::UseU1},
      {"robo_use()", "key1", FunctionDocId::UseU2},
      {"robo_use()", "dir1", FunctionDocId::UseU3},
      {"robo_use()", "dir2", FunctionDocId::UseU4},
  };
  for (const std::string_view language : {"en", "de", "ru"}) {
    translation::set_language(language);
    for (const SummaryCase& c : cases) {
      const MarkupPiece summary =
          api_short_doc(api(c.signature), LevelOrder{c.level, &positions()});
      ASSERT_TRUE(summary.is_doc) << c.level;
      for (const std::string& answer :
           listed_answers(translation::function_doc(language, c.page))) {
        EXPECT_NE(summary.text.find("`" + answer + "`"), std::string::npos)
            << language << " " << c.level << " " << c.signature << " lacks " << answer;
      }
      // Answers side by side with nothing but a blank between read as one number.
      EXPECT_EQ(summary.text.find("` `"), std::string::npos) << language << " " << summary.text;
    }
  }
  translation::set_language("");
}

TEST(RoboApi, TextForms) {
  EXPECT_EQ(kind_text(CodeableKind::Robot), "Robot");
  EXPECT_EQ(kind_text(CodeableKind::Probe), "Probe");
  EXPECT_EQ(fmt::format("{}", api("receive(v)")),
            "Api { signature: \"receive(v)\", markup_name: \"`receive(subject)`\", short_doc_id: "
            "ShortReceive, "
            "shorthand: \"r\" }");
}

}  // namespace
}  // namespace tessarine::compute::robo_api
