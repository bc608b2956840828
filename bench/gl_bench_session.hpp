// The GL session a benchmark program draws with: one private Xvfb display and Mesa's own choice
// of rasterizer threads, opened on first use and shared by every benchmark of the program.
// Benchmark thread.
#pragma once

#include <benchmark/benchmark.h>

#include <expected>
#include <memory>
#include <string>

#include "gl_harness.hpp"

namespace tessarine::bench {

// The program's GL device, or null after marking `state` skipped when no session could open.
inline gpu::GlDevice* bench_gl_device(benchmark::State& state) {
  static const std::expected<std::unique_ptr<gpu::test_support::GlSession>, std::string> session =
      gpu::test_support::GlSession::open("", 0);
  if (!session) {
    state.SkipWithError(session.error().c_str());
    return nullptr;
  }
  return &(*session)->device();
}

}  // namespace tessarine::bench
