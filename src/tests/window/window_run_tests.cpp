// Runs of the window on Xvfb with a scripted compute thread: the window shows only after the
// first real state, the size reaches the compute side and the graphics information follows the
// first presented frame the drawer has nothing left to load for, a quit
// ends the loop after its frame is drawn, a compute thread that ends early or a quit request
// while the first state is awaited ends the run unshown, and a failed first context is logged
// and built again. Test thread.
#include <SDL.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/log.hpp"
#include "window/run.hpp"
#include "window_support.hpp"

namespace tessarine::window {
namespace {

using test_support::ComputeScript;
using test_support::CountingDrawer;
using test_support::patient_sdl_window;
using test_support::scripted_compute;
using test_support::StepLog;

// A maximised window: without a window manager its size then stays as it was built.
compute::progress::Profiles windowed() {
  compute::progress::Profiles settings;
  settings.settings.fullscreen = false;
  return settings;
}

std::ptrdiff_t position(const std::vector<std::string>& steps, std::string_view step) {
  const auto found = std::ranges::find(steps, step);
  return found == steps.end() ? -1 : found - steps.begin();
}

TEST(WindowRun, ShowsAfterTheFirstRealStateThenSendsSizeAndGraphicsAfterTheFirstFrame) {
  auto log = std::make_shared<StepLog>();
  CountingDrawer drawer(log);
  RunSeams seams;
  seams.launch_compute = scripted_compute(log, ComputeScript{true, true});
  seams.build_window = patient_sdl_window;
  seams.make_drawer = test_support::borrowed(drawer);
  seams.on_shown = [&] { log->add("shown"); };
  EXPECT_TRUE(run(windowed(), seams));  // the compute side's result

  const auto steps = log->steps();
  const MonitorRect monitor = [] {
    const VideoSession video;
    return primary_monitor();
  }();
  const std::string resize =
      "resize:" + std::to_string(monitor.size.width) + "x" + std::to_string(monitor.size.height);
  // Frames drawn meanwhile land in the log in any order with what the compute thread receives.
  std::vector<std::string> order = steps;
  std::erase(order, "drawn");
  ASSERT_GE(position(order, "published"), 0);
  EXPECT_LT(position(order, "published"), position(order, "shown"));
  EXPECT_EQ(position(order, "shown") + 1, position(order, resize));
  // Mesa's software rasterizer is no hardware acceleration. The information comes once a frame
  // drawn from a state has been presented (the first state answering the size), however long
  // that frame took: the splash's time runs from it.
  ASSERT_GE(position(steps, "graphics:false"), 0);
  EXPECT_LT(position(steps, "drawn"), position(steps, "graphics:false"));
  EXPECT_LT(position(steps, resize), position(steps, "graphics:false"));
  // The frame of the quitting state is drawn, and it is the last (the information sent after
  // the first frame may reach the compute side after it).
  EXPECT_GT(position(steps, "quit"), 0);
  std::vector<std::string> frames = steps;
  std::erase(frames, "graphics:false");
  EXPECT_EQ(frames.back(), "drawn");
  EXPECT_GT(drawer.draws, 0);
}

TEST(WindowRun, AComputeThreadEndingWithoutAStateEndsTheRunUnshown) {
  auto log = std::make_shared<StepLog>();
  RunSeams seams;
  seams.launch_compute = scripted_compute(log, ComputeScript{false, false});
  seams.build_window = patient_sdl_window;
  seams.on_shown = [&] { log->add("shown"); };
  EXPECT_FALSE(run(windowed(), seams));
  EXPECT_TRUE(log->steps().empty());
}

TEST(WindowRun, AQuitRequestWhileWaitingForTheFirstStateEndsTheRunUnshown) {
  auto log = std::make_shared<StepLog>();
  RunSeams seams;
  const ComputeLauncher slow = scripted_compute(log, ComputeScript{true, false});
  // The request comes as SIGTERM's does through the window system, while the state is awaited.
  seams.launch_compute =
      [&](bool vsync, compute::State state, compute::loop::StatePublisher publisher,
          std::shared_ptr<compute::common::Clipboard> clipboard, audio::OutputOpener open_audio) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        EXPECT_EQ(SDL_PushEvent(&quit), 1);
        return slow(vsync, std::move(state), std::move(publisher), std::move(clipboard),
                    std::move(open_audio));
      };
  seams.build_window = patient_sdl_window;
  seams.on_shown = [&] { log->add("shown"); };
  EXPECT_FALSE(run(windowed(), seams));
  // The request stays in the queue: it must not end a later run in this process.
  SDL_FlushEvent(SDL_QUIT);
  EXPECT_EQ(position(log->steps(), "shown"), -1);
}

TEST(WindowRun, AFailedFirstContextIsLoggedAndBuiltAgain) {
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
  platform::logger(k_render_log_target)->sinks().push_back(sink);
  auto log = std::make_shared<StepLog>();
  std::vector<bool> asked_hardware;
  // A drawer with nothing to load: the run ends with the frame of the first size, which the
  // game's renderer would still spend making its components.
  CountingDrawer drawer(log);
  RunSeams seams;
  seams.launch_compute = scripted_compute(log, ComputeScript{});
  seams.make_drawer = test_support::borrowed(drawer);
  seams.build_window =
      [&](const ContextRequest& request) -> std::expected<GameWindow, std::string> {
    asked_hardware.push_back(request.hardware);
    if (request.hardware) return std::unexpected(std::string("no such pixel format"));
    return patient_sdl_window(request);
  };
  EXPECT_FALSE(run(windowed(), seams));
  std::erase(platform::logger(k_render_log_target)->sinks(), sink);

  EXPECT_EQ(asked_hardware, (std::vector<bool>{true, false}));
  const auto messages = sink->last_formatted();
  EXPECT_EQ(std::ranges::count_if(messages,
                                  [](const std::string& line) {
                                    return line.find(
                                               "[error] Failed to build hardware "
                                               "accelerated window: no such pixel "
                                               "format") != std::string::npos;
                                  }),
            1);
  EXPECT_GE(position(log->steps(), "graphics:false"), 0);
}

}  // namespace
}  // namespace tessarine::window
