// The clipboard relay between a compute-side thread and the window's thread: reads and writes
// carried out on the serving thread in order, failures passed back, and no wait once the window
// side is gone. Threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "window/clipboard_relay.hpp"

namespace tessarine::window {
namespace {

using compute::common::ClipboardErrorKind;
using compute::common::MemoryClipboard;

// Only a broken relay makes a test wait this long.
constexpr auto k_relay_patience = std::chrono::seconds(60);

TEST(ClipboardRelay, AccessesAreCarriedOutOnTheServingThread) {
  auto [clipboard, relay] = make_clipboard_relay();
  MemoryClipboard system;
  std::atomic<bool> done{false};
  std::optional<std::string> after;
  std::thread compute([&, clipboard = clipboard] {
    auto empty = clipboard->read_text();
    EXPECT_FALSE(empty);
    if (!empty) {
      EXPECT_EQ(empty.error().kind, ClipboardErrorKind::NoText);
    }
    EXPECT_TRUE(clipboard->write_text("robo_forward()"));
    auto text = clipboard->read_text();
    if (text) after = *text;
    done = true;
  });
  while (!done) {
    relay.serve(system);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  compute.join();
  EXPECT_EQ(system.text(), "robo_forward()");
  EXPECT_EQ(after, "robo_forward()");
}

TEST(ClipboardRelay, NothingWaitsOnceTheWindowSideIsGone) {
  auto [clipboard, relay] = make_clipboard_relay();
  std::optional<ClipboardRelay> window_side(std::move(relay));
  std::thread compute([clipboard = clipboard] {
    // The first waits on the window side when it goes, the rest come after: all fail alike.
    for (int access = 0; access < 50; ++access) {
      const auto read = clipboard->read_text();
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().kind, ClipboardErrorKind::Unavailable);
    }
    EXPECT_FALSE(clipboard->write_text("x"));
  });
  const auto give_up = std::chrono::steady_clock::now() + k_relay_patience;
  while (!window_side->request_waiting() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  EXPECT_TRUE(window_side->request_waiting()) << "the first access waits on the window side";
  window_side.reset();
  compute.join();
}

TEST(ClipboardRelay, TheSystemClipboardsFailuresComeBack) {
  auto [clipboard, relay] = make_clipboard_relay();
  MemoryClipboard system;  // holds no text
  std::atomic<bool> done{false};
  std::thread compute([&, clipboard = clipboard] {
    const auto read = clipboard->read_text();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, ClipboardErrorKind::NoText);
    done = true;
  });
  while (!done) relay.serve(system);
  compute.join();
}

}  // namespace
}  // namespace tessarine::window
