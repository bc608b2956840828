// The owner of the network threads (score and solution uploads, summary fetches, dark-fail
// reports): a stop flag their transfers check, and the threads to wait for when the game quits.
// Compute thread; the flag is read on the network threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/thread.hpp"

namespace tessarine::compute::online {

// Set once when the game quits; a transfer in flight ends at its next progress check.
using StopFlag = std::shared_ptr<const std::atomic<bool>>;

// How long quitting waits for the network threads once their transfers are told to stop: libcurl
// checks the flag about once a second even while no byte moves, so this leaves room for one check
// and the thread's way out.
inline constexpr std::chrono::milliseconds k_network_stop_wait{3000};

// What a stop found: the threads that ended in time, and those left to end on their own.
struct NetworkStopReport {
  std::size_t joined = 0;
  std::size_t left_running = 0;

  friend bool operator==(const NetworkStopReport&, const NetworkStopReport&) = default;
};

// The network threads of one compute loop. Their bodies must end once their request channels
// close and their transfers are stopped; stop() waits for them a bounded time.
class NetworkThreads {
 public:
  // `stop_wait`: how long stop() and the destructor wait for the threads.
  explicit NetworkThreads(std::chrono::milliseconds stop_wait = k_network_stop_wait);
  NetworkThreads(const NetworkThreads&) = delete;
  NetworkThreads& operator=(const NetworkThreads&) = delete;
  // Stops the threads and waits for them as stop() does, unless that happened already.
  ~NetworkThreads();

  // The flag this owner's transfers check.
  [[nodiscard]] StopFlag stop_flag() const { return stop_; }

  // Starts `body` on a thread named `name` that stop() waits for; threads that have ended are
  // forgotten first. Fails as platform::spawn_named does, and once stop() was called.
  [[nodiscard]] std::expected<void, std::string> start(std::string name,
                                                       std::function<void()> body);

  // Sets the stop flag, then waits up to `limit` in all for every thread; a thread still running
  // after that is logged and left to end on its own, so quitting never waits on the network.
  NetworkStopReport stop(std::chrono::milliseconds limit);
  // The same, waiting up to the stop wait this owner was made with.
  NetworkStopReport stop() { return stop(stop_wait_); }

 private:
  std::chrono::milliseconds stop_wait_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::mutex mutex_;  // guards threads_
  std::vector<platform::JoinHandle> threads_;
  bool stopped_ = false;
};

}  // namespace tessarine::compute::online
