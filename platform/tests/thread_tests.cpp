// Named threads and the failure guard: names, stack size, failures reported and ending the
// process.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/channel.hpp"
#include "platform/thread.hpp"
#include "test_support.hpp"

namespace tessarine::platform {
namespace {

constexpr std::size_t k_run_stack_size = std::size_t{8} << 20;  // what a program run gets

struct NameCase {
  const char* name;
  const char* os_name;  // as the system shows it
};

TEST(NamedThread, TheNameIsVisibleInsideTheThread) {
  const NameCase cases[] = {
      {"compute", "compute"},
      {"save-writer", "save-writer"},
      {"exactly-15-char", "exactly-15-char"},
      {"kestrel-exe-with-a-long-name", "kestrel-exe-wit"},
      {"", nullptr},  // unnamed: the system's name is whatever it inherited
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string seen_name, seen_os_name;
    auto thread = spawn_named(c.name, k_system_stack_size, [&] {
      seen_name = current_thread_name();
      std::array<char, 16> os_name{};
      ASSERT_EQ(pthread_getname_np(pthread_self(), os_name.data(), os_name.size()), 0);
      seen_os_name = os_name.data();
    });
    ASSERT_TRUE(thread) << thread.error();
    EXPECT_TRUE(thread->join());
    EXPECT_EQ(seen_name, c.name);
    if (c.os_name) {
      EXPECT_EQ(seen_os_name, c.os_name);
    }
  }
}

TEST(NamedThread, NamingTheCurrentThreadKeepsTheWholeName) {
  auto thread = spawn_named("", k_system_stack_size, [] {
    EXPECT_EQ(current_thread_name(), "");
    name_current_thread("main");
    EXPECT_EQ(current_thread_name(), "main");
  });
  ASSERT_TRUE(thread);
  EXPECT_TRUE(thread->join());
}

// Uses about `depth` times 64 KiB of stack, touching every page so the stack really grows.
[[gnu::noinline]] std::size_t use_stack(std::size_t depth) {
  constexpr std::size_t k_frame_bytes = std::size_t{64} << 10;
  constexpr std::size_t k_page = 4096;
  volatile char frame[k_frame_bytes];
  for (std::size_t i = 0; i < k_frame_bytes; i += k_page) frame[i] = static_cast<char>(depth);
  if (depth == 0) return frame[0];
  return use_stack(depth - 1) + static_cast<std::size_t>(frame[k_page]);
}

TEST(NamedThread, HonoursTheRequestedStackSize) {
  constexpr std::size_t k_depth = 96;  // about 6 MiB of the 8 MiB stack
  std::size_t result = 0;
  auto thread = spawn_named("kestrel-exe", k_run_stack_size, [&] { result = use_stack(k_depth); });
  ASSERT_TRUE(thread) << thread.error();
  EXPECT_TRUE(thread->join());
  EXPECT_GT(result, 0u);
}

struct FailureCase {
  const char* label;
  void (*body)();
  const char* report;  // what the default hook writes to standard error, as a pattern
};

// Blocks the calling thread for good: the failed thread's process must end by itself, as the
// game's loops and kestrel-run wait on a thread that failed. A process that does not end fails
// the test by its time limit.
[[noreturn]] void wait_for_ever() {
  auto ends = make_channel<int>();
  (void)ends.second.recv();  // the sender lives on in `ends`: nothing ever arrives
  std::abort();
}

// Each failure in a child process, whose main thread waits for good on a thread that fails: the
// failure is reported through the hook, then the process ends with the failure status.
TEST(FailureGuard, AFailureOnAThreadIsReportedAndEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const FailureCase cases[] = {
      {"fatal", [] { fatal("World has no levels"); },
       "Fatal failure: World has no levels - .*thread_tests\\.cpp:"},
      {"standard", [] { throw std::runtime_error("Sink creation failed"); },
       "Fatal failure: Sink creation failed"},
      {"non-text", [] { throw 42; }, "Fatal failure: \\(no message\\)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EXIT(
        {
          set_failure_hook(nullptr);  // the default hook writes to standard error
          auto thread = spawn_named("worker", k_system_stack_size, c.body);
          if (!thread) std::abort();
          wait_for_ever();
        },
        ::testing::ExitedWithCode(k_failure_exit_status), c.report);
  }
}

TEST(FailureGuard, TheHookSeesTheFailureBeforeTheProcessEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        set_failure_hook([](const Failure& failure) {
          std::fprintf(stderr, "hook: %s in %s\n", failure.message.c_str(),
                       std::string(current_thread_name()).c_str());
        });
        ASSERT_TRUE(spawn_detached("kestrel-exe", k_run_stack_size, [] { fatal("run failed"); }));
        wait_for_ever();
      },
      ::testing::ExitedWithCode(k_failure_exit_status), "hook: run failed in kestrel-exe");
}

TEST(FailureGuard, GuardsTheCallingThreadToo) {
  test_support::FailureCatcher catcher;
  EXPECT_TRUE(run_guarded([] {}));
  EXPECT_FALSE(run_guarded([] { fatal("Max 3 profiles"); }));
  const auto failure = catcher.failures.try_recv();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message, "Max 3 profiles");
  EXPECT_EQ(catcher.failures.try_recv(), std::unexpected(RecvError::Empty));
}

TEST(DetachedThread, RunsNamedAndReleasesItsBodyWhenDone) {
  auto [tx, rx] = make_channel<std::string>();
  auto spawned = spawn_detached("save-writer", k_system_stack_size, [tx = std::move(tx)]() mutable {
    (void)tx.send(std::string(current_thread_name()));
  });
  ASSERT_TRUE(spawned) << spawned.error();
  EXPECT_EQ(rx.recv(), "save-writer");
  // The body (and the sender it holds) is destroyed when the thread ends.
  EXPECT_EQ(rx.recv(), std::unexpected(RecvError::Disconnected));
}

// A deadline wait either takes the ended thread's result or leaves a running thread joinable,
// and a handle given up by detach no longer waits for its thread when destroyed.
TEST(JoinUntil, TakesAnEndedThreadAndLeavesARunningOneJoinable) {
  using Clock = std::chrono::system_clock;
  auto [go_tx, go_rx] = make_channel<int>();
  auto [done_tx, done_rx] = make_channel<int>();
  auto thread = spawn_named("net-wait", k_system_stack_size,
                            [go = std::make_shared<Receiver<int>>(std::move(go_rx)),
                             done = std::move(done_tx)]() mutable {
                              (void)go->recv();
                              (void)done.send(1);
                            });
  ASSERT_TRUE(thread) << thread.error();
  EXPECT_EQ(thread->join_until(Clock::now()), std::nullopt);
  EXPECT_EQ(thread->join_until(Clock::now() + std::chrono::milliseconds(20)), std::nullopt);
  EXPECT_TRUE(thread->joinable());
  (void)go_tx.send(1);
  EXPECT_EQ(thread->join_until(Clock::now() + std::chrono::seconds(20)), std::optional(true));
  EXPECT_FALSE(thread->joinable());

  EXPECT_EQ(done_rx.recv(), 1);
}

TEST(JoinUntil, ADetachedHandleLetsItsThreadRunOn) {
  auto [go_tx, go_rx] = make_channel<int>();
  auto [done_tx, done_rx] = make_channel<int>();
  {
    auto thread = spawn_named("net-detach", k_system_stack_size,
                              [go = std::make_shared<Receiver<int>>(std::move(go_rx)),
                               done = std::move(done_tx)]() mutable {
                                (void)go->recv();
                                (void)done.send(1);
                              });
    ASSERT_TRUE(thread) << thread.error();
    thread->detach();
    EXPECT_FALSE(thread->joinable());
  }  // the handle goes without waiting: the thread is still held by `go`
  (void)go_tx.send(1);
  EXPECT_EQ(done_rx.recv(), 1);
}

TEST(TerminateHandler, ReportsTheUncaughtExceptionBeforeAborting) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        install_terminate_handler();
        set_failure_hook(nullptr);  // the default hook writes to standard error
        try {
          throw std::runtime_error("escaped everything");
        } catch (...) {
          std::terminate();  // as when an exception leaves a noexcept function
        }
      },
      "Fatal failure: escaped everything");
}

}  // namespace
}  // namespace tessarine::platform
