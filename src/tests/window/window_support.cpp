// The scripted stand-in for the compute thread. Its own thread.
#include "window_support.hpp"

#include <fmt/format.h>

#include <thread>
#include <variant>

#include "platform/thread.hpp"

namespace tessarine::window::test_support {

std::expected<GameWindow, std::string> patient_sdl_window(const ContextRequest& request) {
  auto window = build_sdl_window(request);
  for (int attempt = 1; !window && attempt < 5; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200 * attempt));
    window = build_sdl_window(request);
  }
  return window;
}

ComputeLauncher scripted_compute(std::shared_ptr<StepLog> log, ComputeScript script) {
  return [log, script](bool, compute::State state, compute::loop::StatePublisher publisher,
                       std::shared_ptr<compute::common::Clipboard>, audio::OutputOpener) {
    auto [sender, receiver] = platform::make_channel<compute::loop::ComputeMessage>();
    auto result = std::make_shared<std::optional<bool>>();
    struct Ends {
      compute::State state;
      compute::loop::StatePublisher publisher;
      platform::Receiver<compute::loop::ComputeMessage> receiver;
    };
    auto ends =
        std::make_shared<Ends>(Ends{std::move(state), std::move(publisher), std::move(receiver)});
    auto thread = platform::spawn_named("compute", platform::k_system_stack_size, [=] {
      if (!script.publish_at_all) {
        *result = script.result;
        return;
      }
      // The first state comes once the render side sleeps waiting for it, so that it is awaited
      // whatever the machine's load; none comes when the render side goes without waiting.
      while (!ends->publisher.reader_blocked()) {
        if (!ends->publisher.reader_alive()) {
          *result = script.result;
          return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      log->add("published");
      compute::State current = ends->state;
      if (!ends->publisher.publish(current)) return;
      // Until the render side has gone (its sender with it).
      while (auto message = ends->receiver.recv()) {
        if (const auto* info = std::get_if<compute::loop::GraphicsInfo>(&*message)) {
          log->add(fmt::format("graphics:{}", info->hardware_accelerated));
        } else if (const auto* size = std::get_if<compute::loop::Resize>(&*message)) {
          log->add(fmt::format("resize:{}x{}", size->width, size->height));
          current.width = size->width;
          current.height = size->height;
          current.quit = true;
          log->add("quit");
          if (!ends->publisher.publish(current)) break;
        }
      }
      *result = script.result;
    });
    if (!thread) platform::fatal(thread.error());
    return std::pair{compute::loop::ComputeHandle(std::move(*thread), result), std::move(sender)};
  };
}

}  // namespace tessarine::window::test_support
