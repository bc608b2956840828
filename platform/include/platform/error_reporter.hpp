// The single place where the game records a failure the player cannot see: the error log
// record and one appended entry of "error.log". Any thread, several at once.
#pragma once

#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fatal.hpp"

namespace tessarine::platform {

// The file every entry is appended to, in the first place where it can be opened.
inline constexpr const char* k_error_log_name = "error.log";

// The logger target every reported error is also logged under.
inline constexpr std::string_view k_error_log_target = "tessarine_compute::error";

// Logs `message` at error level and appends it as one entry of "error.log": the UTC time, the
// thread's name in parentheses when it has one, the message. Never fails towards its caller.
void report_error(std::string message) noexcept;

// The fatal-error hook: turns a thread's failure into one entry through report_error.
void failure_hook(const Failure& failure) noexcept;

// Makes failure_hook the process-wide fatal-error hook.
void install_failure_hook();

// What failure_hook reports: the text, " - " and the place when the failure carried a text,
// then the backtrace on the lines below.
[[nodiscard]] std::string failure_message(const Failure& failure);

// The places "error.log" is tried in before the last resort: the current directory, then the
// folder of the program file. The last resort, the data folder, is created only when reached.
[[nodiscard]] std::vector<std::filesystem::path> error_log_candidates();

// As report_error, with the files to try given in order, for tests and tools that keep their
// log elsewhere; nothing is written when none of them opens.
void report_error_to(std::string message, std::span<const std::filesystem::path> files) noexcept;

// "2024-03-05 14:07:09 UTC": the time an entry begins with, to the whole second.
[[nodiscard]] std::string format_utc_time(std::chrono::system_clock::time_point time);

}  // namespace tessarine::platform
