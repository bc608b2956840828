// One run of the window and the game. Main thread.
#include "window/run.hpp"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "audio/sdl_output.hpp"
#include "gpu/gl_device.hpp"
#include "platform/log.hpp"
#include "window/clipboard_relay.hpp"
#include "window/icon.hpp"

namespace tessarine::window {

bool hardware_accelerated(bool accelerated_format, std::string_view renderer) {
  return accelerated_format && !renderer.starts_with("llvmpipe");
}

bool debug_text_requested(const char* value) {
  return value != nullptr && std::string_view(value) == "1";
}

bool run(compute::progress::Profiles settings, const RunSeams& seams) {
  const VideoSession video;
  // Started here, before the compute thread that opens the device, and ended after it.
  const audio::AudioSession audio;
  const MonitorRect monitor = primary_monitor();
  const auto icon = window_icon_pixels();

  GameWindow window = build_game_window(settings.vsync, seams.build_window);
  if (icon) window.set_icon(*icon, k_icon_side);
  window.set_client_size(monitor.size);
  if (settings.fullscreen) {
    window.set_fullscreen(true);
  } else {
    window.maximise();
  }
  const PixelSize client = window.client_size();

  // Declared first, so that on any way out the slot and the sender are gone (and the compute
  // thread with them) before the handle waits for the thread.
  std::optional<compute::loop::ComputeHandle> compute_handle;
  auto [publisher, reader] = platform::make_watch<compute::State>();
  LatestState slot(std::move(reader), compute::State::make_placeholder());
  auto [clipboard, clipboard_relay] = make_clipboard_relay();
  compute::State initial = compute::State::create(client.width, client.height, settings.fullscreen);
  initial.show_debug = debug_text_requested(std::getenv("TESSARINE_DEBUG_TEXT"));
  auto [handle, sender] =
      seams.launch_compute(settings.vsync, std::move(initial), std::move(publisher),
                           std::move(clipboard), audio::sdl_output_opener(audio));
  compute_handle.emplace(std::move(handle));

  window.set_cursor(0);
  window.make_current();
  std::shared_ptr<gpu::Device> device = gpu::or_fatal(gpu::GlDevice::create(), "device");
  gpu::WindowTargets views = device->window_targets(
      static_cast<std::uint16_t>(std::min<std::uint32_t>(client.width, 65535)),
      static_cast<std::uint16_t>(std::min<std::uint32_t>(client.height, 65535)));
  const bool accelerated =
      hardware_accelerated(window.accelerated(), device->capabilities().renderer);
  draw::GfxContext graphics(device, std::move(views.color), std::move(views.depth),
                            graphics_settings(settings));
  const std::unique_ptr<views::FrameDrawer> drawer =
      seams.make_drawer ? seams.make_drawer(graphics) : nullptr;

  // Wait for the compute thread's first real state. It may end without one (it failed while
  // starting up): then nothing is shown and the run ends with its result.
  while (slot.latest().is_placeholder()) {
    if (!slot.publisher_alive() && slot.latest().is_placeholder()) {
      return compute::loop::join_compute(*compute_handle);
    }
    sched_yield();
  }

  const double budget = fx_budget(settings.fx_resolution);
  window.show();
  if (seams.on_shown) seams.on_shown();
  const PixelSize shown_size = window.client_size();
  (void)sender.send(compute::loop::GraphicsInfo{accelerated});
  (void)sender.send(compute::loop::Resize{shown_size.width, shown_size.height});

  {
    RenderLoop loop(RenderLoopParts{std::move(slot), budget, std::move(graphics), drawer.get(),
                                    window, std::move(sender), std::move(clipboard_relay),
                                    shown_size, settings.fullscreen, settings.vsync});
    loop.run();
  }
  return compute::loop::join_compute(*compute_handle);
}

}  // namespace tessarine::window
