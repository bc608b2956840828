// Window input records: the modifier combination a key binding sees, and the key names.
#include <gtest/gtest.h>

#include "tessarine_compute_common/input_event.hpp"

namespace tessarine::compute::common {
namespace {

TEST(InputEvent, KeyBindingsIgnoreTheLogoKey) {
  const Modifiers ctrl_logo{Modifier::Ctrl, Modifier::Logo};
  EXPECT_EQ(ctrl_logo.for_keys(), Modifiers{Modifier::Ctrl});
  EXPECT_TRUE(ctrl_logo.has(Modifier::Logo));
  EXPECT_EQ(Modifiers{Modifier::Logo}.for_keys(), Modifiers{});
  EXPECT_EQ((Modifiers{Modifier::Shift, Modifier::Ctrl, Modifier::Alt}).for_keys(),
            (Modifiers{Modifier::Alt, Modifier::Ctrl, Modifier::Shift}));
  // Bits the window side may add later never select a binding.
  EXPECT_EQ(Modifiers(0xFFFFFFF0U | static_cast<std::uint32_t>(Modifier::Shift)).for_keys(),
            Modifiers{Modifier::Shift});
}

TEST(InputEvent, KeyNamesFollowTheKeys) {
  EXPECT_EQ(key_name(VirtualKey::A), "A");
  EXPECT_EQ(key_name(VirtualKey::Key1), "Key1");
  EXPECT_EQ(key_name(VirtualKey::PageUp), "PageUp");
  EXPECT_EQ(key_name(static_cast<VirtualKey>(k_virtual_key_count - 1)), "Slash");
}

}  // namespace
}  // namespace tessarine::compute::common
