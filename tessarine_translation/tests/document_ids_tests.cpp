// Id texts and parsers of the document ids, and each kind's count against its English documents.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "tessarine_translation/document_ids.hpp"

namespace tessarine::translation {
namespace {

// Every member of every enumeration reads back from its own text, and the texts are distinct.
template <class Id>
void expect_round_trips(std::size_t count) {
  // Holds views, not copies, which works because the id texts are literals in constant tables.
  std::set<std::string_view> seen;
  for (std::size_t value = 0; value < count; ++value) {
    const auto id = static_cast<Id>(value);
    const auto parsed = from_str<Id>(id_text(id));
    // An assertion that stops here, since the next line dereferences `parsed`. It leaves only this
    // helper, so the test still goes on to the other enumerations.
    ASSERT_TRUE(parsed.has_value()) << id_text(id);
    // Also catches shared texts: the parser returns the first match, so if values 3 and 7 had the
    // same text, 7 would read back as 3.
    EXPECT_EQ(*parsed, id);
    EXPECT_TRUE(seen.insert(id_text(id)).second) << id_text(id);
  }
}

TEST(DocumentIds, EveryIdTextRoundTrips) {
  expect_round_trips<ColonyId>(k_colony_id_count);
  expect_round_trips<PrimerId>(k_primer_id_count);
  expect_round_trips<CompanyId>(k_company_id_count);
  expect_round_trips<FunctionDocId>(k_function_doc_id_count);
}

// The English documents of a kind: the files of its folder under texts/en.
std::size_t english_documents(std::string_view kind) {
  // The build must define `TESSARINE_TEXTS_DIR`. A missing folder makes the iterator throw, which
  // fails the test.
  const std::filesystem::path folder = std::filesystem::path(TESSARINE_TEXTS_DIR) / "en" / kind;
  // Counts every direct entry of the folder, whatever its type, so a stray file or subfolder
  // changes the result.
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                std::filesystem::directory_iterator()));
}

// Each kind has one id per English document, and the ids that stand at known places stay there.
TEST(DocumentIds, CountsAndEnds) {
  // Adding or removing an English document without changing its id list fails here.
  EXPECT_EQ(k_colony_id_count, english_documents("colony"));
  EXPECT_EQ(k_primer_id_count, english_documents("primer"));
  EXPECT_EQ(k_company_id_count, english_documents("company"));
  EXPECT_EQ(k_function_doc_id_count, english_documents("function_docs"));
  // Values start at 0, so 18 is the nineteenth row. Inserting or removing a member ahead of one of
  // these shifts its value.
  EXPECT_EQ(static_cast<int>(ColonyId::Vault), 18);
  EXPECT_EQ(static_cast<int>(PrimerId::DotCall), 20);
  EXPECT_EQ(static_cast<int>(CompanyId::Promotion), 7);
  EXPECT_EQ(static_cast<int>(FunctionDocId::ShortLeft), 20);
  EXPECT_EQ(static_cast<int>(FunctionDocId::ShortReceive), 42);
}

TEST(DocumentIds, KnownTextsParseToTheirMembers) {
  EXPECT_EQ(from_str<ColonyId>("vault"), ColonyId::Vault);
  // "direction" is a prefix of "direction-2", so this pair shows that the whole text is compared.
  EXPECT_EQ(from_str<ColonyId>("direction-2"), ColonyId::Direction2);
  EXPECT_EQ(from_str<ColonyId>("direction"), ColonyId::Direction);
  EXPECT_EQ(from_str<PrimerId>("dot-call"), PrimerId::DotCall);
  // Member names cannot be derived from the texts by rule: "c-ack" is `Ack`, while "s-receive" is
  // `ShortReceive`.
  EXPECT_EQ(from_str<CompanyId>("c-ack"), CompanyId::Ack);
  EXPECT_EQ(from_str<FunctionDocId>("left-forward"), FunctionDocId::LeftForward);
  EXPECT_EQ(from_str<FunctionDocId>("s-receive"), FunctionDocId::ShortReceive);
  EXPECT_EQ(debug_name(ColonyId::PrimerIntro), "PrimerIntro");
  EXPECT_EQ(debug_name(FunctionDocId::LeftForward), "LeftForward");
  // Formatting an id gives its member name, not its id text.
  EXPECT_EQ(fmt::format("{}", PrimerId::ElseIf), "ElseIf");
}

// An unknown text and the error each parser gives for it.
struct UnknownCase {
  // Only the colony and function doc errors quote the text, so only they need an expected value
  // per case; the other two messages are fixed.
  std::string text;
  std::string colony_error;
  std::string function_doc_error;
};

class UnknownIds : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownIds, FailWithTheParsersTexts) {
  const UnknownCase& c = GetParam();
  // Calling `error()` requires a failed parse, so a case's text must be unknown to all four
  // parsers.
  EXPECT_EQ(from_str<ColonyId>(c.text).error(), c.colony_error);
  EXPECT_EQ(from_str<PrimerId>(c.text).error(), "Unknown primer id");
  EXPECT_EQ(from_str<CompanyId>(c.text).error(), "Unknown company id");
  EXPECT_EQ(from_str<FunctionDocId>(c.text).error(), c.function_doc_error);
}

// Near misses of real ids: wrong case, a leading space, a dangling hyphen, and "ack" without its
// "c-" prefix. They pin down that parsers neither trim nor fold case. The double space in the
// expected colony errors is the message's own space followed by the one in the input.
INSTANTIATE_TEST_SUITE_P(
    Texts, UnknownIds,
    ::testing::Values(
        UnknownCase{"Vault", "Unknown colony id: Vault", "Unknown function doc id: `Vault`"},
        UnknownCase{" vault", "Unknown colony id:  vault", "Unknown function doc id: ` vault`"},
        UnknownCase{"", "Unknown colony id: ", "Unknown function doc id: ``"},
        UnknownCase{"direction-", "Unknown colony id: direction-",
                    "Unknown function doc id: `direction-`"},
        UnknownCase{"ack", "Unknown colony id: ack", "Unknown function doc id: `ack`"},
        UnknownCase{"LEFT-FORWARD", "Unknown colony id: LEFT-FORWARD",
                    "Unknown function doc id: `LEFT-FORWARD`"},
        UnknownCase{" s-left", "Unknown colony id:  s-left",
                    "Unknown function doc id: ` s-left`"}));

}  // namespace
}  // namespace tessarine::translation
