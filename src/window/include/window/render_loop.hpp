// The render loop of one run: forwards every window-system event to the compute thread, carries
// out the compute thread's clipboard requests and takes what other programs have handed over for
// a paste (never waiting for them), and once the pending events are handled draws one frame from
// the newest published state (its settings applied, the window's size and fullscreen mode kept in
// step with it), submits, swaps, and sleeps out the rest of the frame period: 256 frames a
// second, 60 on a software rasteriser without vsync. A pass without events whose frame the drawer
// says would show the picture already on screen draws nothing and only uploads pictures and
// sleeps. Once the first frame drawn from a state has been presented, the graphics information
// goes to the compute thread: the splash's time starts from that frame. Nothing here changes the
// game state. Main thread.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>

#include "draw/gfx_context.hpp"
#include "platform/channel.hpp"
#include "platform/pacing.hpp"
#include "tessarine_compute/loop/compute_thread.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute_common/matrix.hpp"
#include "views/frame.hpp"
#include "window/clipboard_relay.hpp"
#include "window/window.hpp"
#include "window/window_events.hpp"

namespace tessarine::window {

// The effect pixel budget of an effect resolution.
[[nodiscard]] double fx_budget(compute::progress::FxResolution resolution);

// What the graphics context is built with, from the settings read at start.
[[nodiscard]] draw::GraphicsSettings graphics_settings(const compute::progress::Profiles& settings);

// The frame period: 256 frames a second.
inline constexpr std::chrono::nanoseconds k_frame_period{3'906'250};
// The frame period on a software rasteriser without vsync: 60 frames a second. Every frame
// there costs processor time on every core the rasteriser uses, and a display shows no more.
inline constexpr std::chrono::nanoseconds k_software_frame_period{16'666'667};

// The frame period of a run: k_frame_period with vsync (the swap paces the frames) or on a
// hardware-accelerated renderer, k_software_frame_period otherwise.
[[nodiscard]] std::chrono::nanoseconds frame_period(bool hardware_accelerated, bool vsync);
// The measured frame rate is reported this often.
inline constexpr std::chrono::seconds k_frame_report_interval{1};
// The frame rate components see until the first report.
inline constexpr std::uint32_t k_initial_fps = 256;

// A screen whose only change is a slow pulse is drawn this often while it otherwise rests:
// smooth enough for a pulse that takes seconds, a sixth of the frames of a software rasteriser.
inline constexpr std::chrono::milliseconds k_slow_clock_period{100};

// The least time each frame gives to uploading pictures, also when it overran its period, so
// that pictures keep coming while frames are slow.
inline constexpr std::chrono::milliseconds k_min_upload_time{4};
// The most time a frame gives to uploading pictures (the last band written may run over it).
inline constexpr std::chrono::milliseconds k_max_upload_time{30};

// Until when a frame that ended at `now` uploads pictures: the end of its period `period_end`,
// held between k_min_upload_time and k_max_upload_time from now.
[[nodiscard]] platform::PacingInstant upload_deadline(platform::PacingInstant now,
                                                      platform::PacingInstant period_end);

// The render side's end of the state slot with the newest state taken so far.
class LatestState {
 public:
  // Starts with `seed` as the newest state.
  LatestState(compute::loop::StateReader reader, compute::State seed)
      : reader_(std::move(reader)), latest_(std::move(seed)) {}

  // The newest state, adopting one published since the last call.
  const compute::State& latest();
  // Waits up to `timeout` for a state published since the last call or for the publisher to
  // go, without adopting it.
  void wait_for_newer(std::chrono::nanoseconds timeout) const { (void)reader_.wait_for(timeout); }
  // Whether the compute thread still holds its publishing end.
  [[nodiscard]] bool publisher_alive() const { return reader_.publisher_alive(); }

 private:
  compute::loop::StateReader reader_;
  compute::State latest_;
};

// Everything the loop owns for a run.
struct RenderLoopParts {
  LatestState slot;
  double fx_budget = 0.0;
  draw::GfxContext graphics;
  views::FrameDrawer* drawer = nullptr;  // none: frames are only cleared
  GameWindow& window;
  platform::Sender<compute::loop::ComputeMessage> sender;
  ClipboardRelay clipboard;
  PixelSize last_size;  // the client size last sent to the compute thread
  bool fullscreen = false;
  bool vsync = false;
  std::chrono::nanoseconds frame_period = k_frame_period;
  bool hardware_accelerated = false;  // what the graphics information tells the compute thread
  // What the loop reads the time from and sleeps on (the frame pacing, the slow pulse, the
  // pictures' upload time): the steady clock in the game, a clock the test moves in tests.
  platform::PacingClock* clock = &platform::steady_pacing_clock();
  // What the clipboard's patience with another program is measured on: the steady clock in the
  // game, a clock the test moves in tests.
  const platform::PacingClock* clipboard_clock = &platform::steady_pacing_clock();
};

// The loop's state between frames.
class RenderLoop {
 public:
  explicit RenderLoop(RenderLoopParts parts);

  // Runs until a close request, a failed forward, the state's quit flag or a gone compute
  // thread ends it.
  void run();

  // One pass after the events: draws the frame when `events` came or a frame is due, else
  // rests; false once the loop must end.
  bool next_frame(bool events);

  // Forwards one event; false once the loop must end.
  bool handle_event(const SDL_Event& event);

  // Draws one frame and paces; false once the loop must end (this frame was still drawn).
  bool draw_frame();

  // Whether the newest state needs a frame drawn: anything the frame loop itself keeps in step
  // changed, or the drawer says the frame would change the picture (a slow pulse every
  // k_slow_clock_period).
  [[nodiscard]] bool frame_due();

  // Leaves the picture on screen: uploads pictures and paces as a frame does; always true.
  bool rest_frame();

  // The graphics context, for checks.
  [[nodiscard]] draw::GfxContext& graphics() { return parts_.graphics; }
  // The frame rate components see.
  [[nodiscard]] std::uint32_t fps() const { return fps_; }

 private:
  // What the drawer receives for `state` in a window of `size`.
  [[nodiscard]] views::FrameContext frame_context(const compute::State& state, PixelSize size);

  RenderLoopParts parts_;
  EventConverter converter_;
  SdlClipboard system_clipboard_;
  platform::FrameLimiter limiter_;
  std::uint32_t fps_ = k_initial_fps;
  std::uint8_t last_cursor_ = 0;
  platform::PacingInstant last_drawn_{};
  bool presented_ = false;  // a frame that can show the splash whole has been presented
};

}  // namespace tessarine::window
