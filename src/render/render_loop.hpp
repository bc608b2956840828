// The render loop of one run: forwards every window-system event to the compute thread, and
// once the pending events are handled draws one frame from the newest published state (its
// settings applied, the window's size and fullscreen mode kept in step with it), submits,
// swaps, and sleeps out the rest of the frame period at 256 frames a second. Nothing here
// changes the game state. Main thread.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>

#include "gfx_context.hpp"
#include "platform/channel.hpp"
#include "platform/pacing.hpp"
#include "render/clipboard_relay.hpp"
#include "render/window.hpp"
#include "render/window_events.hpp"
#include "tessarine_compute/compute/compute_thread.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute_common/matrix.hpp"
#include "views/frame.hpp"

namespace tessarine::render {

// The frame period: 256 frames a second.
inline constexpr std::chrono::nanoseconds k_frame_period{3'906'250};
// The measured frame rate is reported this often.
inline constexpr std::chrono::seconds k_frame_report_interval{1};
// The frame rate components see until the first report.
inline constexpr std::uint32_t k_initial_fps = 256;

using views::FrameContext;
using views::FrameDrawer;

// The orthographic world projection: centred on (x, y), half height `zoom`, half width `zoom`
// times width over height, y upwards, z passing through unchanged.
[[nodiscard]] compute::common::Mat4 world_projection(float x, float y, float zoom, float width,
                                                     float height);

// The render side's end of the state slot with the newest state taken so far.
class LatestState {
 public:
  // Starts with `seed` as the newest state.
  LatestState(compute::StateReader reader, compute::State seed)
      : reader_(std::move(reader)), latest_(std::move(seed)) {}

  // The newest state, adopting one published since the last call.
  const compute::State& latest();
  // Whether the compute thread still holds its publishing end.
  [[nodiscard]] bool publisher_alive() const { return reader_.publisher_alive(); }

 private:
  compute::StateReader reader_;
  compute::State latest_;
};

// Everything the loop owns for a run.
struct RenderLoopParts {
  LatestState slot;
  double fx_budget = 0.0;
  GfxContext graphics;
  FrameDrawer* drawer = nullptr;  // none: frames are only cleared
  GameWindow& window;
  platform::Sender<compute::ComputeMessage> sender;
  ClipboardRelay clipboard;
  PixelSize last_size;  // the client size last sent to the compute thread
  bool fullscreen = false;
  bool vsync = false;
};

// The loop's state between frames.
class RenderLoop {
 public:
  explicit RenderLoop(RenderLoopParts parts);

  // Runs until a close request, a failed forward, the state's quit flag or a gone compute
  // thread ends it.
  void run();

  // Forwards one event; false once the loop must end.
  bool handle_event(const SDL_Event& event);

  // Draws one frame and paces; false once the loop must end (this frame was still drawn).
  bool draw_frame();

  // The graphics context, for checks.
  [[nodiscard]] GfxContext& graphics() { return parts_.graphics; }
  // The frame rate components see.
  [[nodiscard]] std::uint32_t fps() const { return fps_; }

 private:
  RenderLoopParts parts_;
  EventConverter converter_;
  SdlClipboard system_clipboard_;
  platform::FrameLimiter limiter_;
  std::uint32_t fps_ = k_initial_fps;
  std::uint8_t last_cursor_ = 0;
};

}  // namespace tessarine::render
