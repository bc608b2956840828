// A slot for data that exists only on the compute side (the loaded profiles, the program runs,
// the camera animation): the compute thread's own state holds the value, and every copy of the
// state, such as the snapshot the render side draws, holds nothing. Compute thread; copies go
// anywhere.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "platform/fatal.hpp"

namespace tessarine::compute::common {

// What reading or changing an empty slot ends the thread with: the caller is on the wrong side.
inline constexpr const char* k_no_compute = "No compute?";

// Holds a T on the compute side; copying gives an empty slot, moving moves the value.
template <typename T>
class ComputeOnly {
 public:
  ComputeOnly() = default;
  // A slot holding `value`.
  explicit ComputeOnly(T value) : value_(std::move(value)) {}

  // The copy is always empty, so the value never leaves the compute side.
  ComputeOnly(const ComputeOnly&) noexcept {}
  ComputeOnly& operator=(const ComputeOnly& other) noexcept {
    if (this != &other) value_.reset();
    return *this;
  }
  ComputeOnly(ComputeOnly&&) noexcept = default;
  ComputeOnly& operator=(ComputeOnly&&) noexcept = default;
  ~ComputeOnly() = default;

  // Whether the slot holds its value (only the compute side's own record does).
  [[nodiscard]] bool has_value() const noexcept { return value_.has_value(); }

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
  std::optional<T> value_;
};

// A compute-only slot whose value lives on the heap, so that a record can hold one while its
// header only declares T; the holder defines its own copy, move, construction and destruction
// where T is complete. Copying gives an empty slot; moving moves the value and leaves the
// source empty.
template <typename T>
class ComputeOnlyBoxed {
 public:
  ComputeOnlyBoxed() = default;
  // A slot holding `value`.
  explicit ComputeOnlyBoxed(T value) : value_(std::make_unique<T>(std::move(value))) {}

  // The copy is always empty, so the value never leaves the compute side.
  ComputeOnlyBoxed(const ComputeOnlyBoxed&) noexcept {}
  ComputeOnlyBoxed& operator=(const ComputeOnlyBoxed& other) noexcept {
    if (this != &other) value_.reset();
    return *this;
  }
  ComputeOnlyBoxed(ComputeOnlyBoxed&&) noexcept = default;
  ComputeOnlyBoxed& operator=(ComputeOnlyBoxed&&) noexcept = default;
  ~ComputeOnlyBoxed() = default;

  // Whether the slot holds its value (only the compute side's own record does).
  [[nodiscard]] bool has_value() const noexcept { return value_ != nullptr; }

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
  std::unique_ptr<T> value_;
};

}  // namespace tessarine::compute::common
