// Page buffers: mapped anonymous memory with a huge-page hint on Linux, plain allocations
// elsewhere. Any thread.
#include "platform/page_buffer.hpp"

#include <cstdint>
#include <utility>

#include "platform/fatal.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tessarine::platform {
namespace {

// Buffers grow in steps of huge pages, so a few more bytes never make a new mapping.
constexpr std::size_t k_page_step = std::size_t{2} << 20;

std::size_t rounded(std::size_t bytes) {
  return (bytes + k_page_step - 1) / k_page_step * k_page_step;
}

// `bytes` (a multiple of k_page_step) of fresh memory starting on a huge-page boundary, since
// only whole aligned huge pages can back it.
std::byte* map(std::size_t bytes) {
#if defined(__linux__)
  const std::size_t mapped = bytes + k_page_step;
  void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) fatal("Out of memory for a page buffer");
  auto* start = static_cast<std::byte*>(memory);
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::size_t head = (k_page_step - address % k_page_step) % k_page_step;
  if (head > 0) (void)munmap(start, head);
  (void)munmap(start + head + bytes, k_page_step - head);
  // Only a hint: without huge pages the buffer works the same, more slowly the first time.
  (void)madvise(start + head, bytes, MADV_HUGEPAGE);
  return start + head;
#else
  return new std::byte[bytes];
#endif
}

void unmap(std::byte* data, std::size_t bytes) noexcept {
#if defined(__linux__)
  (void)munmap(data, bytes);
#else
  (void)bytes;
  delete[] data;
#endif
}

}  // namespace

PageBuffer::PageBuffer(std::size_t bytes) {
  reserve(bytes);
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

PageBuffer::~PageBuffer() {
  release();
}

void PageBuffer::reserve(std::size_t bytes) {
  if (bytes <= capacity_) return;
  release();
  const std::size_t size = rounded(bytes);
  data_ = map(size);
  capacity_ = size;
}

std::span<std::byte> PageBuffer::first(std::size_t bytes) {
  if (bytes > capacity_) fatal("Read past the end of a page buffer");
  return {data_, bytes};
}

void PageBuffer::release() noexcept {
  if (data_ != nullptr) unmap(data_, capacity_);
  data_ = nullptr;
  capacity_ = 0;
}

}  // namespace tessarine::platform
