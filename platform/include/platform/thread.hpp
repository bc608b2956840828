// Named threads and the failure guard every thread runs under: a broken invariant (or any
// escaping exception) reaches the fatal-error hook, and on a thread started here then ends the
// process. Any thread.
#pragma once

#include <pthread.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessarine::platform {

constexpr std::size_t k_system_stack_size = 0;      // asks for the system's default thread stack
constexpr std::size_t k_os_thread_name_limit = 15;  // Linux keeps 16 bytes with the final zero

// A started thread that can be waited for. Destroying a handle that was not joined waits for
// the thread, so no thread outlives the objects its owner lent it.
class JoinHandle {
 public:
  JoinHandle(const JoinHandle&) = delete;
  JoinHandle& operator=(const JoinHandle&) = delete;
  JoinHandle(JoinHandle&& other) noexcept;
  JoinHandle& operator=(JoinHandle&& other) noexcept;
  ~JoinHandle();

  // Waits for the thread; true when its body finished (a body that fails ends the process).
  [[nodiscard]] bool join();

  // Waits for the thread until `deadline` at most: its result as join gives it, or none when it
  // still runs (the handle then stays joinable).
  [[nodiscard]] std::optional<bool> join_until(std::chrono::system_clock::time_point deadline);

  // Lets the thread run on without anyone waiting for it; it cleans up after itself when it
  // ends. For a thread that did not end in the time its owner could wait.
  void detach();

  // Whether the thread still waits to be joined.
  [[nodiscard]] bool joinable() const noexcept { return joinable_; }

 private:
  friend std::expected<JoinHandle, std::string> spawn_named(std::string, std::size_t,
                                                            std::function<void()>);
  explicit JoinHandle(pthread_t thread) noexcept : thread_(thread), joinable_(true) {}

  pthread_t thread_{};
  bool joinable_ = false;
};

// Starts `body` on a new thread named `name` (empty: unnamed) with a stack of `stack_size`
// bytes (k_system_stack_size: the default), under the failure guard; a failure of the body is
// reported and ends the process (end_process_after_failure). Fails only when the system refuses
// the thread.
[[nodiscard]] std::expected<JoinHandle, std::string> spawn_named(std::string name,
                                                                 std::size_t stack_size,
                                                                 std::function<void()> body);

// As spawn_named, for a thread nobody waits for: it cleans up after itself when it ends.
[[nodiscard]] std::expected<void, std::string> spawn_detached(std::string name,
                                                              std::size_t stack_size,
                                                              std::function<void()> body);

// Names the calling thread; the main thread calls it with "main" before anything else. The
// system sees at most k_os_thread_name_limit bytes of it; current_thread_name keeps it whole.
void name_current_thread(std::string name);

// The calling thread's full name; empty when the thread has none.
[[nodiscard]] std::string_view current_thread_name() noexcept;

// The failure guard: runs `body`, and when a failure or any other exception escapes it, hands
// the failure to the fatal-error hook. True when the body finished without failure. The caller
// decides what a failure ends: the main thread returns from the program.
bool run_guarded(const std::function<void()>& body);

// The last resort for exceptions that escape where no guard can catch them (a noexcept
// function, a destructor during unwinding): reports them through the fatal-error hook, then
// aborts the process as std::terminate must.
void install_terminate_handler();

}  // namespace tessarine::platform
