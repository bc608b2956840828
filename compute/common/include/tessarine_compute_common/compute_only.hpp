// A slot for data that exists only on the compute side (the loaded profiles, the program runs,
// the camera animation): the compute thread's own state holds the value, and every copy of the
// state, such as the snapshot the render side draws, holds nothing. Compute thread; copies go
// anywhere.
#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/fatal.hpp"

namespace tessarine::compute::common {

// What reading or changing an empty slot ends the thread with: the caller is on the wrong side.
inline constexpr const char* k_no_compute = "No compute?";

// Holds a T on the compute side in `Storage` (a std::optional<T> keeps it inline, a
// std::unique_ptr<T> on the heap); copying gives an empty slot, moving moves the value.
template <typename T, typename Storage>
class ComputeOnlySlot {
 public:
  ComputeOnlySlot() = default;
  // A slot holding `value`.
  explicit ComputeOnlySlot(T value) : value_(store(std::move(value))) {}

  // The copy is always empty, so the value never leaves the compute side.
  ComputeOnlySlot(const ComputeOnlySlot&) noexcept {}
  ComputeOnlySlot& operator=(const ComputeOnlySlot& other) noexcept {
    if (this != &other) value_.reset();
    return *this;
  }
  ComputeOnlySlot(ComputeOnlySlot&&) noexcept = default;
  ComputeOnlySlot& operator=(ComputeOnlySlot&&) noexcept = default;
  ~ComputeOnlySlot() = default;

  // Whether the slot holds its value (only the compute side's own record does).
  [[nodiscard]] bool has_value() const noexcept { return static_cast<bool>(value_); }

  // The value; an empty slot ends the thread with k_no_compute.
  [[nodiscard]] T& get() {
    if (!value_) platform::fatal(k_no_compute);
    return *value_;
  }
  [[nodiscard]] const T& get() const {
    if (!value_) platform::fatal(k_no_compute);
    return *value_;
  }
  T& operator*() { return get(); }
  const T& operator*() const { return get(); }
  T* operator->() { return &get(); }
  const T* operator->() const { return &get(); }

 private:
  static Storage store(T value) {
    if constexpr (std::is_same_v<Storage, std::unique_ptr<T>>) {
      return std::make_unique<T>(std::move(value));
    } else {
      return Storage(std::move(value));
    }
  }

  Storage value_;
};

// A compute-only slot holding its value inline.
template <typename T>
using ComputeOnly = ComputeOnlySlot<T, std::optional<T>>;

// A compute-only slot whose value lives on the heap, so that a record can hold one while its
// header only declares T; the holder defines its own copy, move, construction and destruction
// where T is complete.
template <typename T>
using ComputeOnlyBoxed = ComputeOnlySlot<T, std::unique_ptr<T>>;

}  // namespace tessarine::compute::common
