// Giving back read pages on Linux with MADV_PAGEOUT, which reclaims clean file pages and never
// discards content; elsewhere nothing. Any thread.
#include "platform/resident_pages.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tessarine::platform {
namespace {

#if defined(__linux__)
#if defined(MADV_PAGEOUT)
constexpr int k_page_out = MADV_PAGEOUT;
#else
constexpr int k_page_out = 21;  // the kernel's value, for C libraries older than the advice
#endif
#endif

}  // namespace

bool release_read_pages(std::span<const std::byte> bytes) noexcept {
#if defined(__linux__)
  const long page_size = sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return false;
  const auto page = static_cast<std::uintptr_t>(page_size);
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = (begin + bytes.size()) / page * page;
  if (bytes.empty() || first >= last) return true;
  return madvise(reinterpret_cast<void*>(first), last - first, k_page_out) == 0;
#else
  (void)bytes;
  return false;
#endif
}

}  // namespace tessarine::platform
