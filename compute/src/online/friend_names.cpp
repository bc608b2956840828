// Reading the friend-name map. Compute thread.
#include "tessarine_compute/online/friend_names.hpp"

#include <string_view>

#include "platform/unicode_text.hpp"

namespace tessarine::compute::online {

FriendNames read_friend_names(const FriendSource& source) {
  FriendNames names;
  const std::int32_t count = source.count();
  if (count < 0) return names;
  std::vector<std::uint64_t> ids;
  for (std::int32_t index = 0; index < count; ++index) ids.push_back(source.id_at(index));
  for (const std::uint64_t id : ids) {
    names.insert_or_assign(std::to_string(id),
                           platform::encode_utf8(platform::decode_utf8(source.persona_name(id))));
  }
  return names;
}

std::vector<std::string> friend_ids(const FriendNames& names) {
  std::vector<std::string> ids;
  ids.reserve(names.size());
  for (const auto& [id, name] : names) ids.push_back(id);
  return ids;
}

}  // namespace tessarine::compute::online
