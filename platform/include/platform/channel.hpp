// An unbounded multi-producer, single-consumer channel of owned messages: the way threads hand
// each other work and results (window events to the compute thread, run reports to the game,
// save jobs to the save writer). Senders on any thread; the receiver on one thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/fatal.hpp"

namespace tessarine::platform {

// Why a receive gave no message.
enum class RecvError {
  Empty,         // nothing queued right now; senders remain (try_recv only)
  Timeout,       // nothing arrived in time; senders remain (recv_for only)
  Disconnected,  // every sender is gone and every queued message has been taken
};

namespace channel_detail {

// What both ends share. The sender count is kept by hand (not by the shared_ptr's use count)
// so the receiver can be woken the moment the last sender goes.
template <typename T>
struct Shared {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<T> queue;
  std::size_t senders = 1;
  bool receiver_alive = true;
  // Mirrors of `queue` being non-empty and of `senders` being 0, written under the mutex, so
  // that a receiver finds an idle channel without taking the lock.
  std::atomic<bool> holds{false};
  std::atomic<bool> deserted{false};
  // Whether the receiver sleeps in `arrived`, so that senders skip the wake-up otherwise.
  bool receiver_waiting = false;
};

// How long a blocking receive looks for a message before it sleeps: a reply that comes within
// a few microseconds is taken without the cost of sleeping and being woken.
inline constexpr std::chrono::microseconds k_recv_spin{20};

// Lets the other hyper-thread of the core run while this one waits on a flag.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace channel_detail

template <typename T>
class Receiver;

// The sending end; copy it to give another producer its own end.
template <typename T>
class Sender {
 public:
  Sender(const Sender& other) : shared_(other.shared_) {
    if (shared_) {
      std::lock_guard lock(shared_->mutex);
      ++shared_->senders;
    }
  }
  Sender(Sender&& other) noexcept : shared_(std::move(other.shared_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(shared_, other.shared_);
    return *this;
  }
  ~Sender() { release(); }

  // Queues `message`; once the receiver is gone the message comes back as the error.
  std::expected<void, T> send(T message) {
    if (!shared_) fatal("Send on a moved-from channel end");
    bool wake = false;
    {
      std::lock_guard lock(shared_->mutex);
      if (!shared_->receiver_alive) return std::unexpected(std::move(message));
      shared_->queue.push_back(std::move(message));
      shared_->holds.store(true, std::memory_order_release);
      wake = shared_->receiver_waiting;
    }
    if (wake) shared_->arrived.notify_one();
    return {};
  }

  // Queues every message of `messages` (a deque or vector), oldest first, under one lock and
  // with one wake-up, leaving `messages` empty: a producer that gathers a burst hands it over
  // at once. Once the receiver is gone nothing is queued, `messages` keeps them and the answer
  // is false.
  template <typename Messages>
  bool send_all(Messages& messages) {
    if (!shared_) fatal("Send on a moved-from channel end");
    if (messages.empty()) return true;
    bool wake = false;
    {
      std::lock_guard lock(shared_->mutex);
      if (!shared_->receiver_alive) return false;
      for (T& message : messages) shared_->queue.push_back(std::move(message));
      shared_->holds.store(true, std::memory_order_release);
      wake = shared_->receiver_waiting;
    }
    messages.clear();
    if (wake) shared_->arrived.notify_one();
    return true;
  }

  // Whether the receiver sleeps in a wait for a message with nothing queued: it has taken all
  // that was sent and waits for more. Tests use it to know the other side has had its chance
  // before they check that it did nothing.
  [[nodiscard]] bool receiver_blocked() const {
    if (!shared_) fatal("Look at a moved-from channel end");
    std::lock_guard lock(shared_->mutex);
    return shared_->receiver_waiting && shared_->queue.empty();
  }

 private:
  template <typename U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel();

  explicit Sender(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}

  void release() noexcept {
    if (!shared_) return;
    bool last = false;
    {
      std::lock_guard lock(shared_->mutex);
      last = --shared_->senders == 0;
      if (last) shared_->deserted.store(true, std::memory_order_release);
    }
    if (last) shared_->arrived.notify_all();
    shared_.reset();
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

// The receiving end; one consumer, so it moves but does not copy.
template <typename T>
class Receiver {
 public:
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&& other) noexcept : shared_(std::move(other.shared_)) {}
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      release();
      shared_ = std::move(other.shared_);
    }
    return *this;
  }
  ~Receiver() { release(); }

  // The oldest queued message, without waiting: Empty or Disconnected when there is none.
  std::expected<T, RecvError> try_recv() {
    auto& shared = checked();
    if (idle(shared)) return std::unexpected(RecvError::Empty);
    std::lock_guard lock(shared.mutex);
    return take_locked(RecvError::Empty);
  }

  // Every queued message at once, oldest first, without waiting; empty when none is queued.
  // One lock for the lot, for a consumer that drains a busy channel each turn.
  std::deque<T> try_recv_all() {
    std::deque<T> taken;
    try_recv_all(taken);
    return taken;
  }

  // As above into `taken`, which must be empty: its memory becomes the channel's queue, so a
  // consumer that keeps one deque for every drain allocates nothing in steady state.
  void try_recv_all(std::deque<T>& taken) {
    auto& shared = checked();
    if (idle(shared)) return;
    std::lock_guard lock(shared.mutex);
    taken.swap(shared.queue);
    shared.holds.store(false, std::memory_order_relaxed);
  }

  // The oldest queued message, waiting as long as any sender remains. A message that arrives
  // within a few microseconds is taken without sleeping.
  std::expected<T, RecvError> recv() {
    auto& shared = checked();
    const auto spin_end = std::chrono::steady_clock::now() + channel_detail::k_recv_spin;
    while (idle(shared)) {
      channel_detail::spin_pause();
      if (std::chrono::steady_clock::now() >= spin_end) break;
    }
    std::unique_lock lock(shared.mutex);
    shared.receiver_waiting = true;
    shared.arrived.wait(lock, [&] { return !shared.queue.empty() || shared.senders == 0; });
    shared.receiver_waiting = false;
    return take_locked(RecvError::Disconnected);
  }

  // The oldest queued message, waiting at most `timeout`: Timeout or Disconnected when none.
  template <typename Rep, typename Period>
  std::expected<T, RecvError> recv_for(std::chrono::duration<Rep, Period> timeout) {
    using Clock = std::chrono::steady_clock;
    auto& shared = checked();
    // Compared in floating seconds so a huge timeout saturates instead of overflowing.
    const auto now = Clock::now();
    const auto room = Clock::time_point::max() - now;
    const auto deadline =
        std::chrono::duration<double>(timeout) >= std::chrono::duration<double>(room)
            ? Clock::time_point::max()
            : now + std::chrono::duration_cast<Clock::duration>(timeout);
    std::unique_lock lock(shared.mutex);
    shared.receiver_waiting = true;
    shared.arrived.wait_until(lock, deadline,
                              [&] { return !shared.queue.empty() || shared.senders == 0; });
    shared.receiver_waiting = false;
    return take_locked(RecvError::Timeout);
  }

  // Whether a receive would not wait: a message is queued or every sender is gone.
  [[nodiscard]] bool ready() const {
    if (!shared_) fatal("Look at a moved-from channel end");
    return !idle(*shared_);
  }

 private:
  template <typename U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel();

  explicit Receiver(std::shared_ptr<channel_detail::Shared<T>> shared)
      : shared_(std::move(shared)) {}

  channel_detail::Shared<T>& checked() {
    if (!shared_) fatal("Receive on a moved-from channel end");
    return *shared_;
  }

  // Nothing queued and senders remain, as seen without the lock. A message sent before this
  // call is seen: its sender set `holds` before it let go of the mutex.
  static bool idle(const channel_detail::Shared<T>& shared) {
    return !shared.holds.load(std::memory_order_acquire) &&
           !shared.deserted.load(std::memory_order_acquire);
  }

  // Caller holds the mutex. `when_waiting` is what an empty queue means while senders remain.
  std::expected<T, RecvError> take_locked(RecvError when_waiting) {
    auto& shared = *shared_;
    if (shared.queue.empty()) {
      return std::unexpected(shared.senders == 0 ? RecvError::Disconnected : when_waiting);
    }
    T message = std::move(shared.queue.front());
    shared.queue.pop_front();
    shared.holds.store(!shared.queue.empty(), std::memory_order_relaxed);
    return message;
  }

  void release() noexcept {
    if (!shared_) return;
    std::deque<T> unread;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->receiver_alive = false;
      unread.swap(shared_->queue);
      shared_->holds.store(false, std::memory_order_relaxed);
    }
    // Unread messages are dropped now, outside the lock, rather than when the last sender goes.
    shared_.reset();
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

// A new channel: one sender (copy it for more producers) and the one receiver.
template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto shared = std::make_shared<channel_detail::Shared<T>>();
  return {Sender<T>(shared), Receiver<T>(shared)};
}

}  // namespace tessarine::platform
