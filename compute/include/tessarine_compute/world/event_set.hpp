// The events of one world turn in the order they were reported, without repeats, kept inline so
// that a turn allocates nothing for them. Compute thread; plain values.
#pragma once

#include <array>
#include <cstddef>
#include <utility>
#include <variant>

#include "platform/fatal.hpp"

namespace tessarine::compute::world {

// An insertion-ordered set of at most `Capacity` events; an event equal to one already held is
// dropped.
template <class Event, std::size_t Capacity>
class EventSet {
 public:
  // Adds `event` unless an equal one is already in the set. More events than a turn can produce
  // are a broken invariant.
  void insert(Event event) {
    for (std::size_t i = 0; i < size_; ++i) {
      if (events_[i] == event) {
        return;
      }
    }
    if (size_ == Capacity) {
      platform::fatal("more events in one turn than a turn can produce");
    }
    events_[size_++] = std::move(event);
  }

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] const Event& operator[](std::size_t index) const { return events_[index]; }
  [[nodiscard]] const Event* begin() const { return events_.data(); }
  [[nodiscard]] const Event* end() const { return events_.data() + size_; }

  // Whether some event holds the payload `Kind`.
  template <class Kind>
  [[nodiscard]] bool holds() const {
    for (std::size_t i = 0; i < size_; ++i) {
      if (std::holds_alternative<Kind>(events_[i])) {
        return true;
      }
    }
    return false;
  }

 private:
  std::array<Event, Capacity> events_{};
  std::size_t size_ = 0;
};

}  // namespace tessarine::compute::world
