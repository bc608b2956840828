// The start-up splash of the real game on the shared Xvfb display, with its own compute thread
// and renderer and a fresh data folder (so the splash is due), when the window's first frame
// takes a second, as it does on a loaded machine: the splash's time starts only once that frame
// and the first frame drawn with the start's pictures loaded have been presented, so it shows
// whole, and until then every frame shows the splash's black first moment, never the title under
// it. Test thread (the window's main thread).
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "platform/clock.hpp"
#include "test_support.hpp"
#include "views/renderer.hpp"
#include "window/run.hpp"
#include "window_support.hpp"

namespace tessarine::window {
namespace {

using namespace std::chrono_literals;

// How long the first frame takes: far longer than a compute turn, as a first frame under load.
constexpr auto k_slow_first_frame = 1s;
// A channel at most this bright counts as black (the cover is drawn exactly black).
constexpr std::uint8_t k_black = 8;

// What the frames showed.
struct SplashSeen {
  std::optional<double> first_frame_done;   // seconds since the start instant
  std::optional<double> loaded_frame_done;  // the first frame drawn with nothing left loading
  std::optional<double> splash_until;       // the first splash end a drawn state carried
  double splash_s = 0.0;
  int frames_before = 0;   // frames drawn from a state whose splash had not begun
  int bright_before = 0;   // of these, frames with a pixel that was not black
  bool due_before = true;  // every one of these states had the splash due
};

// The game's renderer, whose first frame takes k_slow_first_frame; it notes when that frame was
// drawn, reads back the middle row of every frame until the splash has begun, and asks the run
// to end at the first frame whose state carries the splash's time.
class SlowFirstFrame final : public views::FrameDrawer {
 public:
  SlowFirstFrame(draw::GfxContext& graphics, SplashSeen& seen)
      : renderer_(views::make_renderer(graphics)), seen_(seen) {}

  void update_targets(draw::GfxContext& graphics) override { renderer_->update_targets(graphics); }

  views::FrameChange change_since_drawn(const draw::GfxContext& graphics,
                                        const views::FrameContext& frame) override {
    return renderer_->change_since_drawn(graphics, frame);
  }

  bool loading() const override { return renderer_->loading(); }

  void draw(draw::GfxContext& graphics, const views::FrameContext& frame) override {
    if (!seen_.first_frame_done) std::this_thread::sleep_for(k_slow_first_frame);
    renderer_->draw(graphics, frame);
    // The frame is presented after this: its time comes before the presentation's.
    if (!seen_.first_frame_done) seen_.first_frame_done = platform::seconds_since_start();
    if (!seen_.loaded_frame_done && !renderer_->loading()) {
      seen_.loaded_frame_done = platform::seconds_since_start();
    }
    const compute::State& state = frame.state;
    if (state.splash_until) {
      if (!seen_.splash_until) {
        seen_.splash_until = state.splash_until;
        seen_.splash_s = state.style.splash_s;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        EXPECT_EQ(SDL_PushEvent(&quit), 1);
      }
      return;
    }
    ++seen_.frames_before;
    seen_.due_before = seen_.due_before && state.splash_due;
    graphics.quad_brush.flush(*graphics.device);
    const std::uint32_t width = graphics.color_target->width();
    const std::uint32_t middle = graphics.color_target->height() / 2;
    const auto row = graphics.device->read_pixels(*graphics.color_target, {0, middle, width, 1});
    ASSERT_TRUE(row.has_value()) << row.error().message;
    for (std::size_t i = 0; i < row->size(); i += 4) {
      if ((*row)[i] > k_black || (*row)[i + 1] > k_black || (*row)[i + 2] > k_black) {
        ++seen_.bright_before;
        break;
      }
    }
  }

 private:
  std::unique_ptr<views::FrameDrawer> renderer_;
  SplashSeen& seen_;
};

TEST(WindowSplash, ItsTimeStartsWithTheFirstPresentedFrameHoweverLateThatCame) {
  platform::test_support::ScopedDataHome data_home;  // no settings: the splash is due
  SplashSeen seen;
  compute::progress::Profiles settings;
  settings.settings.fullscreen = false;
  RunSeams seams;  // the game's own compute thread
  seams.build_window = test_support::patient_sdl_window;
  seams.make_drawer = [&](draw::GfxContext& graphics) {
    return std::make_unique<SlowFirstFrame>(graphics, seen);
  };
  (void)run(settings, seams);
  // A close request left in the queue must not end a later run in this process.
  SDL_FlushEvent(SDL_QUIT);

  ASSERT_TRUE(seen.first_frame_done.has_value());
  ASSERT_TRUE(seen.loaded_frame_done.has_value());
  ASSERT_TRUE(seen.splash_until.has_value()) << "the splash never began";
  const double began = *seen.splash_until - seen.splash_s;
  RecordProperty("first_frame_done", std::to_string(*seen.first_frame_done));
  RecordProperty("splash_began", std::to_string(began));
  EXPECT_GE(began, *seen.first_frame_done)
      << "the splash's time ran " << *seen.first_frame_done - began
      << " s before its first frame was presented";
  EXPECT_GE(began, *seen.loaded_frame_done)
      << "the splash's time ran " << *seen.loaded_frame_done - began
      << " s before its pictures had loaded";
  EXPECT_GE(seen.frames_before, 1) << "the first frame came before the splash's time";
  EXPECT_TRUE(seen.due_before);
  EXPECT_EQ(seen.bright_before, 0) << "a frame before the splash's time was not black";
}

}  // namespace
}  // namespace tessarine::window
