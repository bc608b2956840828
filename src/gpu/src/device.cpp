// Serial numbers of GPU objects and the fatal stop on GPU errors. Main thread.
#include "gpu/device.hpp"

#include <fmt/format.h>

#include <atomic>

#include "platform/fatal.hpp"

namespace tessarine::gpu {

namespace {
std::atomic<std::uint64_t> g_next_serial{1};
}  // namespace

Resource::Resource(const Device* owner)
    : owner_(owner), serial_(g_next_serial.fetch_add(1, std::memory_order_relaxed)) {}

void fatal_error(const Error& error, std::string_view what) {
  if (what.empty()) platform::fatal(error.message);
  platform::fatal(fmt::format("{}: {}", what, error.message));
}

}  // namespace tessarine::gpu
