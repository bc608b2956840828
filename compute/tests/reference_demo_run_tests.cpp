// The demo runner over real program runs: answers to scans cycling across restarts, the run
// bound, the wait before a restart, errors logged once, and no runtime thread left behind by
// dropped demos. The test thread polls with a deadline; the demos' times are given by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "reference/code_demo.hpp"
#include "test_support.hpp"

namespace tessarine::compute::reference {
namespace {

using Clock = CodeDemo::Clock;
using namespace std::chrono_literals;

constexpr auto k_patience = 20s;
constexpr auto k_gap = 200us;
constexpr std::uint8_t k_unpaced = codeinput::k_fastest_rate;

// Updates `demo` at `now` until `done` holds; false when it never does in time.
bool update_until(CodeDemo& demo, Clock::time_point now, const std::function<bool()>& done) {
  const auto give_up = Clock::now() + k_patience;
  while (true) {
    demo.update(now);
    if (done()) return true;
    if (Clock::now() > give_up) return false;
    std::this_thread::sleep_for(k_gap);
  }
}

std::size_t thread_count() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

TEST(ReferenceDemoRun, ScanAnswersCycleAcrossRestarts) {
  const Clock::time_point start{};
  // Each run scans three times; the answers go on from where the last run left them.
  CodeDemo demo("robo_scan()\nrobo_scan()\nrobo_scan()\n", 40, {}, start, k_unpaced);
  ASSERT_TRUE(demo.start());
  Clock::time_point now = start;
  for (int run = 0; run < 4; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(update_until(demo, now, [&] { return demo.waiting(); }));
    EXPECT_EQ(demo.scan_position(), static_cast<std::size_t>(3 * (run + 1)) % 10);
    now += 3s;
    demo.update(now);  // restarts
    ASSERT_FALSE(demo.waiting());
  }
}

TEST(ReferenceDemoRun, TheRunBoundRestartsTheDemo) {
  const Clock::time_point start{};
  CodeDemo demo("var i = 0\nwhile i >= 0\n    i += 1\n", 40,
                {markup::CodeBlockFlag::Kind::MaxRun, 11}, start, codeinput::k_fastest_rate - 1);
  ASSERT_TRUE(demo.start());
  std::uint64_t last_phase = 0;
  ASSERT_TRUE(update_until(demo, start, [&] {
    if (demo.entry().phase) last_phase = demo.entry().phase->phase_id;
    return demo.waiting();
  }));
  EXPECT_LE(last_phase, 11U);  // the last phase seen while running was within the bound
  EXPECT_EQ(demo.next_start(), start + 2s);
}

TEST(ReferenceDemoRun, ARunWaitsTwoSecondsBeforeItRestarts) {
  const Clock::time_point start{};
  CodeDemo demo("robo_forward()\n", 40, {}, start, k_unpaced);
  ASSERT_TRUE(demo.start());
  ASSERT_TRUE(update_until(demo, start, [&] { return demo.waiting(); }));
  const struct {
    std::chrono::milliseconds after;
    bool waiting;
  } cases[] = {{0ms, true}, {1999ms, true}, {2000ms, true}, {2001ms, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after.count());
    demo.update(start + c.after);
    EXPECT_EQ(demo.waiting(), c.waiting);
  }
}

TEST(ReferenceDemoRun, ABrokenProgramLogsEachErrorOnce) {
  platform::test_support::LogCapture log("tessarine_compute::reference::demo");
  const Clock::time_point start{};
  CodeDemo demo("var = \n", 40, {}, start, k_unpaced);
  EXPECT_FALSE(demo.start());
  for (int i = 0; i < 5; ++i) demo.update(start + std::chrono::seconds(i));
  ASSERT_EQ(log.lines().size(), 1U) << log.text();
  EXPECT_TRUE(log.lines()[0].starts_with("error demo error ")) << log.text();
  EXPECT_FALSE(demo.waiting());
}

TEST(ReferenceDemoRun, CopiesOwnNoRun) {
  const Clock::time_point start{};
  auto demo =
      std::make_unique<CodeDemo>("robo_scan()\n", 40, markup::CodeBlockFlag{}, start, k_unpaced);
  ASSERT_TRUE(demo->start());
  ASSERT_TRUE(update_until(*demo, start, [&] { return demo->entry().phase.has_value(); }));
  {
    const CodeDemo copy = *demo;  // as published with the state
    EXPECT_FALSE(copy.entry().compute.has_value());
  }
  // The original still runs after its copy is gone.
  ASSERT_TRUE(update_until(*demo, start, [&] { return demo->waiting(); }));
}

TEST(ReferenceDemoRun, DroppedDemosLeaveNoThreads) {
  const std::size_t before = thread_count();
  const Clock::time_point start{};
  for (int i = 0; i < 50; ++i) {
    CodeDemo demo("robo_scan()\nrobo_scan()\n", 40, {}, start);  // paced: still running
    ASSERT_TRUE(demo.start());
  }
  const auto give_up = Clock::now() + k_patience;
  while (thread_count() > before && Clock::now() < give_up) std::this_thread::sleep_for(1ms);
  EXPECT_LE(thread_count(), before);
}

}  // namespace
}  // namespace tessarine::compute::reference
