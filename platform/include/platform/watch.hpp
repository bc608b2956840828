// A single-value channel in which the newest value wins: the state slot between the compute
// thread (publishes a copy of the whole state each turn) and the render thread (takes the newest
// each frame), so the reader never sees a backlog. Publisher on one thread, reader on another.
#pragma once

#include <chrono>
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/fatal.hpp"

namespace tessarine::platform {

// Why taking from the slot gave no value.
enum class WatchError {
  NothingNew,     // nothing published since the last take; the publisher remains
  PublisherGone,  // the publisher is gone and its last value has been taken
};

namespace watch_detail {

// The slot itself. Only the reader owns it; the publisher holds a weak reference, so the slot
// goes away with the reader and publishing then fails.
template <typename T>
struct Slot {
  std::mutex mutex;
  std::condition_variable changed;  // a value was published or the publisher went
  std::optional<T> newest;
  bool publisher_alive = true;
  bool reader_waiting = false;  // the reader is in wait_for
};

}  // namespace watch_detail

template <typename T>
class WatchReader;

// The publishing end; one publisher, so it moves but does not copy.
template <typename T>
class WatchPublisher {
 public:
  WatchPublisher(const WatchPublisher&) = delete;
  WatchPublisher& operator=(const WatchPublisher&) = delete;
  WatchPublisher(WatchPublisher&& other) noexcept : slot_(std::move(other.slot_)) {}
  WatchPublisher& operator=(WatchPublisher&& other) noexcept {
    if (this != &other) {
      release();
      slot_ = std::move(other.slot_);
    }
    return *this;
  }
  ~WatchPublisher() { release(); }

  // Replaces whatever the reader has not taken yet; once the reader is gone the value comes
  // back as the error.
  std::expected<void, T> publish(T value) {
    auto slot = slot_.lock();
    if (!slot) return std::unexpected(std::move(value));
    std::optional<T> replaced(std::move(value));
    {
      std::lock_guard lock(slot->mutex);
      slot->newest.swap(replaced);
    }
    slot->changed.notify_all();
    // The value nobody took is destroyed here, outside the lock.
    return {};
  }

  // Whether the reader is still there (publishing can still succeed).
  [[nodiscard]] bool reader_alive() const { return !slot_.expired(); }

  // Whether the reader sleeps in a wait with nothing new to take: it has taken all that was
  // published and waits for more. Tests use it to know the reader waits before they publish.
  [[nodiscard]] bool reader_blocked() const {
    auto slot = slot_.lock();
    if (!slot) return false;
    std::lock_guard lock(slot->mutex);
    return slot->reader_waiting && !slot->newest;
  }

 private:
  template <typename U>
  friend std::pair<WatchPublisher<U>, WatchReader<U>> make_watch();

  explicit WatchPublisher(std::weak_ptr<watch_detail::Slot<T>> slot) : slot_(std::move(slot)) {}

  void release() noexcept {
    if (auto slot = slot_.lock()) {
      {
        std::lock_guard lock(slot->mutex);
        slot->publisher_alive = false;
      }
      slot->changed.notify_all();
    }
    slot_.reset();
  }

  std::weak_ptr<watch_detail::Slot<T>> slot_;
};

// The reading end; it owns the slot.
template <typename T>
class WatchReader {
 public:
  WatchReader(const WatchReader&) = delete;
  WatchReader& operator=(const WatchReader&) = delete;
  WatchReader(WatchReader&&) noexcept = default;
  WatchReader& operator=(WatchReader&&) noexcept = default;
  ~WatchReader() = default;

  // The newest value published since the last take, moved out of the slot.
  std::expected<T, WatchError> take() {
    auto& slot = checked();
    std::lock_guard lock(slot.mutex);
    if (!slot.newest) {
      return std::unexpected(slot.publisher_alive ? WatchError::NothingNew
                                                  : WatchError::PublisherGone);
    }
    T value = std::move(*slot.newest);
    slot.newest.reset();
    return value;
  }

  // A copy of the newest value not taken yet, leaving it in the slot.
  std::optional<T> peek() const {
    auto& slot = checked();
    std::lock_guard lock(slot.mutex);
    return slot.newest;
  }

  // Waits up to `timeout` until a value not taken yet is there or the publisher has gone;
  // whether either is the case.
  bool wait_for(std::chrono::nanoseconds timeout) const {
    auto& slot = checked();
    std::unique_lock lock(slot.mutex);
    slot.reader_waiting = true;
    const bool ready = slot.changed.wait_for(
        lock, timeout, [&] { return slot.newest.has_value() || !slot.publisher_alive; });
    slot.reader_waiting = false;
    return ready;
  }

  // Whether the publisher is still there (it may still publish).
  bool publisher_alive() const {
    auto& slot = checked();
    std::lock_guard lock(slot.mutex);
    return slot.publisher_alive;
  }

 private:
  template <typename U>
  friend std::pair<WatchPublisher<U>, WatchReader<U>> make_watch();

  explicit WatchReader(std::shared_ptr<watch_detail::Slot<T>> slot) : slot_(std::move(slot)) {}

  watch_detail::Slot<T>& checked() const {
    if (!slot_) fatal("Read from a moved-from watch end");
    return *slot_;
  }

  std::shared_ptr<watch_detail::Slot<T>> slot_;
};

// A new, empty slot with its one publisher and its one reader.
template <typename T>
std::pair<WatchPublisher<T>, WatchReader<T>> make_watch() {
  auto slot = std::make_shared<watch_detail::Slot<T>>();
  return {WatchPublisher<T>(slot), WatchReader<T>(slot)};
}

}  // namespace tessarine::platform
