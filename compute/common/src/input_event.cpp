// Names of the virtual keys, for logs and test messages. Any thread.
#include "tessarine_compute_common/input_event.hpp"

#include <array>

namespace tessarine::compute::common {

std::string_view key_name(VirtualKey key) {
  // ORDER: the enumerators of VirtualKey, from the same list.
  static constexpr std::array<std::string_view, k_virtual_key_count> k_names = {
#define TESSARINE_VIRTUAL_KEY_NAME(name) #name,
      TESSARINE_VIRTUAL_KEYS(TESSARINE_VIRTUAL_KEY_NAME)
#undef TESSARINE_VIRTUAL_KEY_NAME
  };
  return k_names[static_cast<std::size_t>(key)];
}

}  // namespace tessarine::compute::common
