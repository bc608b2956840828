// The JSON value tree that migrations edit, and each of the ten migration steps on the shapes
// old documents come in; with the identifiers of the steps pinned, since saves carry a hash of
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "progress/json_value.hpp"
#include "progress/migrate/migrate.hpp"
#include "tessarine_compute/progress/uuid.hpp"

namespace tessarine::compute::progress {
namespace {

// A text that doesn't parse marks the test as failed, and a default value is returned so that the
// caller can go on.
JsonValue parsed(std::string_view text) {
  auto value = JsonValue::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? std::move(*value) : JsonValue();
}

// ---- The value tree ----

TEST(JsonValueTest, ReadsChainAndGiveNullForAnythingMissing) {
  const JsonValue document = parsed(R"({"a":{"b":[1]},"s":"x"})");
  EXPECT_EQ(document.get("a").get("b").compact(), "[1]");
  // A missing key gives null, and asking null or a string for a key gives null again. Steps can
  // therefore look deep into a document without checking each level first.
  EXPECT_TRUE(document.get("a").get("missing").get("deeper").is_null());
  EXPECT_TRUE(document.get("s").get("b").is_null());
}

TEST(JsonValueTest, KeySlotsCreateObjectsAndAppendKeysInOrder) {
  JsonValue document = parsed(R"({"z":1,"a":5})");
  // The value 5 isn't an object, so asking it for a key slot replaces it with one. The key keeps
  // its place before the new ones, which go to the end.
  document.slot("a").slot("inner") = JsonValue(true);
  document.slot("new").slot("deep") = JsonValue("v");
  (void)document.slot("absent");
  // Asking for a slot is already an edit: "absent" now exists with null although nothing was
  // assigned. Code that only wants to look has to use get.
  EXPECT_EQ(document.compact(), R"({"z":1,"a":{"inner":true},"new":{"deep":"v"},"absent":null})");
}

// take moves the value out and leaves null under the key, while remove deletes the key as well.
// Both hand the old value back.
TEST(JsonValueTest, TakeRemoveAndElementEdits) {
  JsonValue document = parsed(R"({"a":[1,2,3],"b":2,"c":3})");
  EXPECT_EQ(document.slot("b").take().compact(), "2");
  EXPECT_EQ(document.remove("c").compact(), "3");
  EXPECT_TRUE(document.remove("gone").is_null());
  document.slot("a").erase_at(1);
  // The array has two elements left at this point; an index past the end changes nothing.
  document.slot("a").erase_at(7);
  document.slot("a").push_back(JsonValue("x"));
  EXPECT_EQ(document.compact(), R"({"a":[1,3,"x"],"b":null})");
  JsonValue number = parsed("5");
  // On a value that isn't an object or array, remove and elements find nothing and leave it as it
  // is, unlike slot.
  EXPECT_TRUE(number.remove("a").is_null());
  EXPECT_TRUE(number.elements().empty());
  EXPECT_EQ(number.compact(), "5");
}

// The raw copy of the reader keeps both members; building a tree merges them.
TEST(JsonValueTest, DuplicateKeysKeepTheFirstPlaceAndTheLastValue) {
  EXPECT_EQ(parsed(R"({"a":1,"b":2,"a":3})").compact(), R"({"a":3,"b":2})");
}

// Numbers keep their spelling: `1.50e3` isn't turned into 1500, so a migration doesn't alter
// values that it has no business with.
TEST(JsonValueTest, CompactTextEscapesStrings) {
  EXPECT_EQ(parsed("{ \"k\\n\" : [ \"a\\\"b\\u0001\", 1.50e3 , null ] }").compact(),
            R"({"k\n":["a\"b\u0001",1.50e3,null]})");
}

// count goes by the spelling and needs a non-negative integer that fits 64 bits;
// 18446744073709551616 is one too large. equals_number goes by the value, so `10.0` and `1e1`
// equal ten although they have no count.
TEST(JsonValueTest, CountsAndNumericEquality) {
  struct Case {
    std::string_view text;
    std::optional<std::uint64_t> count;
    bool equals_ten;
  };
  const std::vector<Case> cases = {
      {"10", 10, true},
      {"10.0", std::nullopt, true},
      {"1e1", std::nullopt, true},
      {"2.0", std::nullopt, false},
      {"-1", std::nullopt, false},
      {"\"3\"", std::nullopt, false},
      {"null", std::nullopt, false},
      {"true", std::nullopt, false},
      {"18446744073709551616", std::nullopt, false},
      {"0", 0, false},
  };
  for (const auto& item : cases) {
    const JsonValue value = parsed(item.text);
    EXPECT_EQ(value.count(), item.count) << item.text;
    EXPECT_EQ(value.equals_number(10), item.equals_ten) << item.text;
  }
}

// Only the value itself is looked at, not what it holds: `[null]` isn't empty, nor is a string
// with a single space. Zero is empty in each spelling tried here.
TEST(JsonValueTest, Emptiness) {
  for (const std::string_view text : {"null", "\"\"", "0", "0.0", "-0", "false", "[]", "{}"}) {
    EXPECT_TRUE(parsed(text).is_empty()) << text;
  }
  for (const std::string_view text : {"\" \"", "1", "0.5", "true", "[null]", "{\"a\":null}"}) {
    EXPECT_FALSE(parsed(text).is_empty()) << text;
  }
}

TEST(JsonValueTest, ARepeatedKeyKeepsItsFirstPlaceAndLastValue) {
  // Short objects and long ones (found through an index) alike.
  for (const std::size_t keys : {3u, 40u}) {
    std::string text = "{";
    for (std::size_t key = 0; key < keys; ++key) text += "\"k" + std::to_string(key) + "\":0,";
    // The first and the last of the short or long run are covered by repeating "k1" and the
    // highest key. "new" follows them to show that adding still works after a replacement.
    text += "\"k1\":7,\"k" + std::to_string(keys - 1) + "\":8,\"new\":9}";
    const JsonValue value = parsed(text);
    // The two repeated keys add no members, so only "new" makes the object longer.
    ASSERT_EQ(value.members().size(), keys + 1) << text;
    EXPECT_EQ(value.members()[1].first, "k1");
    EXPECT_TRUE(value.get("k1").equals_number(7));
    EXPECT_TRUE(value.members()[keys - 1].second.equals_number(8));
    EXPECT_EQ(value.members().back().first, "new");
  }
}

TEST(JsonValueTest, RefusesTextThatIsNotJson) {
  for (const std::string_view text : {"", "{", "[1,]", "{\"a\" 1}", "nul", "1 2"}) {
    EXPECT_FALSE(JsonValue::parse(text).has_value()) << text;
  }
  EXPECT_EQ(JsonValue::parse("[1,]").error().message, "trailing comma at line 1 column 4");
}

// ---- The steps ----

struct StepCase {
  std::string name;
  // An index into migrations(), counted from zero: step 0 brings a document from version 0 to
  // version 1, and step 9 is the last one.
  std::size_t step;
  // Many inputs lack keys or have the wrong types, because a step must cope with them: the 4 among
  // the levels of AddSatisfiedRequirements becomes an object with just the new member.
  std::string input;
  // This is compared as text, so the order of the keys counts as well: a key that existed keeps
  // its place and a new one goes to the end.
  std::string output;
};

class MigrationStepTest : public testing::TestWithParam<StepCase> {};

// The step is called directly on the tree, without the hash check, the copy of the old document or
// the new version number that a full migration adds. The outputs therefore show the edit of that
// step alone.
TEST_P(MigrationStepTest, EditsTheTree) {
  const StepCase& item = GetParam();
  JsonValue document = parsed(item.input);
  ASSERT_TRUE(migrate::migrations()[item.step].step->migrate(document).has_value());
  EXPECT_EQ(document.compact(), item.output);
}

// The first step drops element 0 of the levels and anything after position 5, and gives ids by
// position; the current position 3 becomes "6292", while 0 and 7 give null. RemoveApiComments
// removes leading empty values and the `#! ` lines after them, but only if there is such a line:
// `["","code"]` stays, and `#!x` without the space doesn't count. AddEnvironmentDelayInfo sets an
// info object to null when `completed` is missing or isn't a string, yet leaves a plain 5 alone.
// MultipleSources moves the solution under "Robot" and drops the scores and statistics.
const std::vector<StepCase> k_step_cases = {
    {"UniqueLevelIdKeepsPositionsOneToFive", 0,
     R"({"levels":[0,{"a":1},{"b":2},3,{"d":4},{"e":5},6]})",
     R"({"levels":[{"a":1,"id":"8017","design_hash":"none"},{"b":2,"id":"4c71","design_hash":"none"},)"
     R"({"id":"6292","design_hash":"none"},{"d":4,"id":"4be7","design_hash":"none"},)"
     R"({"e":5,"id":"1a47","design_hash":"none"}],"current_level_set_index":null})"},
    {"UniqueLevelIdMapsTheCurrentPosition", 0, R"({"current_level_set_index":3})",
     R"({"current_level_set_index":null,"current_level_id":"6292","levels":[]})"},
    {"UniqueLevelIdPositionZeroHasNoId", 0,
     R"({"current_level_set_index":0,"current_level_id":"x"})",
     R"({"current_level_set_index":null,"current_level_id":null,"levels":[]})"},
    {"UniqueLevelIdPositionSevenHasNoId", 0, R"({"current_level_set_index":7})",
     R"({"current_level_set_index":null,"current_level_id":null,"levels":[]})"},
    {"UniqueLevelIdLeavesTheIdWithoutACount", 0,
     R"({"current_level_set_index":"3","current_level_id":"keep"})",
     R"({"current_level_set_index":null,"current_level_id":"keep","levels":[]})"},
    {"UniqueLevelIdWithoutKeys", 0, R"({})", R"({"current_level_set_index":null,"levels":[]})"},
    {"AddSatisfiedRequirements", 1, R"({"levels":[{},{"satisfied_requirements":true},4]})",
     R"({"levels":[{"satisfied_requirements":false},{"satisfied_requirements":false},)"
     R"({"satisfied_requirements":false}]})"},
    {"AddSatisfiedRequirementsWithoutLevels", 1, R"({})", R"({"levels":null})"},
    {"RemoveApiCommentsRemovesTheLeadingBlock", 2,
     R"({"levels":[{"solution":["","#! a","#! b","code","#! c"]}]})",
     R"({"levels":[{"solution":["code","#! c"]}],"show_api_summary":true})"},
    {"RemoveApiCommentsCountsEveryEmptyValue", 2,
     R"({"levels":[{"solution":[null,0,false,[],{},"#! x","y",""]}]})",
     R"({"levels":[{"solution":["y",""]}],"show_api_summary":true})"},
    {"RemoveApiCommentsKeepsEmptyLinesWithoutAComment", 2,
     R"({"levels":[{"solution":["","code"]},{"solution":["x"]},{"solution":["#!x"]}]})",
     R"({"levels":[{"solution":["","code"]},{"solution":["x"]},{"solution":["#!x"]}],)"
     R"("show_api_summary":true})"},
    {"RemoveApiCommentsGivesALevelANullSolution", 2, R"({"levels":[{}]})",
     R"({"levels":[{"solution":null}],"show_api_summary":true})"},
    {"AddFullscreen", 3, R"({"fullscreen":true})", R"({"fullscreen":false})"},
    {"AddSolutionNodeCounts", 4,
     R"({"levels":[{"completed_info":null},{},{"completed_info":{"completed":"t","x":1}}]})",
     R"({"levels":[{"completed_info":{"distinct_node_count":0,"total_node_count":0}},)"
     R"({"completed_info":{"distinct_node_count":0,"total_node_count":0}},)"
     R"({"completed_info":{"completed":"t","x":1,"distinct_node_count":0,"total_node_count":0}}]})"},
    {"AddEnvironmentDelayInfo", 5,
     R"({"levels":[{"completed_info":{"total_node_count":0}},{},{"completed_info":5},)"
     R"({"completed_info":{"completed":"t"}},{"completed_info":{"completed":1}}]})",
     R"({"levels":[{"completed_info":null},{"completed_info":null},{"completed_info":5},)"
     R"({"completed_info":{"completed":"t","environmental_delays":[]}},{"completed_info":null}]})"},
    {"AddMoreAccurateFirstStep", 7,
     R"({"levels":[{"stat_summary":{"tu":{"more_accurate_first_step":false},"solution":{"x":1}}},)"
     R"({"stat_summary":null},{},{"stat_summary":{"tu":5,"run":{"more_accurate_first_step":1}}}]})",
     R"({"levels":[{"stat_summary":{"tu":{"more_accurate_first_step":false},)"
     R"("solution":{"x":1,"more_accurate_first_step":true},"run":{"more_accurate_first_step":true}}},)"
     R"({"stat_summary":null},{"stat_summary":null},{"stat_summary":{"tu":{"more_accurate_first_step":true},)"
     R"("run":{"more_accurate_first_step":true},"solution":{"more_accurate_first_step":true}}}]})"},
    {"MultipleSources", 8,
     R"({"levels":[{"solution":["a"],"completed_info":{},"best_scores":null,"stat_summary":1,"x":2},{},7]})",
     R"({"levels":[{"x":2,"solutions":{"Robot":["a"]}},{"solutions":{"Robot":null}},)"
     R"({"solutions":{"Robot":null}}]})"},
    {"FacilityViewing", 9, R"({"viewing_facility":false})", R"({"viewing_facility":true})"},
};

INSTANTIATE_TEST_SUITE_P(Steps, MigrationStepTest, testing::ValuesIn(k_step_cases),
                         [](const auto& param_info) { return param_info.param.name; });

// This step has no row in the table because its result is random. Only the form of the id can be
// checked, and that an id already in the document is replaced.
TEST(MigrationStepTest, AddProfileIdSetsAFreshVersionFourId) {
  JsonValue document = parsed(R"({"profile_id":"3f2504e0-4f89-41d3-9a0c-0305e82c3301"})");
  ASSERT_TRUE(migrate::migrations()[6].step->migrate(document).has_value());
  const auto text = document.get("profile_id").string();
  ASSERT_TRUE(text.has_value());
  const auto uuid = Uuid::parse(*text);
  ASSERT_TRUE(uuid.has_value());
  // Reading and writing the id gives the same text, so the step stores it in the lower-case
  // hyphenated form.
  EXPECT_EQ(uuid->text(), *text);
  EXPECT_NE(*text, "3f2504e0-4f89-41d3-9a0c-0305e82c3301");
  // The upper half of byte 6 holds the version, 4 for a random id.
  EXPECT_EQ(uuid->bytes[6] >> 4, 4);
  // The top two bits of byte 8 must be binary 10, the variant of the UUID standard.
  EXPECT_EQ(uuid->bytes[8] >> 6, 2);
}

// ---- The list and its identifiers ----

TEST(MigrationListTest, NamesAndFrozenIdentifiers) {
  struct Entry {
    std::string_view name;
    std::string_view identifier;
  };
  // A changed identifier makes every save at the last-but-one version unreadable.
  const std::vector<Entry> expected = {
      {"UniqueLevelId", "4c19544dc56e9657474a72f420116093aa631ae5c1021c43300d347ebe234a08"},
      {"AddSatisfiedRequirements",
       "e53437cf25684b563e1c5e0acfdb8ad4b04add23102fd0c5875f73729739090e"},
      {"RemoveCodeApiSummaryComments",
       "ac4b732ef7620f21428a2e3897274fe1a5ed072b2e5f60beeff94ba3768bfeb6"},
      {"AddFullscreen", "0b97e43e86355352fa21b69b15e1ff56e0d33ca8d2fcdf2cfb2805d17e5326bf"},
      {"AddSolutionNodeCounts", "17f2cf732eb732e84a0671f1f00158d722deeb35444b6874de9443289237c52a"},
      {"AddEnvironmentDelayInfo",
       "f004e19b575ee5bbad6a206a7c16bfeaac3f1cb3bda13d128d828d99f411d23b"},
      {"AddProfileId", "76b28ff6252b01250f5c5fb170dbb76fedc1dc6ecedd407f10c13c36e9218db6"},
      {"AddMoreAccurateFirstStep",
       "e9adb5f90605de78030a2e580be1be3b08ac1c255622ef51fa06ad11f1fe740b"},
      {"MultipleSources", "5148c4f7bcacc3ee98c3f100e745eecda4ec468749e2f9ca29d342a0e15f3745"},
      {"FacilityViewing", "be34f6449c0730c07fb416d5b485ba9a6282e1074650abf6cf9b5d30d010fa4a"},
  };
  const auto list = migrate::migrations();
  // The loop below indexes both lists, so a difference in length has to end the test here.
  ASSERT_EQ(list.size(), expected.size());
  // The current version is the number of steps. Adding a step without raising the constant, or the
  // reverse, fails here.
  ASSERT_EQ(list.size(), migrate::k_current_version);
  for (std::size_t index = 0; index < list.size(); ++index) {
    // The order is part of what is pinned: the position of a step decides from which version it
    // runs.
    EXPECT_EQ(list[index].step->name(), expected[index].name);
    EXPECT_EQ(list[index].identifier, expected[index].identifier) << expected[index].name;
  }
}

TEST(MigrationListTest, HashesOfThePrefixes) {
  // BLAKE2s-256 of the empty text.
  EXPECT_EQ(migrate::migration_hash_for(0).value(),
            "69217a3079908094e11121d042354a7c1f55b6482ca1a51e1b250dfd1ed0eef9");
  EXPECT_EQ(migrate::migration_hash_for(10).value(), migrate::current_migration_hash());
  // There are ten steps, so no prefix of length 11 exists and an error comes back in place of a
  // hash.
  EXPECT_EQ(migrate::migration_hash_for(11).error(), "Unknown version 11");
  std::vector<std::string> hashes;
  // Both ends are included, from no steps to all ten, which gives eleven hashes.
  for (std::uint64_t version = 0; version <= 10; ++version) {
    hashes.push_back(migrate::migration_hash_for(version).value());
  }
  std::sort(hashes.begin(), hashes.end());
  // Sorting puts equal hashes next to each other, and std::unique returns the end only if it found
  // no such pair. Two equal hashes would let a save pass the check for a version it doesn't have.
  EXPECT_EQ(std::unique(hashes.begin(), hashes.end()), hashes.end());
}

}  // namespace
}  // namespace tessarine::compute::progress
