// The scripted player of the window tests and the events it pushes. Main thread, and the
// deadline's own thread.
#include "input_script.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "draw/picture_loader.hpp"

namespace tessarine::window::test_support {

namespace {

// The window of the context current on this thread, which the run draws into; 0 for none.
Uint32 drawn_window_id() {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  return window == nullptr ? 0 : SDL_GetWindowID(window);
}

void push(SDL_Event& event) {
  if (SDL_PushEvent(&event) != 1) {
    ADD_FAILURE() << "Failed to push event " << event.type << ": " << SDL_GetError();
  }
}

}  // namespace

void push_key(SDL_Keycode key, Uint16 modifiers) {
  for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = drawn_window_id();
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = modifiers;
    push(event);
  }
}

void push_text(std::string_view text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  event.text.windowID = drawn_window_id();
  // The event holds the text with its terminating zero.
  const std::size_t size = std::min(text.size(), sizeof(event.text.text) - 1);
  EXPECT_EQ(size, text.size()) << "typed text too long for one event";
  std::memcpy(event.text.text, text.data(), size);
  event.text.text[size] = '\0';
  push(event);
}

void push_pointer(int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = drawn_window_id();
  event.motion.x = x;
  event.motion.y = y;
  push(event);
}

void push_quit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  push(event);
}

ProgressDeadline::ProgressDeadline(std::chrono::seconds patience)
    : patience_(patience),
      last_progress_(std::chrono::steady_clock::now()),
      thread_([this](const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        while (!stop.stop_requested()) {
          const auto deadline = last_progress_ + patience_;
          if (std::chrono::steady_clock::now() >= deadline) {
            expired_ = true;
            push_quit();
            return;
          }
          // Woken early by progress (a later deadline) or by the stop.
          (void)wake_.wait_until(lock, stop, deadline,
                                 [&] { return last_progress_ + patience_ != deadline; });
        }
      }) {}

void ProgressDeadline::progressed() {
  {
    const std::lock_guard lock(mutex_);
    last_progress_ = std::chrono::steady_clock::now();
  }
  wake_.notify_all();
}

void ProgressDeadline::stop() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

bool ProgressDeadline::expired() const {
  const std::lock_guard lock(mutex_);
  return expired_;
}

InputScript::InputScript(std::vector<InputStep> steps, std::shared_ptr<StepLog> log)
    : steps_(std::move(steps)), log_(std::move(log)) {}

void InputScript::draw(draw::GfxContext& graphics, const views::FrameContext& frame) {
  const compute::State& state = frame.state;
  // Pictures still coming in are progress too: on a loaded machine they may take minutes.
  if (graphics.pictures && graphics.pictures->uploaded() != uploaded_) {
    uploaded_ = graphics.pictures->uploaded();
    deadline_.progressed();
  }
  // Past the last step the close request is out; the run draws a last frame or two.
  if (next_ > steps_.size()) return;
  // A step counts only once its own events went out and the state shows their effect; the next
  // step may then be ready in this very snapshot.
  while (next_ < steps_.size() && acted_at_ && steps_[next_].done(state)) {
    log_->add(steps_[next_].name);
    ++next_;
    acted_at_.reset();
    deadline_.progressed();
  }
  if (next_ == steps_.size()) {
    log_->add("quit");
    deadline_.stop();
    push_quit();
    ++next_;
    return;
  }
  InputStep& step = steps_[next_];
  if (!step.ready(state)) return;
  const double now = frame.time;
  if (!acted_at_) {
    step.act(state);
    acted_at_ = now;
  } else if (step.retry == Retry::Yes && state.last_key_time >= *acted_at_ &&
             now - state.last_key_time >= k_retry_after) {
    step.act(state);
    acted_at_ = now;
    ++retries_;
  }
}

std::optional<std::string> InputScript::stalled_at() const {
  if (!deadline_.expired() || next_ >= steps_.size()) return std::nullopt;
  return steps_[next_].name;
}

}  // namespace tessarine::window::test_support
