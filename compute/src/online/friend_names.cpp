// The ids of the friend-name map. Compute thread.
#include "tessarine_compute/online/friend_names.hpp"

namespace tessarine::compute::online {

std::vector<std::string> friend_ids(const FriendNames& names) {
  std::vector<std::string> ids;
  ids.reserve(names.size());
  for (const auto& [id, name] : names) ids.push_back(id);
  return ids;
}

}  // namespace tessarine::compute::online
