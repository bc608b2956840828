// The start-up splash of the real game on the shared Xvfb display, with its own compute thread
// and renderer and a fresh data folder (so the splash is due). When the window's first frame
// takes a second, as it does on a loaded machine, the splash's time starts only once that frame
// and the first frame drawn with the start's pictures loaded have been presented, and until then
// every frame shows the splash's black first moment, never the title under it. And the picture
// is on screen, over black, for the splash's whole time counted from the first frame that shows
// it, whenever the compute side began counting; frames are judged by their own times. Test
// thread (the window's main thread).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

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

// One frame as the splash test saw it.
struct SeenFrame {
  double time = 0.0;      // the frame's own time, seconds since the start instant
  bool splash = false;    // the picture lit in the middle of the window, black around it
  double splash_s = 0.0;  // the splash's time, as the style gives it
};

// Whether the splash picture shows in the window's current picture: most of a stretch of the
// middle row across the picture's middle is lit, while the row beside the picture is black.
bool splash_showing(draw::GfxContext& graphics) {
  const std::uint32_t width = graphics.color_target->width();
  const std::uint32_t middle = graphics.color_target->height() / 2;
  constexpr std::uint32_t k_half_stretch = 60;  // the picture is 398 pixels wide
  constexpr std::uint32_t k_beside = 230;       // from the middle: left of the picture
  constexpr std::uint8_t k_lit = 40;
  const auto inside = graphics.device->read_pixels(
      *graphics.color_target, {width / 2 - k_half_stretch, middle, 2 * k_half_stretch, 1});
  const auto beside =
      graphics.device->read_pixels(*graphics.color_target, {width / 2 - k_beside, middle, 20, 1});
  if (!inside || !beside) {
    ADD_FAILURE() << "the frame could not be read";
    return false;
  }
  std::size_t lit = 0;
  for (std::size_t i = 0; i < inside->size(); i += 4) {
    lit += std::max({(*inside)[i], (*inside)[i + 1], (*inside)[i + 2]}) > k_lit ? 1 : 0;
  }
  for (std::size_t i = 0; i < beside->size(); i += 4) {
    if (std::max({(*beside)[i], (*beside)[i + 1], (*beside)[i + 2]}) > k_black) return false;
  }
  return lit > k_half_stretch;
}

// The game's renderer, reading every frame it draws for the splash until the splash has been
// over for a while, then asking the run to end.
class SplashWatch final : public views::FrameDrawer {
 public:
  SplashWatch(draw::GfxContext& graphics, std::vector<SeenFrame>& seen)
      : renderer_(views::make_renderer(graphics)), seen_(seen) {}

  void update_targets(draw::GfxContext& graphics) override { renderer_->update_targets(graphics); }
  // Every frame is drawn until the quit is sent: the title screen under the splash comes to rest
  // and would be drawn no more, and the quit, sent from a drawn frame, would never come.
  views::FrameChange change_since_drawn(const draw::GfxContext& graphics,
                                        const views::FrameContext& frame) override {
    if (!quit_sent_) return views::FrameChange::Changed;
    return renderer_->change_since_drawn(graphics, frame);
  }
  bool loading() const override { return renderer_->loading(); }

  void draw(draw::GfxContext& graphics, const views::FrameContext& frame) override {
    renderer_->draw(graphics, frame);
    if (quit_sent_) return;
    graphics.quad_brush.flush(*graphics.device);
    seen_.push_back({frame.time, splash_showing(graphics), frame.state.style.splash_s});
    const auto first =
        std::find_if(seen_.begin(), seen_.end(), [](const SeenFrame& each) { return each.splash; });
    const compute::State& state = frame.state;
    // Well past its time and its fades, or never begun long after the start.
    const double done_at =
        first != seen_.end() ? first->time + 2.0 * state.style.splash_s : seen_.front().time + 60.0;
    if (frame.time > done_at && !state.splash_due && !state.splash_until) {
      quit_sent_ = true;
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      EXPECT_EQ(SDL_PushEvent(&quit), 1);
    }
  }

 private:
  std::unique_ptr<views::FrameDrawer> renderer_;
  std::vector<SeenFrame>& seen_;
  bool quit_sent_ = false;
};

TEST(WindowSplash, ThePictureShowsItsWholeTimeFromTheFirstFrameThatShowsIt) {
  platform::test_support::ScopedDataHome data_home;  // no settings: the splash is due
  std::vector<SeenFrame> seen;
  compute::progress::Profiles settings;
  settings.settings.fullscreen = false;
  RunSeams seams;  // the game's own compute thread
  seams.build_window = test_support::patient_sdl_window;
  seams.make_drawer = [&](draw::GfxContext& graphics) {
    return std::make_unique<SplashWatch>(graphics, seen);
  };
  (void)run(settings, seams);
  SDL_FlushEvent(SDL_QUIT);

  const auto first =
      std::find_if(seen.begin(), seen.end(), [](const SeenFrame& each) { return each.splash; });
  ASSERT_NE(first, seen.end()) << "no frame showed the splash";
  ASSERT_NE(first, seen.begin()) << "the first frames show the splash's black first moment";
  const auto after =
      std::find_if(first, seen.end(), [](const SeenFrame& each) { return !each.splash; });
  ASSERT_NE(after, seen.end()) << "the splash never ended";
  EXPECT_EQ(std::count_if(after, seen.end(), [](const SeenFrame& each) { return each.splash; }), 0)
      << "the picture came back after it had gone";
  // The frames just outside the ones that showed it bound the time it was on screen: it was not
  // on screen when the frame before the first was drawn, nor when the frame after the last was.
  const double shown_at_most = after->time - std::prev(first)->time;
  const double shown_at_least = std::prev(after)->time - first->time;
  RecordProperty("shown_at_least", std::to_string(shown_at_least));
  RecordProperty("shown_at_most", std::to_string(shown_at_most));
  EXPECT_GE(shown_at_most, first->splash_s)
      << "the picture was on screen at most " << shown_at_most << " s (frames " << shown_at_least
      << " s apart showed it)";
}

}  // namespace
}  // namespace tessarine::window
