// Large scratch buffers that are written in full right after they are made and kept for reuse:
// their memory comes from the system in whole pages, is never cleared by us, and on Linux is
// asked to be backed by huge pages. Touching fresh memory one small page at a time costs far
// more than writing it (in a virtual machine several hundred times more), so a buffer that big
// pictures pass through is made once and reused. Any thread; a buffer belongs to one thread at
// a time.
#pragma once

#include <cstddef>
#include <span>

namespace tessarine::platform {

// One uninitialised buffer of whole pages.
class PageBuffer {
 public:
  PageBuffer() = default;
  // A buffer of at least `bytes` (none for 0); running out of memory is fatal.
  explicit PageBuffer(std::size_t bytes);
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;
  PageBuffer(PageBuffer&& other) noexcept;
  PageBuffer& operator=(PageBuffer&& other) noexcept;
  ~PageBuffer();

  // Makes room for at least `bytes`; what the buffer held is lost when it has to grow.
  void reserve(std::size_t bytes);

  // The first `bytes` of the buffer, which must hold them.
  [[nodiscard]] std::span<std::byte> first(std::size_t bytes);

  [[nodiscard]] std::size_t capacity() const { return capacity_; }

 private:
  void release() noexcept;

  std::byte* data_ = nullptr;
  std::size_t capacity_ = 0;
};

}  // namespace tessarine::platform
