// Copy and paste from the keyboard through the clipboard relay: the compute thread's ctrl+V and
// ctrl+C reach the system clipboard that the window's thread serves, the pasted text goes in once
// it has come back, and Windows line ends come back as the same lines. Threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "input_test_support.hpp"
#include "window/clipboard_relay.hpp"

namespace tessarine::window {
namespace {

using compute::common::MemoryClipboard;
using compute::input::test_support::Modifier;
using compute::input::test_support::Modifiers;
using compute::input::test_support::VirtualKey;
using compute::robo_api::CodeableKind;

TEST(InputClipboard, PasteCopyAndPasteAgainThroughTheRelayKeepTheLines) {
  auto [clipboard, relay] = make_clipboard_relay();
  MemoryClipboard system("one\r\ntwo\r\n");
  std::atomic<bool> done{false};
  std::vector<std::string> first;
  std::vector<std::string> second;
  std::thread compute_side([&, relayed = clipboard] {
    compute::State state = compute::input::test_support::playing_state();
    compute::input::HeldKeys held;
    auto& text = state.code_inputs().entries.at(CodeableKind::Robot).text;
    const auto ctrl = [&](VirtualKey key) {
      const Modifiers held_ctrl{Modifier::Ctrl};
      const auto now = std::chrono::seconds(100);
      for (const auto state_of_key :
           {compute::common::ButtonState::Pressed, compute::common::ButtonState::Released}) {
        compute::input::handle_keyboard_input(held, state, *relayed,
                                              compute::common::KeyboardInput{key, state_of_key},
                                              held_ctrl, now);
      }
    };
    // The paste waits for the window's thread; its text goes in once it has come.
    const auto paste = [&] {
      ctrl(VirtualKey::V);
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!text.deliver_paste() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      return *text.lines;
    };
    text.set_lines(compute::codetext::SharedLines(std::vector<std::string>{""}));
    first = paste();
    ctrl(VirtualKey::A);
    ctrl(VirtualKey::C);
    text.set_lines(compute::codetext::SharedLines(std::vector<std::string>{""}));
    text.cursor = {};
    second = paste();
    done = true;
  });
  while (!done) {
    relay.serve(system);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  compute_side.join();
  EXPECT_EQ(first, (std::vector<std::string>{"one", "two", ""}));
  EXPECT_EQ(second, first);
}

}  // namespace
}  // namespace tessarine::window
