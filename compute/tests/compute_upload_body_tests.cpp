// Upload bodies: Base64, the packed code and its JSON escaping, the time score's text and the
// exact JSON of both upload records.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "online/upload_body.hpp"
#include "upload_test_support.hpp"

namespace tessarine::compute::online {
namespace {

using robo_api::CodeableKind;

TEST(Base64, StandardAlphabetWithPadding) {
  // The last row reaches the two symbols outside letters and digits: FB FF BF splits into the
  // six-bit values 62, 63, 62, 63, giving "+/+/", and the lone zero byte becomes "AA==". Its
  // explicit length of 4 keeps that zero byte in the string.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xFB\xFF\xBF\x00", 4), "+/+/AA=="},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64_encode(bytes), text);
    // Decoding the expected text checks the helper too, which the packing tests below rely on.
    EXPECT_EQ(test_support::base64_decode(text), bytes);
  }
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
struct PackCase {
  std::string name;
  std::map<CodeableKind, std::vector<std::string>> code;
  std::string json;
};

class PackCode : public testing::TestWithParam<PackCase> {};

TEST_P(PackCode, UnpacksToTheCompactJson) {
  const std::string packed = pack_code(*world::make_code_map(GetParam().code));
  // The text must stay on one line; an encoder that wraps its output would fail here.
  EXPECT_EQ(packed.find_first_of("\r\n"), std::string::npos);
  const std::string gzipped = test_support::base64_decode(packed);
  // One gzip member with a plain header: no name, no comment, modification time 0.
  ASSERT_GE(gzipped.size(), 10u);
  // The bytes are the gzip magic 1F 8B, method 8 for deflate, no flags, and four zero bytes of
  // time. With no clock in the header, equal code can pack to equal text, which the exact-body
  // upload test needs. The header's last two bytes are left unchecked.
  EXPECT_EQ(gzipped.substr(0, 8), std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8));
  EXPECT_EQ(test_support::unpack_code(packed), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackCode,
    testing::Values(
        PackCase{"Empty", {}, "{}"},
        PackCase{"RobotOnly",
                 {{CodeableKind::Robot, {"robo_forward()"}}},
                 R"x({"Robot":["robo_forward()"]})x"},
        PackCase{"RobotBeforeProbe",
                 {{CodeableKind::Probe, {"probo_use()"}}, {CodeableKind::Robot, {"a", "b"}}},
                 R"x({"Robot":["a","b"],"Probe":["probo_use()"]})x"},
        PackCase{"EmptyProgram", {{CodeableKind::Robot, {}}}, R"({"Robot":[]})"},
        PackCase{"EmptyLine", {{CodeableKind::Robot, {""}}}, R"({"Robot":[""]})"},
        PackCase{"TabAndQuote",
                 {{CodeableKind::Robot, {"\tx = \"a\\b\""}}},
                 R"({"Robot":["\tx = \"a\\b\""]})"},
        PackCase{"ControlCharacters",
                 {{CodeableKind::Robot, {std::string("\x0B\x08\x1F\x7F", 4)}}},
                 "{\"Robot\":[\"\\u000b\\b\\u001f\x7F\"]}"},
        PackCase{"Cyrillic", {{CodeableKind::Robot, {"# привет"}}}, R"({"Robot":["# привет"]})"}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(FormatTuScore, ShortestDecimalWithoutExponent) {
  // Input is in thousandths, so 12345 reads 12.345. The largest 64-bit value gives
  // 18446744073709551.615, written as the nearest double, 18446744073709552.
  const std::pair<std::uint64_t, std::string> cases[] = {
      {450, "0.45"},
      {12000, "12"},
      {12345, "12.345"},
      {1, "0.001"},
      {0, "0"},
      {100, "0.1"},
      {1'000'000'000'000'000, "1000000000000"},
      {18'446'744'073'709'551'615u, "18446744073709552"},
  };
  for (const auto& [thousandths, text] : cases) {
    EXPECT_EQ(format_tu_score(thousandths), text) << thousandths;
  }
}

TEST(UploadJson, LevelStatsUploadInMemberOrder) {
  // The id is parsed from mixed case without hyphens and written in lower case with them.
  LevelStatsUpload upload{
      .profile = progress::Uuid::parse("0123456789ABCDEF0123456789abcdef").value(),
      .level = "8017",
      .best_types = {"tu", "run"},
      .code = "H4sI",
      .tu_score = "0.45",
      .unit_time_score = "450",
      .solution_score = "7",
      .run_score = "31",
      .design_hash = "ab\"cd",
      .steam_id = std::nullopt,
  };
  EXPECT_EQ(level_stats_upload_json(upload),
            R"({"profile":"01234567-89ab-cdef-0123-456789abcdef","level":"8017",)"
            R"("best_types":["tu","run"],"code":"H4sI","tu_score":"0.45","unit_time_score":"450",)"
            R"("solution_score":"7","run_score":"31","design_hash":"ab\"cd","steam_id":null})");
  // This id lies above 2^53, where a number read as a double can lose digits; it is sent as quoted
  // text.
  upload.steam_id = 76561197960287930u;
  upload.best_types.clear();
  const std::string text = level_stats_upload_json(upload);
  EXPECT_NE(text.find(R"("best_types":[],)"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with(R"("steam_id":"76561197960287930"})")) << text;
}

TEST(UploadJson, LevelSolveUploadSendsWholeSeconds) {
  // The solve time is 95 seconds and 700,000,000 nanoseconds; the fraction is cut, not rounded up
  // to 96.
  const SolveUpload upload{
      .level_id = "24ee",
      .design_hash = "d1",
      .solve = {95, 700'000'000},
      .profile_id = progress::Uuid::parse("00000000-0000-4000-8000-000000000001").value(),
      .satisfied_requirements = false,
  };
  EXPECT_EQ(level_solve_upload_json(upload),
            R"({"profile":"00000000-0000-4000-8000-000000000001","level_id":"24ee",)"
            R"("design_hash":"d1","solve":95,"satisfied_requirements":false})");
}

}  // namespace
}  // namespace tessarine::compute::online
