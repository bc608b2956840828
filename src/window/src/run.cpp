// One run of the window and the game. Main thread.
#include "window/run.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <utility>

#include "audio/sdl_output.hpp"
#include "draw/picture_loader.hpp"
#include "gpu/gl_device.hpp"
#include "platform/log.hpp"
#include "platform/thread.hpp"
#include "window/clipboard_relay.hpp"
#include "window/icon.hpp"

namespace tessarine::window {

bool hardware_accelerated(bool accelerated_format, std::string_view renderer) {
  return accelerated_format && !renderer.starts_with("llvmpipe");
}

bool debug_text_requested(const char* value) {
  return value != nullptr && std::string_view(value) == "1";
}

namespace {

// How long one wait for the compute thread's first real state lasts before the window system's
// requests are looked at again.
constexpr std::chrono::milliseconds k_first_state_wait{50};

// Whether the window system was asked to end the game (SIGTERM, say), leaving the request in
// the queue for the render loop.
bool quit_requested() {
  SDL_PumpEvents();
  return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
}

}  // namespace

bool run(compute::progress::Profiles settings, const RunSeams& seams) {
  const VideoSession video;
  // Started here, before the compute thread that opens the device, and ended after it.
  const audio::AudioSession audio;
  const MonitorRect monitor = primary_monitor();
  const compute::progress::Settings& saved = settings.settings;

  std::optional<compute::loop::ComputeHandle> compute_handle;
  {
    // Everything the compute thread is waiting on lives in this block: on any way out the slot
    // and the sender are gone (and the compute thread ends with them) before the handle waits
    // for the thread.
    auto [publisher, reader] = platform::make_watch<compute::State>();
    auto [clipboard, clipboard_relay] = make_clipboard_relay();
    std::optional<compute::State> placeholder;
    std::optional<platform::Sender<compute::loop::ComputeMessage>> sender;
    // The game's states and the compute thread come up on a thread of their own while this one
    // builds the window and its context, the slowest steps of the start. The state is laid out
    // for the monitor's size, which the window is given next; a window manager that makes it
    // smaller is answered by the size sent when the window shows.
    auto starter = platform::spawn_named("compute-start", platform::k_system_stack_size, [&] {
      placeholder.emplace(compute::State::make_placeholder());
      compute::State initial = compute::State::create(
          monitor.size.width, monitor.size.height,
          saved.fullscreen ? compute::Fullscreen::yes : compute::Fullscreen::no);
      initial.show_debug = debug_text_requested(std::getenv("TESSARINE_DEBUG_TEXT"));
      auto [handle, messages] =
          seams.launch_compute(saved.vsync, std::move(initial), std::move(publisher),
                               std::move(clipboard), audio::sdl_output_opener(audio));
      compute_handle.emplace(std::move(handle));
      sender.emplace(std::move(messages));
    });
    if (!starter) platform::fatal("compute-start thread: " + starter.error());

    const auto icon = window_icon_pixels();
    GameWindow window = build_game_window(saved.vsync, seams.build_window);
    if (icon) window.set_icon(*icon, k_icon_side);
    window.set_client_size(monitor.size);
    if (saved.fullscreen) {
      window.set_fullscreen(true);
    } else {
      window.maximise();
    }
    const PixelSize client = window.client_size();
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
    // The pictures load beside the frames, so that the window shows while they do.
    graphics.pictures = std::make_shared<draw::PictureLoader>(device);
    const std::unique_ptr<views::FrameDrawer> drawer =
        seams.make_drawer ? seams.make_drawer(graphics) : nullptr;

    // A failure on the starting thread was reported there; it ends the run here.
    if (!starter->join() || !compute_handle || !sender) {
      platform::fatal("The game's state and its compute thread could not be started");
    }
    LatestState slot(std::move(reader), std::move(*placeholder));

    // Wait for the compute thread's first real state. It may end without one (it failed while
    // starting up), and the player may end the game meanwhile: then nothing is shown and the
    // run ends with the compute thread's result.
    while (slot.latest().is_placeholder() && slot.publisher_alive() && !quit_requested()) {
      slot.wait_for_newer(k_first_state_wait);
    }
    if (!slot.latest().is_placeholder() && !quit_requested()) {
      const double budget = fx_budget(saved.effects);
      window.show();
      if (seams.on_shown) seams.on_shown();
      const PixelSize shown_size = window.client_size();
      (void)sender->send(compute::loop::Resize{shown_size.width, shown_size.height});

      // The graphics information follows the first presented frame (the render loop sends it).
      RenderLoop loop(RenderLoopParts{std::move(slot), budget, std::move(graphics), drawer.get(),
                                      window, std::move(*sender), std::move(clipboard_relay),
                                      shown_size, saved.fullscreen, saved.vsync,
                                      frame_period(accelerated, saved.vsync), accelerated,
                                      &platform::steady_pacing_clock(), seams.clipboard_clock});
      loop.run();
    }
  }
  return compute::loop::join_compute(*compute_handle);
}

}  // namespace tessarine::window
