// Starting and joining the thread "compute". Main thread.
#include "tessarine_compute/loop/compute_thread.hpp"

#include <utility>

#include "loop/compute_loop.hpp"
#include "platform/fatal.hpp"

namespace tessarine::compute::loop {
namespace {

// What the new thread takes over; std::function needs a copyable body, so the move-only parts
// travel behind a shared pointer.
struct ThreadStart {
  // These five members are moved out by the thread's body, so they are spent after its one run.
  State state;
  platform::Receiver<ComputeMessage> messages;
  StatePublisher publisher;
  std::shared_ptr<compute::common::Clipboard> clipboard;
  audio::OutputOpener open_audio;
};

}  // namespace

// The channel is split here: the receiver goes into the thread, the sender back to the caller. The
// returned handle shares the result slot with the thread's body.
std::pair<ComputeHandle, platform::Sender<ComputeMessage>> spawn_compute(
    bool launch_vsync, State state, StatePublisher publisher,
    std::shared_ptr<compute::common::Clipboard> clipboard, audio::OutputOpener open_audio) {
  auto [sender, receiver] = platform::make_channel<ComputeMessage>();
  auto start = std::make_shared<ThreadStart>(ThreadStart{std::move(state), std::move(receiver),
                                                         std::move(publisher), std::move(clipboard),
                                                         std::move(open_audio)});
  // Empty until compute_thread returns; both the thread and the handle own it, so neither outlives
  // the slot.
  auto result = std::make_shared<std::optional<bool>>();
  // The body's arguments are evaluated on the new thread, so ComputeServices::real runs there and
  // not on the caller's thread.
  auto thread = platform::spawn_named(
      k_compute_thread_name, platform::k_system_stack_size, [start, result, launch_vsync] {
        *result = compute_thread(
            std::move(start->state), std::move(start->messages), std::move(start->publisher),
            launch_vsync,
            ComputeServices::real(std::move(start->clipboard), std::move(start->open_audio)));
      });
  // Must come before the dereference below, which needs a started thread.
  if (!thread) platform::fatal("compute thread: " + thread.error());
  return {ComputeHandle(std::move(*thread), std::move(result)), std::move(sender)};
}

bool join_compute(ComputeHandle& handle) {
  if (!handle.thread_.joinable()) return false;
  const bool finished = handle.thread_.join();
  // Read only after the join, when the thread no longer writes the slot; a failed join or an empty
  // slot gives false.
  return finished && handle.result_->value_or(false);
}

}  // namespace tessarine::compute::loop
