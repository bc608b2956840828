// UTC instants as the save files store them: RFC 3339 text ending in "Z" with the shortest exact
// fraction (none, 3, 6 or 9 digits), read back from any RFC 3339 offset; and the
// "%Y-%m-%dT%H-%M-%S" form of file names. Any thread: plain values and pure functions.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tessarine::compute::progress {

// A UTC instant with nanosecond resolution. Whole seconds are counted from
// 1970-01-01T00:00:00Z and may be negative; any four-digit year of the text form fits.
struct UtcDateTime {
  std::int64_t seconds = 0;
  std::uint32_t nanos = 0;  // below 1,000,000,000

  // The current instant of the system clock.
  [[nodiscard]] static UtcDateTime now();

  friend auto operator<=>(const UtcDateTime&, const UtcDateTime&) = default;
};

// The instant of a system-clock time point.
[[nodiscard]] UtcDateTime from_system_time(std::chrono::system_clock::time_point time);
// The system-clock time point of an instant; nothing when the clock cannot represent it.
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> to_system_time(UtcDateTime time);

// Appends the instant as RFC 3339 text in UTC: "2021-06-01T12:34:56Z", with ".mmm", ".uuuuuu"
// or nine fraction digits when the nanoseconds need them. Years outside 0..9999 carry their sign.
void append_rfc3339(std::string& out, UtcDateTime time);
// The same as a new text.
[[nodiscard]] std::string format_rfc3339(UtcDateTime time);

// Reads RFC 3339 text: "YYYY-MM-DDTHH:MM:SS", an optional fraction (digits past the ninth are
// ignored), then "Z" or "+hh:mm" / "-hh:mm"; the instant is converted to UTC. The error text is
// the date parser's message.
[[nodiscard]] std::expected<UtcDateTime, std::string> parse_rfc3339(std::string_view text);

// The instant as "%Y-%m-%dT%H-%M-%S" in UTC, as backup file names carry it.
[[nodiscard]] std::string format_file_time(UtcDateTime time);

}  // namespace tessarine::compute::progress
