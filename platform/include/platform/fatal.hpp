// Broken invariants: the one way any thread of the game stops on a failure it cannot handle.
// Any thread.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <source_location>
#include <string>

namespace tessarine::platform {

// What a thread failed with: the text (when the failure carried one) and where it was raised,
// with the backtrace captured at that moment.
struct Failure {
  std::string message;  // empty when the payload was not a text
  bool has_message = false;
  std::string place;      // "file:line (function)"; empty when the raising place is unknown
  std::string backtrace;  // one numbered frame a line
};

// The process-wide fatal-error hook; it must not throw.
using FailureHook = std::function<void(const Failure&)>;

// The exception `fatal` unwinds with. It deliberately does not derive from std::exception, so
// that code catching std::exception at its own boundaries cannot swallow a broken invariant;
// only the failure guards (see thread.hpp) catch it.
class FatalError {
 public:
  // Wraps the failure that `fatal` built.
  explicit FatalError(Failure failure) : failure_(std::move(failure)) {}

  // The failure as raised, backtrace included.
  [[nodiscard]] const Failure& failure() const noexcept { return failure_; }

 private:
  Failure failure_;
};

// Ends the calling thread: unwinds to the thread's failure guard, which hands the failure to the
// fatal-error hook. On a thread of our own (see thread.hpp) the guard then ends the process; on
// the main thread its guard returns, and the program ends with its failure status.
[[noreturn]] void fatal(std::string message,
                        std::source_location place = std::source_location::current());

// The status a process ends with after a failure on one of its threads; the game's main thread
// ends with the same one.
inline constexpr int k_failure_exit_status = 101;

// Ends the process at once with k_failure_exit_status, once a failure has been reported: no
// destructors run and no other thread is waited for, so that nothing a failed thread left
// behind (a lock it held, a result another thread waits for) can keep the process alive.
[[noreturn]] void end_process_after_failure() noexcept;

// Installs the hook every failure reaches; replaces the previous one. Any thread, any time.
void set_failure_hook(FailureHook hook);

// Hands `failure` to the installed hook (or to standard error when none is installed).
void call_failure_hook(const Failure& failure) noexcept;

// The backtrace of the calling thread, one numbered frame a line, leaving out the innermost
// `skip` frames of the caller's own machinery.
[[nodiscard]] std::string capture_backtrace(std::size_t skip = 0);

// Turns a caught exception into a failure: a FatalError keeps its own record; any other
// exception gets a backtrace of the catching point, with its what() text when it has one.
[[nodiscard]] Failure failure_from_exception(std::exception_ptr error);

// "file:line (function)", the way failures name the place they were raised.
[[nodiscard]] std::string format_place(const std::source_location& place);

}  // namespace tessarine::platform
