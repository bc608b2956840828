// The multi-producer channel: order, both kinds of disconnection, time-outs, many producers.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/channel.hpp"

namespace tessarine::platform {
namespace {

using namespace std::chrono_literals;

// Exercises a channel through its sender and receiver ends, mostly on one thread and with real
// threads where blocking or contention matters. Ends are dropped by moving them into a short-lived
// local, because the names bound by make_channel would otherwise live until the test returns. Many
// checks turn on the difference between Empty, with a sender still alive, and Disconnected, with
// none left and nothing queued.
constexpr auto k_generous_wait = 30s;  // only a broken channel makes a test wait this long

TEST(Channel, DeliversInSendingOrder) {
  auto [tx, rx] = make_channel<int>();
  for (int i = 1; i <= 5; ++i) ASSERT_TRUE(tx.send(i));
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(rx.try_recv(), i);
  EXPECT_EQ(rx.try_recv(), std::unexpected(RecvError::Empty));
  // tx is still alive here, so the drained channel reports a time-out rather than a disconnection.
  EXPECT_EQ(rx.recv_for(1ms), std::unexpected(RecvError::Timeout));
}

TEST(Channel, TakesEveryQueuedMessageAtOnceInOrder) {
  auto [tx, rx] = make_channel<int>();
  EXPECT_TRUE(rx.try_recv_all().empty());
  for (int i = 1; i <= 4; ++i) ASSERT_TRUE(tx.send(i));
  EXPECT_EQ(rx.try_recv_all(), (std::deque<int>{1, 2, 3, 4}));
  EXPECT_EQ(rx.try_recv(), std::unexpected(RecvError::Empty));
  ASSERT_TRUE(tx.send(5));
  { auto gone = std::move(tx); }
  // The 5 was queued before the only sender went, and it must still be delivered; the
  // disconnection shows only on the next receive.
  EXPECT_EQ(rx.try_recv_all(), (std::deque<int>{5}));
  EXPECT_EQ(rx.try_recv(), std::unexpected(RecvError::Disconnected));
}

TEST(Channel, DrainsIntoAKeptQueueWhoseMemoryTheChannelReuses) {
  auto [tx, rx] = make_channel<int>();
  std::deque<int> taken;
  rx.try_recv_all(taken);
  EXPECT_TRUE(taken.empty());
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(tx.send(i));
  rx.try_recv_all(taken);
  EXPECT_EQ(taken, (std::deque<int>{1, 2, 3}));
  taken.clear();
  ASSERT_TRUE(tx.send(4));
  rx.try_recv_all(taken);
  EXPECT_EQ(taken, std::deque<int>{4});
  EXPECT_EQ(rx.try_recv(), std::unexpected(RecvError::Empty));
  taken.clear();
  { auto gone = std::move(tx); }
  // Draining a disconnected channel just leaves the queue empty; it takes the try_recv below to
  // tell that state from a channel with nothing queued.
  rx.try_recv_all(taken);
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(rx.try_recv(), std::unexpected(RecvError::Disconnected));
}

TEST(Channel, SendsABurstAfterWhatIsQueuedAndKeepsItOnceTheReceiverIsGone) {
  auto [tx, rx] = make_channel<int>();
  std::deque<int> burst{1, 2};
  ASSERT_TRUE(tx.send_all(burst));  // into an empty queue
  EXPECT_TRUE(burst.empty());
  std::vector<int> more{3, 4};
  // This lone message makes the queue non-empty, so the next burst has to be appended behind it;
  // the 0 between 2 and 3 in the expected order shows that it was.
  ASSERT_TRUE(tx.send(0).has_value());
  ASSERT_TRUE(tx.send_all(more));  // behind a queued message
  EXPECT_TRUE(more.empty());
  EXPECT_EQ(rx.try_recv_all(), (std::deque<int>{1, 2, 0, 3, 4}));
  { auto gone = std::move(rx); }
  burst = {5};
  EXPECT_FALSE(tx.send_all(burst));
  // A refused burst stays with the caller, unlike the accepted ones above, which left their
  // containers empty.
  EXPECT_EQ(burst, std::deque<int>{5});
}

TEST(Channel, ReceiverDrainsQueuedMessagesBeforeSeeingDisconnection) {
  auto [tx, rx] = make_channel<int>();
  {
    // Both senders live in this block and are gone at its end, while their two messages stay
    // queued for the receives below.
    auto sender = std::move(tx);
    auto copy = sender;
    ASSERT_TRUE(sender.send(1));
    ASSERT_TRUE(copy.send(2));
  }
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_EQ(rx.try_recv(), 2);
  EXPECT_EQ(rx.recv(), std::unexpected(RecvError::Disconnected));
  EXPECT_EQ(rx.try_recv(), std::unexpected(RecvError::Disconnected));
  EXPECT_EQ(rx.recv_for(1ms), std::unexpected(RecvError::Disconnected));
}

TEST(Channel, SenderCountFollowsCopiesMovesAndAssignments) {
  auto [tx, rx] = make_channel<int>();
  std::optional<Sender<int>> copied(tx);
  std::optional<Sender<int>> moved(std::move(*copied));
  std::optional<Sender<int>> assigned(tx);
  *assigned = *moved;  // drops one end, adds another
  std::optional<Sender<int>> original(std::move(tx));

  // Three of these four hold a live end, since copied was moved from. Before the successive resets
  // the live ends number 3, 2, 2 and 1, so each check must still see Empty. Resetting copied must
  // not lower the count, or the channel would disconnect too early.
  std::vector<std::optional<Sender<int>>*> ends = {&original, &copied, &moved, &assigned};
  for (auto* end : ends) {
    EXPECT_EQ(rx.try_recv(), std::unexpected(RecvError::Empty));
    end->reset();
  }
  EXPECT_EQ(rx.try_recv(), std::unexpected(RecvError::Disconnected));
}

TEST(Channel, SendAfterTheReceiverIsGoneHandsTheMessageBack) {
  auto [tx, rx] = make_channel<std::unique_ptr<int>>();
  { auto gone = std::move(rx); }
  auto result = tx.send(std::make_unique<int>(7));
  ASSERT_FALSE(result);
  // The message is move-only, so the failed send has to return the very object it was given,
  // inside the error.
  ASSERT_NE(result.error(), nullptr);
  EXPECT_EQ(*result.error(), 7);
}

TEST(Channel, DroppingTheReceiverReleasesUnreadMessages) {
  auto [tx, rx] = make_channel<std::shared_ptr<int>>();
  auto message = std::make_shared<int>(1);
  ASSERT_TRUE(tx.send(message));
  // One reference is the local, the other sits in the queue. The count must fall to 1 when the
  // receiver goes, even though tx is still alive.
  EXPECT_EQ(message.use_count(), 2);
  { auto gone = std::move(rx); }
  EXPECT_EQ(message.use_count(), 1);
}

TEST(Channel, BlockingReceivesWakeForAnotherThread) {
  auto [tx, rx] = make_channel<int>();
  // The thread's callable owns the only sender, so the sender is destroyed when the thread
  // finishes, and that is what ends the third receive below.
  std::thread producer([tx = std::move(tx)]() mutable {
    (void)tx.send(1);
    (void)tx.send(2);
  });
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_EQ(rx.recv_for(k_generous_wait), 2);
  EXPECT_EQ(rx.recv_for(k_generous_wait), std::unexpected(RecvError::Disconnected));
  producer.join();
}

TEST(Channel, SaysWhetherAReceiveWouldWaitAndWhetherTheReceiverSleeps) {
  auto [tx, rx] = make_channel<int>();
  EXPECT_FALSE(rx.ready()) << "nothing queued, a sender remains";
  EXPECT_FALSE(tx.receiver_blocked()) << "the receiver is not in a wait";
  ASSERT_TRUE(tx.send(1));
  EXPECT_TRUE(rx.ready());
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_FALSE(rx.ready());
  std::thread receiver([rx = std::move(rx)]() mutable {
    EXPECT_EQ(rx.recv(), 2);
    EXPECT_EQ(rx.recv(), std::unexpected(RecvError::Disconnected));
  });
  const auto give_up = std::chrono::steady_clock::now() + k_generous_wait;
  // The receiver thread needs some time to reach its wait, so the state is polled, with a limit
  // that turns a hang into a failed assertion.
  while (!tx.receiver_blocked() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(100us);
  }
  ASSERT_TRUE(tx.receiver_blocked()) << "the receiver sleeps in recv";
  ASSERT_TRUE(tx.send(2));
  { auto gone = std::move(tx); }
  receiver.join();
}

TEST(Channel, AReceiverAsleepIsWokenByAMessageAndByTheLastSenderLeaving) {
  auto [tx, rx] = make_channel<int>();
  // Each send, and the last sender's leaving, comes once the receiver has stopped looking and
  // gone to sleep.
  std::thread producer([tx = std::move(tx)]() mutable {
    // Polls until the receiver is blocked in its wait, and gives false once the generous limit has
    // passed, so that a missed wait is reported rather than hanging the producer.
    const auto asleep = [&] {
      const auto give_up = std::chrono::steady_clock::now() + k_generous_wait;
      while (!tx.receiver_blocked()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(100us);
      }
      return true;
    };
    for (int i = 1; i <= 3; ++i) {
      EXPECT_TRUE(asleep());
      (void)tx.send(i);
    }
    // The lambda, and with it the last sender, is destroyed only after this wait, so the
    // disconnection must wake a receiver that is already asleep.
    EXPECT_TRUE(asleep());
  });
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(rx.recv(), i);
  EXPECT_EQ(rx.recv(), std::unexpected(RecvError::Disconnected));
  producer.join();
}

TEST(Channel, ManyProducersLoseNothingAndKeepTheirOwnOrder) {
  constexpr int k_producers = 8;
  constexpr int k_messages_each = 10'000;
  struct Message {
    int producer;
    int sequence;
  };
  auto [tx, rx] = make_channel<Message>();
  std::vector<std::thread> producers;
  for (int p = 0; p < k_producers; ++p) {
    // Each thread captures its own copy of tx. The local one is dropped after this loop, since
    // otherwise the receiving loop would never see a disconnection and would not end.
    producers.emplace_back([p, tx]() mutable {
      for (int i = 0; i < k_messages_each; ++i) ASSERT_TRUE(tx.send(Message{p, i}));
    });
  }
  { auto last_local_end = std::move(tx); }

  std::vector<int> next(k_producers, 0);
  int received = 0;
  while (auto message = rx.recv()) {
    // next holds the sequence number due from each producer: after 0 to 4 from producer 3, next[3]
    // is 5. Messages of different producers may interleave freely, but a lost, repeated or
    // reordered one fails here.
    ASSERT_EQ(message->sequence, next[message->producer]) << "producer " << message->producer;
    ++next[message->producer];
    ++received;
  }
  // Checks the total of 8 × 10,000 = 80,000, which also catches messages missing from the end of a
  // producer's run, where no later sequence number would reveal the gap.
  EXPECT_EQ(received, k_producers * k_messages_each);
  for (auto& producer : producers) producer.join();
}

}  // namespace
}  // namespace tessarine::platform
