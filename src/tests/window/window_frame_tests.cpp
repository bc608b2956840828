// The render loop's frames on a hidden Xvfb window: a frame is drawn only while the state was
// laid out for exactly the window's size, size changes go to the compute side once, the effect
// budget and fullscreen follow the state, and a quitting state or a gone compute thread ends the
// loop after its frame. Test thread.
#include <gtest/gtest.h>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "gpu/gl_device.hpp"
#include "window/render_loop.hpp"
#include "window_support.hpp"

namespace tessarine::window {
namespace {

using test_support::CountingDrawer;
using test_support::patient_sdl_window;

constexpr PixelSize k_size{320, 240};

// The loop's clock: it moves only when the loop sleeps on it or the test moves it, so that how
// fast the test runs never decides which frames are due.
class TestClock final : public platform::PacingClock {
 public:
  platform::PacingInstant now() const override { return now_; }
  void sleep_for(std::chrono::nanoseconds duration) override { now_ += duration; }
  void relax() override { now_ += std::chrono::microseconds(1); }
  void advance(std::chrono::nanoseconds duration) { now_ += duration; }

 private:
  platform::PacingInstant now_{std::chrono::hours(1)};
};

class RenderLoopTest : public ::testing::Test {
 protected:
  RenderLoopTest()
      : window_(build_game_window(false, patient_sdl_window)),
        watch_(platform::make_watch<compute::State>()),
        channel_(platform::make_channel<compute::loop::ComputeMessage>()) {
    window_.set_client_size(k_size);
    window_.make_current();
    device_ = gpu::or_fatal(gpu::GlDevice::create());
    auto views = device_->window_targets(k_size.width, k_size.height);
    compute::progress::Profiles settings;
    loop_.emplace(RenderLoopParts{
        LatestState(std::move(watch_.second),
                    compute::State::create(k_size.width, k_size.height, compute::Fullscreen::no)),
        fx_budget(settings.settings.effects),
        draw::GfxContext(device_, views.color, views.depth, graphics_settings(settings)), &drawer_,
        window_, channel_.first, make_clipboard_relay().second, k_size, false, false,
        k_frame_period, false, &clock_});
  }

  // Publishes a state laid out for `width` x `height`, changed by `change`.
  template <typename Change>
  void publish(std::uint32_t width, std::uint32_t height, Change&& change) {
    compute::State state = compute::State::create(width, height, compute::Fullscreen::no);
    change(state);
    ASSERT_TRUE(watch_.first.publish(std::move(state)));
  }
  void publish(std::uint32_t width, std::uint32_t height) {
    publish(width, height, [](compute::State&) {});
  }

  // The sizes sent to the compute side since the last look.
  std::vector<compute::loop::Resize> sent_sizes() {
    std::vector<compute::loop::Resize> sizes;
    while (auto message = channel_.second.try_recv()) {
      if (const auto* size = std::get_if<compute::loop::Resize>(&*message)) sizes.push_back(*size);
    }
    return sizes;
  }

  TestClock clock_;
  VideoSession video_;
  GameWindow window_;
  std::pair<compute::loop::StatePublisher, compute::loop::StateReader> watch_;
  std::pair<platform::Sender<compute::loop::ComputeMessage>,
            platform::Receiver<compute::loop::ComputeMessage>>
      channel_;
  std::shared_ptr<gpu::GlDevice> device_;
  CountingDrawer drawer_;
  std::optional<RenderLoop> loop_;
};

TEST(FramePeriod, SixtyFramesASecondOnlyOnASoftwareRasteriserWithoutVsync) {
  const struct {
    bool accelerated;
    bool vsync;
    std::chrono::nanoseconds period;
  } cases[] = {{true, false, k_frame_period},
               {true, true, k_frame_period},
               {false, true, k_frame_period},
               {false, false, k_software_frame_period}};
  for (const auto& c : cases) {
    EXPECT_EQ(frame_period(c.accelerated, c.vsync), c.period) << c.accelerated << c.vsync;
  }
}

TEST_F(RenderLoopTest, FramesAreDrawnOnlyForAStateOfTheWindowsSize) {
  publish(100, 100);
  EXPECT_TRUE(loop_->draw_frame());
  EXPECT_TRUE(loop_->draw_frame());
  EXPECT_EQ(drawer_.draws, 0);

  publish(k_size.width, k_size.height);
  EXPECT_TRUE(loop_->draw_frame());
  EXPECT_EQ(drawer_.draws, 1);
  EXPECT_EQ(drawer_.last_window_size, (std::array<float, 2>{320.0F, 240.0F}));
  EXPECT_EQ(loop_->fps(), k_initial_fps);  // no report in the first second

  publish(0, 0);  // minimised
  EXPECT_TRUE(loop_->draw_frame());
  EXPECT_EQ(drawer_.draws, 1);
  EXPECT_TRUE(sent_sizes().empty());  // the window kept its size
}

TEST_F(RenderLoopTest, AChangedWindowSizeIsSentOnceAndTheTargetsFollowTheState) {
  window_.set_client_size({400, 300});
  EXPECT_TRUE(loop_->draw_frame());
  EXPECT_TRUE(loop_->draw_frame());
  const auto sizes = sent_sizes();
  ASSERT_EQ(sizes.size(), 1U);
  EXPECT_EQ(sizes[0], (compute::loop::Resize{400, 300}));
  EXPECT_EQ(drawer_.draws, 0);  // the state is still laid out for 320 x 240
  EXPECT_EQ(loop_->graphics().color_target->width(), 320);

  publish(400, 300);
  EXPECT_TRUE(loop_->draw_frame());
  EXPECT_EQ(drawer_.draws, 1);
  EXPECT_EQ(drawer_.updates, 1);
  EXPECT_EQ(loop_->graphics().color_target->width(), 400);
  EXPECT_EQ(loop_->graphics().image_target.size(), (draw::EffectSize{400, 300}));
  EXPECT_TRUE(loop_->draw_frame());
  EXPECT_EQ(drawer_.updates, 1);  // made once, not every frame
}

TEST_F(RenderLoopTest, EffectBudgetAndFullscreenFollowTheState) {
  publish(k_size.width, k_size.height, [](compute::State& state) {
    state.menus.settings.effects = compute::progress::FxResolution::Max;
    state.menus.settings.fullscreen = true;
    state.ui_scale = 1.5F;
  });
  EXPECT_TRUE(loop_->draw_frame());
  EXPECT_EQ(drawer_.updates, 1);  // the effect targets were made anew
  EXPECT_FLOAT_EQ(loop_->graphics().ui_scale, 1.5F);
  EXPECT_NE(SDL_GetWindowFlags(SDL_GetWindowFromID(window_.id())) & SDL_WINDOW_FULLSCREEN_DESKTOP,
            0U);
  EXPECT_TRUE(loop_->draw_frame());
  EXPECT_EQ(drawer_.updates, 1);
}

TEST_F(RenderLoopTest, AQuittingStateEndsTheLoopAfterItsFrameIsDrawn) {
  publish(k_size.width, k_size.height, [](compute::State& state) { state.quit = true; });
  EXPECT_FALSE(loop_->draw_frame());
  EXPECT_EQ(drawer_.draws, 1);
}

TEST_F(RenderLoopTest, AGoneComputeThreadEndsTheLoopAfterItsFrame) {
  publish(k_size.width, k_size.height);
  { auto gone = std::move(watch_.first); }
  EXPECT_FALSE(loop_->draw_frame());
  EXPECT_EQ(drawer_.draws, 1);
}

TEST_F(RenderLoopTest, APassLeavesAFrameAtRestUndrawnUntilAnEventOrAChangeComes) {
  publish(k_size.width, k_size.height);
  EXPECT_TRUE(loop_->next_frame(false));
  EXPECT_EQ(drawer_.draws, 1);

  drawer_.change = views::FrameChange::None;
  EXPECT_TRUE(loop_->next_frame(false));
  EXPECT_TRUE(loop_->next_frame(false));
  EXPECT_EQ(drawer_.draws, 1) << "the picture on screen stays";
  EXPECT_TRUE(loop_->next_frame(true));
  EXPECT_EQ(drawer_.draws, 2) << "an event may have changed the window";

  // A slow pulse is drawn again once its period has passed since the last frame.
  drawer_.change = views::FrameChange::SlowClock;
  EXPECT_TRUE(loop_->next_frame(false));
  EXPECT_EQ(drawer_.draws, 2);
  clock_.advance(k_slow_clock_period);
  EXPECT_TRUE(loop_->next_frame(false));
  EXPECT_EQ(drawer_.draws, 3);

  // What the loop keeps in step itself goes through a frame whatever the drawer says.
  drawer_.change = views::FrameChange::None;
  window_.set_client_size({400, 300});
  EXPECT_TRUE(loop_->next_frame(false));
  EXPECT_EQ(sent_sizes().size(), 1U);
  publish(400, 300, [](compute::State& state) { state.quit = true; });
  EXPECT_FALSE(loop_->next_frame(false)) << "the quitting state's frame ends the loop";
  EXPECT_EQ(drawer_.draws, 4);
}

TEST_F(RenderLoopTest, EventsAreForwardedUntilTheCloseRequest) {
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  EXPECT_TRUE(loop_->handle_event(focus));
  auto forwarded = channel_.second.try_recv();
  ASSERT_TRUE(forwarded);
  EXPECT_EQ(*forwarded, compute::loop::ComputeMessage{
                            compute::common::WindowEvent{compute::common::Focused{true}}});

  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  EXPECT_FALSE(loop_->handle_event(close));

  // A compute side that stopped listening ends the loop at the next forward.
  { auto gone = std::move(channel_.second); }
  EXPECT_FALSE(loop_->handle_event(focus));
}

}  // namespace
}  // namespace tessarine::window
