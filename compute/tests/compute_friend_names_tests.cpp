// The friend-name map: ids as decimal text, repeated ids, an unavailable list and names that
// are not valid UTF-8.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tessarine_compute/online/friend_names.hpp"

namespace tessarine::compute::online {
namespace {

// A friends list as the online client would report it.
FriendSource source_of(std::int32_t count,
                       std::vector<std::pair<std::uint64_t, std::string>> friends) {
  // Both callables below outlive this function, so they share ownership of one list. The count is
  // passed separately so that it can disagree with the list.
  auto shared =
      std::make_shared<std::vector<std::pair<std::uint64_t, std::string>>>(std::move(friends));
  return FriendSource{
      .count = [count] { return count; },
      .id_at =
          [shared](std::int32_t index) {
            // at() throws for an index outside the list, so reading too far fails the test instead
            // of returning stray data.
            return shared->at(static_cast<std::size_t>(index)).first;
          },
      .persona_name =
          [shared](std::uint64_t id) {
            std::string name;
            for (const auto& [friend_id, friend_name] : *shared) {
              // The loop does not stop at a match, so the last entry with the id wins. An unknown
              // id gives an empty name.
              if (friend_id == id) name = friend_name;
            }
            return name;
          },
  };
}

// The second id is the largest 64-bit value, 2^64 - 1, which a signed conversion would print as
// -1.
TEST(FriendNames, IdsAreUnsignedDecimalText) {
  const FriendNames names = read_friend_names(
      source_of(2, {{76561198000000001ULL, "Ada"}, {18446744073709551615ULL, "Max"}}));
  EXPECT_EQ(names, (FriendNames{{"76561198000000001", "Ada"}, {"18446744073709551615", "Max"}}));
  EXPECT_EQ(friend_ids(names).size(), 2U);
}

TEST(FriendNames, UnavailableListIsEmpty) {
  // The list does hold a friend, but a count of -1 means it is unavailable, so nothing may be read
  // from it.
  EXPECT_TRUE(read_friend_names(source_of(-1, {{1, "Ada"}})).empty());
  EXPECT_TRUE(read_friend_names(source_of(0, {})).empty());
  EXPECT_TRUE(friend_ids({}).empty());
}

TEST(FriendNames, InvalidUtf8IsReplaced) {
  // The literal in the second entry is split because a hex escape takes every hex digit after it
  // and would swallow the "e" of "end".
  const FriendNames names = read_friend_names(source_of(3, {{1, "Zo\xC3\xAB"},
                                                            {2,
                                                             "bad\xFF"
                                                             "end"},
                                                            {3, "cut\xE2\x82"}}));
  EXPECT_EQ(names.at("1"), "Zo\xC3\xAB");
  EXPECT_EQ(names.at("2"),
            "bad\xEF\xBF\xBD"
            "end");
  EXPECT_EQ(names.at("3"), "cut\xEF\xBF\xBD");  // a cut-off sequence is one replacement
}

TEST(FriendNames, ARepeatedIdKeepsOneEntry) {
  std::int32_t asked = 0;
  FriendSource source = source_of(2, {{7, "First"}, {7, "First"}});
  // Answers by call, not by id: "Old" first, "New" afterwards. The single entry "New" shows that
  // the later lookup replaces the earlier name.
  source.persona_name = [&asked](std::uint64_t) { return ++asked == 1 ? "Old" : "New"; };
  const FriendNames names = read_friend_names(source);
  EXPECT_EQ(names, (FriendNames{{"7", "New"}}));
}

}  // namespace
}  // namespace tessarine::compute::online
