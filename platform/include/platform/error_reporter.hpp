// The single place where the game records a failure the player cannot see: the error log
// record and one appended entry of "error.log". Any thread, several at once.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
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

// The level an entry of "error.log" is logged at besides.
enum class ReportLevel : unsigned char {
  Error,    // something failed
  Warning,  // something failed, and what the player asked for is done all the same
  Info,     // a failure reported before has ended
};

// As report_error, logged at `level`: the error log also tells when a failure is harmless or
// over, so a reader of its last lines knows where things stand.
void report_entry(std::string message, ReportLevel level) noexcept;

// As report_error, and says which "error.log" took the entry: none when no candidate could be
// opened. For a message that must tell the player where to look.
[[nodiscard]] std::optional<std::filesystem::path> report_error_where(std::string message) noexcept;

// The "error.log" the next entry goes to, decided as the reporter decides it: the first
// candidate that can take an entry (a file that opens for appending, or a missing one whose
// folder lets it be made), else the data folder's; none when no place can take it. Creates and
// writes nothing, so a message can name the file before the entries it sends the player to
// are written.
[[nodiscard]] std::optional<std::filesystem::path> next_error_log() noexcept;

// Where a message sends the player to read the error log: the full path of the file the next
// entry goes to, or "error.log" when no place can take one.
[[nodiscard]] std::string error_log_place();

// As report_error for a message of one line, unless an entry of that message is still in the
// error log it would go to (within its last k_searched_log_bytes): a fault that stays as it was,
// told again at every start, would bury the new ones; an entry the player has cleared away is
// written again.
void report_error_once(std::string message) noexcept;

// How much of the error log's end report_error_once searches: an entry farther back is written
// again, as few logs grow that long.
inline constexpr std::size_t k_searched_log_bytes = 4 * 1024 * 1024;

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

// Identical reports within this time reach the error log once, with a count.
inline constexpr std::chrono::seconds k_repeated_report_interval{60};

// Keeps one source of reports (such as the save writer failing on a full disk) from flooding
// the error log: the first report of a text passes at once; the same text again within the
// interval is held back and counted; the next one after it passes with the count. Used by one
// thread at a time.
class RepeatedReports {
 public:
  using Clock = std::chrono::steady_clock;

  // A message held back since it last passed: how often, and when last.
  struct HeldBack {
    std::string message;
    std::size_t count = 0;
    Clock::time_point last;

    // The message with its count, as it is reported.
    [[nodiscard]] std::string text() const { return with_count(message, count); }

    friend bool operator==(const HeldBack&, const HeldBack&) = default;
  };

  explicit RepeatedReports(Clock::duration interval = k_repeated_report_interval)
      : interval_(interval) {}

  // The text to report for `message` at `now`, or nothing when it is held back.
  [[nodiscard]] std::optional<std::string> admit(const std::string& message, Clock::time_point now);

  // Each message held back since it last passed, oldest last repeat first, so that told in this
  // order they keep the time order of what they count. Their counts start again from nothing;
  // a message repeated within its interval is still held back.
  [[nodiscard]] std::vector<HeldBack> take_held_back();

  // "{message} (and {n} more times since it was last reported)".
  [[nodiscard]] static std::string with_count(const std::string& message, std::size_t count);

 private:
  struct Seen {
    Clock::time_point reported;
    Clock::time_point last_held;
    std::size_t held_back = 0;
  };
  Clock::duration interval_;
  std::map<std::string, Seen, std::less<>> seen_;
};

}  // namespace tessarine::platform
