// The player's friends as the online client reports them: Steam id (decimal text) to persona
// name, read once when the compute thread starts (`steam::friends`) and shared immutably with
// every state copy. Compute thread builds it; copies go anywhere.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tessarine::compute::online {

// Friend id as unsigned decimal text -> persona name (valid UTF-8).
using FriendNames = std::map<std::string, std::string>;
using SharedFriendNames = std::shared_ptr<const FriendNames>;

// The ids of the map, for the score-summary requests; no order is promised.
[[nodiscard]] std::vector<std::string> friend_ids(const FriendNames& names);

}  // namespace tessarine::compute::online
