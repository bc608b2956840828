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

using namespace std::chrono_literals;

constexpr auto k_slot_patience = 60s;  // only a broken slot makes a test wait this long

// Waits until the reader sleeps in a wait with nothing new; false when it never does in time.
bool reader_asleep(const WatchPublisher<int>& publisher) {
  const auto give_up = std::chrono::steady_clock::now() + k_slot_patience;
  while (!publisher.reader_blocked()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(100us);
  }
  return true;
}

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
  EXPECT_TRUE(publisher.reader_alive());
  { auto gone = std::move(reader); }
  EXPECT_FALSE(publisher.reader_alive());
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
  auto [publisher, reader] = make_watch<int>();
  EXPECT_FALSE(publisher.reader_blocked()) << "the reader is not in a wait";
  EXPECT_FALSE(reader.wait_for(1ms)) << "nothing published";
  EXPECT_FALSE(publisher.reader_blocked()) << "the wait is over";
  ASSERT_TRUE(publisher.publish(1));
  EXPECT_TRUE(reader.wait_for(0ms));
  EXPECT_EQ(reader.take(), 1);
  EXPECT_FALSE(reader.wait_for(1ms)) << "the value was taken";
  { auto gone = std::move(publisher); }
  EXPECT_TRUE(reader.wait_for(0ms));
}

TEST(Watch, AWaitingReaderWakesForAValuePublishedOnAnotherThread) {
  auto [publisher, reader] = make_watch<int>();
  // The publication, and the publisher's going, each come once the reader sleeps in its wait.
  std::thread compute([publisher = std::move(publisher)]() mutable {
    EXPECT_TRUE(reader_asleep(publisher));
    ASSERT_TRUE(publisher.publish(7));
    EXPECT_TRUE(reader_asleep(publisher));
  });
  // Bounded only against a hung test: the wake-up comes with the publication.
  EXPECT_TRUE(reader.wait_for(k_slot_patience));
  EXPECT_EQ(reader.take(), 7);
  EXPECT_TRUE(reader.wait_for(k_slot_patience)) << "the publisher went";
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
