// An allocator for buffers that are always written in full right after they are made: their
// elements are left uninitialised, since clearing large pixel, sample or texture buffers first
// costs about as much as filling them. Header only, so the build-time generators can use it
// without linking the platform library. Any thread.
#pragma once

#include <memory>
#include <new>
#include <utility>

namespace tessarine::platform {

// std::allocator whose value-initialisation (as in vector::resize) leaves the element unset.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  explicit UninitialisedAllocator(const UninitialisedAllocator<U>& /*other*/) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

}  // namespace tessarine::platform
