// Page buffers: they hold what they were asked for, keep their memory while it is enough, move
// their memory along, and refuse reads past their end. Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <utility>

#include "platform/fatal.hpp"
#include "platform/page_buffer.hpp"

namespace tessarine::platform {
namespace {

TEST(PageBuffer, HoldsWhatItWasAskedForAndKeepsItsMemoryWhileThatIsEnough) {
  PageBuffer buffer(1000);
  ASSERT_GE(buffer.capacity(), 1000U);
  std::span<std::byte> bytes = buffer.first(1000);
  std::ranges::fill(bytes, std::byte{7});
  const std::byte* before = bytes.data();
  buffer.reserve(buffer.capacity());
  EXPECT_EQ(buffer.first(1000).data(), before) << "no new memory for a size it holds";
  EXPECT_EQ(buffer.first(1000)[999], std::byte{7});
  buffer.reserve(buffer.capacity() + 1);
  EXPECT_GT(buffer.capacity(), 1000U);
  std::ranges::fill(buffer.first(buffer.capacity()), std::byte{1});  // every byte is writable
}

TEST(PageBuffer, MovesItsMemoryAlongAndAnEmptyOneHoldsNothing) {
  PageBuffer from(64);
  const std::byte* data = from.first(64).data();
  PageBuffer to = std::move(from);
  EXPECT_EQ(to.first(64).data(), data);
  EXPECT_EQ(from.capacity(), 0U);  // NOLINT(bugprone-use-after-move): moved-from is empty
  PageBuffer empty;
  EXPECT_EQ(empty.capacity(), 0U);
  EXPECT_TRUE(empty.first(0).empty());
}

TEST(PageBuffer, AReadPastTheEndIsABrokenInvariant) {
  PageBuffer buffer(16);
  try {
    (void)buffer.first(buffer.capacity() + 1);
    ADD_FAILURE() << "no failure";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.failure().message, "Read past the end of a page buffer");
  }
}

}  // namespace
}  // namespace tessarine::platform
