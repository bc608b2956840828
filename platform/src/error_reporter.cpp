// The error reporter. Writing takes no lock: each call opens, appends in one write and closes on
// its own, so entries from different threads never interleave within an entry. Where the next
// entry goes is decided anew at every call, by the same rule for a writer and for a message that
// names the file. Any thread.
#include "platform/error_reporter.hpp"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <utility>

#include "platform/data_folder.hpp"
#include "platform/log.hpp"
#include "platform/thread.hpp"

namespace tessarine::platform {
namespace {

spdlog::level::level_enum log_level(ReportLevel level) {
  switch (level) {
    case ReportLevel::Warning:
      return spdlog::level::warn;
    case ReportLevel::Info:
      return spdlog::level::info;
    case ReportLevel::Error:
      break;
  }
  return spdlog::level::err;
}

// Steps before any file work, so the log record exists even when no file can be written.
std::string prepare_entry(std::string message, ReportLevel level = ReportLevel::Error) {
  if (const auto name = current_thread_name(); !name.empty()) {
    message = fmt::format("({}) {}", name, message);
  }
  try {
    logger(k_error_log_target)->log(log_level(level), "{}", message);
  } catch (...) {
    // A logger that cannot log must not keep the entry out of the file.
  }
  return fmt::format("{} {}\n", format_utc_time(std::chrono::system_clock::now()), message);
}

// Appends `entry` to the first of `files` that opens and returns it. A failed write is not
// retried elsewhere: part of the entry may already be in that file. Opened without waiting: a
// FIFO of that name with no reader must not hold the reporting thread.
std::optional<std::filesystem::path> append_to_first(const std::string& entry,
                                                     std::span<const std::filesystem::path> files) {
  for (const auto& file : files) {
    const int fd = ::open(file.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    std::string_view rest = entry;
    while (!rest.empty()) {
      const auto written = ::write(fd, rest.data(), rest.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(fd);
    return file;
  }
  return std::nullopt;
}

// The "error.log" in the data folder, the last resort, as a full path.
std::filesystem::path last_resort_log(const std::filesystem::path& folder) {
  return std::filesystem::absolute(folder).lexically_normal() / k_error_log_name;
}

// Appends `entry` to the first candidate that opens, the data folder last; which one took it.
std::optional<std::filesystem::path> append_entry(const std::string& entry) {
  if (auto written = append_to_first(entry, error_log_candidates())) return written;
  auto folder = ensure_data_folder();
  if (!folder) return std::nullopt;
  const std::filesystem::path last_resort[] = {last_resort_log(*folder)};
  return append_to_first(entry, last_resort);
}

// Whether append_to_first would take `file`: it opens for appending as it stands, or it is
// missing and its folder lets a file be made. Opened without waiting, as append_to_first does.
bool can_take_entry(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  if (errno != ENOENT) return false;
  return ::faccessat(AT_FDCWD, file.parent_path().c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The tail of `log` that report_error_once searches; empty when it is no plain file that reads.
std::string log_tail(const std::filesystem::path& log) {
  // Only a plain file is read: a FIFO of that name could keep the read waiting.
  const int fd = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat info {};
  std::string tail;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    const auto size = static_cast<std::size_t>(info.st_size);
    const std::size_t start = size > k_searched_log_bytes ? size - k_searched_log_bytes : 0;
    tail.resize(size - start);
    std::size_t got = 0;
    while (got < tail.size()) {
      const auto read =
          ::pread(fd, tail.data() + got, tail.size() - got, static_cast<off_t>(start + got));
      if (read < 0 && errno == EINTR) continue;
      if (read <= 0) break;
      got += static_cast<std::size_t>(read);
    }
    tail.resize(got);
  }
  ::close(fd);
  return tail;
}

// Whether a line of `log` is an entry of `message`: the time, the thread's name in parentheses
// when it had one, and the message (of one line) alone.
bool holds_entry(std::string_view log, std::string_view message) {
  constexpr std::size_t k_time_length = std::string_view("2024-03-05 14:07:09 UTC ").size();
  while (!log.empty()) {
    const std::size_t end = log.find('\n');
    if (end == std::string_view::npos) break;  // a line still being written, or cut at the tail
    const std::string_view line = log.substr(0, end);
    log.remove_prefix(end + 1);
    if (!line.ends_with(message) || line.size() < k_time_length + message.size()) continue;
    const std::string_view before = line.substr(0, line.size() - message.size());
    if (!before.substr(0, k_time_length).ends_with(" UTC ")) continue;
    const std::string_view name = before.substr(k_time_length);
    if (name.empty() || (name.starts_with('(') && name.ends_with(") "))) return true;
  }
  return false;
}

}  // namespace

std::string format_utc_time(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} UTC", utc.tm_year + 1900, utc.tm_mon + 1,
                     utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::vector<std::filesystem::path> error_log_candidates() {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  if (auto cwd = std::filesystem::current_path(error); !error) {
    files.push_back(cwd / k_error_log_name);
  }
  if (auto program = std::filesystem::read_symlink("/proc/self/exe", error); !error) {
    files.push_back(program.replace_filename(k_error_log_name));
  }
  return files;
}

void report_error_to(std::string message, std::span<const std::filesystem::path> files) noexcept {
  try {
    (void)append_to_first(prepare_entry(std::move(message)), files);
  } catch (...) {
    // The reporter never reports about itself.
  }
}

void report_error(std::string message) noexcept {
  report_entry(std::move(message), ReportLevel::Error);
}

void report_entry(std::string message, ReportLevel level) noexcept {
  try {
    (void)append_entry(prepare_entry(std::move(message), level));
  } catch (...) {
    // The reporter never reports about itself.
  }
}

std::optional<std::filesystem::path> report_error_where(std::string message) noexcept {
  try {
    return append_entry(prepare_entry(std::move(message)));
  } catch (...) {
    // The reporter never reports about itself.
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> next_error_log() noexcept {
  try {
    for (const auto& file : error_log_candidates()) {
      if (can_take_entry(file)) return file;
    }
    // The reporter makes a missing data folder before it writes there.
    const auto last_resort = last_resort_log(data_folder());
    std::error_code error;
    if (can_take_entry(last_resort) || !std::filesystem::exists(last_resort.parent_path(), error)) {
      return last_resort;
    }
  } catch (...) {
    // No place known: the caller names the bare file.
  }
  return std::nullopt;
}

std::string error_log_place() {
  return next_error_log().value_or(k_error_log_name).string();
}

void report_error_once(std::string message) noexcept {
  try {
    const auto log = next_error_log();
    if (log && holds_entry(log_tail(*log), message)) return;
    report_error(std::move(message));
  } catch (...) {
    // The reporter never reports about itself.
  }
}

std::string failure_message(const Failure& failure) {
  std::string message;
  if (failure.has_message) {
    message = failure.message;
    if (!failure.place.empty()) message += " - " + failure.place;
  } else {
    message = failure.place;  // the place heads the backtrace when there is no text
  }
  if (!failure.backtrace.empty()) {
    if (!message.empty()) message += '\n';
    message += failure.backtrace;
  }
  return message;
}

void failure_hook(const Failure& failure) noexcept {
  try {
    report_error(failure_message(failure));
  } catch (...) {
    // A hook must not throw; the failure is lost only when even building the text fails.
  }
}

void install_failure_hook() {
  set_failure_hook(&failure_hook);
}

std::string RepeatedReports::with_count(const std::string& message, std::size_t count) {
  return fmt::format("{} (and {} more {} since it was last reported)", message, count,
                     count == 1 ? "time" : "times");
}

std::optional<std::string> RepeatedReports::admit(const std::string& message,
                                                  Clock::time_point now) {
  // Texts quiet for a whole interval with nothing held back are forgotten, so the map stays as
  // small as the set of failures still going on.
  std::erase_if(seen_, [&](const auto& entry) {
    return entry.second.held_back == 0 && now - entry.second.reported >= interval_ &&
           entry.first != message;
  });
  auto found = seen_.find(message);
  if (found == seen_.end()) {
    seen_.emplace(message, Seen{now, now, 0});
    return message;
  }
  Seen& seen = found->second;
  if (now - seen.reported < interval_) {
    ++seen.held_back;
    seen.last_held = now;
    return std::nullopt;
  }
  const std::size_t held_back = std::exchange(seen.held_back, 0);
  seen.reported = now;
  return held_back == 0 ? message : with_count(message, held_back);
}

std::vector<RepeatedReports::HeldBack> RepeatedReports::take_held_back() {
  std::vector<HeldBack> held;
  for (auto& [message, seen] : seen_) {
    if (seen.held_back == 0) continue;
    held.push_back({message, std::exchange(seen.held_back, 0), seen.last_held});
  }
  std::ranges::stable_sort(held, {}, &HeldBack::last);
  return held;
}

}  // namespace tessarine::platform
