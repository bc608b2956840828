// The network threads' owner: starting them, stopping their transfers and waiting for them a
// bounded time. Compute thread.
#include "tessarine_compute/online/network_threads.hpp"

#include <utility>

#include "platform/log.hpp"

namespace tessarine::compute::online {

namespace {

constexpr std::string_view k_threads_log = "tessarine_compute::online::threads";

}  // namespace

NetworkThreads::NetworkThreads(std::chrono::milliseconds stop_wait)
    : stop_wait_(stop_wait), stop_(std::make_shared<std::atomic<bool>>(false)) {}

NetworkThreads::~NetworkThreads() {
  if (!stopped_) (void)stop();
}

std::expected<void, std::string> NetworkThreads::start(std::string name,
                                                       std::function<void()> body) {
  const std::lock_guard lock(mutex_);
  if (stopped_) return std::unexpected("the network threads are stopping: the game is quitting");
  // Reports come and go all game long; a look at each ended one keeps the list short.
  std::erase_if(threads_, [](platform::JoinHandle& thread) {
    return thread.join_until(std::chrono::system_clock::time_point{}).has_value();
  });
  auto thread =
      platform::spawn_named(std::move(name), platform::k_system_stack_size, std::move(body));
  if (!thread) return std::unexpected(std::move(thread.error()));
  threads_.push_back(std::move(*thread));
  return {};
}

NetworkStopReport NetworkThreads::stop(std::chrono::milliseconds limit) {
  stop_->store(true, std::memory_order_release);
  const std::lock_guard lock(mutex_);
  stopped_ = true;
  // The deadline is on the clock thread joins measure against.
  const auto deadline = std::chrono::system_clock::now() + limit;
  NetworkStopReport report;
  for (platform::JoinHandle& thread : threads_) {
    if (thread.join_until(deadline).has_value()) {
      ++report.joined;
    } else {
      thread.detach();
      ++report.left_running;
    }
  }
  threads_.clear();
  if (report.left_running > 0) {
    platform::logger(k_threads_log)
        ->warn("Network threads still running after {} ms, left to end on their own: {}",
               limit.count(), report.left_running);
  }
  return report;
}

}  // namespace tessarine::compute::online
