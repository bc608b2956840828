// The compute thread as the main thread sees it: the messages it sends there, the slot through
// which the thread publishes its snapshots, and starting and joining the thread "compute".
// Main thread (spawn, join, send, take); the thread itself runs the compute loop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "platform/channel.hpp"
#include "platform/thread.hpp"
#include "platform/watch.hpp"
#include "tessarine_audio/output.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute_common/clipboard.hpp"
#include "tessarine_compute_common/input_event.hpp"

namespace tessarine::compute::loop {

// The thread's name, which its error reports carry.
inline constexpr const char* k_compute_thread_name = "compute";

// The window's client size changed; 0 x 0 while minimised.
struct Resize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const Resize&, const Resize&) = default;
};

// What the graphics context turned out to be; sent once, after the first frame that can show
// the splash whole (the start's pictures loaded) has been presented, so the splash's time begins
// with it.
struct GraphicsInfo {
  bool hardware_accelerated = false;

  friend bool operator==(const GraphicsInfo&, const GraphicsInfo&) = default;
};

// One message from the main thread to the compute thread.
using ComputeMessage = std::variant<compute::common::WindowEvent, Resize, GraphicsInfo>;

// The ends of the state slot: the compute thread publishes, the render side takes the newest.
using StatePublisher = platform::WatchPublisher<State>;
using StateReader = platform::WatchReader<State>;

// The main thread's handle of the compute thread. Dropping a handle that still holds the thread
// waits for it and discards its result.
class ComputeHandle {
 public:
  ComputeHandle(platform::JoinHandle thread, std::shared_ptr<std::optional<bool>> result)
      : thread_(std::move(thread)), result_(std::move(result)) {}

 private:
  friend bool join_compute(ComputeHandle& handle);

  platform::JoinHandle thread_;
  std::shared_ptr<std::optional<bool>> result_;  // written by the thread before it ends
};

// Starts the thread "compute" with the real `state`, the vsync value the window's context was
// built with, the slot's publishing end, the clipboard the editor reaches the system's through
// and the opener of the audio output (empty: no sound). Returns the handle and the sending end
// of the thread's message channel. A failure
// to start the thread is fatal.
[[nodiscard]] std::pair<ComputeHandle, platform::Sender<ComputeMessage>> spawn_compute(
    bool launch_vsync, State state, StatePublisher publisher,
    std::shared_ptr<compute::common::Clipboard> clipboard, audio::OutputOpener open_audio = {});

// Waits for the thread: true when the game must be built anew (the vsync setting changed),
// false when the render side went or the thread failed.
[[nodiscard]] bool join_compute(ComputeHandle& handle);

}  // namespace tessarine::compute::loop
