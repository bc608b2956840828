// The events of one world turn in the order they were reported, without repeats, kept inline so
// that a turn allocates nothing for them. Compute thread; plain values.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <variant>

#include "platform/fatal.hpp"

namespace tessarine::compute::world {

// An insertion-ordered set of at most `Capacity` events; an event equal to one already held is
// dropped. Only the slots in use hold events: most turns report nothing, and building every slot
// of a set that stays empty cost more than the rest of such a turn.
template <class Event, std::size_t Capacity>
class EventSet {
 public:
  EventSet() = default;
  EventSet(const EventSet& other) { append_all(other); }
  EventSet(EventSet&& other) noexcept { append_all(std::move(other)); }
  EventSet& operator=(const EventSet& other) {
    if (this != &other) {
      clear();
      append_all(other);
    }
    return *this;
  }
  EventSet& operator=(EventSet&& other) noexcept {
    if (this != &other) {
      clear();
      append_all(std::move(other));
    }
    return *this;
  }
  ~EventSet() { clear(); }

  // Adds `event` unless an equal one is already in the set. More events than a turn can produce
  // are a broken invariant.
  void insert(Event event) {
    for (const Event& held : *this) {
      if (held == event) {
        return;
      }
    }
    if (size_ == Capacity) {
      platform::fatal("more events in one turn than a turn can produce");
    }
    std::construct_at(slot(size_), std::move(event));
    ++size_;
  }

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] const Event& operator[](std::size_t index) const { return *slot(index); }
  [[nodiscard]] const Event* begin() const { return slot(0); }
  [[nodiscard]] const Event* end() const { return slot(size_); }

  // Whether some event holds the payload `Kind`.
  template <class Kind>
  [[nodiscard]] bool holds() const {
    for (const Event& event : *this) {
      if (std::holds_alternative<Kind>(event)) {
        return true;
      }
    }
    return false;
  }

 private:
  Event* slot(std::size_t index) { return reinterpret_cast<Event*>(storage_) + index; }
  const Event* slot(std::size_t index) const {
    return reinterpret_cast<const Event*>(storage_) + index;
  }

  void clear() {
    std::destroy(slot(0), slot(size_));
    size_ = 0;
  }

  void append_all(const EventSet& other) {
    for (const Event& event : other) std::construct_at(slot(size_++), event);
  }
  void append_all(EventSet&& other) {
    for (std::size_t i = 0; i < other.size_; ++i) {
      std::construct_at(slot(size_++), std::move(*other.slot(i)));
    }
  }

  alignas(Event) std::byte storage_[sizeof(Event) * Capacity];
  std::size_t size_ = 0;
};

}  // namespace tessarine::compute::world
