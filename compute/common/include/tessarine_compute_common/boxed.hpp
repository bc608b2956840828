// A value kept on the heap, copied with its holder: a record can hold a `Boxed<T>` member while
// its header only declares T, so that readers of the record who never touch that member do not
// compile T's header. The holder must define its own copy, move, construction and destruction
// where T is complete. Any thread; a box is as thread-safe as the value it holds.
#pragma once

#include <memory>
#include <utility>

#include "platform/fatal.hpp"

namespace tessarine::compute::common {

// Holds one T on the heap with value semantics: copying copies the value. A moved-from box is
// empty, and reading an empty box is a broken invariant.
template <typename T>
class Boxed {
 public:
  // A box holding a default T.
  Boxed() : value_(std::make_unique<T>()) {}
  // A box holding `value`.
  explicit Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {}

  Boxed(const Boxed& other) : value_(std::make_unique<T>(other.get())) {}
  Boxed& operator=(const Boxed& other) {
    if (this != &other) value_ = std::make_unique<T>(other.get());
    return *this;
  }
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;

  // The value; an empty (moved-from) box ends the thread.
  [[nodiscard]] T& get() {
    if (!value_) platform::fatal("Read of an empty box");
    return *value_;
  }
  [[nodiscard]] const T& get() const {
    if (!value_) platform::fatal("Read of an empty box");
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
