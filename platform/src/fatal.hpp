// Broken invariants: the one way any thread of the game stops on a failure it cannot handle.
// Any thread.
#pragma once

#include <functional>
#include <source_location>
#include <string>

namespace tessarine::platform {

// What a thread failed with: the text (when the failure carried one) and where it was raised,
// with the backtrace captured at that moment.
struct Failure {
  std::string message;  // empty when the payload was not a text
  bool has_message = false;
  std::string place;      // "file:line (function)"
  std::string backtrace;  // one numbered frame a line
};

// The process-wide fatal-error hook; it must not throw.
using FailureHook = std::function<void(const Failure&)>;

// Ends the calling thread: unwinds to the thread's failure guard, which hands the failure to the
// fatal-error hook. On the main thread and the compute thread this ends the game.
[[noreturn]] void fatal(std::string message,
                        std::source_location place = std::source_location::current());

// Installs the hook every failure reaches; replaces the previous one.
void set_failure_hook(FailureHook hook);

// Hands `failure` to the installed hook (or to standard error when none is installed).
void call_failure_hook(const Failure& failure);

}  // namespace tessarine::platform
