// A loaded machine for tests whose results must not depend on thread timing: busy threads on
// every core while they live. Test thread and the busy threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace tessarine::compute::test_support {

// Keeps every core busy until destroyed.
class CpuBurners {
 public:
  CpuBurners() {
    const unsigned count = std::max(2U, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i) {
      threads_.emplace_back([this] {
        std::uint64_t x = 1;
        while (!stop_.load(std::memory_order_relaxed)) {
          for (int step = 0; step < 1000; ++step) x = x * 6364136223846793005ULL + 1;
        }
        sink_.fetch_add(x, std::memory_order_relaxed);
      });
    }
  }
  CpuBurners(const CpuBurners&) = delete;
  CpuBurners& operator=(const CpuBurners&) = delete;
  ~CpuBurners() { stop_.store(true); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> sink_{0};  // keeps the busy loop from being optimised away
  std::vector<std::jthread> threads_;   // last: joined before the flags go
};

}  // namespace tessarine::compute::test_support
