// The player's friends as the online client reports them: Steam id (decimal text) to persona
// name, built once when the compute thread starts and shared immutably with every state copy.
// Compute thread builds it; copies go anywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tessarine::compute::online {

// Friend id as unsigned decimal text -> persona name (valid UTF-8).
using FriendNames = std::map<std::string, std::string>;
using SharedFriendNames = std::shared_ptr<const FriendNames>;

// What the online client answers about the friends list.
struct FriendSource {
  std::function<std::int32_t()> count;                        // -1 when the list is unavailable
  std::function<std::uint64_t(std::int32_t index)> id_at;     // index 0 to count - 1
  std::function<std::string(std::uint64_t id)> persona_name;  // bytes as the client has them
};

// Reads every friend in index order: the ids first, then one entry per id, a repeated id
// replacing the earlier name. Names that are not valid UTF-8 have each bad sequence replaced
// by U+FFFD, so the drawing side can trust them. An unavailable list gives an empty map.
[[nodiscard]] FriendNames read_friend_names(const FriendSource& source);

// The ids of the map, for the score-summary requests; no order is promised.
[[nodiscard]] std::vector<std::string> friend_ids(const FriendNames& names);

}  // namespace tessarine::compute::online
