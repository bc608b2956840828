// The failure mechanism: what fatal raises, how caught exceptions become failures, and the hook.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <source_location>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/fatal.hpp"
#include "test_support.hpp"

namespace tessarine::platform::fatal_test {

// Follows a failure from the call to fatal, through the exception it raises and its conversion to
// a Failure, to the process-wide hook. A named function stores its line in this global just before
// raising, and the first test reads it back to build the place it expects. Because the hook is
// shared by the whole process, the hook tests install theirs through a scoped guard.
std::uint_least32_t g_raise_line = 0;

// Outside any anonymous namespace: only exported symbols have names in a backtrace. Both
// statements on one line, so the recorded line is the line fatal was called on.
// clang-format off
[[gnu::noinline]] void raise_from_named_function() {
  // The line is stored first because fatal does not return.
  g_raise_line = std::source_location::current().line(); fatal("World has no levels");
}
// clang-format on

}  // namespace tessarine::platform::fatal_test

namespace tessarine::platform {
namespace {

using fatal_test::g_raise_line;
using fatal_test::raise_from_named_function;

TEST(Fatal, RaisesTheFailureWithItsPlaceAndBacktrace) {
  try {
    raise_from_named_function();
    FAIL() << "fatal returned";
  } catch (const FatalError& raised) {
    const auto& failure = raised.failure();
    EXPECT_TRUE(failure.has_message);
    EXPECT_EQ(failure.message, "World has no levels");
    // Read after the raise, so the line is already set. The text begins at the file name, since
    // the recorded path may have folders before it.
    const auto expected_place = fmt::format("fatal_tests.cpp:{} (", g_raise_line);
    EXPECT_NE(failure.place.find(expected_place), std::string::npos) << failure.place;
    EXPECT_NE(failure.place.find("raise_from_named_function"), std::string::npos);
    EXPECT_TRUE(failure.backtrace.starts_with("   0: ")) << failure.backtrace;
    // Frames are named by their demangled symbol, starting at the raising function.
    EXPECT_TRUE(
        failure.backtrace.starts_with("   0: tessarine::platform::fatal_test::"
                                      "raise_from_named_function()"))
        << failure.backtrace;
    // The function that collects the frames must not show up among them.
    EXPECT_EQ(failure.backtrace.find("capture_backtrace"), std::string::npos);
  }
}

TEST(Fatal, IsNotCaughtAsAStandardException) {
  // Becomes true only if the inner handler accepts the error, which would happen if FatalError
  // derived from std::exception. The outer handler then takes what passed the inner one.
  bool caught_as_standard = false;
  try {
    try {
      fatal("Max 3 profiles");
    } catch (const std::exception&) {
      caught_as_standard = true;
    }
  } catch (const FatalError&) {
  }
  EXPECT_FALSE(caught_as_standard);
}

// The error may be null, which stands for having no exception at all.
struct ExceptionCase {
  const char* label;
  std::exception_ptr error;
  bool has_message;
  const char* message;
  bool has_place;
};

// Calling fatal leaves by exception, so the handler supplies the return value. The exception_ptr
// keeps the exception alive after the handler ends, which lets the table hold it.
std::exception_ptr raised_by_fatal() {
  try {
    fatal("Saver must be a singleton for exclusive save writes");
  } catch (...) {
    return std::current_exception();
  }
}

TEST(Fatal, CaughtExceptionsBecomeFailures) {
  const ExceptionCase cases[] = {
      {"fatal", raised_by_fatal(), true, "Saver must be a singleton for exclusive save writes",
       true},
      {"standard", std::make_exception_ptr(std::runtime_error("GPU texture upload failed")), true,
       "GPU texture upload failed", false},
      {"non-text", std::make_exception_ptr(42), false, "", false},
      {"none", nullptr, false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto failure = failure_from_exception(c.error);
    EXPECT_EQ(failure.has_message, c.has_message);
    EXPECT_EQ(failure.message, c.message);
    EXPECT_EQ(!failure.place.empty(), c.has_place);
    // Holds for the null row too, where there is no exception that could have brought frames
    // along.
    EXPECT_FALSE(failure.backtrace.empty());
  }
}

TEST(FailureHook, TheLatestHookReceivesTheFailure) {
  std::vector<std::string> first, second;
  test_support::ScopedFailureHook scope([&](const Failure& f) { first.push_back(f.message); });
  // Replaces the hook above rather than adding to it, so the first list stays empty.
  set_failure_hook([&](const Failure& f) { second.push_back(f.message); });
  call_failure_hook(Failure{"one", true, "", ""});
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, std::vector<std::string>{"one"});
}

TEST(FailureHook, AHookMayReinstallTheHook) {
  int calls = 0;
  test_support::ScopedFailureHook scope([&](const Failure&) {
    ++calls;
    // Installs a new hook while this one is still running. If hooks were called under a lock that
    // installing also takes, this would deadlock.
    set_failure_hook([&](const Failure&) { calls += 10; });
  });
  call_failure_hook(Failure{});
  call_failure_hook(Failure{});
  // The first call adds 1 and swaps the hook; the second reaches the new one and adds 10.
  EXPECT_EQ(calls, 11);
}

TEST(FailureHook, WithoutAHookOrWithAThrowingOneTheFailureGoesToStandardError) {
  const Failure failure{"Sound disabled", true, "x.cpp:3 (f)", "   0: f()"};
  for (const bool throwing_hook : {false, true}) {
    SCOPED_TRACE(throwing_hook);
    // An empty FailureHook means none is installed. The other throws an int, which a handler for
    // std::exception would not catch.
    test_support::ScopedFailureHook scope(
        throwing_hook ? FailureHook([](const Failure&) { throw 1; }) : FailureHook());
    ::testing::internal::CaptureStderr();
    call_failure_hook(failure);
    const auto text = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("Sound disabled - x.cpp:3 (f)"), std::string::npos) << text;
  }
}

TEST(FailureHook, ThreadsMayFailWhileTheHookIsReinstalled) {
  constexpr int k_threads = 4;
  constexpr int k_failures_each = 200;
  std::atomic<int> seen{0};
  const FailureHook counting = [&](const Failure&) { seen.fetch_add(1); };
  test_support::ScopedFailureHook scope(counting);
  std::vector<std::thread> threads;
  for (int t = 0; t < k_threads; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < k_failures_each; ++i) call_failure_hook(Failure{});
    });
  }
  // Each pass installs the same counting hook, so the total does not depend on which installation
  // a failing thread meets.
  for (int i = 0; i < k_failures_each; ++i) set_failure_hook(counting);
  for (auto& thread : threads) thread.join();
  // 4 threads with 200 failures each make 800; a failure that fell into a gap between two hooks
  // would be missing here.
  EXPECT_EQ(seen.load(), k_threads * k_failures_each);
}

}  // namespace
}  // namespace tessarine::platform
