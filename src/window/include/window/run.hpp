// One run of the game on the main thread: the window and its context, the compute thread with
// the real state, the graphics context and the renderer, the wait for the first real state,
// showing the window, and the render loop until it ends. The parts other runs may replace (the
// compute thread, the window builder, the frame drawer's factory, an observer of the window's
// showing, the clipboard's clock) are seams, so tests can drive a run without the whole game.
// Main thread.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/channel.hpp"
#include "platform/pacing.hpp"
#include "tessarine_compute/loop/compute_thread.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "views/renderer.hpp"
#include "window/render_loop.hpp"
#include "window/window.hpp"

namespace tessarine::window {

// Starts the compute side: the launch vsync, the real state, the slot's publishing end, the
// clipboard it reaches the system's through and the opener of the audio output.
using ComputeLauncher = std::function<
    std::pair<compute::loop::ComputeHandle, platform::Sender<compute::loop::ComputeMessage>>(
        bool launch_vsync, compute::State state, compute::loop::StatePublisher publisher,
        std::shared_ptr<compute::common::Clipboard> clipboard, audio::OutputOpener open_audio)>;

// Builds the frame drawer of a run once its graphics context exists.
using DrawerFactory =
    std::function<std::unique_ptr<views::FrameDrawer>(draw::GfxContext& graphics)>;

// What a run is built from besides the settings.
struct RunSeams {
  ComputeLauncher launch_compute = compute::loop::spawn_compute;
  WindowBuilder build_window = build_sdl_window;
  DrawerFactory make_drawer = views::make_renderer;  // empty: frames are only cleared
  std::function<void()> on_shown;                    // called right after the window is shown
  // What the clipboard's patience with another program is measured on
  // (RenderLoopParts::clipboard_clock); it must outlive the run.
  const platform::PacingClock* clipboard_clock = &platform::steady_pacing_clock();
};

// Runs the window and the game with `settings` until the render loop ends; true when the
// compute thread asked for the game to be built anew.
bool run(compute::progress::Profiles settings, const RunSeams& seams = {});

// Whether the environment's TESSARINE_DEBUG_TEXT value asks for the debug text from the start:
// exactly "1".
[[nodiscard]] bool debug_text_requested(const char* value);

// Whether a context counts as hardware accelerated: built asking for acceleration, on a
// renderer whose name does not begin with "llvmpipe".
[[nodiscard]] bool hardware_accelerated(bool accelerated_format, std::string_view renderer);

}  // namespace tessarine::window
