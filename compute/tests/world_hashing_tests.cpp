// BLAKE2s and XxHash64 digests, and the code-map byte stream behind best-score upload keys.
#include <gtest/gtest.h>
#include <xxhash.h>

#include <string>

#include "platform/fatal.hpp"
#include "tessarine_compute/world/code_map.hpp"
#include "world/hashing.hpp"

namespace tessarine::compute::world {
namespace {

using robo_api::CodeableKind;

TEST(Hashing, Blake2sKnownDigests) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "69217a3079908094e11121d042354a7c1f55b6482ca1a51e1b250dfd1ed0eef9"},
      {"abc", "508c5e8c327c14e2e1a72ba34eeb452f37458b209ed63a294d999b4c86675982"},
      {"n", "d92bcf23f99dac3ea927cd39019f6dd4f3f84c925f6bd4af1f35fa96d38046c5"},
  };
  for (const auto& [input, hex] : cases) {
    EXPECT_EQ(blake2s_hex(input), hex) << input;
  }
}

TEST(Hashing, Blake2sPiecesAndShortDigests) {
  Blake2s pieces;
  pieces.update("a");
  const Blake2s after_a = pieces;
  pieces.update(std::string_view("bc"));
  EXPECT_EQ(to_hex(pieces.digest()), blake2s_hex("abc"));
  EXPECT_EQ(to_hex(pieces.digest()), blake2s_hex("abc"));  // reading the digest keeps the state
  EXPECT_EQ(to_hex(after_a.digest()), blake2s_hex("a"));

  Blake2s four(4);
  four.update("abc");
  const auto short_digest = four.digest();
  ASSERT_EQ(short_digest.size(), 4U);
  // The digest length is part of BLAKE2's parameters: a short digest is not a cut long one.
  EXPECT_NE(to_hex(short_digest), blake2s_hex("abc").substr(0, 8));
  EXPECT_THROW(Blake2s(0), platform::FatalError);
  EXPECT_THROW(Blake2s(33), platform::FatalError);
}

TEST(Hashing, XxHash64MatchesOneShot) {
  for (std::uint64_t seed : {0ULL, 7ULL}) {
    XxHash64 hasher(seed);
    hasher.update("hello ");
    hasher.update("world");
    EXPECT_EQ(hasher.digest(), XXH64("hello world", 11, seed));
  }
  EXPECT_EQ(XxHash64(0).digest(), 0xEF46DB3751D8E999ULL);
}

TEST(CodeMap, ByteStreamLayout) {
  const SharedCodeMap code =
      make_code_map({{CodeableKind::Probe, {"b"}}, {CodeableKind::Robot, {"a", ""}}});
  std::string bytes;
  append_code_map_bytes(bytes, *code);
  std::string expected;
  expected.append("\0\0\0\0\0\0\0\0", 8).append("\x02\0\0\0\0\0\0\0", 8).append("a\xFF\xFF");
  expected.append("\x01\0\0\0\0\0\0\0", 8).append("\x01\0\0\0\0\0\0\0", 8).append("b\xFF");
  EXPECT_EQ(bytes, expected);
}

// Two code maps (by their lines) and whether they are the same solution.
struct FingerprintCase {
  std::map<CodeableKind, std::vector<std::string>> a;
  std::string level_a;
  std::map<CodeableKind, std::vector<std::string>> b;
  std::string level_b;
  bool same;       // same fingerprint
  bool same_code;  // same solution, whatever the level
};

TEST(CodeMap, SolutionFingerprints) {
  const FingerprintCase cases[] = {
      {{{CodeableKind::Robot, {"robo_left()"}}},
       "24ee",
       {{CodeableKind::Robot, {"robo_left()"}}},
       "24ee",
       true,
       true},
      {{{CodeableKind::Robot, {"robo_left()"}}},
       "24ee",
       {{CodeableKind::Robot, {"robo_left()"}}},
       "8017",
       false,
       true},
      {{{CodeableKind::Robot, {"ab"}}},
       "24ee",
       {{CodeableKind::Robot, {"a", "b"}}},
       "24ee",
       false,
       false},
      {{{CodeableKind::Robot, {"a"}}},
       "24ee",
       {{CodeableKind::Probe, {"a"}}},
       "24ee",
       false,
       false},
      {{{CodeableKind::Robot, {"a"}}}, "bc", {{CodeableKind::Robot, {"ab"}}}, "c", false, false},
      {{}, "24ee", {}, "24ee", true, true},
  };
  for (const FingerprintCase& c : cases) {
    const SharedCodeMap a = make_code_map(c.a);
    const SharedCodeMap b = make_code_map(c.b);
    EXPECT_EQ(solution_fingerprint(*a, c.level_a) == solution_fingerprint(*b, c.level_b), c.same)
        << c.level_a;
    EXPECT_EQ(code_maps_equal(*a, *b), c.same_code);
  }
  // The fingerprint covers the code bytes, the level id and a closing 0xFF, hashed with seed 0.
  const SharedCodeMap code = make_code_map({{CodeableKind::Robot, {"loop"}}});
  std::string bytes;
  append_code_map_bytes(bytes, *code);
  bytes += "24ee\xFF";
  EXPECT_EQ(solution_fingerprint(*code, "24ee"), XXH64(bytes.data(), bytes.size(), 0));
}

}  // namespace
}  // namespace tessarine::compute::world
