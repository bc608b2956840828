// Stand-ins for the window tests: a compute thread that plays a script against the render side
// and logs what it saw, a frame drawer that counts, and a log of the run's steps in order.
// Test thread and the stand-in compute thread.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "window/render_loop.hpp"
#include "window/run.hpp"

namespace tessarine::window::test_support {

// What happened in a run, in order, from any thread.
class StepLog {
 public:
  void add(std::string step) {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
  }
  [[nodiscard]] std::vector<std::string> steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> steps_;
};

// The SDL window builder, asking a few times: the display is shared by every test process, and
// under a full parallel run it can refuse a new context for a moment.
[[nodiscard]] std::expected<GameWindow, std::string> patient_sdl_window(
    const ContextRequest& request);

// How the stand-in compute thread behaves.
struct ComputeScript {
  bool publish_at_all = true;  // false: it ends at once without a state
  bool result = false;         // what the thread returns when it ends
};

// A launcher whose thread publishes the real state once the render side waits for it
// ("published"), logs each message ("graphics:true", "resize:WxH"), answers the first size with
// a state of that size carrying the quit flag ("quit"), and ends once the render side has gone.
[[nodiscard]] ComputeLauncher scripted_compute(std::shared_ptr<StepLog> log, ComputeScript script);

// Counts draws and target updates; logs "drawn" once per drawn frame when given a log.
class CountingDrawer final : public views::FrameDrawer {
 public:
  explicit CountingDrawer(std::shared_ptr<StepLog> log = nullptr) : log_(std::move(log)) {}
  void update_targets(draw::GfxContext&) override { ++updates; }
  void draw(draw::GfxContext&, const views::FrameContext& frame) override {
    ++draws;
    last_window_size = frame.window_size;
    if (log_) log_->add("drawn");
  }
  [[nodiscard]] views::FrameChange change_since_drawn(const draw::GfxContext&,
                                                      const views::FrameContext&) override {
    return change;
  }

  int draws = 0;
  int updates = 0;
  std::array<float, 2> last_window_size{};
  views::FrameChange change = views::FrameChange::Changed;  // what every frame would change

 private:
  std::shared_ptr<StepLog> log_;
};

// A drawer factory that hands a run a drawer forwarding every call to `drawer`, which the test
// keeps (the run destroys what the factory made).
inline DrawerFactory borrowed(views::FrameDrawer& drawer) {
  class Forwarding final : public views::FrameDrawer {
   public:
    explicit Forwarding(views::FrameDrawer& inner) : inner_(inner) {}
    void update_targets(draw::GfxContext& graphics) override { inner_.update_targets(graphics); }
    void draw(draw::GfxContext& graphics, const views::FrameContext& frame) override {
      inner_.draw(graphics, frame);
    }

   private:
    views::FrameDrawer& inner_;
  };
  return [&drawer](draw::GfxContext&) { return std::make_unique<Forwarding>(drawer); };
}

}  // namespace tessarine::window::test_support
