// The newest-wins slot: replacement, both ends going away, waiting for a value or for the
// publisher to go, and a publisher on another thread.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/watch.hpp"

namespace tessarine::platform {
namespace {

TEST(Watch, TheNewestValueWins) {
  auto [publisher, reader] = make_watch<std::string>();
  EXPECT_EQ(reader.take(), std::unexpected(WatchError::NothingNew));
  for (const char* turn : {"turn 1", "turn 2", "turn 3"}) ASSERT_TRUE(publisher.publish(turn));
  EXPECT_EQ(reader.peek(), "turn 3");
  EXPECT_EQ(reader.take(), "turn 3");
  EXPECT_EQ(reader.peek(), std::nullopt);
  EXPECT_EQ(reader.take(), std::unexpected(WatchError::NothingNew));
}

TEST(Watch, PublishFailsOnceTheReaderIsGoneAndHandsTheValueBack) {
  auto [publisher, reader] = make_watch<std::unique_ptr<int>>();
  { auto gone = std::move(reader); }
  auto result = publisher.publish(std::make_unique<int>(5));
  ASSERT_FALSE(result);
  EXPECT_EQ(*result.error(), 5);
}

TEST(Watch, TheReaderGetsTheLastValueThenSeesThePublisherGone) {
  auto [publisher, reader] = make_watch<int>();
  ASSERT_TRUE(publisher.publish(9));
  EXPECT_TRUE(reader.publisher_alive());
  { auto gone = std::move(publisher); }
  EXPECT_FALSE(reader.publisher_alive());
  EXPECT_EQ(reader.take(), 9);
  EXPECT_EQ(reader.take(), std::unexpected(WatchError::PublisherGone));
}

TEST(Watch, AWaitEndsAtOnceWithAValueWaitingOrThePublisherGoneAndTimesOutOtherwise) {
  using namespace std::chrono_literals;
  auto [publisher, reader] = make_watch<int>();
  EXPECT_FALSE(reader.wait_for(1ms)) << "nothing published";
  ASSERT_TRUE(publisher.publish(1));
  EXPECT_TRUE(reader.wait_for(0ms));
  EXPECT_EQ(reader.take(), 1);
  EXPECT_FALSE(reader.wait_for(1ms)) << "the value was taken";
  { auto gone = std::move(publisher); }
  EXPECT_TRUE(reader.wait_for(0ms));
}

TEST(Watch, AWaitingReaderWakesForAValuePublishedOnAnotherThread) {
  using namespace std::chrono_literals;
  auto [publisher, reader] = make_watch<int>();
  std::thread compute([publisher = std::move(publisher)]() mutable {
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(publisher.publish(7));
    std::this_thread::sleep_for(20ms);
  });
  // Bounded only against a hung test: the wake-up comes with the publication.
  EXPECT_TRUE(reader.wait_for(60s));
  EXPECT_EQ(reader.take(), 7);
  EXPECT_TRUE(reader.wait_for(60s)) << "the publisher went";
  EXPECT_EQ(reader.take(), std::unexpected(WatchError::PublisherGone));
  compute.join();
}

TEST(Watch, AReaderOnAnotherThreadSeesRisingValuesEndingWithTheLast) {
  constexpr int k_turns = 20'000;
  auto [publisher, reader] = make_watch<int>();
  std::thread compute([publisher = std::move(publisher)]() mutable {
    for (int turn = 0; turn < k_turns; ++turn) ASSERT_TRUE(publisher.publish(turn));
  });
  int last = -1;
  for (;;) {
    auto value = reader.take();
    if (!value) {
      if (value.error() == WatchError::PublisherGone) break;
      std::this_thread::yield();
      continue;
    }
    ASSERT_GT(*value, last);
    last = *value;
  }
  EXPECT_EQ(last, k_turns - 1);
  compute.join();
}

}  // namespace
}  // namespace tessarine::platform
