// A frame drawer that plays the player in a window test: it looks at every drawn snapshot
// and, one step at a time, pushes the window-system events of the step once the state is ready
// for them, moving on once the state shows their effect; at the end it asks the window to close.
// A deadline closes the window as well when the game makes no progress for a while (no step seen
// through, no picture uploaded), so a game that never reacts ends its run instead of hanging it;
// a loaded machine only slows the progress down. Main thread (the drawer), the deadline's own
// thread.
#pragma once

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "views/frame.hpp"
#include "window_support.hpp"

namespace tessarine::window::test_support {

// Pushes a press and a release of `key`, with `modifiers` held, into the window system's queue.
void push_key(SDL_Keycode key, Uint16 modifiers = KMOD_NONE);
// Pushes `text` (at most 31 bytes of UTF-8) as one typed-text event.
void push_text(std::string_view text);
// Pushes a pointer move to pixel (x, y) of the window.
void push_pointer(int x, int y);
// Pushes the request to end the program.
void push_quit();

// Whether pushing a step's events again may be needed: a pointer resting on the window moves the
// title's focus, and a screen that is still opening takes no key yet. Keys that toggle are never
// pushed twice. The events go again only once the game has taken the key pushed last (its state
// says when it took its last key) and has shown no effect for a while since: a busy game is
// never sent a pile of keys it has not looked at yet.
enum class Retry : std::uint8_t { No, Yes };

// One step of the script.
struct InputStep {
  std::string name;                                  // logged once `done` is seen
  std::function<bool(const compute::State&)> ready;  // the state the events are meant for
  std::function<void(const compute::State&)> act;    // pushes the events
  std::function<bool(const compute::State&)> done;   // the state that shows their effect
  Retry retry = Retry::No;
};

// Pushes the close request once no progress was reported for `patience`; stops with `stop`.
class ProgressDeadline {
 public:
  explicit ProgressDeadline(std::chrono::seconds patience);
  ProgressDeadline(const ProgressDeadline&) = delete;
  ProgressDeadline& operator=(const ProgressDeadline&) = delete;
  ~ProgressDeadline() { stop(); }

  // Starts the wait anew.
  void progressed();
  // Ends the wait for good; nothing is pushed afterwards.
  void stop();
  // Whether the deadline passed and pushed the close request.
  [[nodiscard]] bool expired() const;

 private:
  std::chrono::seconds patience_;
  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::chrono::steady_clock::time_point last_progress_;
  bool expired_ = false;
  std::jthread thread_;  // last: it starts once the members above exist
};

// Plays `steps` in order against the drawn snapshots, logging each step's name into `log` as it
// is seen through, then "quit" as it pushes the close request. Frames are otherwise left cleared.
class InputScript final : public views::FrameDrawer {
 public:
  // How long the game may go without progress before the run is ended: only a hung game takes
  // this long, but entering a level under the sanitizers on two cores that a compile shares
  // takes over a minute.
  static constexpr std::chrono::seconds k_patience{180};
  // How long, in seconds after the game took a retried step's key, the step waits for its effect
  // before pushing its events again.
  static constexpr double k_retry_after = 2.0;

  InputScript(std::vector<InputStep> steps, std::shared_ptr<StepLog> log);

  void update_targets(draw::GfxContext&) override {}
  void draw(draw::GfxContext& graphics, const views::FrameContext& frame) override;

  // Stops the deadline; call once the run has returned.
  void stop() { deadline_.stop(); }
  // The name of the step the script was waiting on when the deadline ended the run.
  [[nodiscard]] std::optional<std::string> stalled_at() const;
  // How often a step's events were pushed again.
  [[nodiscard]] int retries() const { return retries_; }

 private:
  std::vector<InputStep> steps_;
  std::shared_ptr<StepLog> log_;
  std::size_t next_ = 0;
  std::optional<double> acted_at_;  // when the step's events went out, in seconds since the start
  std::uint64_t uploaded_ = 0;      // the pictures uploaded when the script last looked
  int retries_ = 0;
  ProgressDeadline deadline_{k_patience};
};

}  // namespace tessarine::window::test_support
