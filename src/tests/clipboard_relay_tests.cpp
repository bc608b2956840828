// The clipboard relay between a compute-side thread and the window's thread: reads and writes
// carried out on the serving thread in order, a read answered whenever the system clipboard has
// the text while writes go on meanwhile, failures passed back, and no wait once the window side
// is gone. Threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "window/clipboard_relay.hpp"

namespace tessarine::window {
namespace {

using compute::common::ClipboardError;
using compute::common::ClipboardErrorKind;
using compute::common::ClipboardText;
using compute::common::MemoryClipboard;

// Only a broken relay makes a test wait this long.
constexpr auto k_relay_patience = std::chrono::seconds(60);

// Reads `clipboard` and waits for the answer (none when the patience ran out).
std::optional<ClipboardText> read_and_wait(compute::common::Clipboard& clipboard) {
  auto [reply, answer] = platform::make_channel<ClipboardText>();
  clipboard.read_text(std::move(reply));
  auto answered = answer.recv_for(k_relay_patience);
  if (answered) return std::move(*answered);
  if (answered.error() == platform::RecvError::Disconnected) {
    return std::unexpected(ClipboardError{ClipboardErrorKind::Unavailable, "dropped"});
  }
  return std::nullopt;
}

TEST(ClipboardRelay, AccessesAreCarriedOutOnTheServingThread) {
  auto [clipboard, relay] = make_clipboard_relay();
  MemoryClipboard system;
  std::atomic<bool> done{false};
  std::optional<ClipboardText> empty;
  std::optional<ClipboardText> after;
  std::thread compute([&, clipboard = clipboard] {
    empty = read_and_wait(*clipboard);
    EXPECT_TRUE(clipboard->write_text("robo_forward()"));
    after = read_and_wait(*clipboard);
    done = true;
  });
  while (!done) {
    relay.serve(system);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  compute.join();
  ASSERT_TRUE(empty && !*empty);
  EXPECT_EQ(empty->error().kind, ClipboardErrorKind::NoText);
  EXPECT_EQ(system.text(), "robo_forward()");
  ASSERT_TRUE(after && *after);
  EXPECT_EQ(**after, "robo_forward()");
}

// A system clipboard whose reads another program answers later, when the test says.
class LaterClipboard final : public compute::common::Clipboard {
 public:
  void read_text(platform::Sender<ClipboardText> reply) override {
    replies.push_back(std::move(reply));
  }
  std::expected<void, ClipboardError> write_text(std::string text) override {
    written.push_back(std::move(text));
    return {};
  }

  std::vector<platform::Sender<ClipboardText>> replies;
  std::vector<std::string> written;
};

// A read waits on the window side without holding it up: a copy made meanwhile is carried out
// at once, and the read is answered once the owner hands its text over.
TEST(ClipboardRelay, AWaitingReadHoldsNoWriteUp) {
  auto [clipboard, relay] = make_clipboard_relay();
  LaterClipboard system;
  auto [reply, answer] = platform::make_channel<ClipboardText>();
  clipboard->read_text(std::move(reply));
  std::atomic<bool> written{false};
  std::thread compute([&, clipboard = clipboard] {
    EXPECT_TRUE(clipboard->write_text("robo_left()"));
    written = true;
  });
  while (!written) {
    relay.serve(system);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  compute.join();
  EXPECT_EQ(system.written, std::vector<std::string>{"robo_left()"});
  ASSERT_EQ(system.replies.size(), 1U);
  EXPECT_FALSE(answer.ready()) << "the read still waits";
  ASSERT_TRUE(system.replies.front().send("robo_forward()"));
  auto text = answer.recv_for(k_relay_patience);
  ASSERT_TRUE(text && *text);
  EXPECT_EQ(**text, "robo_forward()");
}

TEST(ClipboardRelay, NothingWaitsOnceTheWindowSideIsGone) {
  auto [clipboard, relay] = make_clipboard_relay();
  std::optional<ClipboardRelay> window_side(std::move(relay));
  std::thread compute([clipboard = clipboard] {
    // The first write waits on the window side when it goes, the rest come after: all fail.
    for (int access = 0; access < 50; ++access) EXPECT_FALSE(clipboard->write_text("x"));
  });
  const auto give_up = std::chrono::steady_clock::now() + k_relay_patience;
  while (!window_side->request_waiting() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  EXPECT_TRUE(window_side->request_waiting()) << "the first write waits on the window side";
  // A read asked before the window side goes is dropped with it; those after fail at once.
  auto [reply, answer] = platform::make_channel<ClipboardText>();
  clipboard->read_text(std::move(reply));
  window_side.reset();
  compute.join();
  EXPECT_EQ(answer.recv_for(k_relay_patience).error(), platform::RecvError::Disconnected);
  for (int access = 0; access < 50; ++access) {
    const std::optional<ClipboardText> read = read_and_wait(*clipboard);
    ASSERT_TRUE(read && !*read);
    EXPECT_EQ(read->error().kind, ClipboardErrorKind::Unavailable);
  }
}

}  // namespace
}  // namespace tessarine::window
